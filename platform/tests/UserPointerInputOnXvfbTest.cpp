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

// The child in its mode on the server, its output read line by line.
ChildProcess ChildOn(const tw::testing::XvfbServer& server, const char* mode) {
  ChildOptions options;
  options.environment = server.ChildEnvironment();
  options.readOutput = true;
  options.readErrors = true;
  return ChildProcess::InMode(mode, {}, options);
}

TEST(PointerInputOnXvfb, APressGoesToTheWindowUnderThePointerWhenTheThreadTakesItNotWhenItWasRead) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  ChildProcess child = ChildOn(server, "pointer_taken_late");
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server.WaitForPixel(150, 150, 0xFF0000));
  ASSERT_TRUE(server.Xdotool({"mousemove", "150", "160", "mousedown", "1"}));
  ASSERT_EQ(child.ReadLine(), "swapped");
  ASSERT_TRUE(server.Xdotool({"mouseup", "1"}));
  EXPECT_EQ(child.ReadLine(), "second WM_LBUTTONDOWN") << "the press went where the pointer was as it was read";
  EXPECT_EQ(child.ReadLine(), "second WM_LBUTTONUP");
  EXPECT_EQ(child.Finish(), 0);
}

// A window and a popup over part of it; the window takes the capture at its press, and the thread
// takes nothing more until the button was let go and pressed again over the popup. The capture ends
// before the thread takes that press, as a release handled late ends it.
TW_CHILD_MODE(pressed_over_capture) {
  std::atomic<int> painted{0};
  std::atomic<bool> captured{false}, pressed{false};
  auto report = [&](const char* name, bool capturing) {
    return [=, &painted, &captured, &pressed](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        ++painted;
        return 0;
      }
      if (m == WM_LBUTTONDOWN) {
        TellPointer(std::string(name) + " WM_LBUTTONDOWN");
        if (capturing && !captured) {
          SetCapture(h);
          captured = true;
        } else {
          pressed = true;
        }
      }
      return DefWindowProcW(h, m, w, l);
    };
  };
  TestWindow first(report("first", true),
                   {.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 200, .height = 150, .text = u"First"});
  TestWindow second(report("second", false),
                    {.style = WS_POPUP | WS_VISIBLE, .x = 220, .y = 100, .width = 200, .height = 150, .text = u"Second"});
  if (!tw::testing::PumpUntil([&] { return painted >= 2; })) return 2;
  TellPointer("shown");
  if (!tw::testing::PumpUntil([&] { return captured.load(); })) return 3;
  TellPointer("captured");
  if (!tw::testing::WaitUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; })) return 4;
  TellPointer("let go");
  if (!tw::testing::WaitUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; })) return 5;
  ReleaseCapture();
  return tw::testing::PumpUntil([&] { return pressed.load(); }) ? 0 : 6;
}

TEST(PointerInputOnXvfb, APressReadWhileTheWindowBelowHeldTheCaptureGoesToThePopupUnderThePointer) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  ChildProcess child = ChildOn(server, "pressed_over_capture");
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server.Xdotool({"mousemove", "150", "160", "mousedown", "1"}));
  ASSERT_EQ(child.ReadLine(), "first WM_LBUTTONDOWN");
  ASSERT_EQ(child.ReadLine(), "captured");
  ASSERT_TRUE(server.Xdotool({"mouseup", "1"}));
  ASSERT_EQ(child.ReadLine(), "let go");
  ASSERT_TRUE(server.Xdotool({"mousemove", "280", "160", "mousedown", "1"}));
  EXPECT_EQ(child.ReadLine(), "second WM_LBUTTONDOWN") << "the press went to the window that held the capture as it was read";
  ASSERT_TRUE(server.Xdotool({"mouseup", "1"}));
  EXPECT_EQ(child.Finish(), 0);
}

}  // namespace
