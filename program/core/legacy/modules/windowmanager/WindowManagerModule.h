// "windowmanager.yx": the tabs of the current tab group as old-interface windows (the LegacyWindow
// the tab controller keeps per tab). Old plug-ins and OmbrixLib count, enumerate, activate, add
// and close windows through it; every change it makes is announced to the old window-event
// sinks. Holds the tab manager and its controller from construction. UI thread.
#pragma once

#include "core_library/YzITabModel.h"
#include "modules/LegacyModule.h"
#include "ombrixlib/YIBrowser.h"

class YIWindowManager : public YIPlugin {
 public:
  virtual int STDMETHODCALLTYPE GetWindowCount() = 0;
  // Every window handed out carries one reference for the caller.
  virtual YIWindow* STDMETHODCALLTYPE GetWindow(int index) = 0;
  virtual bool STDMETHODCALLTYPE WindowManagerReserved1(UINT_PTR, UINT_PTR) = 0;
  virtual void STDMETHODCALLTYPE CloseWindow(YIWindow* window) = 0;
  virtual bool STDMETHODCALLTYPE AddWindow(YIWindow* window) = 0;
  virtual bool STDMETHODCALLTYPE WindowManagerReserved2(UINT_PTR, UINT_PTR) = 0;
  virtual YIWindow* STDMETHODCALLTYPE GetActiveWindow() = 0;
  virtual void STDMETHODCALLTYPE ActivateWindow(YIWindow* window) = 0;
  virtual YIWindow* STDMETHODCALLTYPE GetTargetWindow() = 0;
  // Null clears the target.
  virtual void STDMETHODCALLTYPE SetTargetWindow(YIWindow* window) = 0;
  virtual int STDMETHODCALLTYPE WindowManagerReserved3(YIWindow* window) = 0;
  // False while another close is under way.
  virtual bool STDMETHODCALLTYPE CloseWindowEx(YIWindow* window, UINT_PTR, UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIWindowManager, "B4277955-39B5-48D4-9FED-B998183BC3AC")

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
