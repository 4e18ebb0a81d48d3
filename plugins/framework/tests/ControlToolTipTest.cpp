// Hints for painted rectangles: the tool-tip window is sent only what changed.
#include <gtest/gtest.h>

#include <map>

#include "framework/ControlToolTip.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"

namespace {

// Puts a counting window procedure in front of the tool-tip window's own, so a test sees which
// messages a call really sends. Messages are tallied by number and passed on, so the control keeps
// working and its own answers can be checked too. Tallies are running totals since the map was
// last cleared.
std::map<UINT, int> g_sent;
WNDPROC g_original = nullptr;

LRESULT Counting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++g_sent[message];
  return CallWindowProcW(g_original, window, message, wParam, lParam);
}

TEST(ControlToolTip, OnlyChangesAreSentAndUnknownToolsAreLeftAlone) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow parent;
  TCustomControlToolTip tips(parent, 300);
  HWND window = tips.Handle();
  ASSERT_TRUE(window);
  EXPECT_EQ(SendMessageW(window, TTM_GETMAXTIPWIDTH, 0, 0), 300);
  g_sent.clear();
  // Installed after construction, so messages sent while the window was set up are not counted.
  g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Counting)));

  const RECT first{0, 0, 10, 10}, second{10, 0, 20, 10};
  tips.UpdateTool(7, u"Open", first);
  tips.UpdateTool(7, u"Open", first);
  EXPECT_EQ(g_sent[TTM_ADDTOOLW], 1);
  EXPECT_EQ(g_sent[TTM_UPDATETIPTEXTW], 0);
  EXPECT_EQ(g_sent[TTM_NEWTOOLRECTW], 0);
  tips.UpdateTool(7, u"Close", first);
  EXPECT_EQ(g_sent[TTM_UPDATETIPTEXTW], 1);
  EXPECT_EQ(g_sent[TTM_NEWTOOLRECTW], 0);
  tips.UpdateTool(7, u"Close", second);
  EXPECT_EQ(g_sent[TTM_NEWTOOLRECTW], 1);
  EXPECT_EQ(tips.Tool(0).HintText, u"Close");
  EXPECT_EQ(tips.Tool(0).Handle, parent.hwnd());

  tips.UpdateTool(3, u"Back", first);
  EXPECT_EQ(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0), 2);
  // Id 3 was added after 7 yet takes index 0, so an index kept across an add can go stale.
  EXPECT_EQ(tips.FindTool(3), 0);  // sorted by id
  tips.DeleteTool(99);
  tips.DeleteToolFromIndex(-1);
  // Neither id 99 nor index -1 names a tool, so no message goes out.
  EXPECT_EQ(g_sent[TTM_DELTOOLW], 0);
  tips.DeleteTool(7);
  EXPECT_EQ(g_sent[TTM_DELTOOLW], 1);
  EXPECT_EQ(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0), 1);

  tips.SetActive(true);
  tips.SetActive(true);
  EXPECT_EQ(g_sent[TTM_ACTIVATE], 1);
  tips.ClearTools();
  EXPECT_EQ(tips.ToolCount(), 0);
  // The window lives until tips is destroyed at the end of the test, so its own procedure is put
  // back first.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
}

TEST(ControlToolTip, NoWidthLimitSendsNone) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::TestWindow parent;
  TCustomControlToolTip tips(parent, 0);
  EXPECT_EQ(SendMessageW(tips.Handle(), TTM_GETMAXTIPWIDTH, 0, 0), -1);
}

}  // namespace
