// The other process of the foreign-window tests and benchmarks: it owns one top-level window of
// the class "WindowPeerChild" (160 x 90 at 500, 500), painted in one colour, prints its handle,
// then prints a line for each message of the test's interest that reaches the window
// ("WM_SETFOCUS", "WM_KEYDOWN 65", "WM_LBUTTONDOWN 1 7 9": the name, wParam and, for messages
// that carry a point, its coordinates) and pumps until it is killed or its input closes.
//   WindowPeer child              as said
//   WindowPeer child other-user   the same as another user (effective uid 65534, keeping root's
//                                 file access), whose windows must be refused
//   WindowPeer child asks-parent  the same, and when its window gains the focus it widens its
//                                 parent by one pixel, while the focus call is still waiting,
//                                 printing "PARENT_WIDENED 1" (0 when that failed)
//   WindowPeer child takes-focus  the same, and a left press takes the focus to its window, as a
//                                 page's window does
//   ... holds-press               (after the others) each left press keeps its thread busy, not
//                                 pumping, as a loaded page does: it prints "PRESS_HELD 0" and
//                                 goes on once a line comes on its standard input (or it closes)
// Messages it takes from the test: WM_APP + 1 (posted) repaints in the colour of wParam;
// WM_APP + 2 keeps its thread busy, not pumping, until its standard input closes, then takes the
// keys that waited meanwhile; WM_APP + 4
// prints how the window sees itself: "VISIBLE 1", then "PLACED 120 80" (its screen position);
// WM_APP + 5 gives up the focus and the activation in its process, as a page left behind
// another does, and prints "DEACTIVATED 0".
#include <poll.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/gdi.h"
#include "platform/root.h"
#include "platform/user.h"

namespace {

constexpr UINT kRepaint = WM_APP + 1;
constexpr UINT kStall = WM_APP + 2;
constexpr UINT kQuit = WM_APP + 3;
constexpr UINT kReport = WM_APP + 4;
constexpr UINT kDeactivate = WM_APP + 5;

COLORREF g_colour = RGB(255, 0, 0);
bool g_announced = false;  // the handle goes first: nothing is printed before it
bool g_asksParent = false;
bool g_takesFocus = false;
bool g_holdsPress = false;

// The lines read from standard input (an end of it counts as one more), which let a held press go.
std::mutex g_inputLock;
std::condition_variable g_inputCame;
int g_inputLines = 0;

void NoteInputLines(int lines) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  g_inputLines += lines;
  g_inputCame.notify_all();
}

// Keeps the thread busy until a line comes after those already read.
void HoldUntilTheNextLine() {
  std::unique_lock<std::mutex> guard(g_inputLock);
  const int seen = g_inputLines;
  g_inputCame.wait(guard, [&] { return g_inputLines > seen; });
}

void Print(const char* name, WPARAM wParam) {
  if (!g_announced) return;
  std::printf("%s %llu\n", name, static_cast<unsigned long long>(wParam));
  std::fflush(stdout);
}

void PrintPoint(const char* name, WPARAM wParam, LPARAM lParam) {
  if (!g_announced) return;
  std::printf("%s %llu %d %d\n", name, static_cast<unsigned long long>(wParam),
              static_cast<int>(static_cast<short>(LOWORD(lParam))), static_cast<int>(static_cast<short>(HIWORD(lParam))));
  std::fflush(stdout);
}

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      HBRUSH brush = CreateSolidBrush(g_colour);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      Print("WM_PAINT", 0);
      return 0;
    }
    case WM_SIZE: InvalidateRect(hwnd, nullptr, FALSE); break;
    case kRepaint:
      g_colour = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case kStall: {
      Print("STALLED", 0);
      pollfd in{0, POLLIN, 0};
      ::poll(&in, 1, 60000);
      // Reading again: the keys that waited for it come first, before the end of its input.
      MSG key;
      while (PeekMessageW(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) DispatchMessageW(&key);
      return 0;
    }
    case kQuit: PostQuitMessage(0); return 0;
    case kReport: {
      Print("VISIBLE", IsWindowVisible(hwnd) ? 1 : 0);
      RECT r{};
      GetWindowRect(hwnd, &r);
      std::printf("PLACED %d %d\n", static_cast<int>(r.left), static_cast<int>(r.top));
      std::fflush(stdout);
      return 0;
    }
    case kDeactivate:
      SetFocus(nullptr);
      SetActiveWindow(nullptr);
      Print("DEACTIVATED", 0);
      return 0;
    case WM_MOVE: PrintPoint("WM_MOVE", wParam, lParam); break;
    case WM_ACTIVATE: Print("WM_ACTIVATE", wParam); break;
    case WM_SETFOCUS:
      Print("WM_SETFOCUS", 0);
      if (g_asksParent) {
        RECT r{};
        const HWND parent = GetParent(hwnd);
        const bool widened = parent && GetWindowRect(parent, &r) &&
                             SetWindowPos(parent, nullptr, 0, 0, r.right - r.left + 1, r.bottom - r.top,
                                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Print("PARENT_WIDENED", widened ? 1 : 0);
      }
      break;
    case WM_KILLFOCUS: Print("WM_KILLFOCUS", 0); break;
    case WM_KEYDOWN: Print("WM_KEYDOWN", wParam); break;
    case WM_LBUTTONDOWN:
      PrintPoint("WM_LBUTTONDOWN", wParam, lParam);
      // A page's busy thread, for as long as the test holds it: keys typed meanwhile must still
      // go where the press puts the keyboard.
      if (g_holdsPress) {
        Print("PRESS_HELD", 0);
        HoldUntilTheNextLine();
      }
      if (g_takesFocus) SetFocus(hwnd);
      break;
    case WM_LBUTTONUP: PrintPoint("WM_LBUTTONUP", wParam, lParam); break;
    case WM_MOUSEMOVE: PrintPoint("WM_MOUSEMOVE", wParam, lParam); break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int Child(bool otherUser) {
  if (otherUser) {
    // The folders are looked up (and kept) first, so that the window server lies where the test's
    // does; then another user, keeping root's file access so that only the peer checks refuse.
    tw::PlatformRuntimeFolder("user-sockets");
    tw::PlatformRuntimeFolder("user-windows");
    tw::PlatformRuntimeFolder("user-surfaces");
    if (::setresuid(static_cast<uid_t>(-1), 65534, static_cast<uid_t>(-1)) != 0) return 4;
    ::setfsuid(0);
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &PeerProc;
  wc.lpszClassName = u"WindowPeerChild";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"WindowPeerChild", u"peer", WS_POPUP | WS_VISIBLE, 500, 500, 160, 90, nullptr, nullptr,
                           nullptr, nullptr);
  if (!w) return 3;
  std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(w)));
  std::fflush(stdout);
  g_announced = true;
  // The end of standard input ends the peer (a stalled one first returns to its loop).
  std::thread([w] {
    char buffer[64];
    for (ssize_t n; (n = ::read(0, buffer, sizeof buffer)) > 0;)
      NoteInputLines(static_cast<int>(std::count(buffer, buffer + n, '\n')));
    NoteInputLines(1);
    PostMessageW(w, kQuit, 0, 0);
  }).detach();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The window server's threads may still be answering when the loop ends: leave without
  // running static destructors under them (and the leak checker cannot follow a changed user).
  if (argc >= 2 && std::strcmp(argv[1], "child") == 0) {
    for (int i = 2; i < argc; ++i) {
      g_asksParent = g_asksParent || std::strcmp(argv[i], "asks-parent") == 0;
      g_takesFocus = g_takesFocus || std::strcmp(argv[i], "takes-focus") == 0;
      g_holdsPress = g_holdsPress || std::strcmp(argv[i], "holds-press") == 0;
    }
    ::_exit(Child(argc >= 3 && std::strcmp(argv[2], "other-user") == 0));
  }
  return 64;
}
