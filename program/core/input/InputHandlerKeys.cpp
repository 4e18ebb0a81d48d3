// The key side of the input handler: the chord machine over the retrieved key messages, the
// lost capture and the deactivation that cancel a waiting chord, the lone Alt that shows the
// menu bar, and the application commands of keyboards and extra mouse buttons.
#include "ActionHelpers.h"
#include "InputHandler.h"
#include "core_library/FunctionTask.h"
#include "platform/user/imm.h"
#include "platform/user/synthetic_input.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzITaskService.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"

namespace input {

namespace {

constexpr UINT kAppCommand = 0x319;
constexpr UINT kTouch = 0x240;
constexpr WPARAM kImeProcessKey = 229;
constexpr WPARAM kShift = 16, kControl = 17, kAlt = 18, kEscape = 27;

// As of the key message being handled: a chord typed quickly is still that chord when its
// modifiers were released before the thread got to its key.
bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Keys that build an IME's composition belong to it, not to the chords.
bool IsComposing() {
  HWND focus = GetFocus();
  HIMC context = focus ? ImmGetContext(focus) : nullptr;
  if (!context) return false;
  const bool composing = ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0) > 0;
  ImmReleaseContext(focus, context);
  return composing;
}

bool SameMessage(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time && a.pt.x == b.pt.x && a.pt.y == b.pt.y;
}

// An auto-repeated press: a repeat count above one, or the key already down before it.
bool IsRepeat(LPARAM lParam) { return (lParam & 0xFFFF) > 1 || (lParam & (LPARAM{1} << 30)) != 0; }

std::u16string Substitute(const char16_t* format, const std::u16string& chord) {
  std::u16string text(format);
  if (auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, chord);
  return text;
}

LPCWSTR AppCommandAction(UINT command) {
  switch (command) {
    case 1: return u"GoBack";
    case 2: return u"GoForward";
    case 3: return u"Refresh";
    case 4: return u"Stop";
    case 5: return u"Search";
    case 7: return u"GoHome";
    case 28: return u"FindThisPage";
    case 29: return u"NewWindow";
    case 30: return u"Open";
    case 31: return u"Close";
    case 32: return u"SaveAs";
    case 33: return u"Print";
    case 34: return u"Undo";
    case 36: return u"Copy";
    case 37: return u"Cut";
    case 38: return u"Paste";
    case 41: return u"NewMail";
    default: return nullptr;
  }
}

}  // namespace

ChordStep InputHandler::CurrentModifierStep() const {
  ChordStep step;
  step.ctrl = Held(VK_CONTROL);
  step.shift = Held(VK_SHIFT);
  step.alt = Held(VK_MENU);
  return step;
}

void InputHandler::ResetPendingLocked() {
  pending_.assign(1, ChordStep{});
  waiting_ = false;
  chordActionsSuppressed_ = false;
}

void InputHandler::ShowChordStatus(const char16_t* format, const std::u16string& chord) {
  ShowStatusText(Substitute(TranslateText(format, __FILE__, __LINE__), chord));
}

bool InputHandler::IsChordBound(const std::u16string& chord) const {
  std::lock_guard hold(lock_);
  return !bindings_.LookupChord(chord).action.empty();
}

bool InputHandler::RunChord(const std::u16string& chord, bool* prefix) {
  if (prefix) *prefix = false;
  if (!IsWindowEnabled(GetWidgetHwnd(u"MainWindow"))) return false;
  ShortcutBindings::Found found;
  bool suppressed;
  {
    std::lock_guard hold(lock_);
    found = bindings_.LookupChord(chord);
    suppressed = chordActionsSuppressed_;
  }
  if (prefix) *prefix = found.prefix;
  if (found.action.empty()) return false;
  if (suppressed) return true;
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return false;
  actions->ExecuteAction(found.action.c_str(), nullptr);
  bool paging;
  {
    std::lock_guard hold(lock_);
    paging = gestureMode_ == 2;
  }
  if (paging && touch_) touch_->HideActionIndicator(150, false);
  return true;
}

void InputHandler::OnKeyMessage(const MSG& message, bool* handled) {
  if (IsSuspended() || message.wParam == kImeProcessKey) return;
  const HWND main = GetWidgetHwnd(u"MainWindow");
  if (HWND active = GetActiveWindow(); active && GetAncestor(active, GA_ROOTOWNER) != main) return;
  if (IsComposing()) return;
  const WPARAM key = message.wParam;
  if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
    std::lock_guard hold(lock_);
    ChordStep& step = pending_.back();
    if (key == kControl) step.ctrl = false;
    else if (key == kShift) step.shift = false;
    else if (key == kAlt) step.alt = false;
    else step.key = 0;
    // A press after the release is a new one, though its message may match the last press in
    // every field: two presses read from the display at once carry the same time.
    if (static_cast<WPARAM>(lastKey_.wParam) == key) lastKeyHandled_ = false;
    return;
  }
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return;
  std::u16string chord;
  bool wasWaiting;
  {
    std::lock_guard hold(lock_);
    if (lastKeyHandled_ && SameMessage(message, lastKey_)) {
      *handled = true;
      return;
    }
    ChordStep& step = pending_.back();
    if (key == kControl || key == kShift || key == kAlt) {
      (key == kControl ? step.ctrl : key == kShift ? step.shift : step.alt) = true;
      return;
    }
    step.key = static_cast<int>(key);
    chord = FormatChordText(pending_);
    wasWaiting = waiting_;
  }
  if (chord.empty()) return;
  if (IsRepeat(message.lParam) && IsChordBound(chord)) {
    *handled = true;
    return;
  }
  bool prefix = false;
  const bool ran = RunChord(chord, &prefix);
  const ChordStep next = CurrentModifierStep();
  bool swallow = prefix || ran || (wasWaiting && !ran);
  {
    // The state changes before the capture does: a released capture reports itself at once.
    std::lock_guard hold(lock_);
    if (prefix) {
      waiting_ = true;
      pending_.push_back(next);
    } else {
      pending_.assign(1, next);
      waiting_ = false;
    }
    // Esc always reaches its window, so that a page or a box can still be left.
    if (message.message == WM_KEYDOWN && key == kEscape) swallow = false;
    lastKey_ = message;
    lastKeyHandled_ = swallow;
  }
  if (prefix) {
    if (!wasWaiting) {
      ShowChordStatus(u"(%s) が渡されました。 2 番目のキーを待っています。", chord);
      // A window of another process cannot hold this process's capture: the main window does.
      HWND own = message.hwnd && GetWindowThreadProcessId(message.hwnd, nullptr) == GetCurrentThreadId()
                     ? message.hwnd
                     : main;
      SetCapture(own);
    }
  } else {
    if (!wasWaiting || ran) ShowStatusText(u"");
    else ShowChordStatus(u"キーの組み合わせ (%s) にアクションは割り当てられていません。", chord);
    if (wasWaiting) ReleaseCapture();
  }
  *handled = swallow;
}

void InputHandler::OnCaptureChanged() {
  if (GetCapture()) return;
  bool cancelled = false, tracking;
  {
    std::lock_guard hold(lock_);
    tracking = tracking_;
    if (waiting_) {
      ResetPendingLocked();
      cancelled = true;
    }
  }
  if (cancelled) return ShowStatusText(u"");
  // A gesture whose button is still held keeps its moves coming to the main window.
  if (tracking && IsRightButtonHeld()) SetCapture(GetWidgetHwnd(u"MainWindow"));
}

// Pages on other threads show the busy cursor while the bookmarks merge.
void InputHandler::OnSetCursor(bool* handled) {
  if (GetCurrentThreadId() == uiThread_ || !bookmarksMerging_) return;
  *handled = true;
  SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
}

void InputHandler::OnActivateApp(bool active) {
  if (active) return;
  {
    std::lock_guard hold(lock_);
    ResetPendingLocked();
    altAlone_ = false;
  }
  if (channel_) channel_->Send(HelperChannel::Queue::kSend, u"OnInactiveApp");
}

void InputHandler::OnKeyboardHook(WPARAM virtualKey, LPARAM flags, bool* handled) {
  // The menu bar is the main window's: Alt and a letter typed in a dialog in front of it are
  // the dialog's access keys, and an Alt tapped there shows no menu bar behind it.
  if (HWND active = GetActiveWindow(); active && active != GetWidgetHwnd(u"MainWindow")) {
    std::lock_guard hold(lock_);
    altAlone_ = false;
    return;
  }
  const bool release = (static_cast<DWORD>(flags) & 0x80000000u) != 0;
  if (release) {
    if (virtualKey != kAlt) return;
    bool toggle;
    {
      std::lock_guard hold(lock_);
      toggle = std::exchange(altAlone_, false);
    }
    if (!toggle) return;
    ToggleMenuBar(0, true);
    *handled = true;
    return;
  }
  if (virtualKey == kAlt) {
    if (IsShiftKeyDown() || IsControlKeyDown()) return;
    std::lock_guard hold(lock_);
    altAlone_ = true;
    return;
  }
  const bool accelerator = virtualKey >= 49 && virtualKey <= 89;
  std::u16string chord;
  {
    std::lock_guard hold(lock_);
    if (!accelerator || !altAlone_) {
      if (!accelerator) altAlone_ = false;
      return;
    }
    altAlone_ = false;
    Chord copy = pending_;
    copy.back().key = static_cast<int>(virtualKey);
    chord = FormatChordText(copy);
  }
  ShortcutBindings::Found found;
  {
    std::lock_guard hold(lock_);
    found = bindings_.LookupChord(chord);
  }
  if (!found.action.empty() || found.prefix) return;
  ToggleMenuBar(static_cast<int>(virtualKey), true);
  *handled = true;
}

void InputHandler::ToggleMenuBar(int accelerator, bool checked) {
  if (checked) {
    HWND main = GetWidgetHwnd(u"MainWindow");
    if (!main || !IsWindowEnabled(main) || IsAnyMenuOpen()) return;
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  FireActionEvent(u"XmlWidget.MenuHide", {}, false);
  auto empty = YziStringDictionary::Create();
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"TabController.IsMultiOpenMode", empty.Get(), results.Put());
  StringPtr first;
  if (results && SUCCEEDED(results->GetAt(0, first.Put())) && GetStdStringFromInterface(first.Get(), u"") == u"true")
    return;
  FireActionEvent(u"Client.Widget.Visible",
                  {{u"id", u"MenuBarWidget"}, {u"visible", u"toggle"}, {u"alt-key", u"true"},
                   {u"alt-key-accel", std::u16string(tw::WideFormat(u"%d", accelerator))}},
                  false);
}

void InputHandler::OnAppCommand(const MSG& message, bool* handled) {
  if (IsSuspended()) return;
  if (message.message == kTouch) {
    // The first touch point, in hundredths of a pixel; its contact shared with the engines.
    TOUCHINPUT point{};
    if (!LOWORD(message.wParam) || !IsOsVersionAtLeast(6, 1, 0) ||
        !GetTouchInputInfo(reinterpret_cast<HTOUCHINPUT>(message.lParam), 1, &point, sizeof point) || !touch_)
      return;
    touch_->SetLastTouchPoint(POINT{point.x / 100, point.y / 100});
    if (point.dwFlags & TOUCHEVENTF_DOWN) touch_->NoteTouchContact(true);
    else if (point.dwFlags & TOUCHEVENTF_UP) touch_->NoteTouchContact(false);
    return;
  }
  if (message.message != kAppCommand) return;
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  *handled = true;
  const UINT keys = LOWORD(message.lParam);
  if (keys == 0x20 || keys == 0x40) {
    bool prefix = false;
    if (RunChord(keys == 0x20 ? u"4Clk" : u"5Clk", &prefix)) return;
  }
  const UINT command = (static_cast<UINT>(message.lParam) >> 16) & 0x0FFF;
  if (LPCWSTR action = AppCommandAction(command)) actions->ExecuteAction(action, nullptr);
  else *handled = false;
}

namespace {

// "true" turns the shared IME state on; without PropertyService it counts as on.
bool IsImeSyncOn() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  return !properties || ReadSettingText(properties.Get(), u"client.ClientSetting-ImeSync") == u"true";
}

bool ImeOpenOf(HWND window) {
  HIMC context = ImmGetContext(window);
  if (!context) return false;
  const bool open = ImmGetOpenStatus(context) != FALSE;
  ImmReleaseContext(window, context);
  return open;
}

// The nearest window of the Trident page's frame class, the window itself first.
HWND TridentFrameOf(HWND window) {
  for (HWND w = window; w; w = GetParent(w)) {
    WCHAR name[261] = {};
    GetClassNameW(w, name, 261);
    if (std::u16string(name) == u"IEBrowserFrame") return w;
  }
  return nullptr;
}

}  // namespace

void InputHandler::OnImeNotify(const MSG& message) {
  constexpr WPARAM kSetOpenStatus = 8;
  if (IsSuspended() || message.wParam != kSetOpenStatus || !IsWindowVisible(message.hwnd) || !IsImeSyncOn()) return;
  HWND main = GetWidgetHwnd(u"MainWindow");
  const bool onMainThread = main && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId();
  HWND target = onMainThread ? main : TridentFrameOf(message.hwnd);
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!target || !tasks) return;
  ComPtr<InputHandler> self(this);
  auto task = ComPtr<YzITask>::Adopt(
      FunctionTask::Make([self, target, onMainThread] { self->CheckImeStatus(target, onMainThread); }).Detach());
  if (task) tasks->PostTask(task.Get(), u"YzInputHandler.HWheel", 0);
}

void InputHandler::CheckImeStatus(HWND target, bool mainWindow) {
  const bool open = ImeOpenOf(target);
  {
    std::lock_guard hold(lock_);
    if (open == imeOpen_) return;
    imeOpen_ = open;
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"status", open ? u"true" : u"false");
  events->FireEvent(mainWindow ? u"XmlWidget.ImeStatusChanged" : u"TridentEngine.ImeStatusChanged",
                    u"YzInputHandler.IMENotify", parameters.Get(), false, false, nullptr);
}

HRESULT InputHandler::OnImeStatusEvent(YzIStringDictionary* parameters) {
  if (!IsImeSyncOn()) return S_OK;
  if (!parameters) return E_INVALIDARG;
  const bool open = ArgumentText(parameters, u"status") == u"true";
  HWND main = GetWidgetHwnd(u"MainWindow");
  if (!main || ImeOpenOf(main) == open) return S_OK;
  {
    std::lock_guard hold(lock_);
    imeOpen_ = open;
  }
  if (HIMC context = ImmGetContext(main)) {
    ImmSetOpenStatus(context, open ? TRUE : FALSE);
    ImmReleaseContext(main, context);
  }
  return S_OK;
}

}  // namespace input
