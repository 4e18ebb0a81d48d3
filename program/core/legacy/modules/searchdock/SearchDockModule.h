// "searchdock.yx": the page-search dock, a one-line bar that DockManager places above or below
// the page. The module object answers the old dock plug-in interface (the host creates its
// window, registers it as a dock, tells it when it is shown or hidden and lets it pre-translate
// messages), the search-dock interface the page-find command asks, and the listeners of the
// search bar, the old window events and skin changes. It keeps the dock's settings and owns
// the page-search window. UI thread; the count is atomic.
#pragma once

#include "modules/searchdock/YSearchWnd.h"
#include "core_library/EventSubscriptions.h"
#include "modules/LegacyModule.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YISearch.h"

inline constexpr char16_t kSearchDockGuid[] = u"{ECDD7DCE-E7D9-4612-8D43-BEF3C9D7D98B}";

// The dock's settings, with their defaults.
struct SearchDockSettings {
  bool topDocking = false;
  bool disableNativeFind = true;
  bool tieupSearchBar = true;
  bool autoShow = false;
  bool setFocusIfNoFocus = true;
  bool disableIncrementalSearch = false;
  UINT incrementalInterval = 0;
};

class SearchDock final
    : public LegacyModule<
          SearchDock,
          ModuleInterface<YIDockPlugin, __uuidof(YIDockWindow), tw::GuidFromText("097BAFB6-3BEE-46BE-A2DA-3966593B337C"),
                          tw::GuidFromText("54D10368-0CCA-4AB4-915E-E9953462CDF7")>,
          NullDispatch<YIActionProvider>, NullDispatch<YISearchDock>, NullDispatch<YISearchResultListener>,
          // The event manager asks every plug-in for the sinks' common head and calls its
          // IsEventEnabled: a table that starts with it answers, not the dock's main table.
          tw::AlsoAnswers<NullDispatch<YIWindowEventSink>, __uuidof(YIEventSink)>, NullDispatch<YISkinEventSink>> {
 public:
  SearchDock();

  // YIPlugin
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;

  // YIDockPlugin
  HWND STDMETHODCALLTYPE CreateWindow(HWND parent) override;
  void STDMETHODCALLTYPE DestroyWindow() override;
  UINT STDMETHODCALLTYPE GetInitialPosition() override;
  UINT STDMETHODCALLTYPE GetInitialHeight() override;
  void STDMETHODCALLTYPE GetName(WCHAR** name) override;
  bool STDMETHODCALLTYPE IsVisible() override;
  void STDMETHODCALLTYPE SetVisible(bool visible) override { OnDockVisibleChanged(visible); }
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) override;
  void STDMETHODCALLTYPE SetFocus() override;
  HWND STDMETHODCALLTYPE GetWindow() override { return window_.GetHwnd(); }
  void STDMETHODCALLTYPE DockReserved1(bool* value) override {
    if (value) *value = false;
  }
  bool STDMETHODCALLTYPE DockReserved2() override { return true; }
  bool STDMETHODCALLTYPE DockReserved3() override { return false; }
  HRESULT STDMETHODCALLTYPE GetInitDockState(UINT* kind, bool* flag, UINT* minimum, UINT* maximum,
                                             bool* last) override;
  HRESULT STDMETHODCALLTYPE OnLoad(HWND parent) override {
    CreateWindow(parent);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnLoaded() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUnload() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUnloaded() override {
    DestroyWindow();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnOptionApplied() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDockResizing() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDockResized() override { return S_OK; }
  void STDMETHODCALLTYPE DockReserved4(UINT_PTR) override {}

  // YIActionProvider: the module has no actions.
  int STDMETHODCALLTYPE GetActionCount() override { return 0; }
  YIActionData2* STDMETHODCALLTYPE CreateAction(int) override { return nullptr; }

  // YISearchDock
  bool STDMETHODCALLTYPE IsNativeFindDisabled() override { return settings_.disableNativeFind; }
  bool STDMETHODCALLTYPE SetKeyword(const WCHAR* text) override { return window_.SetKeyword(text ? text : u""); }
  void STDMETHODCALLTYPE GetKeyword(WCHAR** text) override;
  void STDMETHODCALLTYPE GetSearchText(WCHAR** text) override;
  void STDMETHODCALLTYPE SearchDockReserved(UINT_PTR) override {}
  bool STDMETHODCALLTYPE IsSetFocusIfNoFocus() override { return settings_.setFocusIfNoFocus; }

  // The sinks' common head: the three listener identifiers.
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override;
  // YISearchResultListener
  bool STDMETHODCALLTYPE OnSearch(UINT_PTR resultBrowser, const WCHAR* keyword) override;
  // YIWindowEventSink: only the last tab's closing matters here.
  bool STDMETHODCALLTYPE OnNewWindow(IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnCloseWindow(IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnActiveWindowChanged(IUnknown*, IUnknown*) override { return true; }
  bool STDMETHODCALLTYPE OnWindowTitleChanged(IUnknown*, const WCHAR*) override { return true; }
  bool STDMETHODCALLTYPE OnBeginNewWindow(UINT_PTR, UINT_PTR) override { return true; }
  bool STDMETHODCALLTYPE OnFinishNewWindow() override { return true; }
  bool STDMETHODCALLTYPE WindowEventReserved(UINT_PTR index) override;
  // YISkinEventSink
  bool STDMETHODCALLTYPE OnSkinChanged() override;

  // For the window: where the dock sits now (1 top, 3 bottom) and the hide request.
  void HideDock();
  const SearchDockSettings& Settings() const { return settings_; }
  YSearchWnd& Window() { return window_; }

 private:
  ~SearchDock() override;

  void ReadSettings();
  void OnOptionChanged();
  void OnDockVisibleChanged(bool visible);
  void SetDockVisible(UINT flags);

  SearchDockSettings settings_;
  bool autoShown_ = false;
  YSearchWnd window_;
  ComPtr<EventSubscriptions> subscriptions_;
};

IUnknown* CreateSearchDockModule();
