// The built-in plug-in "TasktrayPlugin": puts the main window into the notification area (an
// icon with the program's name and version as its tip, the window hidden) and brings it back
// when the icon is clicked, its menu's restore item is chosen, the global hot key is pressed or
// one of its commands runs. Where the desktop shows no notification area the window is
// minimised instead, so that it never goes with nothing left to click. UI thread only; the
// plug-in owns its message-only window, its icon, its hot key and its listeners.
#pragma once

#include <string>

#include "NavigationSupport.h"
#include "core_library/YzIEventService.h"

namespace toolbar {

class TasktrayPlugin final
    : public tw::ComObject<TasktrayPlugin, CorePluginPart, YzIEventListener, YzIRunnablePlugin> {
 public:
  static constexpr UINT kIconId = 100;
  static constexpr UINT kCallbackMessage = WM_APP + 1;
  static constexpr UINT kTrayMouseMessage = WM_APP + 3;
  static constexpr int kHotKeyId = 0x8002;

  static ComPtr<TasktrayPlugin> Create();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown** result) override;

  bool InTray() const { return inTray_; }
  bool IconShown() const { return iconShown_; }
  bool HotKeyRegistered() const { return hotkeyRegistered_; }
  HWND TrayWindow() const { return trayWindow_; }

 private:
  friend ComObject;
  TasktrayPlugin();
  ~TasktrayPlugin() override;
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR);
  void CreateTrayWindow();
  void DestroyTrayWindow();
  void ApplySettings();
  void ShowIcon(bool show);
  void PutIntoTray();
  void TakeOutOfTray();
  void Toggle() { inTray_ ? TakeOutOfTray() : PutIntoTray(); }
  void OnTrayMouse(UINT mouseMessage);
  void BringMainWindowBack();

  bool trayWindowMade_ = false;
  bool finalized_ = false;
  HWND trayWindow_ = nullptr;
  HWND mainWindow_ = nullptr;
  ComPtr<EventSubscriptions> subscriptions_;
  HICON icon_ = nullptr;
  std::u16string tip_;
  bool iconShown_ = false;
  bool inTray_ = false;
  bool minimisedInstead_ = false;  // no notification area: the window went to the task bar
  bool hotkeyRegistered_ = false;
  bool alwaysShowIcon_ = false;
};

}  // namespace toolbar

IUnknown* CreateTasktrayPlugin();
