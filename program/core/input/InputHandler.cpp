#include "InputHandler.h"

#include <cmath>
#include <string_view>
#include <tuple>

#include "ActionHelpers.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ThreadHooks.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITaskService.h"
#include "platform/shell.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"

namespace input {

namespace {

constexpr UINT kAppCommand = 0x319;
constexpr UINT kImeNotify = 0x282;
constexpr UINT kTouch = 0x240;
constexpr char16_t kPollTask[] = u"YzInputHandler.IPC";
constexpr char16_t kChordPrefix[] = u"client.ShortcutAction1-";
constexpr char16_t kGesturePrefix[] = u"client.ShortcutAction2-";

std::u16string BindingKey(int kind, const std::u16string& chord) {
  return (kind == 2 ? kGesturePrefix : kChordPrefix) + chord;
}

// Every value of a wheel chord's binding and the one that undoes it.
std::u16string OppositeWheelAction(const std::u16string& action) {
  if (action == u"GoBack") return u"GoForward";
  if (action == u"NextTab") return u"PreviousTab";
  if (action == u"ZoomIn") return u"ZoomOut";
  return {};
}

}  // namespace

InputHandler::InputHandler() : subscriptions_(EventSubscriptions::Make()) {
  pending_.assign(1, ChordStep{});
  doubleClickTime_ = GetDoubleClickTime();
  doubleClickWidth_ = GetSystemMetrics(SM_CXDOUBLECLK);
  doubleClickHeight_ = GetSystemMetrics(SM_CYDOUBLECLK);
  InstallHooks();
  SubscribeEvents();
  OpenHelperChannel();
  touch_ = std::make_unique<TouchPaging>(
      channel_.get(), TouchPaging::Reads{[this] {
                                           std::lock_guard hold(lock_);
                                           return strokes_.Normalized();
                                         },
                                         [this] { return channel_ && (channel_->Word(2).load() & 0x10000); },
                                         [this] { return IsRightButtonHeld(); },
                                         [this] {
                                           std::lock_guard hold(lock_);
                                           return gestureMode_;
                                         },
                                         [this] { return GetPageRect(); }});
  RegisterOwnActions();
  ReloadBindings();
}

InputHandler::~InputHandler() {
  StopWatchingHelperChannel();
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kPollTask);
  RemoveHooks();
  if (touch_) touch_->Slider()->Close();
  touch_.reset();
  if (trace_) trace_->Close();
  UnregisterOwnActions();
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP InputHandler::GetGUID(YzIString** guid) { return HandOutText(guid, u"{1c076276-f3a2-11df-bdce-001ec20a914a}"); }

STDMETHODIMP InputHandler::RegisterAction(LPCWSTR chord, LPCWSTR action, INT kind) {
  if (!chord || !action) return E_INVALIDARG;
  {
    std::lock_guard hold(lock_);
    bindings_.Register(chord, action, kind);
  }
  if (kind == 1) SendToHelpers(u"RegisterAction\t" + std::u16string(action) + u"\t" + chord);
  return S_OK;
}

STDMETHODIMP InputHandler::UnRegisterAction(LPCWSTR chord, INT kind) {
  if (!chord) return E_INVALIDARG;
  {
    std::lock_guard hold(lock_);
    bindings_.Unregister(chord, kind);
  }
  if (kind == 1) SendToHelpers(u"UnRegisterAction\t" + std::u16string(chord));
  return S_OK;
}

STDMETHODIMP InputHandler::GetBoundChords(LPCWSTR action, INT kindMask, YzIStringArray** chords) {
  if (!action) return E_INVALIDARG;
  if (!chords) return E_POINTER;
  auto list = YziStringArray::Create();
  if (!list) return E_OUTOFMEMORY;
  std::vector<std::u16string> found;
  {
    std::lock_guard hold(lock_);
    found = bindings_.BoundChords(action, kindMask);
  }
  for (const auto& chord : found) list->Add(chord.c_str());
  *chords = static_cast<YzIStringArray*>(list.Detach());
  return S_OK;
}

STDMETHODIMP InputHandler::ClearBindings(INT kindMask) {
  SendToHelpers(u"Clear");
  std::lock_guard hold(lock_);
  bindings_.Clear(kindMask);
  return S_OK;
}

STDMETHODIMP InputHandler::SaveBindings() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  {
    std::lock_guard hold(lock_);
    for (const auto& [action, pairs] : bindings_.Index())
      for (const auto& pair : pairs) entries.emplace_back(BindingKey(pair.kind, pair.chord), action);
  }
  for (const auto& [key, action] : entries) properties->SetValue(key.c_str(), action.c_str());
  return S_OK;
}

STDMETHODIMP InputHandler::ReloadBindings() {
  SendToHelpers(u"Clear");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  for (int kind : {1, 2}) {
    const char16_t* prefix = kind == 1 ? kChordPrefix : kGesturePrefix;
    ComPtr<YzIStringArray> keys;
    if (FAILED(properties->GetKeysByPrefix(prefix, keys.Put())) || !keys) continue;
    CollectAndVisitStrings(keys.Get(), [&](const CStringW& keyText) {
      const std::u16string key(keyText.GetString());
      if (key.size() <= std::char_traits<char16_t>::length(prefix)) return;
      const std::u16string action = ReadSettingText(properties.Get(), key.c_str());
      const std::u16string chord = key.substr(std::char_traits<char16_t>::length(prefix));
      RegisterAction(chord.c_str(), action.c_str(), kind);
    });
  }
  if (channel_)
    channel_->Send(HelperChannel::Queue::kSendLow,
                   u"GlobalShortcut\t" + ReadSettingText(properties.Get(), u"client.ClientSetting-GlobalShortcut"));
  return S_OK;
}

STDMETHODIMP InputHandler::SetInputEnabled(bool enabled) {
  std::lock_guard hold(lock_);
  const int before = suspendLevel_.load();
  const int after = std::min(0, before + (enabled ? 1 : -1));
  suspendLevel_.store(after);
  if (before < 0 && after == 0) pending_.back() = ChordStep{};
  return S_OK;
}

// Both helpers learn the bindings, or neither does.
void InputHandler::SendToHelpers(const std::u16string& line) {
  if (!channel_) return;
  channel_->Send(HelperChannel::Queue::kSend, line);
  channel_->Send(HelperChannel::Queue::kSendLow, line);
}

void InputHandler::OpenHelperChannel() {
  channel_ = HelperChannel::Create(GetCurrentProcessId());
  if (!channel_) {
    MessageBoxW(nullptr, u"The input helpers' channel could not be made.", u"message_queue", MB_OK);
    return;
  }
  WatchHelperChannel();
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return;
  const std::u16string program = DirectoryPath(directories.Get(), u"client.exec") + u"tarnwick_tp.exe";
  const std::u16string arguments =
      tw::Utf8ToUtf16(std::to_string(GetCurrentProcessId())) + u" " + HelperChannel::BaseName(GetCurrentProcessId());
  ShellExecuteW(nullptr, nullptr, program.c_str(), arguments.c_str(), nullptr, SW_HIDE);
}

namespace {

std::vector<std::u16string> SplitAtSpaces(const std::u16string& line) {
  std::vector<std::u16string> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(u' ', at);
    if (start == std::u16string::npos) break;
    const std::size_t end = line.find(u' ', start);
    fields.push_back(line.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    at = end == std::u16string::npos ? line.size() : end;
  }
  return fields;
}

bool Begins(const std::u16string& line, std::u16string_view prefix) { return line.compare(0, prefix.size(), prefix) == 0; }

double Number(const std::u16string& field) { return std::strtod(tw::Utf16ToUtf8(field).c_str(), nullptr); }

// "#MT kind1 x1 y1 kind2 x2 y2": two fingers that keep their distance (a pinch moves them apart)
// hold the pointer side off until one lifts. Answers the flag after the line.
bool NoteTwoPointTouch(const std::vector<std::u16string>& fields, bool flag, double* start) {
  const double distance = std::hypot(Number(fields[2]) - Number(fields[5]), Number(fields[3]) - Number(fields[6]));
  if (fields[1] == u"up" || fields[4] == u"up") return false;
  if (!flag) {
    *start = distance;
    return true;
  }
  return std::abs(distance - *start) < 16;
}

}  // namespace

void InputHandler::WatchHelperChannel() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  const HANDLE arrivals = channel_ ? channel_->Arrivals() : nullptr;
  if (!tasks || !arrivals || !(stopWatching_ = CreateEventW(nullptr, TRUE, FALSE, nullptr))) return;
  // Without a reference to the handler: the watcher ends and the task is cancelled before it goes.
  auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([this] { PollHelperChannel(); }).Detach());
  if (!task) return;
  watcher_ = std::thread([tasks, task, arrivals, stop = stopWatching_] {
    const HANDLE handles[2] = {stop, arrivals};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
      tasks->PostTask(task.Get(), kPollTask, kYzTaskUiThread);
  });
}

void InputHandler::StopWatchingHelperChannel() {
  if (stopWatching_) SetEvent(stopWatching_);
  if (watcher_.joinable()) watcher_.join();
  if (stopWatching_) CloseHandle(stopWatching_);
  stopWatching_ = nullptr;
}

void InputHandler::ReadMergingState() {
  if (GetCurrentThreadId() != uiThread_) return;
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    bookmarksMerging_ = ReadSettingFlag(properties.Get(), u"Bookmark.Marging", false, SettingLayer::User);
}

void InputHandler::PollHelperChannel() {
  ReadMergingState();
  if (!channel_) return;
  while (const std::optional<std::u16string> line = channel_->Receive()) {
    if (line->empty()) continue;
    // Plug-in modules see every line first.
    FireActionEvent(u"YzInputHandler.IPC", {{u"Action", *line}}, false);
    HandleHelperLine(*line);
  }
}

void InputHandler::HandleHelperLine(const std::u16string& line) {
  const std::vector<std::u16string> fields = SplitAtSpaces(line);
  if (Begins(line, u"#KD Esc")) return FireActionEvent(u"XmlWidget.MenuHide", {}, false);
  if (Begins(line, u"#KD Alt Space")) return FireActionEvent(u"Client.ShowSystemMenu", {{u"window-id", u"MainWindow"}}, false);
  if (Begins(line, u"#KU Alt")) {
    const int key = fields.size() > 2 ? static_cast<int>(std::strtol(tw::Utf16ToUtf8(fields[2]).c_str(), nullptr, 10)) : 0;
    return ToggleMenuBar(key, false);
  }
  if (Begins(line, u"#2ST")) {
    const std::size_t space = line.find(u' ');
    if (space == std::u16string::npos) return;
    std::u16string chord = line.substr(space + 1);
    while (!chord.empty() && chord.back() == u' ') chord.pop_back();
    while (!chord.empty() && chord.front() == u' ') chord.erase(0, 1);
    if (chord.empty()) return ShowStatusText(u"");
    return ShowChordStatus(u"(%s) が渡されました。 2 番目のキーを待っています。", chord);
  }
  if (Begins(line, u"#ST")) {
    twoPointTouch_ = false;
    if (fields.size() < 4) return;
  } else if (Begins(line, u"#MT")) {
    if (fields.size() < 7) return;
    FireActionEvent(u"XmlWidget.MenuHide", {}, false);
    twoPointTouch_ = NoteTwoPointTouch(fields, twoPointTouch_, &twoPointStart_);
    return;
  }
  if (line.front() != u'#') {
    auto actions = PluginByName<YzIActionManager>("ActionManager");
    // While the cabinet covers the page only its own actions and the address field's run.
    if (!actions || (IsCabinetShown() && line != u"Cabinet" && line != u"SetFocusPortalField")) return;
    actions->ExecuteAction(line.c_str(), nullptr);
    return;
  }
  if (!fields.empty()) RelayPointerLine(fields.front(), {fields.begin() + 1, fields.end()});
}

void InputHandler::ShowStatusText(const std::u16string& text) {
  {
    std::lock_guard hold(lock_);
    if (text == statusText_) return;
    statusText_ = text;
  }
  FireActionEvent(u"StatusTextBarWidget.SetText", {{u"text", text}}, false);
}

std::u16string InputHandler::StatusText() const {
  std::lock_guard hold(lock_);
  return statusText_;
}

void InputHandler::Listen(std::initializer_list<LPCWSTR> ids,
                          std::function<HRESULT(const std::u16string&, YzIStringDictionary*)> work) {
  if (!subscriptions_) return;
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([work](LPCWSTR id, YzIEvent* event) {
    ComPtr<YzIStringDictionary> parameters;
    if (event) event->GetParameters(parameters.Put());
    return work(id ? id : u"", parameters.Get());
  }));
  if (!listener) return;
  for (LPCWSTR id : ids) subscriptions_->Add(id, listener.Get(), 0);
}

void InputHandler::SubscribeEvents() {
  Listen({u"Option.Opened", u"CustomizeWindow.Opened"}, [this](const std::u16string&, YzIStringDictionary*) {
    return SetInputEnabled(false);
  });
  Listen({u"Option.Closed", u"CustomizeWindow.Closed"}, [this](const std::u16string& id, YzIStringDictionary*) {
    if (id == u"Option.Closed") {
      CompleteWheelChords();
      ReloadBindings();
    }
    return SetInputEnabled(true);
  });
  Listen({u"XmlWidget.ShowSystemMenu"}, [this](const std::u16string&, YzIStringDictionary* parameters) {
    if (!parameters) return E_INVALIDARG;
    const std::u16string timing = ArgumentText(parameters, u"timing");
    if (timing == u"before") SetInputEnabled(false);
    else if (timing == u"after") SetInputEnabled(true);
    return S_OK;
  });
  Listen({u"XmlWidgetPopup.ShowMenu"}, [this](const std::u16string&, YzIStringDictionary* parameters) {
    if (!parameters) return E_INVALIDARG;
    if (ArgumentText(parameters, u"id").find(u"-menu") != std::u16string::npos)
      SetInputEnabled(ArgumentText(parameters, u"timing") != u"before");
    return S_OK;
  });
  Listen({u"Hook.IDropTarget"}, [this](const std::u16string&, YzIStringDictionary* parameters) {
    if (!parameters) return E_INVALIDARG;
    if (ArgumentText(parameters, u"method") == u"DoDragDrop" && ArgumentText(parameters, u"before") == u"true") {
      std::lock_guard hold(lock_);
      chordActionsSuppressed_ = true;
    }
    return S_OK;
  });
  Listen({u"Tab.Changed", u"TabGroup.Changed", u"TabManager.Changed"},
         [this](const std::u16string& id, YzIStringDictionary* parameters) { return OnTabEvent(id, parameters); });
  Listen({u"XmlWidget.WindowWidgetChanged"},
         [this](const std::u16string&, YzIStringDictionary* parameters) { return OnWindowWidgetEvent(parameters); });
  Listen({u"ChromiumEngine.ImeStatusChanged", u"TridentEngine.ImeStatusChanged", u"TridentEngine.SetOpenStatus"},
         [this](const std::u16string&, YzIStringDictionary* parameters) { return OnImeStatusEvent(parameters); });
  Listen({u"YzChromiumEngine.Restart"}, [this](const std::u16string&, YzIStringDictionary*) {
    ReloadBindings();
    return S_OK;
  });
}

// The wheel chords of the other direction follow those the user set: turning back undoes
// turning forward.
void InputHandler::CompleteWheelChords() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  for (const auto& [from, to] : {std::pair{u"LClk + WheelMinus", u"LClk + WheelPlus"},
                                 std::pair{u"RClk + WheelMinus", u"RClk + WheelPlus"}}) {
    const std::u16string action = ReadSettingText(properties.Get(), BindingKey(1, from).c_str());
    properties->SetValue(BindingKey(1, to).c_str(), OppositeWheelAction(action).c_str());
  }
}

namespace {

// The presses and releases of every button, in the client area or not.
bool IsButtonMessage(UINT message) {
  const auto in = [message](UINT first, UINT last) { return message >= first && message <= last; };
  return in(0x201, 0x209) || in(0x20B, 0x20D) || in(0xA1, 0xA9) || in(0xAB, 0xAD);
}

// An engine's frame: of class "Chrome_WidgetWin_" and one more character.
bool IsEngineFrame(HWND window) {
  WCHAR name[33] = {};
  const int length = GetClassNameW(window, name, 33);
  return length == 18 && std::u16string_view(name, 17) == u"Chrome_WidgetWin_";
}

}  // namespace

// A page engine is known by its frames. The frame that holds a page sits inside the core's page
// host as a child, so the window and its ancestors of that process are looked at first: among
// the process's top-level windows alone, an engine whose frames are all held by the core counted
// as a third process, and the buttons pressed over its pages passed the gestures by.
bool InputHandler::IsThirdProcessWindow(HWND window) {
  DWORD process = 0;
  if (!window || !GetWindowThreadProcessId(window, &process) || !process || process == GetCurrentProcessId()) return false;
  for (HWND up = window; up; up = GetParent(up)) {
    DWORD owner = 0;
    if (!GetWindowThreadProcessId(up, &owner) || owner != process) break;
    if (IsEngineFrame(up)) return false;
  }
  auto known = engineProcesses_.find(process);
  if (known == engineProcesses_.end()) {
    struct Search {
      DWORD process;
      bool engine = false;
    } search{process};
    EnumWindows(
        [](HWND top, LPARAM context) -> BOOL {
          auto* search = reinterpret_cast<Search*>(context);
          DWORD owner = 0;
          GetWindowThreadProcessId(top, &owner);
          if (owner == search->process && IsEngineFrame(top)) search->engine = true;
          return !search->engine;
        },
        reinterpret_cast<LPARAM>(&search));
    known = engineProcesses_.emplace(process, search.engine).first;
  }
  return !known->second;
}

bool InputHandler::IsPageWindow(HWND window) {
  DWORD process = 0;
  if (!window || !GetWindowThreadProcessId(window, &process) || !process || process == GetCurrentProcessId()) return false;
  return !IsThirdProcessWindow(window);
}

std::u16string PageInputLine(const MSG& message, POINT point, HWND rootOwner, const ChordStep& modifiers) {
  const auto handle = [](HWND window) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(window)); };
  switch (message.message) {
    case WM_LBUTTONUP:
      return tw::WideFormat(u"#LU %d %d %llx", int(point.x), int(point.y), handle(rootOwner));
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return tw::WideFormat(message.message == WM_MOUSEWHEEL ? u"#WH2 %d %d %lld %lld" : u"#HWH2 %d %d %lld %lld",
                            int(static_cast<SHORT>(LOWORD(message.lParam))), int(static_cast<SHORT>(HIWORD(message.lParam))),
                            static_cast<long long>(static_cast<INT>(message.wParam)), handle(message.hwnd));
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (message.wParam == 16 || message.wParam == 17 || message.wParam == 18) return {};
      ChordStep step = modifiers;
      step.key = static_cast<int>(message.wParam);
      const std::u16string chord = FormatChordText(Chord{step});
      return chord.empty() ? std::u16string() : u"#KD " + chord;
    }
    default:
      return {};
  }
}

void InputHandler::RelayPageInput(const MSG& message, POINT point) {
  if (GetCurrentThreadId() != uiThread_ || !IsPageWindow(message.hwnd)) return;
  ChordStep modifiers;
  modifiers.ctrl = GetKeyState(VK_CONTROL) < 0;
  modifiers.shift = GetKeyState(VK_SHIFT) < 0;
  modifiers.alt = GetKeyState(VK_MENU) < 0;
  const std::u16string line = PageInputLine(message, point, GetAncestor(message.hwnd, GA_ROOTOWNER), modifiers);
  if (!line.empty()) FireActionEvent(u"YzInputHandler.IPC", {{u"Action", line}}, false);
}

void InputHandler::InstallHooks() {
  AddGetMessageHook(0x100, 0x109, u"YzInputHandler.KeyShortcutHook", [this](MSG message, bool* handled) {
    if (!IsThirdProcessWindow(message.hwnd)) OnKeyMessage(message, handled);
    if (!*handled) RelayPageInput(message, message.pt);
  });
  AddCallWndProcHook(WM_CAPTURECHANGED, WM_CAPTURECHANGED, u"YzInputHandler.CaptureChangeHook",
                     [this](MSG, bool*) { OnCaptureChanged(); });
  AddCallWndProcHook(WM_ACTIVATEAPP, WM_ACTIVATEAPP, u"YzInputHandler.ActivateAppHook",
                     [this](MSG message, bool*) { OnActivateApp(message.wParam != 0); });
  for (const auto& [first, last, name] : {std::tuple{UINT(0x200), UINT(0x20E), u"YzInputHandler.MouseGestureHook"},
                                         std::tuple{UINT(0xA0), UINT(0xA9), u"YzInputHandler.SystemGestureHook"}})
    AddMouseHook(first, last, name, [this](UINT message, MOUSEHOOKSTRUCTEX info, bool* handled) {
      if (!IsButtonMessage(message) || !IsThirdProcessWindow(info.hwnd))
        OnMouseMessage(message, info.pt, info.hwnd, handled);
      if (message == WM_LBUTTONUP && !*handled) RelayPageInput(MSG{info.hwnd, message, 0, 0, 0, info.pt}, info.pt);
    });
  AddGetMessageHook(0x20A, 0x20C, u"YzInputHandler.MouseWheelHook", [this](MSG message, bool* handled) {
    OnMouseWheel(message, handled);
    if (!*handled) RelayPageInput(message, message.pt);
  });
  AddKeyboardHook(u"YzInputHandler.KeyboardHook", [this](WPARAM key, LPARAM flags, bool* handled) {
    if (!IsThirdProcessWindow(GetFocus())) OnKeyboardHook(key, flags, handled);
  });
  AddCallWndProcHook(kImeNotify, kImeNotify, u"YzInputHandler.IMENotifyHook",
                     [this](MSG message, bool*) { OnImeNotify(message); });
  AddCallWndProcHook(WM_MOUSEHWHEEL, WM_MOUSEHWHEEL, u"YzInputHandler.MouseHWheelHook",
                     [this](MSG message, bool*) { OnMouseHWheel(message); });
  AddCallWndProcHook(kAppCommand, kAppCommand, u"YzInputHandler.AppCommandHook.CallWnd",
                     [this](MSG message, bool* handled) { OnAppCommand(message, handled); });
  AddCallWndProcHook(kTouch, kTouch, u"YzInputHandler.AppCommandHook.CallWnd",
                     [this](MSG message, bool* handled) { OnAppCommand(message, handled); });
  AddGetMessageHook(kAppCommand, kAppCommand, u"YzInputHandler.AppCommandHook.GetMsg",
                    [this](MSG message, bool* handled) { OnAppCommand(message, handled); });
  AddCallWndProcHook(WM_SETCURSOR, WM_SETCURSOR, u"YzInputHandler.SetCursor",
                     [this](MSG, bool* handled) { OnSetCursor(handled); });
  // The bookmark merge posts WM_SETCURSOR to the main window when it starts and when it ends.
  AddGetMessageHook(WM_SETCURSOR, WM_SETCURSOR, u"YzInputHandler.MergingState",
                    [this](MSG, bool*) { ReadMergingState(); });
}

void InputHandler::RemoveHooks() {
  RemoveGetMessageHook(u"YzInputHandler.KeyShortcutHook");
  RemoveGetMessageHook(u"YzInputHandler.MergingState");
  RemoveCallWndProcHook(u"YzInputHandler.CaptureChangeHook");
  RemoveCallWndProcHook(u"YzInputHandler.ActivateAppHook");
  RemoveKeyboardHook(u"YzInputHandler.KeyboardHook");
  RemoveMouseHook(u"YzInputHandler.MouseGestureHook");
  RemoveMouseHook(u"YzInputHandler.SystemGestureHook");
  RemoveGetMessageHook(u"YzInputHandler.MouseWheelHook");
  RemoveCallWndProcHook(u"YzInputHandler.MouseHWheelHook");
  RemoveCallWndProcHook(u"YzInputHandler.AppCommandHook.CallWnd");
  RemoveCallWndProcHook(u"YzInputHandler.IMENotifyHook");
  RemoveGetMessageHook(u"YzInputHandler.AppCommandHook.GetMsg");
  RemoveCallWndProcHook(u"YzInputHandler.SetCursor");
}

}  // namespace input

IUnknown* CreateInputHandler() { return static_cast<YzIPlugin*>(input::InputHandler::Make().Detach()); }
