/*
 * Turns low-level mouse and key events over other processes' views into text lines for the core,
 * and says which events to swallow. OnMouse filters by window, then tracks presses in the button
 * word and in left_ and right_, which decide double-clicks and drags. OnKey filters by focus;
 * OnChordKey then looks the chord text up in the table ApplyCommand fills and follows Alt taps for
 * keys it lets through. Lines leave through Queue, for the command thread to take. The table and
 * the line list have a lock each; the press records, Alt flag and engine process have none and
 * rely on one hook thread.
 */
#include "InputHelper.h"

#include <cstdlib>
#include <string_view>

#include "platform/user/keyboard_layout.h"
#include "platform/utf16.h"

namespace tp {

namespace {

constexpr std::uint32_t kLeftBit = 0x1, kRightBit = 0x2, kMiddleBit = 0x4;

// `capacity` counts the terminating zero, so 32 yields at most 31 characters, enough for the names
// compared here. A failed call gives an empty string, which matches none of them.
std::u16string ClassOf(HWND window, int capacity) {
  std::u16string name(static_cast<std::size_t>(capacity), u'\0');
  const int n = GetClassNameW(window, name.data(), capacity);
  name.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return name;
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

bool IsBrowserFrameClass(const std::u16string& name) {
  return name == u"MainWindow" || name == u"NotificationIndicator" || name == u"FullScreenTabBarWindow";
}

// Whether a window of the system holds the mouse capture: the first top-level window whose
// thread has one.
bool AnyCapture() {
  struct Search {
    bool found = false;
  } search;
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        // GetGUIThreadInfo fails unless the structure's size is filled in first.
        GUITHREADINFO info{sizeof info};
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        if (thread && GetGUIThreadInfo(thread, &info) && info.hwndCapture) {
          reinterpret_cast<Search*>(context)->found = true;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool IsDown(WPARAM message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }
bool IsUp(WPARAM message) { return message == WM_KEYUP || message == WM_SYSKEYUP; }
bool IsAltKey(DWORD vk) { return vk == 0xA4 || vk == 0xA5; }

// ECMAScript's "." takes anything but a line end; "(.+)" takes one character at least.
bool IsDotPlus(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') return false;
  return true;
}

// "Name\t(.+)": the group, when the whole text matches.
std::optional<std::u16string_view> OneGroup(std::u16string_view text, std::u16string_view head) {
  // substr clamps its length, so a text shorter than the head just compares unequal. The group
  // returned is a view into the caller's text and must not outlive it.
  if (text.substr(0, head.size()) != head) return std::nullopt;
  const std::u16string_view rest = text.substr(head.size());
  if (!IsDotPlus(rest)) return std::nullopt;
  return rest;
}

}  // namespace

std::u16string KeyName(DWORD vk) {
  LONG parameter = static_cast<LONG>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16);
  // Bit 24 marks an extended key. Keys such as the arrows share scan codes with the numeric keypad
  // and would get the keypad's names without it.
  if (vk >= 0x21 && vk <= 0x2F) parameter |= LONG{1} << 24;
  WCHAR name[50] = {};
  // Cleared first, so that the check below sees this call's error and not an older one. No name
  // and no error lets a function key fall back to its number: 0x87 - 0x70 + 1 gives "F24".
  SetLastError(ERROR_SUCCESS);
  if (GetKeyNameTextW(parameter, name, 50) > 0) return name;
  if (GetLastError() == ERROR_SUCCESS && vk >= 0x70 && vk <= 0x87)
    return tw::WideFormat(u"F%d", static_cast<int>(vk - 0x70 + 1));
  return {};
}

std::u16string ChordText(DWORD vk) {
  const std::u16string name = KeyName(vk);
  if (name.empty()) return name;
  std::u16string chord = name;
  // Each modifier goes in front of the last, so Ctrl ends up first. The table is searched by exact
  // text, so registered chords must use this order and spacing. The name tests keep a modifier's
  // own press from reading "Alt + Alt".
  if (Held(VK_MENU) && name != u"Alt") chord = u"Alt + " + chord;
  if (Held(VK_SHIFT) && name != u"Shift") chord = u"Shift + " + chord;
  if (Held(VK_CONTROL) && name != u"Ctrl") chord = u"Ctrl + " + chord;
  return chord;
}

InputHelper::InputHelper(DWORD coreProcess, std::atomic<std::uint32_t>* buttons)
    : coreProcess_(coreProcess), buttons_(buttons) {}

bool InputHelper::ApplyCommand(const std::u16string& text) {
  std::lock_guard<std::recursive_mutex> guard(chordLock_);
  const std::u16string_view t = text;
  if (auto rest = OneGroup(t, u"RegisterAction\t")) {
    // "(.+)\t(.+)": the first group takes all it can, so the chord is what follows the last tab.
    const std::size_t tab = rest->rfind(u'\t');
    // Neither the action nor the chord may be empty. "do\tit\tCtrl + Z" splits at index 5 into the
    // action "do\tit" and the chord "Ctrl + Z"; registering a chord again replaces its action.
    if (tab != std::u16string_view::npos && tab > 0 && tab + 1 < rest->size()) {
      chords_[std::u16string(rest->substr(tab + 1))] = std::u16string(rest->substr(0, tab));
      return true;
    }
  }
  if (auto chord = OneGroup(t, u"UnRegisterAction\t")) {
    chords_.erase(std::u16string(*chord));
    return true;
  }
  if (t == u"Clear") {
    chords_.clear();
    return true;
  }
  if (t == u"OnShowMenu" || t == u"OnHideMenu") return true;
  if (auto value = OneGroup(t, u"GlobalShortcut\t")) {
    // Any value other than "true" turns the key handling off.
    globalShortcut_ = *value == u"true";
    return true;
  }
  return false;
}

std::optional<std::u16string> InputHelper::TryPeekLine() {
  // Never waits for a hook: a busy lock looks like an empty list, and the command loop asks again
  // in a later round. The line is copied and stays queued, so a failed send loses nothing.
  std::unique_lock<std::recursive_mutex> guard(listLock_, std::try_to_lock);
  if (!guard.owns_lock() || lines_.empty()) return std::nullopt;
  return lines_.front();
}

void InputHelper::DropSentLine() {
  std::lock_guard<std::recursive_mutex> guard(listLock_);
  if (!lines_.empty()) lines_.pop_front();
}

void InputHelper::Queue(const std::u16string& line) {
  // At the limit, 511 characters and the zero make 512 * 2 = 1024 bytes to send.
  if (line.size() > kMaxLineLength) return;
  std::lock_guard<std::recursive_mutex> guard(listLock_);
  // While no command thread takes them (it ended), the lines must not pile up for ever.
  if (lines_.size() >= kMaxWaitingLines) lines_.pop_front();
  lines_.push_back(line);
  if (lineQueued_) SetEvent(lineQueued_);
}

void InputHelper::QueuePoint(const char16_t* code, POINT at) {
  Queue(tw::WideFormat(u"%s %d %d", code, static_cast<int>(at.x), static_cast<int>(at.y)));
}

bool InputHelper::IsRegistered(const std::u16string& chord) {
  std::lock_guard<std::recursive_mutex> guard(chordLock_);
  return chords_.count(chord) != 0;
}

// Whether the window lies outside the page engine's process, which reports its input itself.
// The engine is known by its frame class "Chrome_WidgetWin_" and a digit, once for good.
bool InputHelper::OutsideEngine(HWND window) {
  constexpr int kDeepest = 64;  // a loop of parents ends the walk too
  int depth = 0;
  // The walk runs only until the engine's process is known. Dropping the last character makes
  // "Chrome_WidgetWin_1" equal the prefix; until such a window is met, every window counts as
  // outside.
  for (HWND w = window; !engineProcess_ && w && depth < kDeepest; w = GetParent(w), ++depth) {
    std::u16string name = ClassOf(w, 32);
    if (!name.empty()) name.pop_back();
    if (name == u"Chrome_WidgetWin_") engineProcess_ = ProcessOf(w);
  }
  return !engineProcess_ || ProcessOf(window) != engineProcess_;
}

bool InputHelper::IsPluginView(HWND under, HWND root) {
  if (!IsBrowserFrameClass(ClassOf(root, 32)) || ProcessOf(root) != coreProcess_) return false;
  int depth = 0;
  for (HWND w = under; w && depth < 64; w = GetParent(w), ++depth) {
    const std::u16string name = ClassOf(w, 32);
    if (name == u"ch_view_dummy" || name == u"AVL_AVView") return true;
  }
  return false;
}

bool InputHelper::OnMouse(WPARAM message, const MSLLHOOKSTRUCT& event) {
  if (message == WM_MOUSEMOVE) return false;
  HWND under = WindowFromPoint(event.pt);
  HWND root = under ? GetAncestor(under, GA_ROOTOWNER) : nullptr;
  if (!root || !IsBrowserFrameClass(ClassOf(root, 32))) return false;
  const bool handled = IsPluginView(under, root) && OutsideEngine(under);
  const std::uint32_t buttons = buttons_->load();
  // Clears the bit in one atomic step and tells whether it was set.
  const auto clear = [this](std::uint32_t bit) { return (buttons_->fetch_and(~bit) & bit) != 0; };
  switch (message) {
    case WM_LBUTTONDOWN: return handled && OnLeftDown(event);
    case WM_LBUTTONUP:
      // A release is also reported away from the view if its press was recorded, so that the core
      // sees the end of a drag.
      if (!(buttons & kLeftBit) && !handled) return false;
      clear(kLeftBit);
      right_ = Record{};
      QueuePoint(u"#LU", event.pt);
      return false;
    case WM_RBUTTONDOWN:
      if (!handled) return false;
      buttons_->fetch_or(kRightBit);
      left_ = Record{};
      // With the left button held, right_ keeps the far-off default that OnLeftDown gave it, so
      // the release counts as a gesture wherever it happens.
      if (!(buttons & kLeftBit)) right_ = Record{event.pt.x, event.pt.y, 0};
      QueuePoint(u"#RD", event.pt);
      return true;
    case WM_RBUTTONUP:
      if (!(buttons & kRightBit) && !handled) return false;
      return OnRightUp(event);
    case WM_MBUTTONDOWN:
      if (!handled || !IsRegistered(u"MClk")) return false;
      buttons_->fetch_or(kMiddleBit);
      left_ = right_ = Record{};
      // A mouse capture suppresses only the line; the press is still recorded and swallowed.
      if (!AnyCapture()) QueuePoint(u"#MD", event.pt);
      return true;
    case WM_MBUTTONUP: {
      if (!(buttons & kMiddleBit) && !handled) return false;
      const bool wasHeld = clear(kMiddleBit);
      left_ = right_ = Record{};
      QueuePoint(u"#MU", event.pt);
      // Swallowed only if the press was recorded, since the window did not get that press either.
      return wasHeld;
    }
    default: return false;
  }
}

bool InputHelper::OnLeftDown(const MSLLHOOKSTRUCT& event) {
  const std::uint32_t buttons = buttons_->fetch_or(kLeftBit) | kLeftBit;
  const char16_t* line = u"#LD";
  // The unsigned difference survives the tick counter's wrap: 0x10 - 0xFFFFFFF0 is 32 ms. A
  // default record is too far away to match, whatever its time.
  if (event.time - left_.time < GetDoubleClickTime() &&
      std::abs(static_cast<long long>(event.pt.x) - left_.x) < GetSystemMetrics(SM_CXDOUBLECLK) &&
      std::abs(static_cast<long long>(event.pt.y) - left_.y) < GetSystemMetrics(SM_CYDOUBLECLK)) {
    line = u"#DLD";
    // Forgetting the first press makes a third quick click a plain "#LD" again.
    left_ = Record{};
  }
  // line[1] is 'L' in "#LD" but 'D' in "#DLD", so only a single press, with the right button up,
  // can begin a double-click.
  if (line[1] == u'L' && !(buttons & kRightBit)) left_ = Record{event.pt.x, event.pt.y, event.time};
  right_ = Record{};
  if (!AnyCapture()) QueuePoint(line, event.pt);
  return false;
}

// After a press at (100, 100), a release at (150, 101) is still a click, as y moved by 1; one at
// (102, 102) is a gesture. The button bit is cleared in both cases.
bool InputHelper::OnRightUp(const MSLLHOOKSTRUCT& event) {
  const bool doubleClicks = IsRegistered(u"RDblClk");
  const bool wasHeld = (buttons_->fetch_and(~kRightBit) & kRightBit) != 0;
  // Without right double-clicks, a press and release less than 2 pixels apart on either axis is
  // a click, which the window gets.
  const bool gesture = std::abs(static_cast<long long>(event.pt.x) - right_.x) >= 2 &&
                       std::abs(static_cast<long long>(event.pt.y) - right_.y) >= 2;
  left_ = Record{};
  if (wasHeld && (doubleClicks || gesture)) {
    QueuePoint(u"#RU", event.pt);
    return true;
  }
  return false;
}

bool InputHelper::OnKey(WPARAM message, const KBDLLHOOKSTRUCT& event) {
  if (!globalShortcut_) return false;
  GUITHREADINFO info{sizeof info};
  // Thread 0 asks for the foreground thread, whose focus window will get the key.
  if (!GetGUIThreadInfo(0, &info) || !info.hwndFocus) return false;
  HWND focus = info.hwndFocus;
  if (!GetAncestor(focus, GA_ROOTOWNER) || !OutsideEngine(focus) || ProcessOf(focus) == coreProcess_) return false;
  HWND front = GetForegroundWindow();
  if (!front || ClassOf(front, 512) != u"MainWindow") return false;
  return OnChordKey(message, event.vkCode);
}

bool InputHelper::OnChordKey(WPARAM message, DWORD vk) {
  const std::u16string chord = ChordText(vk);
  bool swallow = false;
  if (OnKeyChord(message, vk, chord, &swallow) && swallow) return true;
  TrackAltTap(message, vk);
  return false;
}

// A registered chord's action goes to the core. True when one matched; *swallow then says
// whether the key stops here (every chord but Esc's).
bool InputHelper::OnKeyChord(WPARAM message, DWORD vk, const std::u16string& chord, bool* swallow) {
  if (!IsDown(message) || chord.empty()) return false;
  std::lock_guard<std::recursive_mutex> guard(chordLock_);
  const auto it = chords_.find(chord);
  if (it == chords_.end()) {
    // This one key is reported even when unregistered, and still reaches the window.
    if (vk == 0x24) Queue(u"#KD " + chord);
    return false;
  }
  // Queue takes the list lock while the chord lock is held. Code holding the list lock must
  // therefore never ask for the chord lock, or the two threads could deadlock.
  Queue(it->second);
  // Otherwise releasing Alt after an Alt chord would also report an Alt tap.
  altTapPending_ = false;
  if (chord == u"Esc") {
    Queue(u"#KD Esc");
    // *swallow stays false, so Esc reaches the window as well as the core.
    return true;
  }
  *swallow = true;
  return true;
}

// An Alt tap, or Alt with a letter or digit, lets the core show its menu bar.
void InputHelper::TrackAltTap(WPARAM message, DWORD vk) {
  if (IsDown(message)) {
    if (IsAltKey(vk)) {
      if (!Held(VK_SHIFT) && !Held(VK_CONTROL)) altTapPending_ = true;
    } else if (vk >= 0x31 && vk <= 0x59) {
      // Alt then F (0x46) sends "#KU Alt 70" and uses up the pending tap, so releasing Alt adds
      // nothing. Alt pressed and released alone sends "#KU Alt 0" below.
      if (altTapPending_) Queue(tw::WideFormat(u"#KU Alt %d", static_cast<int>(vk)));
      altTapPending_ = false;
    } else {
      // Any other key, such as F4 in Alt + F4, cancels the tap.
      altTapPending_ = false;
    }
    return;
  }
  if (IsUp(message) && IsAltKey(vk) && altTapPending_) {
    altTapPending_ = false;
    Queue(u"#KU Alt 0");
  }
}

}  // namespace tp
