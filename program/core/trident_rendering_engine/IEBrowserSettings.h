// The Trident engine's settings (the section "IEBrowser" of the profile) and the process-wide IE
// configuration made from them: feature controls in the user's registry, undone when the module
// goes, the URL moniker session's user agent and proxy, and urlmon's feature switches. UI thread.
// The record is owned by TridentModule; the proxy object is held by the record.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "ombrixlib/YObject.h"
#include "platform/com/object.h"
#include "platform/base.h"
#include "base/LegacyHelpers.h"

class TridentModule;

// Where the settings live: the INI profile module's section "IEBrowser" in the running client
// (written back into the user's layer of PropertyService), a table in tests. A missing key
// reads as nothing, so that the caller's default applies.
class IeSettingsStore {
 public:
  virtual ~IeSettingsStore() = default;
  virtual std::optional<std::u16string> Read(const std::u16string& key) = 0;
  virtual void Write(const std::u16string& key, const std::u16string& value) = 0;
};

// The store of the running client: the INI profile module, section "IEBrowser".
IeSettingsStore& ClientIeSettingsStore();

using CoInternetSetFeatureEnabledFunction = HRESULT (*)(int feature, DWORD flags, BOOL enable);
using CoInternetIsFeatureEnabledFunction = HRESULT (*)(int feature, DWORD flags);

// urlmon.dll as the reader loaded it; the entry points are null when missing.
struct UrlmonRecord {
  HMODULE module = nullptr;
  CoInternetSetFeatureEnabledFunction setFeatureEnabled = nullptr;
  CoInternetIsFeatureEnabledFunction isFeatureEnabled = nullptr;
};

// What the Internet Explorer components of the process offer the reader. The running program's
// is ClientIeProcess(); tests give their own to see what reaches the session.
class IeProcess {
 public:
  virtual ~IeProcess() = default;
  // The major version of the installed Internet Explorer; 0 when none is registered.
  virtual int InstalledIeVersion() = 0;
  // The program's executable file name: the value name of the feature controls.
  virtual std::u16string ExecutableName() = 0;
  // The platform's own user agent (ObtainUserAgentString), and the host's token for it.
  virtual std::u16string PlatformUserAgent() = 0;
  virtual std::u16string HostUserAgentToken() = 0;
  // The "user-agent" of UserAgentManager's entry with this id, when it answers S_OK.
  virtual std::optional<std::u16string> UserAgentById(const std::u16string& id) = 0;
  // The URL moniker session's options, in the ANSI code page.
  virtual void SetSessionUserAgent(const std::string& userAgent) = 0;
  virtual void SetSessionProxy(DWORD accessType, const std::string& proxy, const std::string& bypass) = 0;
  // WinINet's process-wide connection limits.
  virtual std::optional<DWORD> QueryConnectionOption(DWORD option) = 0;
  virtual void SetConnectionOption(DWORD option, DWORD value) = 0;
  virtual UrlmonRecord LoadUrlmon() = 0;
  virtual void FreeUrlmon(const UrlmonRecord& urlmon) = 0;
  // Tells every loaded plug-in that follows the engine's settings (YIEngineSettingsListener).
  virtual void TellContentPermissions(DWORD flags) = 0;
  virtual void TellBlockPopup(bool block) = 0;
  // The information box telling that the system proxy comes back after a restart.
  virtual void ShowRestartNotice() = 0;
};

IeProcess& ClientIeProcess();

// The legacy proxy object's table, as the option pages fill it. Texts handed out are new YyxAlloc
// blocks; texts handed in are copied.
class YIProxySettings : public IDispatch {
 public:
  virtual void STDMETHODCALLTYPE SetName(const WCHAR* name) = 0;  // 7
  virtual void STDMETHODCALLTYPE GetName(WCHAR** name) = 0;
  virtual void STDMETHODCALLTYPE SetServer(int index, const WCHAR* server, int port) = 0;
  virtual void STDMETHODCALLTYPE GetServer(int index, WCHAR** server, int* port) = 0;
  virtual void STDMETHODCALLTYPE SetApplyAll(bool all) = 0;  // 11
  virtual bool STDMETHODCALLTYPE GetApplyAll() = 0;
  virtual void STDMETHODCALLTYPE SetDisableLocal(bool disable) = 0;
  virtual bool STDMETHODCALLTYPE GetDisableLocal() = 0;
  virtual void STDMETHODCALLTYPE SetException(const WCHAR* exception) = 0;  // 15
  virtual void STDMETHODCALLTYPE GetException(WCHAR** exception) = 0;
};
TW_DECLARE_INTERFACE_ID(YIProxySettings, "68EBCA20-5018-4B03-A7B8-99B831998C04")

// Answered only by ProxySettings, so that the module knows its own proxy objects among others.
inline constexpr IID kProxySettingsObjectId = tw::GuidFromText("E3A0F1C4-6B2D-4F57-9C1E-2D8B7A40F615");

// The proxies of ProxyType 2: one server and port per protocol (http, https, ftp, gopher, socks).
class ProxySettings final
    : public tw::ComObject<ProxySettings, tw::AlsoAnswers<NullDispatch<YIProxySettings>, kProxySettingsObjectId>>,
      public YObject {
 public:
  static constexpr int kProtocolCount = 5;

  void STDMETHODCALLTYPE SetName(const WCHAR* name) override { name_ = name ? name : u""; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  void STDMETHODCALLTYPE SetServer(int index, const WCHAR* server, int port) override {
    SetServer(index, std::u16string(server ? server : u""), port);
  }
  void STDMETHODCALLTYPE GetServer(int index, WCHAR** server, int* port) override;
  void STDMETHODCALLTYPE SetApplyAll(bool all) override { applyAll = all; }
  bool STDMETHODCALLTYPE GetApplyAll() override { return applyAll; }
  void STDMETHODCALLTYPE SetDisableLocal(bool disable) override { disableLocal = disable; }
  bool STDMETHODCALLTYPE GetDisableLocal() override { return disableLocal; }
  void STDMETHODCALLTYPE SetException(const WCHAR* text) override { exception = text ? text : u""; }
  void STDMETHODCALLTYPE GetException(WCHAR** text) override;

  void SetName(const std::u16string& name) { name_ = name; }
  const std::u16string& Name() const { return name_; }
  // Indexes run from 0 to 4; others are ignored.
  void SetServer(int index, const std::u16string& server, int port);
  const std::u16string& Server(int index) const { return servers_.at(index); }
  int Port(int index) const { return ports_.at(index); }
  bool applyAll = true;
  bool disableLocal = false;
  std::u16string exception;

 private:
  friend ComObject;
  ProxySettings() { ports_.fill(8080); }
  std::u16string name_;
  std::array<std::u16string, kProtocolCount> servers_;
  std::array<int, kProtocolCount> ports_{};
};

// The proxy list and bypass list of a named proxy, as the session takes them.
struct ProxyLists {
  std::u16string proxy;
  std::u16string bypass;
};
ProxyLists ComposeProxyLists(const ProxySettings& proxy);

// One IE feature control: what was written and what to put back.
struct FeatureControlEntry {
  bool applied = false;
  bool valueWasAbsent = false;
  std::u16string name;
  DWORD previousValue = 0;
  bool keyCreated = false;
};

enum FeatureIndex {
  kMaxConnectionsPer10Server,
  kMaxConnectionsPerServer,
  kBrowserEmulation,
  kAllowHighFrequencyTimers,
  kAlignedTimers,
  kGpuRendering,
  kViewObjectDrawWithGdi,
  kScriptPasteUrlActionIfPrompt,
  kAddonManagement,
  kInternetShellFolders,
  kLegacyDispParams,
  kScriptUrlMitigation,
  kFeatureCount
};

using FeatureControls = std::array<FeatureControlEntry, kFeatureCount>;
FeatureControls MakeFeatureControls();

// Writes the value under the user's FeatureControl key of the entry's feature, keeping what was
// there; false (nothing to restore) when the registry refuses.
bool SetFeature(FeatureControlEntry& entry, DWORD value, const std::u16string& executableName);
// Puts back what SetFeature found: the old value, or no value and no key it made.
void RestoreFeature(FeatureControlEntry& entry, const std::u16string& executableName);

// The content flags, one per key.
enum ContentPermission : DWORD {
  kPermitJavaScript = 0x01,
  kPermitJava = 0x02,
  kPermitRunActiveX = 0x04,
  kPermitDownloadActiveX = 0x08,
  kPermitLoadPicture = 0x10,
  kPermitPlayVideo = 0x20,
  kPermitPlaySound = 0x40,
};

struct IEBrowserSettings {
  bool InheritSecurity = false;
  bool RegisterBrowserTarget = false;
  std::u16string UserAgent;
  bool EnableIDN = false;
  bool BlockPopup = false;
  bool BlockScriptError = false;
  bool BlockAllDialog = false;
  bool FlatScrollBar = false;
  bool UseInformationBar = false;
  bool UseInformationBarActiveX = false;
  bool UseInformationBarFileDownload = false;
  bool UseLocalmachineLockdown = false;
  bool EnableCustomMenu = false;
  bool EnableDragImages = false;
  bool ShowDisabledMenuItems = false;
  bool PlayNavigateSound = false;
  bool UseMultiThread = false;
  bool LowPriorityOnInactiveWindow = false;
  bool DisplayCompatibilityMode = false;
  bool AdjustMaxConnectionsToIE8 = false;
  bool IncludesMSCompatibilityView = false;
  bool FixUserAgentIE7Compat = false;
  bool EnableSwitchingIE7CompatibilityMode = false;
  bool DisplayIntranetSitesCompatibilityMode = false;
  bool UseGpuRendering = false;
  bool EnableScriptPasteUrlaction = false;
  TridentModule* owner = nullptr;
  int ProxyType = 0;
  ComPtr<ProxySettings> proxy;
  bool applyingAtStartup = false;
  std::u16string defaultUserAgent;
  UrlmonRecord urlmon;
};

// The reader and the setters over one record, its feature controls, its store and its process.
class IeConfiguration {
 public:
  IeConfiguration(IEBrowserSettings& settings, FeatureControls& features, IeSettingsStore& store, IeProcess& process)
      : settings_(settings), features_(features), store_(store), process_(process) {}

  // Fills the record from the store and configures the process; answers the session user agent.
  std::u16string ReadIeBrowserSettings();
  bool SetProxy(int type, ProxySettings* proxy);
  void WriteProxySettings();
  void SetContentPermissions(DWORD flags);
  DWORD GetContentPermissions();
  void SetBlockPopup(bool block);
  // Undoes the feature controls, the last first.
  void RestoreFeatures();

 private:
  bool ReadBool(const char16_t* key, bool fallback);
  int ReadInt(const char16_t* key, int fallback);
  std::u16string ReadText(const char16_t* key, const std::u16string& fallback);
  void ReadBooleans();
  void ApplyFeatureControls();
  void ApplyBrowserEmulation();
  void ReadProxy();
  void AdjustMaxConnections();
  std::u16string ApplyUserAgent();
  void ApplyFeatureSwitches();
  bool Set(FeatureIndex index, DWORD value);

  IEBrowserSettings& settings_;
  FeatureControls& features_;
  IeSettingsStore& store_;
  IeProcess& process_;
  std::u16string executableName_;
};
