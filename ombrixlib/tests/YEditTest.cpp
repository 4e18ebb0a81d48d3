/*
 * Runs the edit control and the drop-down button against real windows, with a fake client and,
 * where a test attaches one, a fake skin that logs its drawing calls. The fixture starts the
 * library before it makes the owner window and shuts it down after that window is gone. Tests move
 * the mouse and a virtual clock by hand, pump the queue, and then read the logged calls, the
 * counted messages or the pixels of a memory bitmap.
 */
#include "ombrixlib/YEdit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FakeClient.h"
#include "FakeHostModules.h"
#include "ombrixlib/YDropDownButton.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeSkinManager;

// An edit whose frame messages a test can count.
class CountingEdit : public YEdit {
 public:
  using YEdit::m_bHot;
  using YEdit::m_bTimer;
  // Counts before forwarding, so a message is counted whatever the base class does with it.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) ++paints;
    if (message == WM_TIMER) ++ticks;
    return YEdit::WndProc(window, message, wParam, lParam);
  }
  int paints = 0;
  int ticks = 0;
};

YDropDownButton* g_routed = nullptr;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM && g_routed && g_routed->DrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam)))
    return TRUE;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class YEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_routed = nullptr;
    YyxInit(&client_, nullptr);
    ownerWindow_.emplace(&OwnerProc,
                         tw::testing::TestWindowOptions{
                             .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .text = u"owner"});
    owner_ = *ownerWindow_;
    ASSERT_NE(owner_, nullptr);
  }
  // Destroying the owner also destroys child windows still inside it, so the library ends with no
  // control window of the test left.
  void TearDown() override {
    DestroyWindow(owner_);
    YyxTerminate();
  }
  // Returns a borrowed pointer. The reference from new is dropped here, so the skin lives on only
  // through the reference that AttachTo left with the client; callers must not release it.
  FakeSkinManager* AttachSkin() {
    auto* skin = new FakeSkinManager;
    skin->AttachTo(client_);
    skin->Release();
    return skin;
  }

  FakeClient client_;
  HWND owner_ = nullptr;
  std::optional<tw::testing::TestWindow> ownerWindow_;  // owns owner_
};

std::u16string ClassOf(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

RECT PlaceInParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  // A RECT is laid out as two POINTs, so one call maps both corners from the screen (null window)
  // to the parent's client area.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The frame is 100 by 24, so the inner edit is 100 - 6 = 94 wide and 24 - 6 = 18 high. After the
// move to 160 by 40 the same margin gives 154 by 34, which shows that the inner edit follows the
// frame's size.
TEST_F(YEditTest, InnerEditStaysThreePixelsInsideTheFrame) {
  YEdit edit;
  RECT place{10, 10, 110, 34};
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_READONLY, &place, owner_, 55));
  HWND frame = edit.GetHwnd();
  HWND inner = edit.GetEditHwnd();
  EXPECT_EQ(ClassOf(frame), u"OmbrixEditCtrl");
  EXPECT_EQ(tw::WideCompareNoCase(ClassOf(inner), u"EDIT"), 0);
  EXPECT_EQ(GetParent(inner), frame);
  EXPECT_EQ(GetDlgCtrlID(frame), 0);  // the id argument is not used
  EXPECT_EQ(GetWindowLongW(inner, GWL_STYLE) & ES_READONLY, ES_READONLY);
  EXPECT_EQ(YyxGetThemeManager()->GetThemeCount(frame), 1);
  RECT r = PlaceInParent(inner);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right - r.left, 94);
  EXPECT_EQ(r.bottom - r.top, 18);

  MoveWindow(frame, 10, 10, 160, 40, TRUE);
  r = PlaceInParent(inner);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right - r.left, 154);
  EXPECT_EQ(r.bottom - r.top, 34);

  EXPECT_TRUE(edit.DestroyWindow());
  EXPECT_FALSE(IsWindow(inner));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(edit.GetEditHwnd(), nullptr);
  // An edit adopts no existing window.
  EXPECT_FALSE(edit.Install(owner_));
  EXPECT_FALSE(edit.Uninstall());
}

HHOOK g_refuseHook = nullptr;
// A nonzero return for HCBT_CREATEWND makes the system cancel that creation. Only the EDIT class
// is refused, so the outer frame is still created and Create fails halfway.
LRESULT RefuseEdits(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    if (create->lpcs->lpszClass && tw::WideCompareNoCase(create->lpcs->lpszClass, u"EDIT") == 0) return 1;
  }
  return CallNextHookEx(g_refuseHook, code, wParam, lParam);
}

TEST_F(YEditTest, FrameGoesWhenTheInnerEditCannotBeMade) {
  // The hook covers this thread alone and comes off right after Create, so no later window is
  // affected.
  g_refuseHook = SetWindowsHookExW(WH_CBT, &RefuseEdits, nullptr, GetCurrentThreadId());
  YEdit edit;
  RECT place{10, 10, 110, 34};
  EXPECT_FALSE(edit.Create(WS_CHILD | WS_VISIBLE, &place, owner_, 0));
  UnhookWindowsHookEx(g_refuseHook);
  EXPECT_EQ(edit.GetHwnd(), nullptr);
  EXPECT_EQ(GetWindow(owner_, GW_CHILD), nullptr);
}

// The border point lies in the 3-pixel margin, where the frame itself and not the inner edit is
// under the mouse. The other point is 150 right and 100 down from it, outside the 100 by 24 frame.
TEST_F(YEditTest, HoverMakesTheFrameHotAndLeavingRepaintsItOnceAndStopsTheTimer) {
  FakeSkinManager* skin = AttachSkin();
  skin->answers["HasEditSkin"] = true;
  tw::testing::VirtualClock clock;
  CountingEdit edit;
  RECT place{10, 10, 110, 34};
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, &place, owner_, 0));
  EXPECT_TRUE(edit.m_bTimer);  // runs from the start
  // Moves time on by 10 ms and then empties the queue, because timer, mouse and paint messages
  // take effect only when they are dispatched.
  auto tick = [&] {
    clock.Advance(10);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  };
  POINT border{1, 1};
  ClientToScreen(edit.GetHwnd(), &border);
  const POINT away{border.x + 150, border.y + 100};
  tw::InjectMouse(WM_MOUSEMOVE, away, 0, 0);
  tick();
  EXPECT_FALSE(edit.m_bTimer);  // found outside at the first tick
  edit.paints = 0;              // the first paint of the new window
  skin->calls.clear();          // and the frame its first erase drew
  tick();
  EXPECT_EQ(edit.paints, 0);

  tw::InjectMouse(WM_MOUSEMOVE, border, 0, 0);
  tick();
  tick();
  EXPECT_TRUE(edit.m_bHot);
  EXPECT_EQ(edit.paints, 1);
  HDC dc = GetDC(edit.GetHwnd());
  // Called directly while the frame is hot, to log a second hot drawing beside the one from the
  // repaint.
  EXPECT_TRUE(edit.OnEraseBkgnd(dc));

  tw::InjectMouse(WM_MOUSEMOVE, away, 0, 0);
  tick();
  EXPECT_FALSE(edit.m_bHot);
  EXPECT_FALSE(edit.m_bTimer);
  EXPECT_EQ(edit.paints, 2);
  // Two more ticks that add nothing show that the timer itself has stopped, not just that its flag
  // was cleared.
  const int ticks = edit.ticks;
  tick();
  tick();
  EXPECT_EQ(edit.ticks, ticks);
  EXPECT_EQ(edit.paints, 2);
  EXPECT_TRUE(edit.OnEraseBkgnd(dc));
  ReleaseDC(edit.GetHwnd(), dc);

  // Each repaint erases the frame once, and each explicit erase above draws it again.
  auto frames = skin->CallsOf("DrawEdit");
  // In order: the hot repaint, the explicit hot erase, the repaint after leaving and the last
  // explicit erase. Hence 16, 16, 0, 0.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].value, 16);
  EXPECT_EQ(frames[1].value, 16);
  EXPECT_EQ(frames[2].value, 0);
  EXPECT_EQ(frames[3].value, 0);
  EXPECT_EQ(frames[0].rect.right, 100);
  EXPECT_EQ(frames[0].rect.bottom, 24);
  edit.DestroyWindow();
}

// No skin is attached here, so the frame is drawn the classic way. The pixels read are the middle
// and the two opposite corners of a 100 by 24 bitmap, whose last pixel is (99, 23).
TEST_F(YEditTest, ClassicFrameIsASunkenEdgeAroundTheWindowColour) {
  YEdit edit;
  RECT place{10, 10, 110, 34};
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, &place, owner_, 0));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 100, 24);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  EXPECT_TRUE(edit.OnEraseBkgnd(dc));
  EXPECT_EQ(GetPixel(dc, 50, 12), GetSysColor(COLOR_WINDOW));
  // A sunken edge: dark at the top left, light at the bottom right.
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, 99, 23), GetSysColor(COLOR_BTNHIGHLIGHT));
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  edit.DestroyWindow();
}

class DropDownTest : public YEditTest {
 protected:
  // Fills in what an owner receives with WM_DRAWITEM. The rectangle matches the 80 by 24 button
  // that the test creates.
  DRAWITEMSTRUCT Item(YDropDownButton& button, HDC dc, UINT state) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = button.GetHwnd();
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 80, 24};
    return item;
  }
};

TEST_F(DropDownTest, SkinStateWordsAndTheSkinSwitch) {
  FakeSkinManager* skin = AttachSkin();
  skin->answers["HasButtonSkin"] = true;
  YDropDownButton button;
  RECT place{10, 10, 90, 34};
  ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE, &place, owner_, 3));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 80, 24);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  struct Case {
    UINT state;
    long word;
  };
  // Pressed outranks disabled: both bits together give 256, not 0x10000.
  const Case cases[] = {{ODS_DISABLED, 0x10000}, {ODS_SELECTED | ODS_DISABLED, 256}, {ODS_FOCUS, 4096}, {0, 0}};
  for (const Case& c : cases) {
    // The log grows from call to call, so it is emptied to leave just this case's drawing.
    skin->calls.clear();
    DRAWITEMSTRUCT item = Item(button, dc, c.state);
    ASSERT_TRUE(button.DrawItem(3, &item));
    auto drawn = skin->CallsOf("DrawButton");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].value, c.word) << c.state;
  }

  // With the skin switched off the classic face is drawn, then the arrow at the right.
  skin->calls.clear();
  button.EnableSkin(false);
  DRAWITEMSTRUCT item = Item(button, dc, 0);
  ASSERT_TRUE(button.DrawItem(3, &item));
  EXPECT_TRUE(skin->CallsOf("DrawButton").empty());
  // Finds the first and last column that differ from the face colour, leaving out the outer 2
  // columns and 3 rows where the edge is drawn. An arrow at the right must start past column 40 of
  // 80.
  int firstInk = -1, lastInk = -1;
  for (int x = 2; x < 78; ++x)
    for (int y = 3; y < 21; ++y)
      if (GetPixel(dc, x, y) != GetSysColor(COLOR_BTNFACE)) {
        if (firstInk < 0) firstInk = x;
        lastInk = x;
      }
  EXPECT_GT(firstInk, 40);
  EXPECT_LE(lastInk, 76);

  // The id is still 3, so it is the window handle that makes the button refuse the item.
  DRAWITEMSTRUCT other = Item(button, dc, 0);
  other.hwndItem = owner_;
  EXPECT_FALSE(button.DrawItem(3, &other));
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
