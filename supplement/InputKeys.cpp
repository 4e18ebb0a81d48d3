// The keyboard hook's rules: chords and two-key sequences bound in the core's chord table, the
// keys the core follows unbound, and Alt taps. Hooked thread.
#include <string_view>
#include <utility>

#include "InputHooks.h"
#include "platform/user/imm.h"
#include "platform/user/keyboard_layout.h"
#include "platform/utf16.h"

namespace supplement {

namespace {

constexpr DWORD kSequenceMillis = 2000;
constexpr DWORD kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
bool IsAltKey(DWORD vk) { return vk == VK_MENU || vk == 0xA4 || vk == 0xA5; }

std::u16string ClassOf(HWND window) {
  WCHAR name[256] = {};
  const int n = window ? GetClassNameW(window, name, 256) : 0;
  return std::u16string(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Whether the window with the keyboard, on the foreground window's thread, is composing text.
bool Composing() {
  GUITHREADINFO info{sizeof info};
  if (!GetGUIThreadInfo(0, &info) || !info.hwndFocus) return false;
  HIMC context = ImmGetContext(info.hwndFocus);
  if (!context) return false;
  const LONG bytes = ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
  std::u16string text(bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(char16_t) : 0, u'\0');
  if (!text.empty())
    ImmGetCompositionStringW(context, GCS_COMPSTR, text.data(), static_cast<DWORD>(text.size() * sizeof(char16_t)));
  ImmReleaseContext(info.hwndFocus, context);
  return !text.empty() && text[0] != 0;
}

// A chord text split at its first comma into its two chords, each without blanks at its ends.
std::pair<std::u16string_view, std::u16string_view> SplitSequence(std::u16string_view text) {
  const std::size_t comma = text.find(u',');
  if (comma == std::u16string_view::npos) return {tw::WideTrim(text, u" \t"), {}};
  return {tw::WideTrim(text.substr(0, comma), u" \t"), tw::WideTrim(text.substr(comma + 1), u" \t")};
}

void SequenceTimerProc(HWND, UINT, UINT_PTR, DWORD) { InputHooks::Instance().OnSequenceTimeout(); }

}  // namespace

std::u16string InputKeyName(DWORD vk) {
  LONG parameter = static_cast<LONG>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16);
  if (vk >= 0x21 && vk <= 0x2F) parameter |= LONG{1} << 24;
  WCHAR name[50] = {};
  SetLastError(ERROR_SUCCESS);
  if (GetKeyNameTextW(parameter, name, 50) > 0) return name;
  if (GetLastError() == ERROR_SUCCESS && vk >= 0x70 && vk <= 0x87)
    return tw::WideFormat(u"F%d", static_cast<int>(vk - 0x6F));
  return {};
}

std::u16string InputHooks::BuildChord(DWORD vk, bool down) {
  const std::u16string name = InputKeyName(vk);
  if (name.empty()) return name;
  std::u16string chord = name;
  const bool alt = Held(VK_MENU) || altTapPending_, shift = Held(VK_SHIFT), control = Held(VK_CONTROL);
  if (alt && name != u"Alt") chord = u"Alt + " + chord;
  if (shift && name != u"Shift") chord = u"Shift + " + chord;
  if (control && name != u"Ctrl") chord = u"Ctrl + " + chord;
  // Another chord than the repeated one breaks a repeat sequence.
  const bool modifier = (alt && name != u"Alt") || (shift && name != u"Shift") || (control && name != u"Ctrl");
  if (down && modifier && repeatSequence_) {
    pendingSequence_.clear();
    repeatSequence_ = false;
  }
  return chord;
}

bool InputHooks::OnKey(WPARAM wParam, LPARAM flags) {
  const auto vk = static_cast<DWORD>(wParam);
  const bool down = (static_cast<std::uint32_t>(flags) & 0x80000000u) == 0;
  if (Composing()) return false;
  const std::u16string front = ClassOf(GetForegroundWindow());
  if (front != u"MainWindow" && front != u"PopupFrame") return false;
  const std::u16string chord = BuildChord(vk, down);
  bool swallow = false;
  if (!chord.empty()) {
    if (repeatSequence_ && chord == pendingSequence_) {
      if (down) return false;  // the first chord's auto-repeat
      repeatSequence_ = false;
      Queue(u"#2ST " + pendingSequence_);
      StartSequenceTimer();
    } else if (down) {
      OnChord(vk, chord, &swallow);
    }
  }
  if (OnAltTap(vk, down, chord)) swallow = true;
  return swallow;
}

// A key-down's chord against the table; true when it matched.
bool InputHooks::OnChord(DWORD vk, const std::u16string& chord, bool* swallow) {
  const std::u16string lookup = pendingSequence_.empty() ? chord : pendingSequence_ + u"," + chord;
  std::u16string action;
  const Found found = Lookup(lookup, &action);
  if (found == Found::kMatch) {
    Queue(action);
    altTapPending_ = false;
    pendingSequence_.clear();
    StopSequenceTimer();
    Queue(u"#2ST ");
    if (lookup == u"Esc") Queue(u"#KD Esc");
    else *swallow = true;
    return true;
  }
  if (found != Found::kNone) {
    pendingSequence_ = chord;
    repeatSequence_ = found == Found::kBeginsRepeat;
    if (!repeatSequence_) {
      Queue(u"#2ST " + chord);
      StartSequenceTimer();
    }
  } else if (pendingSequence_.empty() || (chord != u"Alt" && chord != u"Ctrl" && chord != u"Shift")) {
    pendingSequence_.clear();
    StopSequenceTimer();
    Queue(u"#2ST ");
  }
  if (vk == VK_TAB || vk == kEnd || vk == kHome || (vk >= VK_LEFT && vk <= VK_DOWN)) Queue(u"#KD " + lookup);
  return false;
}

// Of the entries whose first chord is the lookup's, the first without a second chord or with
// the lookup's; one with a second chord when the lookup has none begins that sequence. An entry
// whose second chord differs leaves the others with the same first chord their turn.
InputHooks::Found InputHooks::Lookup(const std::u16string& lookup, std::u16string* action) {
  const auto [first, second] = SplitSequence(lookup);
  std::lock_guard<std::mutex> guard(chordLock_);
  for (const auto& [key, value] : chords_) {
    const auto [keyFirst, keySecond] = SplitSequence(key);
    if (keyFirst != first) continue;
    if (keySecond.empty() || keySecond == second) {
      *action = value;
      return Found::kMatch;
    }
    if (second.empty()) return keySecond == keyFirst ? Found::kBeginsRepeat : Found::kBegins;
  }
  return Found::kNone;
}

// Alt alone, then Space or a letter or digit, lets the core show its window menu or menu bar.
bool InputHooks::OnAltTap(DWORD vk, bool down, const std::u16string& chord) {
  if (!down) {
    if (IsAltKey(vk) && altTapPending_) {
      altTapPending_ = false;
      Queue(u"#KU Alt 0");
    } else if (vk == VK_SPACE || vk == kPageDown || vk == kEnd || vk == VK_DOWN) {
      Queue(u"#KU " + chord);
    }
    return false;
  }
  if (IsAltKey(vk)) {
    if (!Held(VK_SHIFT) && !Held(VK_CONTROL)) altTapPending_ = true;
    return false;
  }
  if (vk == VK_SPACE) {
    if (altTapPending_) {
      altTapPending_ = false;
      Queue(u"#KD Alt Space");
      return true;
    }
    return Held(VK_MENU);
  }
  if (vk >= 0x31 && vk <= 0x59 && altTapPending_) Queue(tw::WideFormat(u"#KU Alt %d", static_cast<int>(vk)));
  altTapPending_ = false;
  return false;
}

void InputHooks::StartSequenceTimer() {
  StopSequenceTimer();
  sequenceTimer_ = SetTimer(nullptr, 0, kSequenceMillis, &SequenceTimerProc);
}

void InputHooks::StopSequenceTimer() {
  if (sequenceTimer_) KillTimer(nullptr, sequenceTimer_);
  sequenceTimer_ = 0;
}

void InputHooks::OnSequenceTimeout() {
  pendingSequence_.clear();
  repeatSequence_ = false;
  Queue(u"#2ST ");
  StopSequenceTimer();
}

}  // namespace supplement
