/*
 * Events, commands, the hot key and clicks on the icon all end in two moves: hiding the main
 * window behind a notification icon, and bringing it back. A message-only window receives the
 * icon's and the hot key's messages, so it must exist before either is set up and outlive both.
 * The settings are read when that window is made and again whenever the options change. After the
 * client's finalize event the window is gone and is not made again, which turns later commands
 * into no-ops.
 */
#include "TasktrayPlugin.h"

#include "ToolBarSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/RefHolder.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIServices.h"
#include "platform/shell/notifyicon.h"
#include "platform/user.h"
#include "platform/user/display.h"
#include "platform/user/hotkey.h"
#include "platform/user/menu.h"

namespace toolbar {
namespace {

constexpr char16_t kWindowClass[] = u"OmbrixV3TasktrayPlugin";
// Both are non-zero because TrackPopupMenu returns 0 when the menu is dismissed without a choice.
constexpr UINT kRestoreCommand = 100, kExitCommand = 101;

}  // namespace

ComPtr<TasktrayPlugin> TasktrayPlugin::Create() { return ComPtr<TasktrayPlugin>(Make()); }

TasktrayPlugin::TasktrayPlugin() : subscriptions_(EventSubscriptions::Make()) {
  Listen(subscriptions_.Get(),
         {u"Client.Loaded", u"Client.Initialized", u"Client.Finalize", u"Client.Minimize", u"Option.Changed",
          u"PutIntoTasktray"},
         [this](const std::u16string& name, YzIEvent* event) { return OnEvent(name.c_str(), event); });
  if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
    // The action only fires the event, which comes back through OnEvent. It holds no pointer to
    // the plug-in, so it may outlive it.
    auto action = ComPtr<YzIAction>::Adopt(MakeAction([](YzIStringDictionary*) { FireEmpty(u"PutIntoTasktray", true); }));
    if (action) actions->RegisterAction(1, u"PutIntoTasktray", action.Get(), nullptr);
  }
}

TasktrayPlugin::~TasktrayPlugin() {
  if (subscriptions_) subscriptions_->RemoveAll();
  DestroyTrayWindow();
}

STDMETHODIMP TasktrayPlugin::GetGUID(YzIString** guid) { return HandOutText(guid, u"{B4DC3BC8-AD79-486C-9FE7-8191DAD54E99}"); }

// S_FALSE marks an event that is not handled here; null arguments are refused.
STDMETHODIMP TasktrayPlugin::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  const std::u16string name = eventId;
  if (name == u"Client.Loaded") {
    CreateTrayWindow();
  } else if (name == u"Client.Initialized" || name == u"Option.Changed") {
    ApplySettings();
  } else if (name == u"Client.Finalize") {
    if (subscriptions_) subscriptions_->RemoveAll();
    DestroyTrayWindow();
    // Keeps CreateTrayWindow from making a new window if a command arrives during shutdown.
    finalized_ = true;
  } else if (name == u"Client.Minimize") {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (properties && ReadSettingText(properties.Get(), u"client.StdActions-PutIntoWhenMinimize") == u"true") PutIntoTray();
  } else if (name == u"PutIntoTasktray") {
    // Despite its name this event also takes the window out again when it is already in the tray.
    Toggle();
  } else {
    return S_FALSE;
  }
  return S_OK;
}

// A missing argument list or "event" value counts as an empty command and gives E_INVALIDARG.
STDMETHODIMP TasktrayPlugin::Run(YzIStringDictionary* arguments, IUnknown** result) {
  if (result) *result = nullptr;
  ComPtr<YzIString> value;
  const std::u16string command =
      arguments && SUCCEEDED(arguments->GetValue(u"event", value.Put())) ? GetStdStringFromInterface(value.Get(), u"") : u"";
  if (command == u"Tasktray.PutInto") PutIntoTray();
  else if (command == u"Tasktray.TakeOut") TakeOutOfTray();
  else if (command == u"Tasktray.Toggle") Toggle();
  else return E_INVALIDARG;
  return S_OK;
}

// May be called repeatedly: PutIntoTray and TakeOutOfTray do so in case the load event has not
// come yet. The flag is set only on success, so a failed creation is tried again.
void TasktrayPlugin::CreateTrayWindow() {
  if (trayWindowMade_ || finalized_) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  // The result is not checked: if the class is still registered from before, the window can be
  // created all the same.
  RegisterClassExW(&windowClass);
  trayWindow_ = CreateWindowExW(0, kWindowClass, u"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!trayWindow_) return;
  // The object's address is the subclass id, from which WindowProc finds the object; the removal
  // must name the same id.
  SetWindowSubclass(trayWindow_, &TasktrayPlugin::WindowProc, UINT_PTR(this), 0);
  mainWindow_ = GetWidgetHwnd(u"MainWindow");
  icon_ = mainWindow_ ? reinterpret_cast<HICON>(SendMessageW(mainWindow_, WM_GETICON, ICON_SMALL, 0)) : nullptr;
  tip_ = ExpandAppPlaceholders(TranslateText(u"{appdisp} {version}", "TasktrayPlugin", 0)).GetString();
  // Runs after the icon and the tip are set, because it may show the icon at once.
  ApplySettings();
  trayWindowMade_ = true;
}

// Hot key and icon are tied to the window's handle, so both go while it still exists. The subclass
// goes next, so that the messages of the destruction no longer reach this object.
void TasktrayPlugin::DestroyTrayWindow() {
  if (!trayWindow_) return;
  if (hotkeyRegistered_) UnregisterHotKey(trayWindow_, kHotKeyId);
  hotkeyRegistered_ = false;
  ShowIcon(false);
  RemoveWindowSubclass(trayWindow_, &TasktrayPlugin::WindowProc, UINT_PTR(this));
  // The message loop has ended by now: the window goes without a quit message, which would end
  // the next loop of this thread at once.
  DestroyWindow(trayWindow_);
  trayWindow_ = nullptr;
}

// Key and modifiers are decimal numbers, and a key of 0 or an unreadable one means no hot key. For
// example 84 with 6 is Ctrl+Shift+T: 6 is MOD_CONTROL (2) plus MOD_SHIFT (4).
void TasktrayPlugin::ApplySettings() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  const ULONG key = ParseULongOr(ReadSettingText(properties.Get(), u"client.StdActions-HotkeyKey").c_str(), 0, 10);
  const ULONG modifiers = ParseULongOr(ReadSettingText(properties.Get(), u"client.StdActions-HotkeyModified").c_str(), 0, 10);
  alwaysShowIcon_ = ReadSettingText(properties.Get(), u"client.StdActions-AlwaysShowIcon") == u"true";
  if (!trayWindow_) return;
  // The old combination is released before the same id is registered anew. If another program
  // holds the new one, the flag stays false and nothing is released later.
  if (hotkeyRegistered_) UnregisterHotKey(trayWindow_, kHotKeyId);
  hotkeyRegistered_ = false;
  if (key != 0) hotkeyRegistered_ = RegisterHotKey(trayWindow_, kHotKeyId, UINT(modifiers), UINT(key)) != FALSE;
  // While the window is in the tray the icon is the way back to it, so the setting must not remove
  // it then.
  if (!inTray_) ShowIcon(alwaysShowIcon_);
}

// Does nothing if the icon is already in the wanted state, so the show and hide events are fired
// only on a change.
void TasktrayPlugin::ShowIcon(bool show) {
  if (show == iconShown_ || !trayWindow_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = trayWindow_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  // szTip holds 128 characters; stopping at 127 keeps the zero at the end, so a tip of 140 is cut
  // to 127.
  for (std::size_t i = 0; i < tip_.size() && i < 127; ++i) data.szTip[i] = tip_[i];
  if (show) {
    // The icon counts as shown only where the notification area took it.
    if (Shell_NotifyIconW(NIM_ADD, &data)) {
      iconShown_ = true;
      FireEmpty(u"Tasktray.ShowIcon", true);
    } else {
      // Clears away whatever a failed add may have left under this id.
      Shell_NotifyIconW(NIM_DELETE, &data);
    }
    return;
  }
  Shell_NotifyIconW(NIM_DELETE, &data);
  iconShown_ = false;
  FireEmpty(u"Tasktray.HideIcon", true);
}

// The icon comes first and the window is hidden only once the icon is really there; the other
// order could leave the user with neither.
void TasktrayPlugin::PutIntoTray() {
  CreateTrayWindow();
  if (inTray_ || !trayWindow_) return;
  if (!mainWindow_) mainWindow_ = GetWidgetHwnd(u"MainWindow");
  ShowIcon(true);
  if (!iconShown_) {
    // Nothing would be left to bring the window back with: it goes to the task bar instead.
    if (mainWindow_ && !IsIconic(mainWindow_)) ShowWindow(mainWindow_, SW_MINIMIZE);
    return;
  }
  if (mainWindow_) ShowWindow(mainWindow_, SW_HIDE);
  inTray_ = true;
}

void TasktrayPlugin::BringMainWindowBack() {
  if (!mainWindow_) return;
  // A minimised window needs SW_RESTORE; SW_SHOW brings back any other as it was, a maximised one
  // still maximised.
  ShowWindow(mainWindow_, IsIconic(mainWindow_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(mainWindow_);
}

void TasktrayPlugin::TakeOutOfTray() {
  CreateTrayWindow();
  if (!inTray_) return;
  // With the setting on, the icon stays after the window has returned.
  if (!alwaysShowIcon_) ShowIcon(false);
  BringMainWindowBack();
  inTray_ = false;
}

void TasktrayPlugin::OnTrayMouse(UINT mouseMessage) {
  if (mouseMessage == WM_LBUTTONUP) {
    // With the icon always shown, a click may find the window not in the tray; it is then just
    // brought to the front.
    if (inTray_) TakeOutOfTray();
    else BringMainWindowBack();
    return;
  }
  if (mouseMessage != WM_RBUTTONUP) return;
  POINT at{};
  GetCursorPos(&at);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, kRestoreCommand, TranslateText(u"元のサイズに戻す(&R)", "TasktrayPlugin", 0));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kExitCommand, TranslateText(u"アプリケーションの終了(&X)", "TasktrayPlugin", 0));
  // Windows closes a tray menu on a click elsewhere only if its owner is the foreground window;
  // the empty message posted afterwards completes that switch, so that the next menu does not
  // vanish at once.
  ForceForegroundWindow(trayWindow_);
  const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, trayWindow_, nullptr));
  PostMessageW(trayWindow_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  // The choice is acted on after the menu is destroyed; a dismissed menu gives 0 and matches
  // neither.
  if (command == kRestoreCommand) TakeOutOfTray();
  else if (command == kExitCommand) FireEmpty(u"Client.Action.Exit", false);
}

// The icon's message carries the mouse message in lParam, and reposting keeps it there for
// OnTrayMouse.
LRESULT TasktrayPlugin::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  auto* self = reinterpret_cast<TasktrayPlugin*>(id);
  switch (message) {
    case kCallbackMessage:
      // Handled from the queue, so that the menu is not run inside the shell's call.
      PostMessageW(hwnd, kTrayMouseMessage, wParam, lParam);
      return 1;
    case kTrayMouseMessage:
      self->OnTrayMouse(UINT(lParam));
      return 1;
    case WM_HOTKEY:
      self->Toggle();
      return 1;
    default:
      return DefSubclassProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace toolbar

// The caller receives the one reference that Create made and has to release it.
IUnknown* CreateTasktrayPlugin() {
  return static_cast<YzIPlugin*>(toolbar::TasktrayPlugin::Create().Detach());
}
