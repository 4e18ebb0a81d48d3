// A host program for the supplement's input hooks: it loads the module (its first argument),
// makes a plug-in view of class "AVL_AVView", hooks its thread's input for the core of the
// process id it is given (its second argument) and prints "VIEW <window>". It runs on a clock
// of its own that stands still until told to move. Then it prints "view " and a line for each
// message that reaches its view ("view WM_KEYDOWN 17", "view WM_LBUTTONDOWN 30 20",
// "view WM_MOUSEWHEEL"), and carries out one command per line of its standard input on its
// thread, printing "ok" after each:
//   advance MS           moves its clock on
//   touch F X Y [F X Y]  a WM_TOUCH to the view with one or two points (TOUCHEVENTF_ flags)
//   compose TEXT|-       sets the view's composition string, or ends the composition
//   hook | unhook        calls HookInput (with the same process id) or UnHookInput
// The end of its input ends it.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/testing/TouchInput.h"
#include "platform/user.h"
#include "platform/user/imm.h"
#include "platform/utf16.h"

namespace {

constexpr UINT kCommand = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 2;

class StoppedClock final : public tw::ClockSource {
 public:
  void Advance(std::uint64_t millis) {
    nanos_ += millis * 1000000;
    tw::NotifyClockAdvanced();
  }
  std::uint64_t MonotonicNanos() override { return nanos_.load(); }
  std::int64_t SystemTime100ns() override { return 133000000000000000LL + static_cast<std::int64_t>(nanos_ / 100); }

 private:
  std::atomic<std::uint64_t> nanos_{1000000ull * 1000000};
};

using HookInputFunction = std::intptr_t (*)(const char16_t*);
using UnHookInputFunction = std::intptr_t (*)();

std::mutex g_lock;
std::deque<std::string> g_commands;
StoppedClock* g_clock = nullptr;
HWND g_view = nullptr;
HookInputFunction g_hook = nullptr;
UnHookInputFunction g_unhook = nullptr;
std::u16string g_core;

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Carry(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "advance") {
    unsigned long long millis = 0;
    in >> millis;
    g_clock->Advance(millis);
  } else if (verb == "touch") {
    std::vector<tw::testing::TouchPoint> points;
    for (tw::testing::TouchPoint p{}; in >> p.flags >> p.x >> p.y;) points.push_back(p);
    tw::testing::InjectTouch(g_view, points);
  } else if (verb == "compose") {
    std::string text;
    in >> text;
    const std::u16string composition = text == "-" ? u"" : tw::Utf8ToUtf16(text);
    HIMC context = ImmGetContext(g_view);
    ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<char16_t*>(composition.c_str()),
                             static_cast<DWORD>(composition.size() * sizeof(char16_t)), nullptr, 0);
    ImmReleaseContext(g_view, context);
  } else if (verb == "hook") {
    g_hook(g_core.c_str());
  } else if (verb == "unhook") {
    g_unhook();
  }
  Print("ok");
}

void PrintPoint(const char* name, LPARAM lParam) {
  Print(tw::NarrowFormat("view %s %d %d", name, static_cast<int>(static_cast<short>(LOWORD(lParam))),
                         static_cast<int>(static_cast<short>(HIWORD(lParam)))));
}

LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kCommand: {
      std::string line;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        line = g_commands.front();
        g_commands.pop_front();
      }
      Carry(line);
      return 0;
    }
    case WM_KEYDOWN: Print("view WM_KEYDOWN " + std::to_string(wParam)); break;
    case WM_SYSKEYDOWN: Print("view WM_SYSKEYDOWN " + std::to_string(wParam)); break;
    case WM_LBUTTONDOWN: PrintPoint("WM_LBUTTONDOWN", lParam); break;
    case WM_LBUTTONUP: PrintPoint("WM_LBUTTONUP", lParam); break;
    case WM_RBUTTONDOWN: PrintPoint("WM_RBUTTONDOWN", lParam); break;
    case WM_RBUTTONUP: PrintPoint("WM_RBUTTONUP", lParam); break;
    case WM_MBUTTONDOWN: PrintPoint("WM_MBUTTONDOWN", lParam); break;
    case WM_MBUTTONUP: PrintPoint("WM_MBUTTONUP", lParam); break;
    case WM_MOUSEWHEEL: Print("view WM_MOUSEWHEEL"); break;
    case kQuit: PostQuitMessage(0); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  StoppedClock clock;
  tw::SetClockSource(&clock);
  g_clock = &clock;
  HMODULE module = LoadLibraryW(tw::Utf8ToUtf16(argv[1]).c_str());
  if (!module) return 3;
  g_hook = reinterpret_cast<HookInputFunction>(GetProcAddress(module, "HookInput"));
  g_unhook = reinterpret_cast<UnHookInputFunction>(GetProcAddress(module, "UnHookInput"));
  if (!g_hook || !g_unhook) return 3;
  g_core = tw::Utf8ToUtf16(argv[2]);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ViewProc;
  wc.lpszClassName = u"AVL_AVView";
  RegisterClassExW(&wc);
  g_view = CreateWindowExW(0, u"AVL_AVView", u"view", WS_POPUP, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
  if (!g_view) return 3;
  g_hook(g_core.c_str());
  Print("VIEW " + std::to_string(reinterpret_cast<std::uintptr_t>(g_view)));
  std::thread([] {
    for (std::string line; std::getline(std::cin, line);) {
      {
        std::lock_guard<std::mutex> guard(g_lock);
        g_commands.push_back(line);
      }
      PostMessageW(g_view, kCommand, 0, 0);
    }
    PostMessageW(g_view, kQuit, 0, 0);
  }).detach();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  g_unhook();
  // The window server's threads may still be answering: no static destructors under them.
  std::fflush(stdout);
  ::_exit(0);
}
