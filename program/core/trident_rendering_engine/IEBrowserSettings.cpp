#include "IEBrowserSettings.h"

#include "platform/codepage.h"
#include "platform/net/wininet.h"
#include "platform/registry.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kMainKey[] = u"Software\\Microsoft\\Internet Explorer\\Main\\";
constexpr char16_t kEmulationKey[] = u"Software\\Microsoft\\Internet Explorer\\BrowserEmulation";
constexpr char16_t kBrowserDefault[] = u"<Internet Explorer>";
constexpr char16_t kUnsetServer[] = u"<error>";
constexpr int kDefaultPort = 8080;
constexpr const char16_t* kProtocolNames[ProxySettings::kProtocolCount] = {u"http", u"https", u"ftp", u"gopher",
                                                                          u"socks"};

// urlmon's feature list and the process scope of its switches.
enum InternetFeature {
  kFeatureMimeSniffing = 3,
  kFeatureWebOcPopupManagement = 5,
  kFeatureLocalMachineLockdown = 8,
  kFeatureSecurityBand = 9,
  kFeatureRestrictActiveXInstall = 10,
  kFeatureRestrictFileDownload = 12,
  kFeatureHttpUserNamePasswordDisable = 15,
  kFeatureTabbedBrowsing = 19,
  kFeatureDisableNavigationSounds = 21,
};
constexpr DWORD kSetFeatureOnProcess = 0x2;
constexpr DWORD kOpenTypeDirect = 1;
constexpr DWORD kOpenTypeProxy = 3;

constexpr const char16_t* kFeatureNames[kFeatureCount] = {
    u"FEATURE_MAXCONNECTIONSPER1_0SERVER",
    u"FEATURE_MAXCONNECTIONSPERSERVER",
    u"FEATURE_BROWSER_EMULATION",
    u"FEATURE_ALLOW_HIGHFREQ_TIMERS",
    u"FEATURE_ALIGNED_TIMERS",
    u"FEATURE_GPU_RENDERING",
    u"FEATURE_IVIEWOBJECTDRAW_DMLT9_WITH_GDI",
    u"FEATURE_ENABLE_SCRIPT_PASTE_URLACTION_IF_PROMPT",
    u"FEATURE_ADDON_MANAGEMENT",
    u"FEATURE_INTERNET_SHELL_FOLDERS",
    u"FEATURE_LEGACY_DISPPARAMS",
    u"FEATURE_SCRIPTURL_MITIGATION",
};

// The content keys in the order they are written.
struct PermissionKey {
  const char16_t* key;
  DWORD bit;
};
constexpr PermissionKey kPermissionKeys[] = {
    {u"JavaScript", kPermitJavaScript},   {u"Java", kPermitJava},           {u"DlActiveX", kPermitDownloadActiveX},
    {u"RunActiveX", kPermitRunActiveX},   {u"LoadPicture", kPermitLoadPicture}, {u"PlaySound", kPermitPlaySound},
    {u"PlayVideo", kPermitPlayVideo},
};

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* Put() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// True when the DWORD value is there and not 0.
bool RegistryFlag(const char16_t* name) {
  RegistryKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kEmulationKey, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof(value);
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
    return false;
  }
  return type == REG_DWORD && value != 0;
}

std::u16string FeatureKeyPath(const FeatureControlEntry& entry) {
  return std::u16string(kMainKey) + u"FeatureControl\\" + entry.name;
}

bool KeyIsEmpty(HKEY key) {
  DWORD subKeys = 0, values = 0;
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                          nullptr, nullptr) == ERROR_SUCCESS &&
         subKeys == 0 && values == 0;
}

}  // namespace

// --- the proxy object ---

void ProxySettings::GetName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(name_);
}

void ProxySettings::SetServer(int index, const std::u16string& server, int port) {
  if (index < 0 || index >= kProtocolCount) return;
  servers_[index] = server;
  ports_[index] = port;
}

void ProxySettings::GetServer(int index, WCHAR** server, int* port) {
  if (index < 0 || index >= kProtocolCount) return;
  if (server) *server = CopyStringToYyxAlloc(servers_[index]);
  if (port) *port = ports_[index];
}

void ProxySettings::GetException(WCHAR** text) {
  if (text) *text = CopyStringToYyxAlloc(exception);
}

ProxyLists ComposeProxyLists(const ProxySettings& proxy) {
  ProxyLists lists;
  if (proxy.applyAll) {
    lists.proxy = tw::WideFormat(u"%s:%d", proxy.Server(0).c_str(), proxy.Port(0));
  } else {
    for (int i = 0; i < ProxySettings::kProtocolCount; ++i) {
      if (proxy.Server(i).empty()) continue;
      lists.proxy += tw::WideFormat(u"%s=%s:%d;", kProtocolNames[i], proxy.Server(i).c_str(), proxy.Port(i));
    }
  }
  lists.bypass = proxy.exception;
  if (proxy.disableLocal) lists.bypass += u";<local>";
  return lists;
}

// --- feature controls ---

FeatureControls MakeFeatureControls() {
  FeatureControls features;
  for (int i = 0; i < kFeatureCount; ++i) features[i].name = kFeatureNames[i];
  return features;
}

bool SetFeature(FeatureControlEntry& entry, DWORD value, const std::u16string& executableName) {
  RegistryKey main, control, feature;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kMainKey, 0, KEY_WRITE | KEY_READ, main.Put()) != ERROR_SUCCESS) return false;
  if (RegCreateKeyExW(main.Get(), u"FeatureControl", 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, control.Put(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  DWORD disposition = 0;
  if (RegCreateKeyExW(control.Get(), entry.name.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, feature.Put(),
                      &disposition) != ERROR_SUCCESS) {
    return false;
  }
  // A second write of the same feature keeps what was there before the first.
  if (!entry.applied) {
    if (disposition == REG_CREATED_NEW_KEY) entry.keyCreated = true;
    DWORD type = 0, previous = 0, size = sizeof(previous);
    const bool present = RegQueryValueExW(feature.Get(), executableName.c_str(), nullptr, &type,
                                          reinterpret_cast<BYTE*>(&previous), &size) == ERROR_SUCCESS &&
                         type == REG_DWORD;
    entry.previousValue = present ? previous : 0;
    entry.valueWasAbsent = !present;
  }
  if (RegSetValueExW(feature.Get(), executableName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof(value)) != ERROR_SUCCESS) {
    return false;
  }
  entry.applied = true;
  return true;
}

void RestoreFeature(FeatureControlEntry& entry, const std::u16string& executableName) {
  if (!entry.applied) return;
  entry.applied = false;
  const std::u16string path = FeatureKeyPath(entry);
  RegistryKey feature;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_WRITE | KEY_READ, feature.Put()) != ERROR_SUCCESS) return;
  if (!entry.valueWasAbsent) {
    RegSetValueExW(feature.Get(), executableName.c_str(), 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&entry.previousValue), sizeof(entry.previousValue));
    return;
  }
  RegDeleteValueW(feature.Get(), executableName.c_str());
  if (entry.keyCreated && KeyIsEmpty(feature.Get())) {
    RegistryKey control;
    const std::u16string controlPath = std::u16string(kMainKey) + u"FeatureControl";
    if (RegOpenKeyExW(HKEY_CURRENT_USER, controlPath.c_str(), 0, KEY_WRITE, control.Put()) == ERROR_SUCCESS) {
      RegDeleteKeyW(control.Get(), entry.name.c_str());
    }
  }
}

// --- the reader ---

bool IeConfiguration::ReadBool(const char16_t* key, bool fallback) {
  auto text = store_.Read(key);
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

int IeConfiguration::ReadInt(const char16_t* key, int fallback) {
  auto text = store_.Read(key);
  if (!text || text->empty()) return fallback;
  const std::string digits = tw::Utf16ToUtf8(*text);
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 10);
  return end == digits.c_str() ? fallback : int(value);
}

std::u16string IeConfiguration::ReadText(const char16_t* key, const std::u16string& fallback) {
  return store_.Read(key).value_or(fallback);
}

void IeConfiguration::ReadBooleans() {
  IEBrowserSettings& s = settings_;
  const int ie = process_.InstalledIeVersion();
  s.InheritSecurity = ReadBool(u"InheritSecurity", true);
  s.EnableIDN = ie < 7 && ReadBool(u"EnableIDN", true);
  s.RegisterBrowserTarget = ReadBool(u"RegisterBrowserTarget", true);
  s.BlockPopup = ReadBool(u"BlockPopup", true);
  s.BlockScriptError = ReadBool(u"BlockScriptError", true);
  s.PlayNavigateSound = ReadBool(u"PlayNavigateSound", false);
  s.BlockAllDialog = ReadBool(u"BlockAllDialog", false);
  s.FlatScrollBar = ReadBool(u"FlatScrollBar", true);
  s.EnableCustomMenu = ReadBool(u"EnableCustomMenu", true);
  s.EnableDragImages = ReadBool(u"EnableDragImages", false);
  s.UseMultiThread = ReadBool(u"UseMultiThread", true);
  s.LowPriorityOnInactiveWindow = ReadBool(u"LowPriorityOnInactiveWindow", false);
  s.ShowDisabledMenuItems = ReadBool(u"ShowDisabledMenuItems", true);
  s.UseInformationBar = ReadBool(u"UseInformationBar", true);
  s.UseInformationBarActiveX = ReadBool(u"UseInformationBarActiveX", true);
  s.UseInformationBarFileDownload = ReadBool(u"UseInformationBarFileDownload", true);
  s.UseLocalmachineLockdown = ReadBool(u"UseLocalmachineLockdown", true);
  s.AdjustMaxConnectionsToIE8 = ReadBool(u"AdjustMaxConnectionsToIE8", true);
  s.UseGpuRendering = ReadBool(u"UseGpuRendering", true);
  s.EnableScriptPasteUrlaction = ReadBool(u"EnableScriptPasteUrlaction", true);
  const bool msCompatibility = RegistryFlag(u"MSCompatibilityMode");
  const bool allSites = RegistryFlag(u"AllSitesCompatibilityMode");
  const bool intranet = RegistryFlag(u"IntranetCompatibilityMode");
  s.IncludesMSCompatibilityView = ReadBool(u"IncludesMSCompatibilityView", msCompatibility);
  s.DisplayCompatibilityMode = ReadBool(u"DisplayCompatibilityMode", allSites);
  s.EnableSwitchingIE7CompatibilityMode = ReadBool(u"EnableSwitchingIE7CompatibilityMode", true);
  s.FixUserAgentIE7Compat = ReadBool(u"FixUserAgentIE7Compat", true);
  s.DisplayIntranetSitesCompatibilityMode = ReadBool(u"DisplayIntranetSitesCompatibilityMode", intranet);
}

bool IeConfiguration::Set(FeatureIndex index, DWORD value) {
  return SetFeature(features_[index], value, executableName_);
}

void IeConfiguration::ApplyFeatureControls() {
  const int ie = process_.InstalledIeVersion();
  // Every Linux host counts as a system of NT 6.0 or later.
  if (settings_.UseMultiThread) Set(kInternetShellFolders, 0);
  if (ie >= 7) {
    if (settings_.EnableScriptPasteUrlaction) Set(kScriptPasteUrlActionIfPrompt, 0);
    Set(kLegacyDispParams, 0);
    Set(kScriptUrlMitigation, 1);
    Set(kAddonManagement, 1);
  }
}

void IeConfiguration::ApplyBrowserEmulation() {
  const int ie = process_.InstalledIeVersion();
  if (ie < 8) return;
  const DWORD emulation = ie == 8 ? 8000 : ie == 9 ? 9000 : 10000;
  if (ie >= 9) {
    Set(kAllowHighFrequencyTimers, 1);
    Set(kAlignedTimers, 1);
    if (settings_.UseGpuRendering) {
      Set(kGpuRendering, 1);
      Set(kViewObjectDrawWithGdi, 0);
    }
  }
  Set(kBrowserEmulation, settings_.DisplayCompatibilityMode ? 7000 : emulation);
}

void IeConfiguration::ReadProxy() {
  const int type = ReadInt(u"ProxyType", 0);
  settings_.proxy.Reset();
  ComPtr<ProxySettings> proxy;
  if (type == 2) {
    proxy = ComPtr<ProxySettings>::Adopt(ProxySettings::Make().Detach());
    if (proxy) {
      proxy->applyAll = ReadBool(u"Proxy_ApplyAll", true);
      proxy->disableLocal = ReadBool(u"Proxy_DisableLocal", false);
      proxy->exception = ReadText(u"Proxy_Exception", u"");
      for (int i = 0; i < ProxySettings::kProtocolCount; ++i) {
        const std::u16string server = ReadText(tw::WideFormat(u"Protocol%d_Server", i).c_str(), kUnsetServer);
        proxy->SetServer(i, server, ReadInt(tw::WideFormat(u"Protocol%d_Port", i).c_str(), kDefaultPort));
      }
    }
  }
  settings_.applyingAtStartup = true;
  SetProxy(type, proxy.Get());
}

void IeConfiguration::AdjustMaxConnections() {
  const int ie = process_.InstalledIeVersion();
  const DWORD perOldServer = process_.QueryConnectionOption(INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER).value_or(0);
  const DWORD perServer = process_.QueryConnectionOption(INTERNET_OPTION_MAX_CONNS_PER_SERVER).value_or(0);
  if (ie >= 8) {
    if (!settings_.AdjustMaxConnectionsToIE8) return;
    Set(kMaxConnectionsPer10Server, perOldServer < 6 ? 6 : perOldServer);
    Set(kMaxConnectionsPerServer, perServer < 6 ? 6 : perServer);
  } else if (perOldServer == 4 && perServer == 2) {
    process_.SetConnectionOption(INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, 12);
    process_.SetConnectionOption(INTERNET_OPTION_MAX_CONNS_PER_SERVER, 6);
  }
}

std::u16string IeConfiguration::ApplyUserAgent() {
  std::u16string userAgent;
  if (!settings_.UserAgent.empty() && settings_.UserAgent != kBrowserDefault) {
    userAgent = settings_.UserAgent;
  } else {
    userAgent = settings_.defaultUserAgent;
    if (!userAgent.empty() && userAgent.back() == u')') {
      userAgent.pop_back();
      userAgent += u"; " + process_.HostUserAgentToken() + u")";
    }
  }
  process_.SetSessionUserAgent(tw::WideToAnsi(userAgent));
  return userAgent;
}

void IeConfiguration::ApplyFeatureSwitches() {
  const auto set = settings_.urlmon.setFeatureEnabled;
  if (!set) return;
  const IEBrowserSettings& s = settings_;
  const bool ie7 = process_.InstalledIeVersion() >= 7;
  set(kFeatureLocalMachineLockdown, kSetFeatureOnProcess, s.UseLocalmachineLockdown);
  set(kFeatureTabbedBrowsing, kSetFeatureOnProcess, TRUE);
  set(kFeatureDisableNavigationSounds, kSetFeatureOnProcess, !s.PlayNavigateSound);
  set(kFeatureSecurityBand, kSetFeatureOnProcess, s.UseInformationBar);
  set(kFeatureMimeSniffing, kSetFeatureOnProcess, TRUE);
  if (s.UseInformationBar) {
    set(kFeatureRestrictActiveXInstall, kSetFeatureOnProcess, s.UseInformationBarActiveX);
    set(kFeatureRestrictFileDownload, kSetFeatureOnProcess, s.UseInformationBarFileDownload);
    if (ie7) set(kFeatureWebOcPopupManagement, kSetFeatureOnProcess, s.BlockPopup);
  }
  if (ie7) set(kFeatureHttpUserNamePasswordDisable, kSetFeatureOnProcess, TRUE);
}

std::u16string IeConfiguration::ReadIeBrowserSettings() {
  executableName_ = process_.ExecutableName();
  settings_.UserAgent = ReadText(u"UserAgent", u"");
  const std::u16string id = ReadText(u"UserAgentId", u"");
  if (!id.empty()) {
    if (auto chosen = process_.UserAgentById(id)) settings_.UserAgent = *chosen;
  }
  ReadBooleans();
  ApplyFeatureControls();
  ApplyBrowserEmulation();
  ReadProxy();
  settings_.defaultUserAgent = process_.PlatformUserAgent();
  AdjustMaxConnections();
  std::u16string userAgent = ApplyUserAgent();
  settings_.urlmon = process_.LoadUrlmon();
  ApplyFeatureSwitches();
  SetBlockPopup(settings_.BlockPopup);
  return userAgent;
}

bool IeConfiguration::SetProxy(int type, ProxySettings* proxy) {
  settings_.proxy = ComPtr<ProxySettings>(proxy);
  settings_.ProxyType = type;
  if (type == 1) {
    process_.SetSessionProxy(kOpenTypeDirect, {}, {});
  } else if (type == 2) {
    if (proxy) {
      const ProxyLists lists = ComposeProxyLists(*proxy);
      process_.SetSessionProxy(kOpenTypeProxy, tw::WideToAnsi(lists.proxy), tw::WideToAnsi(lists.bypass));
    }
  } else if (!settings_.applyingAtStartup) {
    process_.ShowRestartNotice();
  }
  settings_.applyingAtStartup = false;
  return true;
}

void IeConfiguration::WriteProxySettings() {
  if (settings_.ProxyType == 2 && !settings_.proxy) settings_.ProxyType = 0;
  store_.Write(u"ProxyType", tw::WideFormat(u"%d", settings_.ProxyType));
  if (settings_.ProxyType != 2) return;
  const ProxySettings& proxy = *settings_.proxy.Get();
  store_.Write(u"Proxy_ApplyAll", proxy.applyAll ? u"true" : u"false");
  store_.Write(u"Proxy_DisableLocal", proxy.disableLocal ? u"true" : u"false");
  store_.Write(u"Proxy_Exception", proxy.exception);
  for (int i = 0; i < ProxySettings::kProtocolCount; ++i) {
    store_.Write(tw::WideFormat(u"Protocol%d_Server", i), proxy.Server(i));
    store_.Write(tw::WideFormat(u"Protocol%d_Port", i), tw::WideFormat(u"%d", proxy.Port(i)));
  }
}

void IeConfiguration::SetContentPermissions(DWORD flags) {
  for (const auto& key : kPermissionKeys) store_.Write(key.key, (flags & key.bit) ? u"true" : u"false");
  process_.TellContentPermissions(flags);
}

DWORD IeConfiguration::GetContentPermissions() {
  DWORD flags = 0;
  for (const auto& key : kPermissionKeys) {
    if (ReadBool(key.key, true)) flags |= key.bit;
  }
  return flags;
}

void IeConfiguration::SetBlockPopup(bool block) {
  settings_.BlockPopup = block;
  if (process_.InstalledIeVersion() >= 7 && settings_.urlmon.setFeatureEnabled && settings_.UseInformationBar) {
    settings_.urlmon.setFeatureEnabled(kFeatureWebOcPopupManagement, kSetFeatureOnProcess, block);
  }
  process_.TellBlockPopup(block);
}

void IeConfiguration::RestoreFeatures() {
  for (int i = kFeatureCount - 1; i >= 0; --i) RestoreFeature(features_[i], executableName_);
}
