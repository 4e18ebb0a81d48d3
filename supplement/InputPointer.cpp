// The pointer hooks' rules: buttons over the plug-in views inside the core's windows, wheel
// turns, and touch contacts. Hooked thread.
#include <cstdlib>
#include <algorithm>
#include <string_view>
#include <vector>

#include "InputHooks.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace supplement {

namespace {

constexpr ULONG_PTR kTouchOrPen = 0xFF515700;
constexpr std::uint32_t kMiddleBit = 0x4, kTouchDownBit = 0x10000;
constexpr int kTouchSlop = 5;
constexpr int kDeepest = 64;  // a loop of parents ends a walk too

std::u16string ClassOf(HWND window) {
  WCHAR name[256] = {};
  const int n = window ? GetClassNameW(window, name, 256) : 0;
  return std::u16string(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The owner at the end of the root's owner chain. The root first: a window held by a window of
// another process has its root there, and the platform's own chain stops at its process.
HWND RootOwner(HWND window) {
  HWND root = GetAncestor(window, GA_ROOT);
  return root ? GetAncestor(root, GA_ROOTOWNER) : nullptr;
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

// Whether a window of the system holds the mouse capture: the first top-level window whose
// thread has one.
bool CaptureExists() {
  bool found = false;
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        GUITHREADINFO info{sizeof info};
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        if (!thread || !GetGUIThreadInfo(thread, &info) || !info.hwndCapture) return TRUE;
        *reinterpret_cast<bool*>(context) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// A window of the core's frames that holds a plug-in view under the point; the engine's popups
// report their own input.
bool IsCoreViewUnder(HWND under, DWORD coreProcess) {
  std::u16string name = ClassOf(under);
  if (!name.empty()) name.pop_back();
  if (name == u"Chrome_WidgetWin_" && (GetWindowLongW(under, GWL_STYLE) & WS_POPUP)) return false;
  HWND root = RootOwner(under);
  const std::u16string frame = ClassOf(root);
  if (frame != u"MainWindow" && frame != u"PopupFrame" && frame != u"NotificationIndicator" &&
      frame != u"FullScreenTabBarWindow")
    return false;
  if (ProcessOf(root) != coreProcess) return false;
  int depth = 0;
  for (HWND w = under; w && depth < kDeepest; w = GetParent(w), ++depth) {
    const std::u16string view = ClassOf(w);
    if (view == u"PopupFrame" || view == u"ch_view_dummy" || view == u"AVL_AVView") return true;
  }
  return false;
}

std::u16string MouseLine(const char16_t* code, POINT at, HWND under) {
  const auto root = reinterpret_cast<std::uintptr_t>(RootOwner(under));
  return tw::WideFormat(u"%s %d %d %llx", code, static_cast<int>(at.x), static_cast<int>(at.y),
                        static_cast<unsigned long long>(root));
}

const char16_t* TouchAction(DWORD flags) {
  if (flags & TOUCHEVENTF_DOWN) return u"down";
  if (flags & TOUCHEVENTF_UP) return u"up";
  if (flags & TOUCHEVENTF_MOVE) return u"move";
  return u"";
}

std::vector<std::u16string> Pieces(const std::u16string& line) {
  std::vector<std::u16string> pieces;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t blank = line.find(u' ', at);
    const std::size_t end = blank == std::u16string::npos ? line.size() : blank;
    if (end > at) pieces.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

bool IsOnePointMove(const std::u16string& line) {
  const std::vector<std::u16string> p = Pieces(line);
  return p.size() >= 4 && p[0] == u"#ST" && p[1] == u"move";
}

bool IsTwoPointMove(const std::u16string& line) {
  const std::vector<std::u16string> p = Pieces(line);
  return p.size() >= 7 && p[0] == u"#MT" && p[1] == u"move" && p[4] == u"move";
}

bool Near(POINT a, POINT b) { return std::abs(a.x - b.x) < kTouchSlop && std::abs(a.y - b.y) < kTouchSlop; }

using TouchInfo = BOOL (*)(HTOUCHINPUT, UINT, PTOUCHINPUT, int);

// Bound by name: systems before touch input lack the function.
TouchInfo TouchInfoFunction() {
  static const TouchInfo function = [] {
    HMODULE user = LoadLibraryW(u"user32.dll");
    return user ? reinterpret_cast<TouchInfo>(GetProcAddress(user, "GetTouchInputInfo")) : nullptr;
  }();
  return function;
}

}  // namespace

bool InputHooks::OnMouse(WPARAM message, const MOUSEHOOKSTRUCT& event) {
  if (message == WM_MOUSEMOVE) return false;
  HWND under = WindowFromPoint(event.pt);
  if (!under || !IsCoreViewUnder(under, coreProcess_)) return false;
  const bool touch = (event.dwExtraInfo & kTouchOrPen) == kTouchOrPen;
  const auto line = [&](const char16_t* code) { Queue(MouseLine(code, event.pt, under)); };
  switch (message) {
    case WM_LBUTTONDOWN:
      if (touch) return true;
      if (!CaptureExists()) line(u"#LD");
      return false;
    case WM_LBUTTONUP:
      if (touch) return true;
      line(u"#LU");
      return false;
    case WM_LBUTTONDBLCLK:
      if (!IsRegistered(u"LDblClk")) return false;
      if (!CaptureExists()) line(u"#DLD");
      return true;
    case WM_RBUTTONDOWN:
      if (!touch) line(u"#RD");
      return true;
    case WM_RBUTTONUP: line(u"#RU"); return true;
    case WM_MBUTTONDOWN: {
      const bool left = LeftHeld(), right = RightHeld();
      if (!IsRegistered(u"MClk") && !left && !right) return false;
      ChangeWord(0, kMiddleBit, true);
      if (!(CaptureExists() && !left && !right)) line(u"#MD");
      return true;
    }
    case WM_MBUTTONUP:
      if (!(Word(0) & kMiddleBit)) return false;
      ChangeWord(0, kMiddleBit, false);
      line(u"#MU");
      return true;
    default: return false;
  }
}

void InputHooks::OnRetrieved(MSG& message) {
  if (message.message != WM_MOUSEWHEEL && message.message != WM_MOUSEHWHEEL) return;
  const bool vertical = message.message == WM_MOUSEWHEEL;
  const POINT at{static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
  HWND under = WindowFromPoint(at);
  const bool ours = under && ProcessOf(under) == GetCurrentProcessId();
  const bool here = !LeftHeld() && !RightHeld() && ours;
  const char16_t* code = here ? (vertical ? u"#WH2" : u"#HWH2") : (vertical ? u"#WH" : u"#HWH");
  Queue(tw::WideFormat(u"%s %d %d %d %d", code, static_cast<int>(at.x), static_cast<int>(at.y),
                       static_cast<int>(static_cast<std::int32_t>(message.wParam)),
                       static_cast<int>(reinterpret_cast<std::intptr_t>(message.hwnd))));
  // The core turns the wheel for a window it holds; this one must not turn it too.
  if (!here) message = MSG{};
}

void InputHooks::OnWindowMessage(const CWPSTRUCT& call) {
  if (call.message == WM_TOUCH) OnTouch(call);
}

bool InputHooks::OnTouch(const CWPSTRUCT& call) {
  const TouchInfo info = TouchInfoFunction();
  const UINT count = std::min<UINT>(LOWORD(call.wParam), 2);
  TOUCHINPUT inputs[2] = {};
  if (!info || !count || !info(reinterpret_cast<HTOUCHINPUT>(call.lParam), count, inputs, sizeof(TOUCHINPUT)))
    return false;
  const POINT first{inputs[0].x / 100, inputs[0].y / 100}, second{inputs[1].x / 100, inputs[1].y / 100};
  const std::u16string_view firstAction = TouchAction(inputs[0].dwFlags);
  const bool firstMoves = firstAction == u"move", secondMoves = std::u16string_view(TouchAction(inputs[1].dwFlags)) == u"move";
  if (count == 1 && (firstAction == u"up" || firstAction == u"down")) ChangeWord(2, kTouchDownBit, firstAction == u"down");
  if (count == 1 && firstMoves && Near(first, lastTouch_[0])) return false;
  if (count == 2 && firstMoves && secondMoves && Near(first, lastTouch_[0]) && Near(second, lastTouch_[1]))
    return false;
  lastTouch_[0] = first;
  if (count == 2) lastTouch_[1] = second;
  std::u16string line;
  if (count == 1) {
    line = tw::WideFormat(u"#ST %s %d %d", firstAction.data(), static_cast<int>(first.x), static_cast<int>(first.y));
  } else {
    line = tw::WideFormat(u"#MT %s %d %d %s %d %d", firstAction.data(), static_cast<int>(first.x), static_cast<int>(first.y),
                          TouchAction(inputs[1].dwFlags), static_cast<int>(second.x), static_cast<int>(second.y));
  }
  // A move waiting to be sent gives its place to the newer one.
  const bool replaced = count == 1 ? firstMoves && ReplaceWaiting(line, &IsOnePointMove)
                                   : firstMoves && secondMoves && ReplaceWaiting(line, &IsTwoPointMove);
  if (!replaced) Queue(line);
  return true;
}

}  // namespace supplement
