// "windowmanager.yx": the tabs of the current tab group as old-interface windows (the LegacyWindow
// the tab controller keeps per tab). Old plug-ins and OmbrixLib count, enumerate, activate, add
// and close windows through it; every change it makes is announced to the old window-event
// sinks. Holds the tab manager and its controller from construction. UI thread.
#pragma once

#include "core_library/YzITabModel.h"
#include "modules/LegacyModule.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIClientModules.h"

class WindowManagerModule final : public LegacyModule<WindowManagerModule, ModuleInterface<YIWindowManager, tw::GuidFromText("92582BFF-B43F-4C1B-921A-32416F5EDFAF")>> {
 public:
  WindowManagerModule();

  int STDMETHODCALLTYPE GetWindowCount() override;
  YIWindow* STDMETHODCALLTYPE GetWindow(int index) override;
  bool STDMETHODCALLTYPE WindowManagerReserved1(UINT_PTR, UINT_PTR) override { return false; }
  void STDMETHODCALLTYPE CloseWindow(YIWindow* window) override { CloseWindowEx(window, 0, 1); }
  bool STDMETHODCALLTYPE AddWindow(YIWindow* window) override;
  bool STDMETHODCALLTYPE WindowManagerReserved2(UINT_PTR, UINT_PTR) override { return false; }
  YIWindow* STDMETHODCALLTYPE GetActiveWindow() override;
  void STDMETHODCALLTYPE ActivateWindow(YIWindow* window) override;
  YIWindow* STDMETHODCALLTYPE GetTargetWindow() override;
  void STDMETHODCALLTYPE SetTargetWindow(YIWindow* window) override;
  int STDMETHODCALLTYPE WindowManagerReserved3(YIWindow*) override { return -1; }
  bool STDMETHODCALLTYPE CloseWindowEx(YIWindow* window, UINT_PTR, UINT_PTR) override;

 private:
  ~WindowManagerModule() override = default;

  // The window the controller keeps for the tab, or null; one reference for the caller.
  YIWindow* WindowOfTab(YzITab* tab) const;
  ComPtr<YzITab> TabOfWindow(YIWindow* window) const;
  ComPtr<YzITabGroup> CurrentGroup() const;

  ComPtr<YzITabManager> tabs_;
  ComPtr<YzITabController> controller_;
};
