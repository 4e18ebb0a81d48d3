// A layered window on a real X server before its first paint: the server shows what lies below
// it, and a click there reaches that, as a user who sees it expects, and the window it reached
// finds itself under the pointer (a widget window checks that before it acts on a click); once
// painted, the window takes its clicks. The program is a child process of this binary on Xvfb.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "platform/gdi.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::TestWindow;
using tw::testing::XvfbServer;

void Say(const std::string& line) { std::cout << line << std::endl; }

struct Counts {
  int painted = 0;
  int clicks = 0;
  int clicksUnderPointer = 0;  // of them, those where WindowFromPoint answered the window itself
};

// A window whose background is one colour (the erase DefWindowProc's paint does counts as its
// paint) and which counts the presses of the left button on it, and whether the hit test found it
// there.
TestWindow::Handler Filled(COLORREF colour, Counts* counts) {
  return [colour, counts](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_LBUTTONDOWN) {
      ++counts->clicks;
      POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ClientToScreen(h, &at);
      if (WindowFromPoint(at) == h) ++counts->clicksUnderPointer;
    }
    if (m != WM_ERASEBKGND) return DefWindowProcW(h, m, w, l);
    RECT client{};
    GetClientRect(h, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(reinterpret_cast<HDC>(w), &client, brush);
    DeleteObject(brush);
    ++counts->painted;
    return 1;
  };
}

// A blue window, then a red layered one over its middle that it owns, then a plain marker window: once the
// marker shows, the server has had every request of the layered window's showing. Nothing is
// handled (so the layered window is not painted) until the first line comes.
TW_CHILD_MODE(display_late_layered) {
  Counts below, late;
  TestWindow blue(Filled(RGB(0, 0, 255), &below),
                  {.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 200, .height = 200, .text = u"Below"});
  if (!tw::testing::PumpUntil([&] { return below.painted > 0; })) return 2;
  // Owned by the window below, as a tab's title is by the main window: the click on that raises
  // it, and its owned window with it.
  TestWindow red(Filled(RGB(255, 0, 0), &late), {.style = WS_POPUP, .exStyle = WS_EX_LAYERED, .x = 150, .y = 150,
                                                  .width = 100, .height = 100, .parent = blue, .text = u"Late"});
  SetLayeredWindowAttributes(red, 0, 255, LWA_ALPHA);
  ShowWindow(red, SW_SHOWNA);
  TestWindow marker({.style = WS_POPUP | WS_VISIBLE, .x = 400, .y = 100, .width = 50, .height = 50, .text = u"Marker"});
  Say("shown");
  std::string line;
  // The click made before the paint is handled with it.
  if (!std::getline(std::cin, line)) return 3;
  if (!tw::testing::PumpUntil([&] { return late.painted > 0 && below.clicks + late.clicks > 0; })) return 4;
  Say("painted; below " + std::to_string(below.clicks) + " (under the pointer " +
      std::to_string(below.clicksUnderPointer) + "), layered " + std::to_string(late.clicks));
  if (!std::getline(std::cin, line)) return 5;
  tw::testing::PumpUntil([&] { return below.clicks + late.clicks > 1; });
  Say("below " + std::to_string(below.clicks) + ", layered " + std::to_string(late.clicks) + " (under the pointer " +
      std::to_string(late.clicksUnderPointer) + ")");
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

TEST(LayeredFirstLookOnXvfb, AClickBeforeALayeredWindowsFirstPaintReachesWhatShowsThereAndOneAfterReachesIt) {
  XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  ChildProcess child = server.StartChild("display_late_layered", true);
  ASSERT_EQ(child.ReadLine(), "shown");
  const auto marker = server.WaitForWindow(pid_t(child.id()), "Marker");
  const auto late = server.WaitForWindow(pid_t(child.id()), "Late");
  ASSERT_TRUE(marker && late);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return server.Viewable(*marker); }));
  auto screen = server.Capture();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->At(200, 200), 0x0000FFu) << "what lies below shows where the layered window will be";
  ASSERT_TRUE(server.Xdotool({"mousemove", "--sync", "200", "200", "click", "1"}));

  ASSERT_TRUE(child.Write("paint\n"));
  EXPECT_EQ(child.ReadLine(), "painted; below 1 (under the pointer 1), layered 0")
      << "the click went to a window not yet seen, or the hit test disagrees with where it went";
  ASSERT_TRUE(server.WaitForPixel(200, 200, 0xFF0000)) << "its first paint does not bring it";
  ASSERT_TRUE(server.Xdotool({"click", "1"}));
  ASSERT_TRUE(child.Write("count\n"));
  EXPECT_EQ(child.ReadLine(), "below 1, layered 1 (under the pointer 1)") << "the painted window does not take its click";
  child.CloseInput();
  EXPECT_EQ(child.Finish(), 0);
}

}  // namespace
