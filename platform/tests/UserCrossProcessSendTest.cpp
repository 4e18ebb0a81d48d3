// Messages of applications (WM_USER and above, whose parameters are values) sent to a window of
// another process of the user: answered as a send in the same process is, timed and given up
// on as SendMessageTimeout is; the system's messages below WM_USER, which may carry pointers,
// stay in their process.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

using tw::testing::ChildProcess;

const tw::testing::TestWindowOptions kMessageOnly{.style = 0, .width = 0, .height = 0, .parent = HWND_MESSAGE};

HWND PeerWindow(ChildProcess& peer) {
  const std::optional<std::string> line = peer.ReadLine();
  return line ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoul(*line))) : nullptr;
}

void EndPeer(ChildProcess& peer, HWND window) {
  COPYDATASTRUCT bye{0, 0, nullptr};
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bye));
  EXPECT_EQ(peer.Wait(), 0);
}

TEST(UserCrossProcessSend, AnApplicationsMessageReachesAnotherProcessAndItsAnswerComesBack) {
  tw::testing::TestWindow mine(kMessageOnly);
  ChildProcess peer(tw::testing::TestProgramFolder() + "/UserPeer", {"serve"}, {.readOutput = true});
  ASSERT_TRUE(peer.started());
  const HWND found = PeerWindow(peer);
  ASSERT_NE(found, nullptr);

  EXPECT_EQ(SendMessageW(found, WM_USER + 5, 3, 4), 11);
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutW(found, 0x8033, 1, 1, SMTO_ABORTIFHUNG, 3000, &result));
  EXPECT_EQ(result, 3u);
  EXPECT_TRUE(SendMessageTimeoutW(found, 0xC123, 7, -2, SMTO_BLOCK, 3000, &result));
  EXPECT_EQ(result, 3u);
  // A system message may hold a pointer into this process: it is not carried.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(found, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"text")), 0);
  EXPECT_FALSE(SendMessageTimeoutW(found, WM_NULL, 0, 0, SMTO_BLOCK, 3000, &result));

  EndPeer(peer, found);
  SetLastError(0);
  EXPECT_FALSE(SendMessageTimeoutW(found, WM_USER + 5, 3, 4, SMTO_ABORTIFHUNG, 3000, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(UserCrossProcessSend, ATimedSendToABusyWindowOfAnotherProcessTimesOut) {
  tw::testing::TestWindow mine(kMessageOnly);
  ChildProcess peer(tw::testing::TestProgramFolder() + "/UserPeer", {"serve"}, {.readOutput = true, .writeInput = true});
  ASSERT_TRUE(peer.started());
  const HWND found = PeerWindow(peer);
  ASSERT_NE(found, nullptr);

  DWORD_PTR result = 0;
  SetLastError(0);
  EXPECT_FALSE(SendMessageTimeoutW(found, WM_USER + 9, 0, 0, SMTO_ABORTIFHUNG, 200, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  peer.CloseInput();  // the peer's procedure returns
  EndPeer(peer, found);
}

}  // namespace
