// V2Client: the host of the older module interface, one per process. Initialize starts
// OmbrixLib with the legacy client object and loads the old plug-ins; Run is the UI thread's one
// message loop, whose pre-translation chain gives OmbrixLib's windows, the plug-ins' tool bars,
// docks and panels and the active tab's old browser the first look at every message; Terminate
// unloads the plug-ins and stops OmbrixLib. Owns the plug-in modules, their kind interfaces and
// the event subscriptions; the legacy client is process-wide. UI thread (the count is atomic).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/BrowserPluginView.h"
#include "base/LegacyHelpers.h"
#include "base/LegacyHost.h"
#include "core_library/CallableAdapters.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIPlugin.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YPlugin.h"
#include "platform/com/object.h"

class LegacyClient;
class YSetting;

class V2Client final : public tw::ComObject<V2Client, YzIV2Client, YzIV2PluginLoader, YzIPlugin>, public LegacyHost {
 public:
  // YzIV2Client
  STDMETHODIMP Initialize(UINT initType, IUnknown* owner) override;
  STDMETHODIMP Run() override;
  STDMETHODIMP Terminate() override;
  STDMETHODIMP IsInitialized(bool* initialized) override;
  // YzIV2PluginLoader: loading old plug-ins while the host runs comes with the dock bridge.
  STDMETHODIMP LoadV2Plugins(YzIStringArray* fileNames) override;
  STDMETHODIMP UnloadV2Plugins(YzIStringArray* guids, YzIStringArray* fileNames) override;
  // YzIPlugin
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // LegacyHost
  bool PreTranslateMessage(const MSG& message) override;
  HWND MainWindow() const override { return mainWindow_; }
  const std::u16string& StyleName() const override { return styleName_; }
  YIPlugin* FindPlugin(const std::u16string& guid) const override;
  int GetPluginCount() const override { return int(allPlugins_.size()); }
  YIPlugin* GetPlugin(int index) const override;
  BrowserPluginView* BrowserPlugins() const override { return browserPlugins_.get(); }
  YIBrowser* CreatePlaceholderBrowser(IUnknown* unused) override;
  YIWindow* OpenLegacyTab(const WCHAR* engine, const WCHAR* uri, int active, int newGroup, const WCHAR* groupId,
                          IUnknown* opener, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR,
                          UINT_PTR) override;

  DWORD UiThreadForHook() const;

  // The caption listeners: the active tab's title, a window's new title, a browser's title.
  HRESULT OnTabTitleEvent(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnBrowserChanged(LPCWSTR eventId, YzIEvent* event);

  // Tests drive the host's pieces without a plug-in list.
  void AddToolBarForTesting(YIToolBarPlugin* toolBar, bool embedded);
  void AddPanelForTesting(YIPanelPlugin* panel);
  void AddDockForTesting(YIDockPlugin* dock);
  // Makes the widgets of the plug-ins added so far, as initialisation does once they are loaded.
  void InitializeLegacyPluginsForTesting() { InitializeLegacyPlugins(); }
  // Enters a plug-in in the plug-in map without a module, as a loaded one would be.
  void AddPluginForTesting(const std::u16string& guid, YIPlugin* plugin) { pluginMap_[guid] = plugin; }
  void SetMainWindowForTesting(HWND window) { mainWindow_ = window; }

 private:
  friend ComObject;
  V2Client();
  ~V2Client() override;

  bool ReadPluginsIni();
  bool LoadLegacyPlugins();
  bool CollectPluginInterfaces();
  void UnloadLegacyPlugins();
  void FinalizeLegacyPlugins();
  void InitializeLegacyPlugins();
  void RegisterPluginActions();
  void RegisterPluginEventSinks();
  void CreatePluginWidgets(YIPlugin* plugin, HWND parent);
  void RegisterBrowserEngines();
  bool CycleToolBarFocus(bool backwards) const;
  void QuitStage();

  tw::ComRef<EventSubscriptions> subscriptions_;
  bool initialized_ = false;
  HWND mainWindow_ = nullptr;
  DWORD uiThread_ = 0;
  const std::u16string styleName_ = u"elegance";
  std::unique_ptr<BrowserPluginView> browserPlugins_;
  std::unordered_map<std::u16string, YIPlugin*> pluginMap_;  // no references

  // Owned modules, one list per group; allPlugins_ holds each of them once, in load order.
  std::vector<std::unique_ptr<YPlugin>> systemModules_, browserModules_, toolBarModules_, embeddedToolBarModules_,
      dockModules_, panelModules_, extensionModules_;
  std::vector<YPlugin*> allPlugins_;
  std::vector<LegacyInterfacePtr<YIToolBarPlugin>> toolBars_, embeddedToolBars_;
  std::vector<LegacyInterfacePtr<YIDockPlugin>> docks_;
  std::vector<LegacyInterfacePtr<YIPanelPlugin>> panels_;
  std::vector<std::u16string> systemNames_, browserNames_, toolBarNames_, embeddedToolBarNames_, dockNames_,
      panelNames_, extensionNames_;
};

// The table's factory: a new host as YzIPlugin with one reference, null when memory runs out.
IUnknown* CreateV2Client();

// The caption: the product name ("app.product.name"), followed by " - [" title "]" for a title
// that is neither empty nor "about:blank". The second form takes the title of the window's
// current old browser.
void SetMainWindowTitle(HWND window, LPCWSTR pageTitle);
void SetMainWindowTitleFromWindow(YIWindow* legacyWindow, HWND window);
// Whether a browser's change concerns the caption: false only while the target tab is the active
// tab and the browser is not that tab's.
bool IsBrowserOfTargetTab(const std::u16string& browserId);

// The one legacy client while the host is initialised, else null. UI thread.
LegacyClient* CurrentLegacyClient();
