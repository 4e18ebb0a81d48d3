#include "core_library/StringEncoding.h"
#include "core_library/ClientHeaders.h"

#include <climits>

#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIHttpNetworkService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/utf16.h"

namespace {

// wcstol over UTF-16: leading space, a sign, then digits of the base; nothing readable is 0.
INT ParseIntText(const std::u16string& text, INT defaultValue, int base) {
  std::size_t i = 0;
  while (i < text.size() && tw::WideIsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (base == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
  long long value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'z' ? c - u'a' + 10 : c >= u'A' && c <= u'Z' ? c - u'A' + 10 : 99;
    if (digit >= base) break;
    if (!overflow) {
      value = value * base + digit;
      if (value > static_cast<long long>(INT_MAX) + 1) overflow = true;
    }
  }
  if (overflow || (!negative && value > INT_MAX)) return defaultValue;
  return static_cast<INT>(negative ? -value : value);
}

INT PropertyInt(YzIPropertyService* properties, LPCWSTR key) {
  return ParseIntText(ReadSettingText(properties, key), 0, 10);
}

}  // namespace

INT ParseIntOrDefault(RefHolder* holder, INT defaultValue, int base) {
  return ParseIntText(GetStdStringFromHolder(holder, u""), defaultValue, base);
}

HRESULT BuildClientInfoHeaders(YzIStringDictionary** headers) {
  if (!headers) return E_POINTER;
  ComPtr<YzIPropertyService> properties = ServiceByName<YzIPropertyService>("PropertyService");
  ComPtr<YzITranslatorService> translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!properties || !translator) return E_FAIL;
  return GuardHResult([&]() -> HRESULT {
    ComPtr<YziStringDictionary> dictionary = YziStringDictionary::Create();
    if (!dictionary) return E_OUTOFMEMORY;
    const std::u16string version =
        tw::WideFormat(u"%d.%d.%d.%d.%04d", PropertyInt(properties.Get(), u"app.ver.major"),
                       PropertyInt(properties.Get(), u"app.ver.minor"), PropertyInt(properties.Get(), u"app.ver.revision"),
                       PropertyInt(properties.Get(), u"app.ver.kind"), PropertyInt(properties.Get(), u"app.ver.buildno"));
    dictionary->SetValue(u"x-client-version", version.c_str());
    dictionary->SetValue(u"x-client-charset", u"unicode");
    StringPtr language;
    std::u16string languageText;
    if (SUCCEEDED(translator->GetCurrentLanguage(language.Put())) && language)
      languageText = GetStdStringFromInterface(language.Get(), u"");
    dictionary->SetValue(u"x-client-language", languageText.c_str());
    static constexpr struct {
      const char16_t* header;
      const char16_t* key;
    } kOptional[] = {{u"x-client-type", u"app.product.type"},
                     {u"x-client-oemid", u"app.product.oemid"},
                     {u"x-os-version", u"os.ver.string"},
                     {u"x-os-name", u"os.ver.string.name"}};
    for (const auto& entry : kOptional) {
      const std::u16string value = ReadSettingText(properties.Get(), entry.key);
      if (!value.empty()) dictionary->SetValue(entry.header, value.c_str());
    }
    *headers = dictionary.Detach();
    return S_OK;
  });
}

CStringW BuildUserAgentProduct(LPCWSTR prefix) {
  ComPtr<YzIPropertyService> properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return CStringW();
  std::u16string product = prefix ? prefix : u"";
  product += ReadSettingText(properties.Get(), u"app.product.name");
  product += tw::WideFormat(u"/%d.%d.%d", PropertyInt(properties.Get(), u"app.ver.major"),
                            PropertyInt(properties.Get(), u"app.ver.minor"),
                            PropertyInt(properties.Get(), u"app.ver.revision"));
  return CStringW(product.c_str());
}

HRESULT HttpRequestWithClientHeaders(LPCWSTR method, LPCWSTR url, YzIMemory** body, LPCWSTR prefix,
                                     YzIStringDictionary* extraHeaders) {
  if (!url) return E_INVALIDARG;
  if (!body) return E_POINTER;
  ComPtr<YzIHttpNetworkService> network = ServiceByName<YzIHttpNetworkService>("HttpNetworkService");
  if (!network) return E_FAIL;
  return GuardHResult([&]() -> HRESULT {
    // A session of its own, under a fresh name.
    const CStringW name = CreateGuidString();
    if (name.IsEmpty()) return E_FAIL;
    ComPtr<YzIHttpSession> session;
    HRESULT hr = network->GetSharedSession(name.GetString(), session.Put());
    if (FAILED(hr)) return hr;
    // The session takes its name out of the registry only after a callback; a request that
    // fails before the body is read runs none, and the name would hold the session for good.
    struct Unregister {
      YzIHttpNetworkService* network;
      LPCWSTR name;
      ~Unregister() { network->RemoveSharedSession(name); }
    } unregister{network.Get(), name.GetString()};
    if (!session) return E_FAIL;
    hr = session->SetUserAgent(BuildUserAgentProduct(prefix).GetString());
    if (FAILED(hr)) return hr;
    ComPtr<YzIStringDictionary> headers;
    hr = BuildClientInfoHeaders(headers.Put());
    if (FAILED(hr)) return hr;
    if (!headers) return E_FAIL;
    if (extraHeaders) headers->Merge(extraHeaders);
    hr = session->SetRequestHeaders(headers.Get());
    if (FAILED(hr)) return hr;

    // The completion runs on this thread before Request returns.
    HRESULT result = E_NOTIMPL;
    bool completed = false;
    YzIHttpSession* running = session.Get();
    ComPtr<YzITask> completion = ComPtr<YzITask>::Adopt(MakeTask([&] {
      completed = true;
      result = E_FAIL;
      StringPtr status;
      INT code = 0;
      if (SUCCEEDED(running->GetStatusCode(status.Put())) && status) code = ParseIntOrDefault(status.ToHolder(), 0, 10);
      if (code < 200 || code > 299) return;
      ComPtr<YzIMemory> answer;
      if (FAILED(running->GetResponseBody(answer.Put())) || !answer) return;
      ULONG size = 0;
      LPVOID data = nullptr;
      answer->GetSize(&size);
      if (FAILED(answer->GetData(&data)) || !data) return;
      *body = answer.Detach();
      result = S_OK;
    }));
    if (!completion) return E_OUTOFMEMORY;
    const HRESULT requested = session->Request(url, method, completion.Get());
    // A request that failed before its body was read never reaches the completion.
    if (!completed) return FAILED(requested) ? requested : E_FAIL;
    return result;
  });
}
