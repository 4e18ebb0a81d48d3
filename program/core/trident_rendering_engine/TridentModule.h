// The built-in legacy module "iebrowser.yx": the Trident engine's plug-in. It registers the
// engine, makes one page object per tab and owns what is process-wide for the IE engine: its
// settings, the IE configuration applied from them and the feature controls it undoes when it
// goes. UI thread; the count is atomic, since pages on browser threads hold the module.
#pragma once

#include <string>

#include "IEBrowserSettings.h"
#include "TridentPageView.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIEventService.h"
#include "modules/LegacyModule.h"
#include "ombrixlib/YIBrowser.h"

// The engine's one-operation interface; its operation answers 0.
class YITridentConstant : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE GetValue() = 0;  // 7
};
TW_DECLARE_INTERFACE_ID(YITridentConstant, "545F4D64-35B5-42AB-920D-C10B3B14D808")

// Protocol-handler clients of the compatibility switches; slot 3 right after IUnknown.
class YIPluginNotify : public IUnknown {
 public:
  virtual void STDMETHODCALLTYPE RegisterProtocolClient(IUnknown* client) = 0;
};
TW_DECLARE_INTERFACE_ID(YIPluginNotify, "4BB278E4-A99A-4775-8E4F-5C1289803CD2")

class TridentModule final
    : public LegacyModule<TridentModule,
                          ModuleInterface<YIBrowserEngineSettings, __uuidof(YIBrowserFactory),
                                          tw::GuidFromText("D56B4748-4B32-4D5E-9BB8-699A3418149B")>,
                          NullDispatch<YITridentConstant>, YIPluginNotify> {
 public:
  static constexpr char16_t kPluginGuid[] = u"{510F1629-2EC0-4ab3-8A5B-0904F1C1D632}";
  static constexpr char16_t kEngineGuid[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
  static constexpr char16_t kNotifyPluginGuid[] = u"{DC0A1D9E-99A7-4971-85B3-855E49CCCF19}";

  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  bool STDMETHODCALLTYPE Reserved11() override { return true; }
  void STDMETHODCALLTYPE GetObjectIid(IID* iid) override;
  bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) override;
  int STDMETHODCALLTYPE Reserved14() override { return 0; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  void STDMETHODCALLTYPE GetEngineGuid(WCHAR** guid) override;
  bool STDMETHODCALLTYPE IsAvailable() override { return true; }
  bool STDMETHODCALLTYPE SetProxy(int type, IUnknown* proxy) override;
  void STDMETHODCALLTYPE GetProxy(int* type, IUnknown** proxy) override;
  void STDMETHODCALLTYPE SetContentPermissions(DWORD flags) override { configuration_.SetContentPermissions(flags); }
  DWORD STDMETHODCALLTYPE GetContentPermissions() override { return configuration_.GetContentPermissions(); }
  // The setters of 22, 29 and 32 keep the value for this run only.
  void STDMETHODCALLTYPE SetInheritSecurity(bool inherit) override { settings_.InheritSecurity = inherit; }
  bool STDMETHODCALLTYPE GetInheritSecurity() override { return settings_.InheritSecurity; }
  void STDMETHODCALLTYPE SetBlockPopup(bool block) override { configuration_.SetBlockPopup(block); }
  bool STDMETHODCALLTYPE EngineReserved25() override { return true; }
  bool STDMETHODCALLTYPE GetBlockPopup() override { return settings_.BlockPopup; }
  void STDMETHODCALLTYPE EngineReserved27() override {}
  bool STDMETHODCALLTYPE EngineReserved28() override { return true; }
  void STDMETHODCALLTYPE SetBlockScriptError(bool block) override { settings_.BlockScriptError = block; }
  bool STDMETHODCALLTYPE HasBlockScriptError() override { return true; }
  bool STDMETHODCALLTYPE GetBlockScriptError() override { return settings_.BlockScriptError; }
  void STDMETHODCALLTYPE SetBlockAllDialog(bool block) override { settings_.BlockAllDialog = block; }
  bool STDMETHODCALLTYPE HasBlockAllDialog() override { return true; }
  bool STDMETHODCALLTYPE GetBlockAllDialog() override { return settings_.BlockAllDialog; }
  bool STDMETHODCALLTYPE AllowNextPopup() override { return true; }
  // The close confirmation asks first while the control's download dialog is open.
  bool STDMETHODCALLTYPE IsDownloadDialogOpen() override;
  bool STDMETHODCALLTYPE EngineReserved37() override { return true; }
  bool STDMETHODCALLTYPE EngineReserved38() override { return true; }

  int STDMETHODCALLTYPE GetValue() override { return 0; }
  void STDMETHODCALLTYPE RegisterProtocolClient(IUnknown*) override {}

  const IEBrowserSettings& Settings() const { return settings_; }
  bool MultiThreadInEffect() const { return multiThreadInEffect_; }
  bool ImeSyncStatus() const { return imeSyncStatus_; }
  const std::u16string& UserAgentInEffect() const { return userAgentInEffect_; }
  IUnknown* PluginNotifyTarget() const { return pluginNotifyTarget_.Get(); }
  // What makes each new page's browser view.
  void SetPageViewMaker(TridentPageViewMaker maker) { makeView_ = std::move(maker); }

 private:
  friend ComObject;
  TridentModule(IeSettingsStore& store, IeProcess& process);
  ~TridentModule() override;

  IeProcess& process_;
  IEBrowserSettings settings_;
  FeatureControls features_ = MakeFeatureControls();
  IeConfiguration configuration_;
  // Records the last IME status told while the IME follows the pages
  // (client.ClientSetting-ImeSync), for the pages that will run on browser threads of their own.
  HRESULT OnImeStatusChanged(YzIEvent* event);
  void StopWatchingDialogs();

  DWORD hookedThread_ = 0;  // the thread whose dialogs the module watches, from InitializePlugin
  bool multiThreadInEffect_ = false;
  bool imeSyncStatus_ = false;
  tw::ComRef<EventSubscriptions> subscriptions_;
  std::u16string userAgentInEffect_;
  UnknownPtr pluginNotifyTarget_;
  TridentPageViewMaker makeView_;
};

// The legacy module table's factory of "iebrowser.yx".
IUnknown* CreateIeBrowserModule();
// The same over the test's settings and process.
IUnknown* CreateIeBrowserModuleOver(IeSettingsStore& store, IeProcess& process);
