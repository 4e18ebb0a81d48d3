// AnimateWindow's fade in on a real X server: the window runs in a child process of this binary
// on Xvfb (test programs stay headless themselves), and the test reads the opacity the window
// manager would apply as the fade goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"

namespace {

constexpr DWORD kFadeMillis = 1500;  // long enough for the test to look in the middle of it

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// A hidden popup faded in, then kept until the window manager closes it.
TW_CHILD_MODE(animate_fade) {
  tw::testing::TestWindow popup(
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP, .x = 200, .y = 200, .width = 120, .height = 80, .text = u"Fading"});
  Say(tw::DisplayActive() ? "ready" : "headless");
  if (!AnimateWindow(popup, kFadeMillis, AW_BLEND)) return 2;
  Say(IsWindowVisible(popup) ? "faded" : "hidden");
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

TEST(AnimateWindowOnXvfb, BlendRaisesTheOpacityToFullBeforeTheCallReturns) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  tw::testing::ChildProcess child = server.StartChild("animate_fade");
  ASSERT_EQ(child.ReadLine(), "ready");
  auto window = server.WaitForWindow(pid_t(child.id()), "Fading");
  ASSERT_TRUE(window);

  // Part of the way: shown, and neither transparent nor opaque yet.
  std::uint32_t partway = 0;
  EXPECT_TRUE(tw::testing::WaitUntil([&] {
    auto opacity = server.CardinalProperty(*window, "_NET_WM_WINDOW_OPACITY");
    if (!opacity || opacity->empty()) return false;
    partway = std::uint32_t(opacity->at(0));
    return partway > 0 && server.Viewable(*window);
  }));
  EXPECT_LT(partway, 0xFFFFFFFFu);

  // At the end of the call the window is opaque: the property is gone.
  EXPECT_EQ(child.ReadLine(), "faded");
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return !server.CardinalProperty(*window, "_NET_WM_WINDOW_OPACITY"); }));
  server.RequestClose(*window);
  EXPECT_EQ(child.Finish(), 0);
}

}  // namespace
