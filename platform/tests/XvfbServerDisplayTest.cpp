// The display tests' view of another program's windows when that program ends under them, as a
// browser that crashes in a test does: every read of its window answers nothing, and the test
// goes on to fail on what it saw, instead of the whole test program ending with the X error.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"

namespace {

TW_CHILD_MODE(xvfb_window_then_wait) {
  tw::testing::TestWindow shown(DefWindowProcW, {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                                 .x = 150,
                                                 .y = 120,
                                                 .width = 200,
                                                 .height = 100,
                                                 .text = u"Going"});
  std::printf("ready\n");
  std::fflush(stdout);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

TEST(XvfbServerOnXvfb, AWindowWhoseProgramEndedAnswersNothingAndTheTestGoesOn) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  tw::testing::ChildProcess child = server.StartChild("xvfb_window_then_wait");
  ASSERT_EQ(child.ReadLine(), "ready");
  const auto window = server.WaitForWindowAt(pid_t(child.id()), POINT{150, 120});
  ASSERT_TRUE(window);
  ASSERT_TRUE(server.TextProperty(*window, "_NET_WM_NAME"));

  child.Kill();
  child.Wait();
  ASSERT_FALSE(server.TopLevelPresent(*window));
  EXPECT_FALSE(server.TextProperty(*window, "_NET_WM_NAME"));
  EXPECT_FALSE(server.CardinalProperty(*window, "_NET_WM_PID"));
  EXPECT_FALSE(server.WindowRectangle(*window));
  EXPECT_FALSE(server.Viewable(*window));
  EXPECT_FALSE(server.Capture(*window));
  server.RequestClose(*window);
  server.DestroyWindow(*window);
  // Still connected: the screen is read as before.
  EXPECT_TRUE(server.Capture(0));
}

}  // namespace
