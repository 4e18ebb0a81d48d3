#include "api/RequestBody.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "account/FileNames.h"
#include "api/MultipartFormData.h"
#include "core_library/AccountServiceSettings.h"
#include "framework/DataProtection.h"
#include "framework/DownloadData.h"
#include "framework/Json.h"
#include "framework/WebUtilities.h"
#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/net/urlmon.h"
#include "platform/utf16.h"

namespace {

struct TEndpoint {
  bool push;
  const char16_t* path;
  const char16_t* trigger;
};

TEndpoint EndpointOf(TVaultLinkServiceType type) {
  switch (type) {
    case stMobileCheck: return {true, u"tovr/check/", nullptr};
    case stMobileNotify: return {true, u"tovr/notify/", nullptr};
    case stAuthenticate: return {false, u"authenticate.php", nullptr};
    case stMetadata: return {false, u"metadata.php", nullptr};
    case stSetting: return {false, u"setting.php/read", nullptr};
    case stRead: return {false, u"trigger.php", u"readlater"};
    case stSave: return {false, u"trigger.php", u"save"};
    case stShare: return {false, u"trigger.php", u"share"};
    case stSubscribe: return {false, u"trigger.php", u"subscribe"};
  }
  return {false, u"", nullptr};
}

bool IsLoopbackHostPort(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") return false;
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5) return false;
  const long number = std::strtol(port.c_str(), nullptr, 10);
  return number >= 1 && number <= 65535;
}

const char16_t* ClassWord(TMobileNotificationClass c) {
  switch (c) {
    case mncURL: return u"URL";
    case mncTEL: return u"TEL";
    case mncTXT: return u"TXT";
    case mncNONE: break;
  }
  return u"";
}

// The fields in the order added, into one of the two encodings.
class TBodyFields {
 public:
  void Add(const char16_t* name, const std::u16string& value) { fields_.emplace_back(name, value); }
  std::string UrlEncoded() const {
    std::string body;
    for (const auto& [name, value] : fields_) {
      if (!body.empty()) body += '&';
      body += tw::Utf16ToUtf8(name) + "=" + EncodeFormValue(value);
    }
    return body;
  }
  void AddTo(TMultiPartFormData& form) const {
    for (const auto& [name, value] : fields_) form.AddFormFieldString(name, value);
  }

 private:
  std::vector<std::pair<std::u16string, std::u16string>> fields_;
};

// The credentials with each stored password unprotected, as the service reads them.
std::u16string UnprotectedServiceInfo(const std::u16string& serviceInfo) {
  ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(serviceInfo);
  ComPtr<IJSONArray> entries = value ? value->QueryArray() : nullptr;
  if (!entries) return serviceInfo;
  for (int i = 0; i < entries->Count(); ++i)
    if (ComPtr<IJSONObject> entry = entries->GetItem(i)->QueryObject())
      entry->SetString(u"pass", UnprotectString(entry->GetString(u"pass")));
  return entries->ToCompactJSONText();
}

std::u16string HeaderOf(const std::map<std::u16string, std::u16string>& headers, const char16_t* name) {
  for (const auto& [key, value] : headers)
    if (tw::WideCompareNoCase(key, name) == 0) return value;
  return {};
}

unsigned long long StreamSize(IStream* stream) {
  STATSTG stat{};
  return stream && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) ? stat.cbSize.QuadPart : 0;
}

// The attachment the Chromium engine downloads for the request, once it has come.
TLocalError WaitForChromiumDownload(TOmbrixPassAPIDataImpl& data, const std::function<bool()>& terminated) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const TVaultLinkApiFields f = data.Copy();
    if (terminated() || f.SaveData || f.ChromiumDownloadFinished || !f.ChromiumDownloadStatus.empty() ||
        GetTickCount64() - start > kChromiumDownloadWaitMillis)
      break;
    Sleep(kChromiumDownloadPollMillis);
  }
  TLocalError error = leNone;
  data.Change([&](TVaultLinkApiFields& f) {
    if ((!f.SaveData || f.SaveFileName.empty()) && f.ChromiumDownloadStatus.empty()) f.ChromiumDownloadStatus = u"interrupted";
    if (f.SaveData && StreamSize(f.SaveData.Get()) > kMaxAttachmentBytes) {
      f.ChromiumDownloadStatus = u"too_large";
      f.SaveData.Reset();
      f.SaveFileName.clear();
    }
    if (!f.ChromiumDownloadStatus.empty()) error = f.ChromiumDownloadStatus == u"too_large" ? leSizeOver : leGetFile;
  });
  return error;
}

TLocalError DownloadAttachment(TOmbrixPassAPIDataImpl& data, TDownloadCancel* cancel) {
  const TVaultLinkApiFields f = data.Copy();
  std::u16string url = f.DetailedServiceType == sdstImageSave ? f.ImageDownloadUrl : f.URL;
  ComPtr<IStream> stream;
  ComPtr<ISharedWICImage> image;
  int status = 0;
  std::map<std::u16string, std::u16string> headers;
  TDownloadLimits limits;
  limits.MaxRedirects = 5;
  limits.Cancel = cancel;
  const TDownloadResult result =
      DownloadUrlToStream(url, f.RefererForDownloadData, stream, u"", kMaxAttachmentBytes, status, &headers,
                          {u"Content-Length", u"Content-Disposition", u"Content-Type"}, {}, true, image, limits);
  if (result == drTooLarge) return leSizeOver;
  if (result != drSuccess || !stream) return leGetFile;
  const std::u16string length = HeaderOf(headers, u"Content-Length");
  const unsigned long long size = length.empty() ? StreamSize(stream.Get()) : tw::WideToUInt64(length.c_str(), nullptr, 10);
  // The bytes read count as well: a false length must not let more through.
  if (size > kMaxAttachmentBytes || StreamSize(stream.Get()) > kMaxAttachmentBytes) return leSizeOver;
  const std::u16string name =
      MakeDownloadFileName(url, f.Title, stream.Get(), HeaderOf(headers, u"Content-Type"), HeaderOf(headers, u"Content-Disposition"),
                           f.DetailedServiceType == sdstImageSave ? u"image" : u"");
  data.Change([&](TVaultLinkApiFields& fields) {
    fields.SaveData = stream;
    fields.SaveFileName = UrlDecodeW(name);
  });
  return leNone;
}

std::string FileContentType(const std::u16string& fileName) {
  LPWSTR type = nullptr;
  if (FAILED(FindMimeFromData(nullptr, fileName.c_str(), nullptr, 0, nullptr, 0, &type, 0)) || !type) return {};
  const std::string text = tw::Utf16ToUtf8(type);
  CoTaskMemFree(type);
  return text;
}

}  // namespace

std::string EncodeFormValue(const std::u16string& value) { return UrlEncodeUtf8(tw::Utf16ToUtf8(value)); }

std::u16string RequestUrl(TVaultLinkServiceType serviceType) {
  const TEndpoint endpoint = EndpointOf(serviceType);
  std::string host = endpoint.push ? kVaultLinkPushHost : kVaultLinkApiHost;
  if (const char* test = std::getenv("TARNWICK_TEST_VAULTLINK_SERVICE"); test && IsLoopbackHostPort(test)) host = test;
  return u"https://" + tw::Utf8ToUtf16(host) + (endpoint.push ? u"/" : u"/connect/") + endpoint.path;
}

TRequestBody BuildRequestBody(TOmbrixPassAPIDataImpl& data, const std::function<bool()>& terminated, TDownloadCancel* cancel,
                              const std::u16string& userName, const std::u16string& protectedPassword) {
  TRequestBody result;
  {
    const TVaultLinkApiFields f = data.Copy();
    if (f.PageDirectSave && !f.SaveData) {
      result.LocalError = !f.ChromiumDownloadId.empty() && !f.ChromiumDownloadStorageId.empty()
                              ? WaitForChromiumDownload(data, terminated)
                              : DownloadAttachment(data, cancel);
      if (result.LocalError != leNone) return result;
    }
  }
  const TVaultLinkApiFields f = data.Copy();
  const std::u16string locale = tw::Utf8ToUtf16(std::to_string(f.Locale));
  TBodyFields fields;
  fields.Add(u"api_ver", u"1");
  fields.Add(u"username", userName);
  fields.Add(u"pass", UnprotectCoreText(protectedPassword));
  switch (f.ServiceType) {
    case stMobileCheck: fields.Add(u"locale", locale); break;
    case stMobileNotify:
      fields.Add(u"str", f.MessageText);
      fields.Add(u"class", ClassWord(f.MobileNotificationClass));
      fields.Add(u"locale", locale);
      fields.Add(u"title", f.PageTitle);
      fields.Add(u"url", f.PageUrl);
      break;
    case stAuthenticate:
    case stRead:
    case stSave:
    case stShare:
    case stSubscribe: {
      fields.Add(u"locale", locale);
      if (data.GetServices()->GetCount() > 0) fields.Add(u"service", CommaTextOf(data.GetServices()));
      if (const char16_t* trigger = EndpointOf(f.ServiceType).trigger) fields.Add(u"trigger", trigger);
      if ((f.ServiceType == stShare || f.ServiceType == stSubscribe) && !f.MessageText.empty()) fields.Add(u"text", f.MessageText);
      if ((f.ServiceType == stRead || f.ServiceType == stShare || f.ServiceType == stSubscribe) && !f.URL.empty())
        fields.Add(u"url", f.URL);
      if (!f.ImageUrl.empty()) fields.Add(u"img_url", f.ImageUrl);
      if (!f.ServiceInfo.empty()) fields.Add(u"service_info", UnprotectedServiceInfo(f.ServiceInfo));
      break;
    }
    case stMetadata:
    case stSetting: break;
  }
  if (!f.SaveData && f.ServiceInfo.empty()) {
    result.Body = fields.UrlEncoded();
    return result;
  }
  TMultiPartFormData form;
  fields.AddTo(form);
  if (f.SaveData) {
    std::u16string fileName;
    for (char16_t c : f.SaveFileName) {
      if (c == u'"') fileName += u'\\';
      fileName += c;
    }
    form.AddFormFieldStream("save_file", tw::Utf16ToUtf8(fileName), FileContentType(f.SaveFileName), f.SaveData.Get());
  }
  result.Body = form.CreateStream();
  result.Boundary = form.Boundary();
  return result;
}
