/*
 * Tests the tool tip wrapper and its tool record on real tool tip windows, with a fake client as
 * host. The fixture initialises the library and creates an owner window, whose procedure notes
 * each TB_SETTOOLTIPS in two globals. The tests then manage tools by id, set the delays, and
 * destroy the tool tip both directly and through its owner. The display test replaces real waiting
 * with a virtual clock and pumps messages itself.
 */
#include "ombrixlib/YToolTipCtrl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FakeClient.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"

namespace {

using ombrixlib_test::FakeClient;

// Reset in SetUp, so a test counts its own messages. The window value below is not reset and means
// something only once the count has risen.
UINT g_toolTipsSent = 0;
LPARAM g_toolTipsWindow = 0;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TB_SETTOOLTIPS) {
    ++g_toolTipsSent;
    g_toolTipsWindow = static_cast<LPARAM>(wParam);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Shows the tool tip window the object holds.
class OpenToolTipCtrl : public YToolTipCtrl {
 public:
  HWND Window() const { return m_hWnd; }
};

class YToolTipCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A made-up, non-null handle: a record filled from the client can then be told from one given
    // its own instance, such as 0x99 below.
    client_.instance = reinterpret_cast<HINSTANCE>(0x4000);
    YyxInit(&client_, nullptr);
    g_toolTipsSent = 0;
    ownerWindow_.emplace(&OwnerProc,
                         tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 50, .y = 50});
    owner_ = *ownerWindow_;
  }
  void TearDown() override {
    // One test destroys the owner itself; this call then fails on the dead handle and changes
    // nothing.
    DestroyWindow(owner_);
    YyxTerminate();
  }
  FakeClient client_;
  HWND owner_ = nullptr;
  std::optional<tw::testing::TestWindow> ownerWindow_;  // owns owner_
};

TEST_F(YToolTipCtrlTest, ToolInfoIsTheToolRecordFilledWithTheHostInstance) {
  RECT r{1, 2, 3, 4};
  // The null instance argument is replaced by the client's, while the explicit 0x99 passed to Init
  // further down is kept.
  YToolInfo info(TTF_SUBCLASS, owner_, 7, &r, nullptr, u"text", 9);
  EXPECT_EQ(info.cbSize, sizeof(TOOLINFOW));
  // Equal sizes mean the class adds no data of its own, so cbSize is right and the object can be
  // used wherever a TOOLINFOW is expected.
  EXPECT_EQ(sizeof(YToolInfo), sizeof(TOOLINFOW));
  EXPECT_EQ(info.hinst, client_.instance);
  EXPECT_EQ(info.rect.right, 3);
  EXPECT_EQ(info.lParam, 9);
  info.Init(0, owner_, 8, nullptr, reinterpret_cast<HINSTANCE>(0x99), nullptr, 0);
  EXPECT_EQ(info.hinst, reinterpret_cast<HINSTANCE>(0x99));
  // Init with a null rectangle clears the one from the constructor; the 3 stored before does not
  // survive.
  EXPECT_EQ(info.rect.right, 0);
  TOOLINFOW plain = info;
  EXPECT_EQ(plain.uId, 8u);
}

TEST_F(YToolTipCtrlTest, ShortcutsManageTheOwnersToolsById) {
  OpenToolTipCtrl tips;
  EXPECT_TRUE(tips.IsNull());
  ASSERT_TRUE(tips.Create(owner_, owner_, 0, TTS_ALWAYSTIP));
  EXPECT_TRUE(static_cast<bool>(tips));
  ASSERT_TRUE(tips.AddTool(1, u"One"));
  ASSERT_TRUE(tips.AddTool(2, u"Two"));
  EXPECT_EQ(tips.GetToolCount(), 2);
  // The answer lives in one place, so each call returns that tool's own text.
  EXPECT_EQ(std::u16string(tips.GetText(1)), u"One");
  EXPECT_EQ(std::u16string(tips.GetText(2)), u"Two");

  UINT flags = 0;
  RECT rect{};
  WCHAR text[80] = {};
  ASSERT_TRUE(tips.GetToolInfo(2, &flags, &rect, text));
  // AddTool sets this flag by itself. It makes the control subclass the owner and pick up its
  // mouse messages without relaying.
  EXPECT_EQ(flags, static_cast<UINT>(TTF_SUBCLASS));
  RECT client{};
  GetClientRect(owner_, &client);
  EXPECT_EQ(rect.right, client.right);  // the owner's whole client area
  EXPECT_EQ(std::u16string(text), u"Two");

  tips.UpdateTipText(2, u"Deux");
  RECT smaller{0, 0, 10, 10};
  tips.SetToolRect(2, &smaller);
  // Outputs that are not wanted may be null. A false return, as for the deleted tool 1 below,
  // means that no such tool exists.
  ASSERT_TRUE(tips.GetToolInfo(2, nullptr, &rect, nullptr));
  EXPECT_EQ(rect.right, 10);
  EXPECT_EQ(std::u16string(tips.GetText(2)), u"Deux");
  tips.DelTool(1);
  EXPECT_EQ(tips.GetToolCount(), 1);
  EXPECT_FALSE(tips.GetToolInfo(1, nullptr, nullptr, nullptr));

  tips.SetToolTips();
  EXPECT_EQ(g_toolTipsSent, 1u);
  EXPECT_EQ(g_toolTipsWindow, reinterpret_cast<LPARAM>(tips.Window()));
}

// All three times get exactly the value given. The control's own TTDT_AUTOMATIC would instead turn
// 500 into 5000 for autopop, 500 for initial and 100 for reshow.
TEST_F(YToolTipCtrlTest, OneDelayForAllThree) {
  YToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(owner_, owner_, 0, 0));
  tips.SetDelayTime(500);
  EXPECT_EQ(tips.GetDelayTime(TTDT_AUTOPOP), 500);
  EXPECT_EQ(tips.GetDelayTime(TTDT_INITIAL), 500);
  EXPECT_EQ(tips.GetDelayTime(TTDT_RESHOW), 500);
}

// Destroying an owner also destroys the windows it owns, so the object is left with a dead handle.
// Destroy then returns false but still clears the handle, which is why the next call succeeds as
// it does on an empty object.
TEST_F(YToolTipCtrlTest, DestroyAfterTheParentTookTheWindowDownForgetsIt) {
  YToolTipCtrl tips;
  EXPECT_TRUE(tips.Destroy());  // nothing to destroy
  ASSERT_TRUE(tips.Create(owner_, owner_, 0, 0));
  DestroyWindow(owner_);
  EXPECT_FALSE(tips.Destroy());
  EXPECT_TRUE(tips.IsNull());
  EXPECT_TRUE(tips.Destroy());

  YToolTipCtrl other;
  tw::testing::TestWindow secondWindow(&OwnerProc, {.style = WS_OVERLAPPEDWINDOW, .width = 100, .height = 100});
  HWND second = secondWindow;
  ASSERT_TRUE(other.Create(second, second, 0, 0));
  EXPECT_TRUE(other.Destroy());
  EXPECT_TRUE(other.IsNull());
  DestroyWindow(second);
}

TEST_F(YToolTipCtrlTest, RelayedMovesShowTheToolAndItsTextIsCurrent) {
  // Created before the tool tip, so that the delay timer started by the relayed move runs on this
  // clock.
  tw::testing::VirtualClock clock;
  YToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(owner_, owner_, 0, 0));
  ASSERT_TRUE(tips.AddTool(3, u"Reload"));
  EXPECT_EQ(tips.GetCurrentToolText().GetLength(), 0u);
  tips.RelayEvent(owner_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  // Moves time forward by exactly the initial delay. The tip appears once the loop below has
  // dispatched the timer message that is now due.
  clock.Advance(tips.GetDelayTime(TTDT_INITIAL));
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_TRUE(tips.IsWindowVisible());
  EXPECT_TRUE(tips.GetCurrentToolText() == u"Reload");
  TOOLINFOW hit{};
  // The control reads cbSize to learn which version of the structure it was given, so it is set
  // before the call.
  hit.cbSize = sizeof hit;
  EXPECT_TRUE(tips.HitTest(POINT{20, 20}, &hit));
  EXPECT_EQ(hit.uId, 3u);
  tips.Pop();
  EXPECT_FALSE(tips.IsWindowVisible());
}

}  // namespace
