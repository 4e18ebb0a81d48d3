// The notification area on a real X server: an icon added before any system tray runs is
// docked by the tray that starts later, shows its tip as its name, and a click on it reaches
// its owner as the icon's callback message. The owner is a child process of this binary on
// Xvfb; the tray is the toolkit's stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/shell/notifyicon.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XTrayStandIn.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"

namespace {

constexpr UINT kCallback = WM_APP + 1;

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Adds one icon; says whether a tray took it, then which button was released over it.
TW_CHILD_MODE(tray_icon) {
  tw::testing::TestWindow owner([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kCallback && w == 100) {
      Say(l == WM_LBUTTONUP ? "left" : l == WM_RBUTTONUP ? "right" : "other");
      if (l == WM_LBUTTONUP) PostQuitMessage(0);
    }
    return DefWindowProcW(h, m, w, l);
  }, {.style = WS_POPUP, .x = 600, .y = 600, .width = 40, .height = 40});
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = 100;
  data.uFlags = NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = kCallback;
  const char16_t tip[] = u"Tray test";
  for (int i = 0; tip[i]; ++i) data.szTip[i] = tip[i];
  Say(!tw::DisplayActive() ? "headless" : Shell_NotifyIconW(NIM_ADD, &data) ? "docked" : "recorded");
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  Shell_NotifyIconW(NIM_DELETE, &data);
  return 0;
}

TEST(NotifyAreaOnXvfb, ATrayThatStartsLaterDocksTheIconAndAClickOnItReachesItsOwner) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  tw::testing::ChildProcess child = server.StartChild("tray_icon");
  ASSERT_EQ(child.ReadLine(), "recorded") << "no tray runs yet";
  tw::testing::XTrayStandIn tray(server.display(), POINT{10, 10});
  ASSERT_TRUE(tray.ok());
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return tray.Icons().size() == 1 && tray.Icons()[0].name == "Tray test"; }))
      << "the recorded icon was not docked";
  const RECT at = tray.Icons()[0].rect;
  const std::string x = std::to_string((at.left + at.right) / 2), y = std::to_string((at.top + at.bottom) / 2);
  ASSERT_TRUE(server.Xdotool({"mousemove", x, y, "click", "3"}));
  EXPECT_EQ(child.ReadLine(), "right");
  ASSERT_TRUE(server.Xdotool({"mousemove", x, y, "click", "1"}));
  EXPECT_EQ(child.ReadLine(), "left");
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return tray.Icons().empty(); })) << "the deleted icon stayed in the tray";
}

}  // namespace
