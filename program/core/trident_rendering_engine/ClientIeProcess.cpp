// The running program's side of the IE configuration: the INI profile module for the settings,
// the legacy client, DirectoryService, UserAgentManager, the registry and WinINet for the rest.
#include "IEBrowserSettings.h"

#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIUserAgentManager.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YyxInit.h"
#include "platform/kernel.h"
#include "platform/codepage.h"
#include "platform/net/proxy.h"
#include "platform/net/urlmon.h"
#include "platform/net/wininet.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kSection[] = u"IEBrowser";
// A default no stored text can be: it tells a missing key from an empty one.
constexpr char16_t kAbsent[] = u"\uFFFF";

class ProfileStore final : public IeSettingsStore {
 public:
  std::optional<std::u16string> Read(const std::u16string& key) override {
    auto profile = Profile();
    if (!profile) return std::nullopt;
    FrameworkStringBuffer text;
    profile->ReadString(key.c_str(), kAbsent, text.Put());
    std::u16string value = text.Text();
    if (value == kAbsent) return std::nullopt;
    return value;
  }
  // Straight to the user's layer: the INI profile module skips a value equal to the default and
  // so would keep the user's earlier one (a proxy switched back to the system's, a cleared
  // exception list) for the next start.
  void Write(const std::u16string& key, const std::u16string& value) override {
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      properties->SetValue((u"client.IEBrowser-" + key).c_str(), value.c_str());
    }
  }

 private:
  static LegacyInterfacePtr<YIProfileSetting> Profile() {
    auto profile = ClientModule<YIProfileSetting>();
    if (profile) profile->SetSection(kSection);
    return profile;
  }
};

std::u16string ClientText(void (YIClient::*getter)(WCHAR**)) {
  YIClient* client = YyxGetClient();
  if (!client) return {};
  FrameworkStringBuffer text;
  (client->*getter)(text.Put());
  return text.Text();
}

// The leading number of a version text ("10.0.9200.16384" gives 10).
int MajorVersion(HKEY key, const char16_t* name) {
  WCHAR text[64] = {};
  DWORD type = 0, size = sizeof(text) - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return 0;
  }
  int major = 0;
  for (const WCHAR* c = text; *c >= u'0' && *c <= u'9' && major < 1000; ++c) major = major * 10 + (*c - u'0');
  return major;
}

template <class Tell>
void ForEachSettingsListener(const Tell& tell) {
  YIClient* client = YyxGetClient();
  if (!client) return;
  const int count = client->GetPluginCount();
  for (int i = 0; i < count; ++i) {
    ComPtr<YIPlugin> plugin = ComPtr<YIPlugin>::Adopt(client->GetPlugin(i));
    if (auto listener = plugin.As<YIEngineSettingsListener>()) tell(listener.Get());
  }
}

class ClientProcess final : public IeProcess {
 public:
  int InstalledIeVersion() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return 0;
    }
    // From IE 10 on the service version names the release; "Version" keeps 9.x for them.
    int version = MajorVersion(key, u"svcVersion");
    if (version == 0) version = MajorVersion(key, u"Version");
    RegCloseKey(key);
    return version;
  }
  std::u16string ExecutableName() override {
    auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
    StringPtr path;
    if (!directories || FAILED(directories->GetPath(u"client.exec.name", path.Put())) || !path) return {};
    return GetStdStringFromInterface(path.Get(), u"");
  }
  std::u16string PlatformUserAgent() override {
    char text[512] = {};
    DWORD size = sizeof(text);
    if (ObtainUserAgentString(0, text, &size) != S_OK) return {};
    return tw::AnsiToWide(text);
  }
  std::u16string HostUserAgentToken() override { return ClientText(&YIClient::GetUserAgent); }
  std::optional<std::u16string> UserAgentById(const std::u16string& id) override {
    auto manager = PluginByName<YzIUserAgentManager>("UserAgentManager");
    ComPtr<YzIStringDictionary> entry;
    if (!manager || manager->GetUserAgent(id.c_str(), entry.Put()) != S_OK || !entry) return std::nullopt;
    StringPtr userAgent;
    if (FAILED(entry->GetValue(u"user-agent", userAgent.Put())) || !userAgent) return std::u16string();
    return GetStdStringFromInterface(userAgent.Get(), u"");
  }
  void SetSessionUserAgent(const std::string& userAgent) override {
    if (userAgent.empty()) return;
    UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, const_cast<char*>(userAgent.c_str()), DWORD(userAgent.size()), 0);
  }
  void SetSessionProxy(DWORD accessType, const std::string& proxy, const std::string& bypass) override {
    const INTERNET_PROXY_INFO info{accessType, proxy.empty() ? nullptr : proxy.c_str(),
                                   bypass.empty() ? nullptr : bypass.c_str()};
    UrlMkSetSessionOption(INTERNET_OPTION_PROXY, const_cast<INTERNET_PROXY_INFO*>(&info), sizeof(info), 0);
  }
  std::optional<DWORD> QueryConnectionOption(DWORD option) override {
    DWORD value = 0, size = sizeof(value);
    if (!InternetQueryOptionW(nullptr, option, &value, &size)) return std::nullopt;
    return value;
  }
  void SetConnectionOption(DWORD option, DWORD value) override {
    InternetSetOptionW(nullptr, option, &value, sizeof(value));
  }
  // urlmon's functions are the platform library's own, linked into every module: there is no
  // library of their own to load, and the entry points are always there.
  UrlmonRecord LoadUrlmon() override {
    UrlmonRecord urlmon;
    urlmon.setFeatureEnabled = &CoInternetSetFeatureEnabled;
    urlmon.isFeatureEnabled = &CoInternetIsFeatureEnabled;
    return urlmon;
  }
  void FreeUrlmon(const UrlmonRecord& urlmon) override {
    if (urlmon.module) FreeLibrary(urlmon.module);
  }
  void TellContentPermissions(DWORD flags) override {
    ForEachSettingsListener([flags](YIEngineSettingsListener* listener) { listener->OnContentPermissionsChanged(flags); });
  }
  void TellBlockPopup(bool block) override {
    ForEachSettingsListener([block](YIEngineSettingsListener* listener) { listener->OnBlockPopupChanged(block); });
  }
  void ShowRestartNotice() override {
    YIClient* client = YyxGetClient();
    auto texts = ClientModule<YIClient11>();
    if (!client || !texts) return;
    FrameworkStringBuffer text;
    texts->LoadString(u"IEBrowser.ini", u"RestartClient", text.Put());
    MessageBoxW(client->GetMainWindow(), text.Text().c_str(), nullptr, MB_ICONINFORMATION | MB_OK);
  }
};

}  // namespace

IeSettingsStore& ClientIeSettingsStore() {
  static ProfileStore store;
  return store;
}

IeProcess& ClientIeProcess() {
  static ClientProcess process;
  return process;
}
