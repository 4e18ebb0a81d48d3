// urlmon's pluggable protocols: CreateUri's parts, the session's namespace handlers and the
// system's HTTP protocol over the loopback server, negotiating its headers with the engine, and
// the security manager's zones.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "LoopbackHttpServer.h"
#include "platform/com.h"
#include "platform/com/object.h"
#include "platform/net/privacy.h"
#include "platform/net/protocol.h"
#include "platform/net/proxy.h"
#include "platform/net/urlmon.h"
#include "platform/net/zones.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

using tw::standins::LoopbackHttpServer;

std::u16string Take(BSTR text) {
  std::u16string value = text ? text : u"";
  SysFreeString(text);
  return value;
}

TEST(UrlMonUri, AnAddressIsSplitIntoItsPartsAndItsDomain) {
  IUri* uri = nullptr;
  ASSERT_EQ(S_OK, CreateUri(u"HTTP://user:pw@WWW.Example.co.jp:8080/a/b.html?q=1#top", Uri_CREATE_IE_SETTINGS, 0, &uri));
  BSTR text = nullptr;
  uri->GetHost(&text);
  EXPECT_EQ(u"www.example.co.jp", Take(text));
  uri->GetDomain(&text);
  EXPECT_EQ(u"example.co.jp", Take(text));
  uri->GetPath(&text);
  EXPECT_EQ(u"/a/b.html", Take(text));
  uri->GetQuery(&text);
  EXPECT_EQ(u"?q=1", Take(text));
  uri->GetSchemeName(&text);
  EXPECT_EQ(u"http", Take(text));
  uri->GetRawUri(&text);
  EXPECT_EQ(u"HTTP://user:pw@WWW.Example.co.jp:8080/a/b.html?q=1#top", Take(text));
  DWORD port = 0;
  uri->GetPort(&port);
  EXPECT_EQ(8080u, port);
  uri->Release();

  struct Case {
    const char16_t* address;
    const char16_t* domain;
  } cases[] = {{u"https://shop.example.com/", u"example.com"},
               {u"http://example.com", u"example.com"},
               {u"http://a.b.example.org.uk/", u"example.org.uk"},
               {u"http://intranet/", u""},
               {u"http://192.168.0.1/", u""}};
  for (const Case& c : cases) {
    ASSERT_EQ(S_OK, CreateUri(c.address, 0, 0, &uri)) << tw::Utf16ToUtf8(c.address);
    uri->GetDomain(&text);
    EXPECT_EQ(std::u16string(c.domain), Take(text)) << tw::Utf16ToUtf8(c.address);
    uri->Release();
  }
  for (const char16_t* bad : {u"no scheme", u"http://", u"http://host:99999/", u"://x"}) {
    EXPECT_EQ(E_INVALIDARG, CreateUri(bad, 0, 0, &uri)) << tw::Utf16ToUtf8(bad);
    EXPECT_EQ(nullptr, uri);
  }
}

class CountingFactory final : public tw::OwnedComObject<IClassFactory> {
 public:
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

TEST(UrlMonSession, TheLatestHandlerOfASchemeAnswersUntilItIsUnregistered) {
  IInternetSession* session = nullptr;
  ASSERT_EQ(S_OK, CoInternetGetSession(0, &session, 0));
  CountingFactory first, second;
  EXPECT_EQ(nullptr, tw::net::FindNameSpaceHandler(u"http"));
  ASSERT_EQ(S_OK, session->RegisterNameSpace(&first, CLSID_NULL, u"http", 0, nullptr, 0));
  ASSERT_EQ(S_OK, session->RegisterNameSpace(&second, CLSID_NULL, u"HTTP", 0, nullptr, 0));
  IClassFactory* found = tw::net::FindNameSpaceHandler(u"Http");
  EXPECT_EQ(&second, found);
  found->Release();
  EXPECT_EQ(nullptr, tw::net::FindNameSpaceHandler(u"https"));
  EXPECT_EQ(S_OK, session->UnregisterNameSpace(&second, u"http"));
  EXPECT_EQ(E_INVALIDARG, session->UnregisterNameSpace(&second, u"http"));
  found = tw::net::FindNameSpaceHandler(u"http");
  EXPECT_EQ(&first, found);
  found->Release();
  EXPECT_EQ(S_OK, session->UnregisterNameSpace(&first, u"http"));
  EXPECT_EQ(1u, first.RefCount());
  EXPECT_EQ(1u, second.RefCount());
  session->Release();
}

// The engine's side of one request: the sink's reports and a negotiation that adds headers.
class RecordingSink final
    : public tw::OwnedComObject<IInternetProtocolSink, IServiceProvider, IHttpNegotiate, IInternetBindInfo> {
 public:
  STDMETHODIMP Switch(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP ReportProgress(ULONG status, LPCWSTR text) override {
    progress[status] = text ? text : u"";
    return S_OK;
  }
  STDMETHODIMP ReportData(DWORD flags, ULONG, ULONG maximum) override {
    dataFlags |= flags;
    dataSize = maximum;
    return S_OK;
  }
  STDMETHODIMP ReportResult(HRESULT code, DWORD, LPCWSTR) override {
    result = code;
    return S_OK;
  }
  STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** object) override {
    *object = nullptr;
    return service == IID_IHttpNegotiate ? QueryInterface(riid, object) : E_NOINTERFACE;
  }
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* added) override {
    const std::u16string text = u"User-Agent: Probe/1.0\r\nX-Extra: one\r\n";
    *added = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * 2));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, *added);
    return S_OK;
  }
  STDMETHODIMP OnResponse(DWORD code, LPCWSTR, LPCWSTR, LPWSTR* added) override {
    responseCode = code;
    *added = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO*) override {
    *flags = 0;
    return S_OK;
  }
  STDMETHODIMP GetBindString(ULONG, LPWSTR*, ULONG, ULONG*) override { return E_NOTIMPL; }

  std::map<ULONG, std::u16string> progress;
  DWORD dataFlags = 0;
  ULONG dataSize = 0;
  HRESULT result = E_PENDING;
  DWORD responseCode = 0;
};

TEST(UrlMonSession, TheUserAgentIsThePlatformsUntilTheSessionIsGivenAnother) {
  DWORD size = 0;
  ASSERT_EQ(ObtainUserAgentString(0, nullptr, &size), E_OUTOFMEMORY);
  std::string platform(size, '\0');
  ASSERT_EQ(ObtainUserAgentString(0, platform.data(), &size), S_OK);
  ASSERT_EQ(platform.back(), '\0');
  platform.pop_back();
  EXPECT_NE(platform.find("MSIE 10.0"), std::string::npos);
  EXPECT_EQ(ObtainUserAgentString(0, nullptr, nullptr), E_INVALIDARG);
  auto session = [] {
    DWORD length = 0;
    EXPECT_EQ(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, nullptr, 0, &length, 0), E_OUTOFMEMORY);
    std::string text(length, '\0');
    EXPECT_EQ(UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, text.data(), length, &length, 0), S_OK);
    return std::string(text.c_str());
  };
  EXPECT_EQ(session(), platform);
  // The length given need not count a terminator, and may.
  char mine[] = "Mozilla/4.0 (compatible; MSIE 7.0; Tarnwick)";
  ASSERT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, mine, DWORD(std::strlen(mine)), 0), S_OK);
  EXPECT_EQ(session(), mine);
  ASSERT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, mine, sizeof mine, 0), S_OK);
  EXPECT_EQ(session(), mine);
  char empty[] = "";
  EXPECT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, empty, 1, 0), E_INVALIDARG);
  EXPECT_EQ(session(), mine);
  // ObtainUserAgentString keeps answering the platform's own.
  size = DWORD(platform.size() + 1);
  std::string again(size, '\0');
  ASSERT_EQ(ObtainUserAgentString(0, again.data(), &size), S_OK);
  EXPECT_EQ(std::string(again.c_str()), platform);
  ASSERT_EQ(UrlMkSetSessionOption(URLMON_OPTION_USERAGENT_REFRESH, nullptr, 0, 0), S_OK);
  EXPECT_EQ(session(), platform);
}

TEST(UrlMonFeatures, AThreadsOwnSwitchWinsOnThatThreadAndTheProcessSwitchEverywhereElse) {
  constexpr int kTabbedBrowsing = 19;
  EXPECT_EQ(CoInternetIsFeatureEnabled(kTabbedBrowsing, GET_FEATURE_FROM_PROCESS), S_FALSE);
  ASSERT_EQ(CoInternetSetFeatureEnabled(kTabbedBrowsing, SET_FEATURE_ON_PROCESS, TRUE), S_OK);
  ASSERT_EQ(CoInternetSetFeatureEnabled(kTabbedBrowsing, SET_FEATURE_ON_THREAD, FALSE), S_OK);
  EXPECT_EQ(CoInternetIsFeatureEnabled(kTabbedBrowsing, GET_FEATURE_FROM_PROCESS), S_OK);
  EXPECT_EQ(CoInternetIsFeatureEnabled(kTabbedBrowsing, GET_FEATURE_FROM_THREAD), S_FALSE);
  HRESULT elsewhere = E_FAIL;
  std::thread([&] { elsewhere = CoInternetIsFeatureEnabled(kTabbedBrowsing, GET_FEATURE_FROM_THREAD); }).join();
  EXPECT_EQ(elsewhere, S_OK);
  EXPECT_EQ(CoInternetSetFeatureEnabled(FEATURE_ENTRY_COUNT, SET_FEATURE_ON_PROCESS, TRUE), E_FAIL);
  EXPECT_EQ(CoInternetSetFeatureEnabled(-1, SET_FEATURE_ON_PROCESS, TRUE), E_FAIL);
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_ENTRY_COUNT, GET_FEATURE_FROM_PROCESS), E_FAIL);
  EXPECT_EQ(CoInternetSetFeatureEnabled(kTabbedBrowsing, 0, TRUE), E_INVALIDARG);
}

TEST(UrlMonHttpProtocol, ARequestCarriesTheNegotiatedHeadersAndHandsOutItsBodyAndHeaders) {
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  LoopbackHttpServer server;
  std::mutex lock;
  std::string head;
  server.SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    std::lock_guard hold(lock);
    head = request.head;
    return LoopbackHttpServer::MakeResponse(200, "<html>hi</html>", "X-UA-Compatible: IE=8\r\n", "text/html");
  });
  ASSERT_TRUE(server.Start());
  IInternetProtocolEx* protocol = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_HttpSProtocol, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IInternetProtocolEx),
                                   reinterpret_cast<void**>(&protocol)));
  RecordingSink sink;
  ASSERT_EQ(S_OK, protocol->Start(tw::Utf8ToUtf16(server.Url("/page")).c_str(), &sink, &sink, 0, 0));
  EXPECT_EQ(S_OK, sink.result);
  EXPECT_EQ(200u, sink.responseCode);
  EXPECT_EQ(u"text/html", sink.progress[BINDSTATUS_MIMETYPEAVAILABLE]);
  EXPECT_NE(0u, sink.dataFlags & BSCF_LASTDATANOTIFICATION);
  {
    std::lock_guard hold(lock);
    EXPECT_NE(std::string::npos, head.find("User-Agent: Probe/1.0\r\n")) << head;
    EXPECT_NE(std::string::npos, head.find("X-Extra: one\r\n")) << head;
  }
  char body[64] = {};
  ULONG read = 0;
  EXPECT_EQ(S_FALSE, protocol->Read(body, sizeof(body), &read));
  EXPECT_EQ("<html>hi</html>", std::string(body, read));

  IWinInetHttpInfo* info = nullptr;
  ASSERT_EQ(S_OK, protocol->QueryInterface(__uuidof(IWinInetHttpInfo), reinterpret_cast<void**>(&info)));
  char header[64] = "x-ua-compatible";
  DWORD size = sizeof(header);
  EXPECT_EQ(S_OK, info->QueryInfo(HTTP_QUERY_CUSTOM, header, &size, nullptr, nullptr));
  EXPECT_EQ("IE=8", std::string(header, size));
  char missing[64] = "X-Absent";
  size = sizeof(missing);
  EXPECT_EQ(S_FALSE, info->QueryInfo(HTTP_QUERY_CUSTOM, missing, &size, nullptr, nullptr));
  DWORD status = 0;
  size = sizeof(status);
  EXPECT_EQ(S_OK, info->QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr, nullptr));
  EXPECT_EQ(200u, status);
  info->Release();
  protocol->Terminate(0);
  protocol->Release();
  EXPECT_EQ(1u, sink.RefCount());
  server.Stop();
  CoUninitialize();
}

TEST(WinInetPrivacy, EachZoneKeepsATemplateAndPreferencePerKindOfCookieStartingAtMedium) {
  DWORD chosen = 99;
  ASSERT_EQ(PrivacyGetZonePreferenceW(3, PRIVACY_TYPE_THIRD_PARTY, &chosen, nullptr, nullptr), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(chosen, DWORD(PRIVACY_TEMPLATE_MEDIUM));
  ASSERT_EQ(PrivacySetZonePreferenceW(3, PRIVACY_TYPE_FIRST_PARTY, PRIVACY_TEMPLATE_ADVANCED, u"IE6-P3PV1/settings"),
            DWORD(ERROR_SUCCESS));
  WCHAR small[4] = {};
  DWORD length = 4;
  EXPECT_EQ(PrivacyGetZonePreferenceW(3, PRIVACY_TYPE_FIRST_PARTY, &chosen, small, &length), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(length, DWORD(19));
  WCHAR text[32] = {};
  length = 32;
  ASSERT_EQ(PrivacyGetZonePreferenceW(3, PRIVACY_TYPE_FIRST_PARTY, &chosen, text, &length), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(chosen, DWORD(PRIVACY_TEMPLATE_ADVANCED));
  EXPECT_EQ(std::u16string(text), u"IE6-P3PV1/settings");
  // The other kind of cookie and the other zones keep their own.
  ASSERT_EQ(PrivacyGetZonePreferenceW(3, PRIVACY_TYPE_THIRD_PARTY, &chosen, nullptr, nullptr), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(chosen, DWORD(PRIVACY_TEMPLATE_MEDIUM));
  ASSERT_EQ(PrivacyGetZonePreferenceW(2, PRIVACY_TYPE_FIRST_PARTY, &chosen, nullptr, nullptr), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(chosen, DWORD(PRIVACY_TEMPLATE_MEDIUM));
  EXPECT_EQ(PrivacySetZonePreferenceW(3, PRIVACY_TYPE_FIRST_PARTY, 6, nullptr), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(PrivacySetZonePreferenceW(3, 2, PRIVACY_TEMPLATE_LOW, nullptr), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(PrivacyGetZonePreferenceW(3, 2, &chosen, nullptr, nullptr), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace

TEST(UrlMonSecurityManager, AnAddressIsMappedToItsZoneByItsSchemeAndHost) {
  IInternetSecurityManager* manager = nullptr;
  ASSERT_EQ(CoInternetCreateSecurityManager(nullptr, &manager, 0), S_OK);
  const struct {
    const char16_t* url;
    HRESULT result;
    DWORD zone;
  } rows[] = {
      {u"file:///home/user/page.html", S_OK, URLZONE_LOCAL_MACHINE},
      {u"FILE://server/share/page.html", S_OK, URLZONE_LOCAL_MACHINE},
      {u"http://intranet/", S_OK, URLZONE_INTRANET},
      {u"https://user:secret@wiki:8443/page?q=a.b", S_OK, URLZONE_INTRANET},  // the dots are not the host's
      {u"http://www.example.org/", S_OK, URLZONE_INTERNET},
      {u"http://127.0.0.1:8080/", S_OK, URLZONE_INTERNET},
      {u"http://[::1]/", S_OK, URLZONE_INTERNET},
      {u"about:blank", S_OK, URLZONE_INTERNET},
      {u"no address", E_INVALIDARG, URLZONE_INTERNET},
      {u":nothing", E_INVALIDARG, URLZONE_INTERNET},
  };
  for (const auto& row : rows) {
    DWORD zone = 99;
    EXPECT_EQ(manager->MapUrlToZone(reinterpret_cast<LPCWSTR>(row.url), &zone, 0), row.result)
        << tw::Utf16ToUtf8(row.url);
    EXPECT_EQ(zone, row.zone) << tw::Utf16ToUtf8(row.url);
  }
  DWORD zone = 0;
  EXPECT_EQ(manager->MapUrlToZone(nullptr, &zone, 0), E_INVALIDARG);
  EXPECT_EQ(manager->MapUrlToZone(u"http://intranet/", nullptr, 0), E_POINTER);
  manager->Release();
  // The same manager through its class, as a page asks for it.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_InternetSecurityManager, nullptr, CLSCTX_INPROC_SERVER,
                             __uuidof(IInternetSecurityManager), &object),
            S_OK);
  auto* created = static_cast<IInternetSecurityManager*>(object);
  EXPECT_EQ(created->MapUrlToZone(u"file:///tmp/x", &zone, 0), S_OK);
  EXPECT_EQ(zone, DWORD(URLZONE_LOCAL_MACHINE));
  created->Release();
  CoUninitialize();
}

TEST(UrlMonZoneManager, ActionPoliciesAreKeptPerZoneAndBranchAndCookiesAreAllowedUntilSet) {
  IInternetZoneManager* zones = nullptr;
  ASSERT_EQ(CoInternetCreateZoneManager(nullptr, &zones, 0), S_OK);
  auto get = [zones](DWORD zone, DWORD action, URLZONEREG where, DWORD* policy) {
    return zones->GetZoneActionPolicy(zone, action, reinterpret_cast<BYTE*>(policy), sizeof *policy, where);
  };
  auto set = [zones](DWORD zone, DWORD action, URLZONEREG where, DWORD policy) {
    return zones->SetZoneActionPolicy(zone, action, reinterpret_cast<BYTE*>(&policy), sizeof policy, where);
  };
  DWORD policy = 99;
  EXPECT_EQ(get(URLZONE_INTERNET, URLACTION_COOKIES, URLZONEREG_DEFAULT, &policy), S_OK);
  EXPECT_EQ(policy, DWORD(URLPOLICY_ALLOW));
  EXPECT_EQ(get(URLZONE_INTERNET, URLACTION_COOKIES_SESSION, URLZONEREG_HKCU, &policy), S_OK);
  EXPECT_EQ(policy, DWORD(URLPOLICY_ALLOW));
  EXPECT_EQ(get(URLZONE_INTERNET, 0x1400, URLZONEREG_DEFAULT, &policy), E_FAIL);  // an action never set
  ASSERT_EQ(set(URLZONE_INTERNET, URLACTION_COOKIES, URLZONEREG_DEFAULT, URLPOLICY_DISALLOW), S_OK);
  EXPECT_EQ(get(URLZONE_INTERNET, URLACTION_COOKIES, URLZONEREG_HKCU, &policy), S_OK);
  EXPECT_EQ(policy, DWORD(URLPOLICY_DISALLOW));
  // The machine's branch and the other zones keep their own.
  EXPECT_EQ(get(URLZONE_INTERNET, URLACTION_COOKIES, URLZONEREG_HKLM, &policy), S_OK);
  EXPECT_EQ(policy, DWORD(URLPOLICY_ALLOW));
  EXPECT_EQ(get(URLZONE_INTRANET, URLACTION_COOKIES, URLZONEREG_DEFAULT, &policy), S_OK);
  EXPECT_EQ(policy, DWORD(URLPOLICY_ALLOW));
  // The value lies where the system's own settings keep it.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD stored = 0, type = 0, size = sizeof stored;
  EXPECT_EQ(RegQueryValueExW(key, u"1A02", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(stored, DWORD(URLPOLICY_DISALLOW));
  BYTE small[2] = {};
  EXPECT_EQ(zones->GetZoneActionPolicy(URLZONE_INTERNET, URLACTION_COOKIES, small, sizeof small, URLZONEREG_DEFAULT),
            E_INVALIDARG);
  EXPECT_EQ(get(7, URLACTION_COOKIES, URLZONEREG_DEFAULT, &policy), E_INVALIDARG);
  zones->Release();
}

TEST(UrlMonZoneManager, AZonesAttributesAreKeptInItsKeyAndReadBackIntoTheirFields) {
  IInternetZoneManager* zones = nullptr;
  ASSERT_EQ(CoInternetCreateZoneManager(nullptr, &zones, 0), S_OK);
  ZONEATTRIBUTES written{};
  written.cbSize = sizeof written;
  const std::u16string name = u"インターネット", description(MAX_ZONE_DESCRIPTION - 1, u'd');
  std::copy(name.begin(), name.end(), written.szDisplayName);
  std::copy(description.begin(), description.end(), written.szDescription);
  written.dwTemplateMinLevel = 0x10000;
  written.dwTemplateRecommended = 0x11000;
  written.dwTemplateCurrentLevel = 0x12000;
  written.dwFlags = 0x21;
  EXPECT_EQ(sizeof(ZONEATTRIBUTES), 1460u);
  ASSERT_EQ(zones->SetZoneAttributes(URLZONE_INTERNET, &written), S_OK);
  ZONEATTRIBUTES read{};
  read.cbSize = sizeof read;
  ASSERT_EQ(zones->GetZoneAttributes(URLZONE_INTERNET, &read), S_OK);
  EXPECT_EQ(std::u16string(read.szDisplayName), name);
  EXPECT_EQ(std::u16string(read.szDescription), description);
  EXPECT_EQ(std::u16string(read.szIconPath), u"");
  EXPECT_EQ(read.dwTemplateMinLevel, 0x10000u);
  EXPECT_EQ(read.dwTemplateRecommended, 0x11000u);
  EXPECT_EQ(read.dwTemplateCurrentLevel, 0x12000u);
  EXPECT_EQ(read.dwFlags, 0x21u);
  // A zone never written reads as empty; one past the restricted zone is refused.
  ASSERT_EQ(zones->GetZoneAttributes(URLZONE_TRUSTED, &read), S_OK);
  EXPECT_EQ(std::u16string(read.szDisplayName), u"");
  EXPECT_EQ(read.dwTemplateCurrentLevel, 0u);
  EXPECT_EQ(zones->GetZoneAttributes(URLZONE_UNTRUSTED + 1, &read), E_INVALIDARG);
  EXPECT_EQ(zones->SetZoneAttributes(URLZONE_INTERNET, nullptr), E_INVALIDARG);
  zones->Release();
}
