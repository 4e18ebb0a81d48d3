// Global hot keys on a real X server: the key a window holds is taken from the server, a second
// program asking for the same key is refused, and a press of the key on the keyboard reaches
// the holder as WM_HOTKEY. Each program is a child process of this binary on Xvfb.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"
#include "platform/user/hotkey.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// Asks for Ctrl+Alt+T; once held, waits for its press.
TW_CHILD_MODE(hotkey_holder) {
  tw::testing::TestWindow window([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_HOTKEY) {
      Say(w == 7 && l == MAKELPARAM(MOD_CONTROL | MOD_ALT, 'T') ? "hotkey" : "another key");
      PostQuitMessage(0);
    }
    return DefWindowProcW(h, m, w, l);
  });
  if (!RegisterHotKey(window, 7, MOD_CONTROL | MOD_ALT, 'T')) {
    Say(GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED ? "refused" : "failed");
    return 0;
  }
  Say(tw::DisplayActive() ? "registered" : "headless");
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

TEST(HotKeyOnXvfb, AKeyAnotherProgramHoldsIsRefusedAndItsPressReachesTheHolder) {
  tw::testing::XvfbServer server;
  ASSERT_TRUE(server.ok()) << "Xvfb did not start";
  tw::testing::ChildProcess holder = server.StartChild("hotkey_holder");
  ASSERT_EQ(holder.ReadLine(), "registered");
  tw::testing::ChildProcess other = server.StartChild("hotkey_holder");
  EXPECT_EQ(other.ReadLine(), "refused");
  EXPECT_EQ(other.Finish(), 0);
  ASSERT_TRUE(server.Xdotool({"key", "ctrl+alt+t"}));
  EXPECT_EQ(holder.ReadLine(), "hotkey");
  EXPECT_EQ(holder.Finish(), 0);
}

}  // namespace
