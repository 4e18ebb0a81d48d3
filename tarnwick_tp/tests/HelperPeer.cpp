// The core's side of the input helper's channel for the helper's tests: it makes the channel
// "TarnwickTP_MainProc<pid>" (the command queues with room for commands longer than the line
// queue takes: "SendLL" for the helper, "Send" for the hooks in the view's process), shows a "MainWindow" at (100, 100), 400 x 300, and prints "READY <window>".
// Then it carries out one command per line of its standard input on its window's thread and
// prints "ok" after each; the end of its input ends it.
//   adopt H X Y W H2   makes window H of another process a child of the main window there
//   focus H            brings the main window to the front and gives H the keyboard focus
//   key VK 1|0         presses or releases a key, as the display would
//   button MSG X Y     a button message at a screen point, as the display would
//   wheel X Y DELTA    a wheel turn at a screen point
//   capture 1|0        takes the mouse capture to the main window, or lets it go
//   advance MS         moves its clock on (it runs on a clock of its own, so that the time
//                      between two clicks is what the test makes it)
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kernel/message_queue.h"
#include "platform/clock.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr UINT kCommand = WM_APP + 1;

// A clock that stands still until told to move.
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

std::mutex g_lock;
std::deque<std::string> g_commands;
StoppedClock* g_clock = nullptr;
HWND g_main = nullptr;

HWND HandleOf(const std::string& text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoul(text.c_str(), nullptr, 10)));
}

void Carry(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "adopt") {
    std::string h;
    int x = 0, y = 0, w = 0, height = 0;
    in >> h >> x >> y >> w >> height;
    HWND child = HandleOf(h);
    SetWindowLongW(child, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS));
    SetParent(child, g_main);
    SetWindowPos(child, nullptr, x, y, w, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(child, SW_SHOWNA);
  } else if (verb == "focus") {
    std::string h;
    in >> h;
    SetForegroundWindow(g_main);
    SetActiveWindow(g_main);
    SetFocus(HandleOf(h));
  } else if (verb == "key") {
    unsigned vk = 0;
    int down = 0;
    in >> vk >> down;
    tw::InjectKey(vk, down != 0);
  } else if (verb == "button") {
    unsigned message = 0;
    int x = 0, y = 0;
    in >> message >> x >> y;
    tw::InjectMouse(message, POINT{x, y}, 0, 0);
  } else if (verb == "wheel") {
    int x = 0, y = 0, delta = 0;
    in >> x >> y >> delta;
    tw::InjectMouse(WM_MOUSEWHEEL, POINT{x, y}, 0, static_cast<short>(delta));
  } else if (verb == "capture") {
    int take = 0;
    in >> take;
    if (take) SetCapture(g_main);
    else ReleaseCapture();
  } else if (verb == "advance") {
    unsigned long long millis = 0;
    in >> millis;
    g_clock->Advance(millis);
  }
  std::printf("ok\n");
  std::fflush(stdout);
}

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCommand) {
    std::string line;
    {
      std::lock_guard<std::mutex> guard(g_lock);
      line = g_commands.front();
      g_commands.pop_front();
    }
    Carry(line);
    return 0;
  }
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main() {
  StoppedClock clock;
  tw::SetClockSource(&clock);
  g_clock = &clock;
  const std::u16string base = u"TarnwickTP_MainProc" + tw::Utf8ToUtf16(std::to_string(GetCurrentProcessId()));
  auto commands = tw::NamedMessageQueue::Create(base + u"SendLL", 512, 2048);
  auto hookCommands = tw::NamedMessageQueue::Create(base + u"Send", 512, 2048);
  auto lines = tw::NamedMessageQueue::Create(base + u"Recv", 512, 1024);
  auto share = tw::NamedSharedBlock::Create(base + u"Share", 128);
  if (!commands || !hookCommands || !lines || !share) return 3;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MainProc;
  wc.lpszClassName = u"MainWindow";
  RegisterClassExW(&wc);
  g_main = CreateWindowExW(0, u"MainWindow", u"main", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                           nullptr, nullptr);
  if (!g_main) return 3;
  std::printf("READY %lu\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(g_main)));
  std::fflush(stdout);
  std::thread([] {
    for (std::string line; std::getline(std::cin, line);) {
      {
        std::lock_guard<std::mutex> guard(g_lock);
        g_commands.push_back(line);
      }
      PostMessageW(g_main, kCommand, 0, 0);
    }
    PostMessageW(g_main, WM_CLOSE, 0, 0);
  }).detach();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The window server's threads may still be answering: no static destructors under them.
  std::fflush(stdout);
  ::_exit(0);
}
