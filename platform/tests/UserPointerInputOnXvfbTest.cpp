// Pointer input read from an X server finds its window as the thread takes it: a press read while
// the thread was busy goes to the window under the pointer once the work before it is done, as
// on Windows, where the thread hit-tests what it takes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"

namespace {

using tw::testing::ChildOptions;
using tw::testing::ChildProcess;
using tw::testing::TestWindow;

void TellPointer(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A window filling its parent, painted in one colour, that tells of its button messages.
TestWindow ReportingChild(const char* name, COLORREF colour, HWND parent, bool visible, std::atomic<int>& painted,
                          std::atomic<bool>& released) {
  return TestWindow(
      [=, &painted, &released](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_PAINT) {
          PAINTSTRUCT ps;
          HDC dc = BeginPaint(h, &ps);
          RECT r{};
          GetClientRect(h, &r);
          HBRUSH brush = CreateSolidBrush(colour);
          FillRect(dc, &r, brush);
          DeleteObject(brush);
          EndPaint(h, &ps);
          ++painted;
          return 0;
        }
        if (m == WM_LBUTTONDOWN) TellPointer(std::string(name) + " WM_LBUTTONDOWN");
        if (m == WM_LBUTTONUP) {
          TellPointer(std::string(name) + " WM_LBUTTONUP");
          released = true;
        }
        return DefWindowProcW(h, m, w, l);
      },
      {.style = static_cast<DWORD>(WS_CHILD | (visible ? WS_VISIBLE : 0)), .x = 0, .y = 0, .width = 200, .height = 150, .parent = parent});
}

// Two children over one place, the first shown; once a press is read, and before the thread takes
// it, the second takes the first's place.
TW_CHILD_MODE(pointer_taken_late) {
  std::atomic<int> painted{0};
  std::atomic<bool> released{false};
  TestWindow top({.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, .x = 100, .y = 100, .width = 200, .height = 150,
                  .text = u"Top"});
  TestWindow first = ReportingChild("first", RGB(255, 0, 0), top, true, painted, released);
  TestWindow second = ReportingChild("second", RGB(0, 0, 255), top, false, painted, released);
  if (!tw::testing::PumpUntil([&] { return painted >= 1; })) return 2;
  TellPointer("shown");
  // The display's own thread reads the press; this one takes none of it meanwhile.
  if (!tw::testing::WaitUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; })) return 3;
  ShowWindow(first, SW_HIDE);
  ShowWindow(second, SW_SHOW);
  TellPointer("swapped");
  return tw::testing::PumpUntil([&] { return released.load(); }) ? 0 : 4;
}

TEST(PointerInputOnXvfb, APressGoesToTheWindowUnderThePointerWhenTheThreadTakesItNotWhenItWasRead) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  ChildOptions options;
  options.environment = server.ChildEnvironment();
  options.readOutput = true;
  options.readErrors = true;
  ChildProcess child = ChildProcess::InMode("pointer_taken_late", {}, options);
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server.WaitForPixel(150, 150, 0xFF0000));
  ASSERT_TRUE(server.Xdotool({"mousemove", "150", "160", "mousedown", "1"}));
  ASSERT_EQ(child.ReadLine(), "swapped");
  ASSERT_TRUE(server.Xdotool({"mouseup", "1"}));
  EXPECT_EQ(child.ReadLine(), "second WM_LBUTTONDOWN") << "the press went where the pointer was as it was read";
  EXPECT_EQ(child.ReadLine(), "second WM_LBUTTONUP");
  EXPECT_EQ(child.Finish(), 0);
}

}  // namespace
