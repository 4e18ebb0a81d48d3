// A layered window on a real X server goes on the screen with its first pixels: until its first
// paint the server shows what lies below it and the pointer reaches that, as a user sees it.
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

void Say(const std::string& line) {
  std::cout << line << std::endl;
}

// A window whose background is one colour: the paint that DefWindowProc does erases it, which
// counts as the window's paint.
TestWindow::Handler Filled(COLORREF colour, int* painted) {
  return [colour, painted](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_ERASEBKGND) return DefWindowProcW(h, m, w, l);
    RECT client{};
    GetClientRect(h, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(reinterpret_cast<HDC>(w), &client, brush);
    DeleteObject(brush);
    ++*painted;
    return 1;
  };
}

// A blue window, then a red layered one over its middle that paints only when told, then a
// plain marker window: once the marker shows, the server has had every request of the layered
// window's showing.
TW_CHILD_MODE(display_late_layered) {
  int belowPainted = 0, latePainted = 0;
  TestWindow below(Filled(RGB(0, 0, 255), &belowPainted),
                   {.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 200, .height = 200, .text = u"Below"});
  if (!tw::testing::PumpUntil([&] { return belowPainted > 0; })) return 2;
  TestWindow late(Filled(RGB(255, 0, 0), &latePainted),
                  {.style = WS_POPUP, .exStyle = WS_EX_LAYERED, .x = 150, .y = 150, .width = 100, .height = 100,
                   .text = u"Late"});
  SetLayeredWindowAttributes(late, 0, 255, LWA_ALPHA);
  ShowWindow(late, SW_SHOWNA);
  TestWindow marker({.style = WS_POPUP | WS_VISIBLE, .x = 400, .y = 100, .width = 50, .height = 50, .text = u"Marker"});
  Say("shown");
  std::string line;
  if (!std::getline(std::cin, line)) return 3;
  if (!tw::testing::PumpUntil([&] { return latePainted > 0; })) return 4;
  Say("painted");
  while (std::getline(std::cin, line)) {
  }
  return latePainted == 1 ? 0 : 5;
}

TEST(LayeredFirstLookOnXvfb, ALayeredWindowLeavesWhatLiesBelowOnTheScreenUntilItsFirstPaint) {
  XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  ChildProcess child = server.StartChild("display_late_layered", true);
  ASSERT_EQ(child.ReadLine(), "shown");
  const auto marker = server.WaitForWindow(pid_t(child.id()), "Marker");
  const auto late = server.WaitForWindow(pid_t(child.id()), "Late");
  ASSERT_TRUE(marker && late);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return server.Viewable(*marker); }));
  EXPECT_FALSE(server.Viewable(*late)) << "the layered window is on the screen before its first paint";
  auto screen = server.Capture();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->At(200, 200), 0x0000FFu) << "what lies below shows where the layered window will be";

  ASSERT_TRUE(child.Write("paint\n"));
  ASSERT_EQ(child.ReadLine(), "painted");
  EXPECT_TRUE(server.WaitForPixel(200, 200, 0xFF0000)) << "its first paint brings it";
  EXPECT_TRUE(server.Viewable(*late));
  child.CloseInput();
  EXPECT_EQ(child.Finish(), 0);
}

}  // namespace
