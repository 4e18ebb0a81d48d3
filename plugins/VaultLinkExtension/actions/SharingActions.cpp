#include "actions/SharingActions.h"

#include <algorithm>
#include <utility>

#include "account/FileNames.h"
#include "account/OmbrixPassPlugin.h"
#include "api/RequestBody.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIValueObjects.h"
#include "framework/DataProtection.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/WebUtilities.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kReadLaterSkipKey[] = u"client.OmbrixVaultLink-ReadLaterDialogSkip";
constexpr char16_t kSaveSkipKey[] = u"client.OmbrixVaultLink-SaveCaptureDialogSkip";
constexpr char16_t kAllSubscribeServices[] = u"Ombrix Vault Link";
// Pending Chromium attachments older than this are given up at the next send.
constexpr unsigned kChromiumDownloadAgeMillis = 180000;
constexpr unsigned kMobileCheckWaitMillis = 5000;
constexpr unsigned kShortSettingsWaitMillis = 2000;
constexpr unsigned kLoginSettingsWaitMillis = 10000;
constexpr int kLinkerPageRelocateId = 5206;

// Clears a module-wide "running" flag on every way out of a flow.
class TFlowGuard {
 public:
  explicit TFlowGuard(bool& flag) : flag_(flag), entered_(!flag) {
    if (entered_) flag_ = true;
  }
  ~TFlowGuard() {
    if (entered_) flag_ = false;
  }
  bool Entered() const { return entered_; }

 private:
  bool& flag_;
  const bool entered_;
};

bool g_shareFlowRunning = false;
bool g_memoFlowRunning = false;

std::u16string Trim(const std::u16string& text) {
  auto blank = [](char16_t c) { return c <= u' '; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), std::u16string::const_reverse_iterator(begin), blank).base();
  return std::u16string(begin, end);
}

bool ParamText(YzIStringDictionary* params, const char16_t* key, std::u16string& text) {
  if (!params) return false;
  ComPtr<YzIString> value;
  if (FAILED(params->GetValue(key, value.Put())) || !value) return false;
  LPCWSTR buffer = nullptr;
  text = SUCCEEDED(value->GetBuffer(&buffer)) && buffer ? buffer : u"";
  return true;
}

std::u16string ParamOr(YzIStringDictionary* params, const char16_t* key) {
  std::u16string text;
  ParamText(params, key, text);
  return text;
}

TVaultLinkListClass ListClassOfType(TVaultLinkServiceType type) { return TVaultLinkListClass(int(type) - int(stRead)); }

ComPtr<ILockedStringList> CopyOf(ILockedStringList* list) {
  ComPtr<ILockedStringList> copy = CreateLockedStringList();
  if (list) copy->Assign(list);
  return copy;
}

ComPtr<IStream> MemoryStreamOf(const std::string& bytes) {
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream) return nullptr;
  ULONG written = 0;
  LARGE_INTEGER start{};
  if (FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written)) || FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
    return nullptr;
  return stream;
}

std::u16string FormatOne(std::u16string text, const std::u16string& argument) {
  if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace

TVaultLinkServiceType ServiceClassOfKind(TVaultLinkDetailedServiceType kind) {
  switch (kind) {
    case sdstAuthenticate: return stAuthenticate;
    case sdstMetadata: return stMetadata;
    case sdstSetting: return stSetting;
    case sdstMobileCheck: return stMobileCheck;
    case sdstMobilePage:
    case sdstMobileLink:
    case sdstMobilePhoneNo:
    case sdstMobileText:
    case sdstMobileMemo:
    case sdstMobileEditText: return stMobileNotify;
    case sdstSubscribe: return stSubscribe;
    case sdstPageShare:
    case sdstSelectedText:
    case sdstLinkShare:
    case sdstImageShare: return stShare;
    case sdstPageReadLater:
    case sdstLinkReadLater: return stRead;
    case sdstPageSave:
    case sdstLinkSave:
    case sdstImageSave: return stSave;
  }
  return stShare;
}

TNotificationTexts NotificationTextsOf(TVaultLinkDetailedServiceType kind) {
  switch (kind) {
    case sdstMobileCheck: return {u"ActionPanel_PhoneN", nullptr, nullptr};
    case sdstMobilePage: return {u"ActionPanel_PhoneN", u"NOTIFY_MOBILE_PAGE", u"NOTIFY_MOBILE_ERROR"};
    case sdstMobileLink: return {u"ActionPanel_PhoneN", u"NOTIFY_MOBILE_LINK", u"NOTIFY_MOBILE_ERROR"};
    case sdstMobilePhoneNo: return {u"ActionPanel_PhoneN", u"NOTIFY_MOBILE_PHONE", u"NOTIFY_MOBILE_ERROR"};
    case sdstMobileText: return {u"ActionPanel_PhoneN", u"NOTIFY_MOBILE_TEXT", u"NOTIFY_MOBILE_ERROR"};
    case sdstMobileMemo:
    case sdstMobileEditText: return {u"ActionPanel_PhoneN", u"NOTIFY_MOBILE_SEND", u"NOTIFY_MOBILE_ERROR"};
    case sdstSubscribe: return {u"ActionPanel_FeedN", u"NOTIFY_ADD_FEED", u"NOTIFY_ADD_FEED_ERROR"};
    case sdstPageShare: return {u"ActionPanel_ShareN", u"NOTIFY_SHARE_PAGE", u"NOTIFY_SHARE_PAGE_ERROR"};
    case sdstPageReadLater: return {u"ActionPanel_LaterN", u"NOTIFY_PAGE_READ_LATER", u"NOTIFY_PAGE_READ_LATER_ERROR"};
    case sdstPageSave: return {u"ActionPanel_SaveN", u"NOTIFY_PAGE_SAVE", u"NOTIFY_PAGE_SAVE_ERROR"};
    case sdstLinkSave: return {u"ActionPanel_SaveN", u"NOTIFY_LINK_SAVE", u"NOTIFY_LINK_SAVE_ERROR"};
    case sdstSelectedText: return {u"ActionPanel_ShareN", u"NOTIFY_SELECTED_TEXT", u"NOTIFY_SELECTED_TEXT_ERROR"};
    case sdstLinkShare: return {u"ActionPanel_ShareN", u"NOTIFY_LINK_SHARE", u"NOTIFY_LINK_SHARE_ERROR"};
    case sdstLinkReadLater: return {u"ActionPanel_LaterN", u"NOTIFY_LINK_READ_LATER", u"NOTIFY_LINK_READ_LATER_ERROR"};
    case sdstImageShare: return {u"ActionPanel_ImageN", u"NOTIFY_IMAGE_SHARE", u"NOTIFY_IMAGE_SHARE_ERROR"};
    case sdstImageSave: return {u"ActionPanel_ImageN", u"NOTIFY_IMAGE_SAVE", u"NOTIFY_IMAGE_SAVE_ERROR"};
    default: return {nullptr, nullptr, nullptr};
  }
}

bool IsSkippableKind(TVaultLinkDetailedServiceType kind) {
  return kind == sdstPageReadLater || kind == sdstPageSave || kind == sdstLinkSave || kind == sdstLinkReadLater ||
         kind == sdstImageSave;
}

std::u16string PhoneNumberFromLink(const std::u16string& linkUri) {
  std::u16string number = UrlDecodeW(linkUri);
  if (const std::size_t colon = number.find(u':'); colon != std::u16string::npos) number = Trim(number.substr(colon + 1));
  return number;
}

TSharingActions::TSharingActions(TOmbrixPassPluginImpl& plugin, std::unique_ptr<ISharingWindows> windows)
    : plugin_(plugin), windows_(std::move(windows)) {}

TSharingActions::~TSharingActions() { Unregister(); }

std::u16string TSharingActions::Text(const char16_t* key) const { return plugin_.Lang() ? (*plugin_.Lang())[key] : u""; }

HWND TSharingActions::MainWindow() const {
  const auto& wrap = plugin_.ServiceCoreWrap();
  return wrap ? wrap->GetMainWindowHandle() : nullptr;
}

TVaultLinkActionParams TSharingActions::ReadParams(YzIStringDictionary* params, bool wantsSelection) {
  TVaultLinkActionParams p;
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!ParamText(params, u"title", p.Title) && wrap) p.Title = wrap->GetActiveTitle();
  if (!ParamText(params, u"uri", p.URI) && wrap) p.URI = wrap->GetActiveUri();
  ParamText(params, u"link-uri", p.LinkURI);
  if (ParamText(params, u"text", p.SelectText))
    p.SelectText = Trim(p.SelectText);
  else if (wantsSelection && wrap)
    p.SelectText = Trim(wrap->GetActiveSelectedText());
  ParamText(params, u"img-uri", p.ImgURI);
  ParamText(params, u"browser-id", p.BrowserId);
  if (wrap) wrap->GetVaultLinkImage(p.SaveStream.Put());
  return p;
}

bool TSharingActions::RunAction(const std::u16string& name, YzIStringDictionary* params) {
  using Run = void (*)(TSharingActions&, const TVaultLinkActionParams&, YzIStringDictionary*);
  struct Row {
    const char16_t* name;
    bool selection;
    Run run;
  };
  static const Row kActions[] = {
      {u"VaultLinkSharePage", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstPageShare, p.Title, p.URI, u"", u"", u"", false, p.BrowserId, nullptr);
       }},
      {u"VaultLinkReadLaterPage", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstPageReadLater, u"", p.URI, u"", u"", u"", false, p.BrowserId, nullptr);
       }},
      {u"VaultLinkSavePage", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstPageSave, u"", p.URI, u"", p.Title, u"", false, p.BrowserId, nullptr);
       }},
      {u"VaultLinkPushPage", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.PushToMobile(p.URI, mncURL, sdstMobilePage, p.URI, p.Title);
       }},
      {u"VaultLinkShareLink", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstLinkShare, u"", p.LinkURI, u"", u"", u"", false, p.BrowserId, nullptr);
       }},
      {u"VaultLinkReadLaterLink", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstLinkReadLater, u"", p.LinkURI, u"", u"", u"", false, p.BrowserId, nullptr);
       }},
      {u"VaultLinkSaveLink", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstLinkSave, u"", p.LinkURI, u"", p.Title, p.URI, false, p.BrowserId, nullptr);
       }},
      {u"VaultLinkPushLink", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.PushToMobile(p.LinkURI, mncURL, sdstMobileLink, p.URI, p.Title);
       }},
      {u"VaultLinkShareText", true, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstSelectedText, p.SelectText, p.URI, u"", u"", u"", false, p.BrowserId, nullptr);
       }},
      {u"VaultLinkPushText", true, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.PushToMobile(p.SelectText, mncTXT, sdstMobileText, p.URI, p.Title);
       }},
      {u"VaultLinkPushEditText", true, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowMobileMemoDialog(sdstMobileEditText, p.SelectText);
       }},
      {u"VaultLinkPushMemo", false, [](TSharingActions& s, const TVaultLinkActionParams&, YzIStringDictionary*) {
         s.ShowMobileMemoDialog(sdstMobileMemo, u"");
       }},
      {u"VaultLinkPushPhoneNumber", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.PushToMobile(PhoneNumberFromLink(p.LinkURI), mncTEL, sdstMobilePhoneNo, p.URI, p.Title);
       }},
      {u"VaultLinkShareImage", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstImageShare, u"", p.URI, p.ImgURI, p.Title, p.URI, false, p.BrowserId, p.SaveStream);
       }},
      {u"VaultLinkSaveImage", false, [](TSharingActions& s, const TVaultLinkActionParams& p, YzIStringDictionary*) {
         s.ShowShareDialog(sdstImageSave, u"", u"", p.ImgURI, p.Title, p.URI, false, p.BrowserId, p.SaveStream);
       }},
      {u"VaultLinkConfigLocalService", false, [](TSharingActions& s, const TVaultLinkActionParams&, YzIStringDictionary* a) {
         s.ConfigLocalService(ParamOr(a, u"p1"));
       }},
      {u"VaultLinkOpenSettingPage", false, [](TSharingActions& s, const TVaultLinkActionParams&, YzIStringDictionary*) {
         s.OpenSettingPage();
       }},
      {u"VaultLinkAction", false, [](TSharingActions& s, const TVaultLinkActionParams&, YzIStringDictionary* a) {
         if (ParamOr(a, u"p1") == u"revoke") s.plugin_.RevokeServiceAccount(ParamOr(a, u"p2"));
       }},
  };
  for (const Row& row : kActions) {
    if (name != row.name) continue;
    row.run(*this, ReadParams(params, row.selection), params);
    return true;
  }
  return false;
}

void TSharingActions::Register() {
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap || registered_) return;
  registered_ = true;
  for (const char16_t* name :
       {u"VaultLinkSharePage", u"VaultLinkReadLaterPage", u"VaultLinkSavePage", u"VaultLinkPushPage", u"VaultLinkShareLink",
        u"VaultLinkReadLaterLink", u"VaultLinkSaveLink", u"VaultLinkPushLink", u"VaultLinkShareText", u"VaultLinkPushText",
        u"VaultLinkPushEditText", u"VaultLinkPushMemo", u"VaultLinkPushPhoneNumber", u"VaultLinkShareImage",
        u"VaultLinkSaveImage", u"VaultLinkConfigLocalService", u"VaultLinkOpenSettingPage", u"VaultLinkAction"}) {
    const std::u16string action = name;
    wrap->RegisterActionHandler(name, [this, action](YzIStringDictionary* params) { RunAction(action, params); });
  }
  ComPtr<YzIEventListener> listener;
  wrap->AddEventHandler(false, u"RssFeed.EnterRegist", listener.Put(), true,
                        [this](const std::u16string& id, YzIEvent* event) { OnEnterRegist(id, event); });
  listener.Reset();
  wrap->AddEventHandler(false, u"RssFeed.ExecuteRegist", listener.Put(), true,
                        [this](const std::u16string& id, YzIEvent* event) { OnExecuteRegist(id, event); });
}

// The wrapper removes what it registered when the client finalizes.
void TSharingActions::Unregister() { registered_ = false; }

bool TSharingActions::CanSkipDialog(TVaultLinkDetailedServiceType kind) {
  const TVaultLinkServiceType type = ServiceClassOfKind(kind);
  if (!IsServiceClass(type) || plugin_.ActiveServiceCount(ListClassOfType(type)) <= 0) return false;
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap) return false;
  if (type == stRead) return wrap->GetProperty(kReadLaterSkipKey, u"") == u"true";
  if (type == stSave) return wrap->GetProperty(kSaveSkipKey, u"") == u"true";
  return false;
}

void TSharingActions::ShowShareDialog(TVaultLinkDetailedServiceType kind, const std::u16string& message,
                                      const std::u16string& page, const std::u16string& image, const std::u16string& title,
                                      const std::u16string& referrer, bool forced, const std::u16string& browserId,
                                      const ComPtr<IStream>& stream) {
  const TFlowGuard guard(g_shareFlowRunning);
  if (!guard.Entered() || !plugin_.EnsureLoggedIn()) return;
  const auto& wrap = plugin_.ServiceCoreWrap();
  plugin_.RequestSettings(u"", 0);
  const TVaultLinkServiceType type = ServiceClassOfKind(kind);
  if (type != stRead && type != stSave && type != stShare) return;
  const TVaultLinkListClass listClass = ListClassOfType(type);
  const char16_t* skipKey = type == stRead ? kReadLaterSkipKey : kSaveSkipKey;

  TShareDialogArgs args;
  args.Action = type;
  args.DialogType = kind;
  args.Referrer = referrer;
  args.SendServices = CreateLockedStringList();
  args.ImageStream = stream;
  args.PreferedServices = CopyOf(plugin_.PrefferedServices(listClass));
  args.ServiceDefs = &plugin_.ServiceDefs(listClass);
  args.Title = title;
  args.ImageUrl = image;
  args.PageUrl = page;
  args.Message = message;
  args.UseURL = type == stShare ? (kind == sdstImageShare ? plugin_.ShareImageIncludeURL() : plugin_.ShareIncludeURL())
                                : type == stRead;
  bool skipped = false;
  TShareDialogResult result = sdrCancel;
  if (IsSkippableKind(kind)) {
    args.SkipNextTime = wrap && wrap->GetProperty(skipKey, u"") == u"true";
    if (CanSkipDialog(kind) && !forced) {
      skipped = true;
      args.SendServices->Assign(args.PreferedServices.Get());
      result = sdrShare;
    } else {
      args.ShowSkipNextTimeCheck = true;
    }
  }
  if (!skipped) {
    if (wrap) wrap->GetBrowserAreaScreenRect(&args.BrowserArea);
    result = windows_->RunShareDialog(args, [this](HWND owner, TVaultLinkServiceType, ILockedStringList* services, bool& cancel) {
      CheckClientAuth(owner, services, cancel);
    });
  }
  // Only services that are still active in the class go out, in the order chosen.
  const ComPtr<ILockedStringList> active = plugin_.ServiceDefs(listClass).GetActiveServices();
  for (int i = args.SendServices->GetCount() - 1; i >= 0; --i)
    if (active->IndexOf(args.SendServices->Get(i)) < 0) args.SendServices->Delete(i);
  if (skipped) {
    bool cancel = false;
    CheckClientAuth(MainWindow(), args.SendServices.Get(), cancel);
    if (cancel) result = sdrCancel;
  }
  if (result == sdrShare && args.SendServices->GetCount() > 0) {
    if (type == stShare) {
      if (kind == sdstImageShare)
        plugin_.SetShareImageIncludeURL(args.UseURL);
      else
        plugin_.SetShareIncludeURL(args.UseURL);
    }
    plugin_.PrefferedServices(listClass)->Assign(args.PreferedServices.Get());
    FinishShare(kind, args, skipped, browserId);
  } else if (result == sdrOpenSettingPage) {
    OpenSettingPage();
  }
}

void TSharingActions::FinishShare(TVaultLinkDetailedServiceType kind, TShareDialogArgs& args, bool skipped,
                                  const std::u16string& browserId) {
  bool directSave = false;
  std::u16string imageDownloadUrl;
  if (kind == sdstPageSave) {
    if (IsDirectSaveUrl(args.PageUrl)) {
      directSave = true;
    } else {
      std::string png;
      if (!windows_->CapturePagePng(png) || png.empty()) {
        windows_->ShowMessage(Text(u"PAGE_CAPTURE_FAILED"), {mbOK}, nullptr);
        return;
      }
      args.ImageStream = MemoryStreamOf(png);
      args.SaveFileName = MakeCaptureFileName(args.Title, args.ImageStream.Get(), u"");
    }
  } else if (kind == sdstLinkSave) {
    directSave = true;
  } else if (kind == sdstImageSave) {
    args.ImageStream.Reset();
    args.SaveFileName.clear();
    directSave = true;
    imageDownloadUrl = args.ImageUrl;
  }
  const TVaultLinkServiceType type = args.Action;
  if ((type == stRead || type == stSave) && args.ShowSkipNextTimeCheck)
    if (const auto& wrap = plugin_.ServiceCoreWrap())
      wrap->SetProperty(type == stRead ? kReadLaterSkipKey : kSaveSkipKey, args.SkipNextTime ? u"true" : u"false");
  TSendServiceRequestArgs send;
  send.BeforeSendNotify = skipped;
  send.ServiceType = type;
  send.BrowserId = browserId;
  send.ImageDownloadUrl = imageDownloadUrl;
  send.Title = args.Title;
  send.Referrer = args.Referrer;
  send.DirectSave = directSave;
  send.SelectedServices = args.SendServices;
  send.DialogType = kind;
  send.SaveFileName = args.SaveFileName;
  send.ImageStream = args.ImageStream;
  send.IncludeUrl = args.UseURL;
  send.ImageUrl = args.ImageUrl;
  send.PageUrl = args.PageUrl;
  send.Message = args.Message;
  SendServiceRequest(send);
}

void TSharingActions::CheckClientAuth(HWND owner, ILockedStringList* services, bool& cancel) {
  cancel = false;
  if (!services) return;
  const bool several = services->GetCount() > 1;
  for (int i = 0; i < services->GetCount();) {
    const std::u16string name = services->Get(i);
    const TVaultLinkServiceDef* def = plugin_.FindServiceDef(name);
    if (!def || def->AuthType != atClient || (!def->ServiceUserName.empty() && !def->ServicePassword.empty())) {
      ++i;
      continue;
    }
    const TAccountDialog2Result answer = windows_->RunAccountDialog2(owner, name, def->ServiceDisplayName, several);
    if (answer == adrCancel) {
      services->Delete(i);
      cancel = true;
      return;
    }
    if (answer == adrSkip)
      services->Delete(i);
    else
      ++i;
  }
  if (services->GetCount() == 0) cancel = true;
}

void TSharingActions::SendServiceRequest(const TSendServiceRequestArgs& a) {
  if (!plugin_.IsLoggedIn()) {
    windows_->ShowMessage(Text(u"PASS_NOT_LOGON"), {mbOK}, nullptr);
    return;
  }
  if (InterruptChromiumDownloads) InterruptChromiumDownloads(kChromiumDownloadAgeMillis);
  IVaultLinkApiData data = NewApiData(a.ServiceType, a.DialogType);
  const TVaultLinkServiceDefList* list = IsServiceClass(a.ServiceType) ? &plugin_.ServiceDefs(ListClassOfType(a.ServiceType)) : nullptr;
  if (a.SelectedServices && list) {
    const ComPtr<ILockedStringList> names = list->GetServiceNameList();
    for (int i = 0; i < a.SelectedServices->GetCount(); ++i)
      if (names->IndexOf(a.SelectedServices->Get(i)) >= 0) data->GetServices()->Add(a.SelectedServices->Get(i));
  }
  bool takesImageUrl = false, takesImageData = false;
  if (a.DialogType == sdstImageShare && list)
    for (int i = 0; i < data->GetServices()->GetCount(); ++i)
      if (const TVaultLinkServiceDef* def = list->FindServiceDef(data->GetServices()->Get(i))) {
        takesImageUrl = takesImageUrl || def->Image_Url;
        takesImageData = takesImageData || def->Image_Entity;
      }
  const bool sendsUrl = a.ServiceType == stRead || a.ServiceType == stSubscribe ||
                        (a.ServiceType == stShare && a.IncludeUrl) || a.DirectSave;
  data->Change([&](TVaultLinkApiFields& f) {
    f.ImageDownloadUrl = a.ImageDownloadUrl;
    f.PageDirectSave = a.DirectSave;
    f.Title = a.Title;
    if (sendsUrl) f.URL = a.PageUrl;
    f.RefererForDownloadData = a.Referrer;
    f.MessageText = a.Message;
    f.SaveFileName = a.SaveFileName;
    if (a.DialogType == sdstImageShare) {
      if (takesImageUrl) f.ImageUrl = a.ImageUrl;
      if (takesImageData) f.SaveData = a.ImageStream;
    } else {
      f.SaveData = a.ImageStream;
    }
  });
  if (a.DirectSave && !data->Copy().SaveData && !a.BrowserId.empty() && StartChromiumDownload)
    StartChromiumDownload(data, a.BrowserId);
  if (a.BeforeSendNotify) data->Change([](TVaultLinkApiFields& f) { f.BeforeSendRequestNotify = true; });
  plugin_.SendRequest(data);
}

void TSharingActions::PushToMobile(const std::u16string& text, TMobileNotificationClass notificationClass,
                                   TVaultLinkDetailedServiceType kind, const std::u16string& page,
                                   const std::u16string& title) {
  if (!plugin_.EnsureLoggedIn() || !CheckMobileNotification()) return;
  IVaultLinkApiData data = NewApiData(stMobileNotify, kind);
  data->Change([&](TVaultLinkApiFields& f) {
    f.MessageText = text;
    f.MobileNotificationClass = notificationClass;
    f.PageTitle = title;
    f.PageUrl = page;
    f.BeforeSendRequestNotify = true;
  });
  plugin_.SendRequest(data);
}

bool TSharingActions::CheckMobileNotification() {
  if (plugin_.MobileNotificationStatus() != mnsEnabled) {
    const ULONGLONG before = plugin_.LastMobileCheckTick();
    plugin_.RequestMobileCheck();
    plugin_.WaitFor([&] { return plugin_.LastMobileCheckTick() != before; }, kMobileCheckWaitMillis);
  }
  switch (plugin_.MobileNotificationStatus()) {
    case mnsUnAvailable:
      windows_->ShowMessage(Text(u"CONNECTION_FAILED"), {mbOK}, nullptr);
      return false;
    case mnsDeviceNotRegtistered: {
      const TButtonCaptionMap captions = {{mbOK, Text(u"GOTO_LINKER_PAGE")}, {mbCancel, Text(u"CAPTION_CLOSE")}};
      if (windows_->ShowMessage(Text(u"MOBILE_NOT_REGISTERED"), {mbOK, mbCancel}, &captions) == IDOK)
        if (const auto& wrap = plugin_.ServiceCoreWrap())
          wrap->OpenUri(wrap->GetRelocateUrl(kLinkerPageRelocateId).c_str(), u"", true, false, nullptr);
      return false;
    }
    case mnsEnabled: return true;
  }
  return false;
}

void TSharingActions::ShowMobileMemoDialog(TVaultLinkDetailedServiceType kind, const std::u16string& text) {
  const TFlowGuard guard(g_memoFlowRunning);
  if (!guard.Entered() || !plugin_.EnsureLoggedIn() || !CheckMobileNotification()) return;
  std::u16string edited = text;
  if (!windows_->RunMemoDialog(kind, edited)) return;
  const auto& wrap = plugin_.ServiceCoreWrap();
  const std::u16string product = wrap ? wrap->GetProductName() : u"";
  PushToMobile(edited, mncTXT, kind, u"", FormatOne(Text(u"MEMO_LINKER_TITLE"), product));
}

void TSharingActions::OnEnterRegist(const std::u16string&, YzIEvent* event) {
  if (!event) return;
  plugin_.RequestSettings(NewGuidString(), kShortSettingsWaitMillis);
  const TVaultLinkServiceDefList& defs = plugin_.ServiceDefs(lcSubscribe);
  std::vector<const TVaultLinkServiceDef*> active;
  for (int i = 0; i < defs.Count(); ++i)
    if (defs[i].Active) active.push_back(&defs[i]);
  if (active.size() == 1)
    event->AddResult(active.front()->ServiceDisplayName.c_str());
  else if (active.size() > 1)
    event->AddResult(kAllSubscribeServices);
}

void TSharingActions::OnExecuteRegist(const std::u16string&, YzIEvent* event) {
  ComPtr<YzIStringDictionary> params;
  if (!event || FAILED(event->GetParameters(params.Put())) || !params) return;
  const std::u16string reader = ParamOr(params.Get(), u"reader-name");
  const TVaultLinkServiceDefList& defs = plugin_.ServiceDefs(lcSubscribe);
  const bool all = tw::WideCompareNoCase(reader, kAllSubscribeServices) == 0;
  ComPtr<ILockedStringList> services = CreateLockedStringList();
  for (int i = 0; i < defs.Count(); ++i) {
    if (!defs[i].Active) continue;
    if (all) {
      services->Add(defs[i].ServiceName);
    } else if (tw::WideCompareNoCase(defs[i].ServiceDisplayName, reader) == 0) {
      services->Add(defs[i].ServiceName);
      break;
    }
  }
  if (services->GetCount() == 0) return;
  TSendServiceRequestArgs send;
  send.ServiceType = stSubscribe;
  send.DialogType = sdstSubscribe;
  send.SelectedServices = services;
  send.IncludeUrl = true;
  send.PageUrl = ParamOr(params.Get(), u"uri");
  send.Message = ParamOr(params.Get(), u"title");
  SendServiceRequest(send);
}

void TSharingActions::ConfigLocalService(const std::u16string& serviceName) {
  if (!plugin_.IsLoggedIn()) {
    if (!plugin_.EnsureLoggedIn()) return;
    plugin_.RequestSettings(NewGuidString(), kLoginSettingsWaitMillis);
  } else {
    plugin_.RequestSettings(NewGuidString(), kShortSettingsWaitMillis);
  }
  const TVaultLinkServiceDef* def = serviceName.empty() ? nullptr : plugin_.FindServiceDef(serviceName);
  if (!def) {
    ShowClientAuthDialog();
    return;
  }
  if (def->AuthType == atClient) windows_->RunAccountDialog(def->ServiceName, def->ServiceDisplayName);
}

void TSharingActions::ShowClientAuthDialog() {
  if (windows_->RunClientAuthDialog()) OpenSettingPage();
}

std::u16string TSharingActions::SettingPageBody() {
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap) return u"";
  const std::string name = UrlEncodeUtf8(tw::Utf16ToUtf8(wrap->GetAccountUserName()));
  const std::string password = UrlEncodeUtf8(UnprotectBytes(wrap->GetAccountPassword()));
  return tw::Utf8ToUtf16("username=" + name + "&pass=" + password);
}

// The login page is on the account API's https host, so the password in the body goes nowhere else.
void TSharingActions::OpenSettingPage() {
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap) return;
  std::u16string page = RequestUrl(stSetting);
  if (const std::size_t slash = page.rfind(u'/'); slash != std::u16string::npos) page.resize(slash + 1);
  page += u"login.php";
  wrap->OpenUriInNewTab(page.c_str(), SettingPageBody().c_str());
}

void TSharingActions::BalloonShare() {
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap) return;
  const std::u16string title = wrap->GetActiveTitle(), address = wrap->GetActiveUri();
  ShowShareDialog(sdstPageShare, title, address, u"", title, u"", true, u"", nullptr);
}

void TSharingActions::BalloonReadLater(bool dontSkip) {
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap) return;
  const std::u16string title = wrap->GetActiveTitle(), address = wrap->GetActiveUri();
  if (!address.empty()) ShowShareDialog(sdstPageReadLater, u"", address, u"", title, u"", dontSkip, u"", nullptr);
}

void TSharingActions::BalloonSave(bool dontSkip) {
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap) return;
  const std::u16string title = wrap->GetActiveTitle(), address = wrap->GetActiveUri();
  ShowShareDialog(sdstPageSave, title, address, u"", title, address, dontSkip, u"", nullptr);
}

void TSharingActions::BalloonSendToMobile() {
  const auto& wrap = plugin_.ServiceCoreWrap();
  if (!wrap) return;
  const std::u16string address = wrap->GetActiveUri();
  PushToMobile(address, mncURL, sdstMobilePage, address, wrap->GetActiveTitle());
}
