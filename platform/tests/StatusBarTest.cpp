/*
 * Drives a status bar control through window messages and checks its layout, part texts, owner
 * drawing and simple mode. SetUp empties two global vectors and then creates a 400 by 300 popup
 * with the bar as its child. ParentProc, the popup's handler, stores the draw requests and
 * notifications that reach it in those vectors. Messages go out through Send, which returns only
 * once the bar has answered, so a test can read the vectors right after a call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

// Holds copies of the DRAWITEMSTRUCT fields, since the pointer in the message is good only while
// the message is being handled.
struct Drawn {
  UINT id;
  UINT item;
  HWND from;
  RECT rect;
  ULONG_PTR data;
};
std::vector<Drawn> g_drawn;
std::vector<UINT> g_notes;

// Draw requests end here with TRUE, while notifications are noted by code and still go on to
// DefWindowProcW.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    g_drawn.push_back(Drawn{di->CtlID, di->itemID, di->hwndItem, di->rcItem, di->itemData});
    return TRUE;
  }
  if (msg == WM_NOTIFY) g_notes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drawn.clear();
    g_notes.clear();
    parentWindow_.emplace(&ParentProc,
                          tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 400, .height = 300});
    parent = *parentWindow_;
    // Created with zero size: the bar works out its own place along the parent's bottom edge. The
    // id 7 comes back later as CtlID in the draw request.
    bar = CreateWindowExW(0, STATUSCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                          reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
  }
  // Destroying the parent destroys the bar too, as its child.
  void TearDown() override { DestroyWindow(parent); }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(bar, msg, w, l); }
  HWND parent = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent
  HWND bar = nullptr;
};

TEST_F(StatusBarTest, FollowsTheBottomOfItsParent) {
  RECT r{};
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 300);
  const int height = r.bottom - r.top;
  EXPECT_GT(height, 10);
  MoveWindow(parent, 0, 0, 500, 200, FALSE);
  // The zero size in the message does not matter: the bar measures its parent again, which is now
  // 500 by 200.
  Send(WM_SIZE, 0, 0);
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.right, 500);
  EXPECT_EQ(r.bottom, 200);
  // The minimum height shows after the next WM_SIZE. It excludes the vertical border of 2 above
  // and below, so 60 becomes 60 + 2 * 2 = 64.
  Send(SB_SETMINHEIGHT, 60);
  Send(WM_SIZE, 0, 0);
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.bottom - r.top, 60 + 4);
  int borders[3] = {};
  ASSERT_TRUE(Send(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  EXPECT_EQ(borders[1], 2);
}

TEST_F(StatusBarTest, PartsHaveRightEdgesRectanglesAndTexts) {
  const int edges[] = {200, 205, -1};
  ASSERT_TRUE(Send(SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  int got[4] = {};
  EXPECT_EQ(Send(SB_GETPARTS, 4, reinterpret_cast<LPARAM>(got)), 3);
  EXPECT_EQ(got[2], -1);
  // A count of zero and one of 300 are both refused, and the three parts set before stay in force
  // for the checks below.
  EXPECT_FALSE(Send(SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
  EXPECT_FALSE(Send(SB_SETPARTS, 300, reinterpret_cast<LPARAM>(edges)));
  RECT r{};
  ASSERT_TRUE(Send(SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r)));
  // A part begins 2 pixels after the edge of the one before: 200 + 2 = 202, up to its own edge at
  // 205.
  EXPECT_EQ(r.left, 202);
  EXPECT_EQ(r.right, 205);
  ASSERT_TRUE(Send(SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.right, 400);  // -1 runs to the end
  EXPECT_FALSE(Send(SB_GETRECT, 3, reinterpret_cast<LPARAM>(&r)));

  // The part index and the drawing type share wParam. The answers below carry the text length in
  // the low word and the type in the high word.
  ASSERT_TRUE(Send(SB_SETTEXTW, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>(u"Done")));
  EXPECT_EQ(Send(SB_GETTEXTLENGTHW, 2), MAKELONG(4, SBT_POPOUT));
  WCHAR buf[16] = {};
  EXPECT_EQ(Send(SB_GETTEXTW, 2, reinterpret_cast<LPARAM>(buf)), MAKELONG(4, SBT_POPOUT));
  EXPECT_EQ(std::u16string(buf), u"Done");
  EXPECT_FALSE(Send(SB_SETTEXTW, 5, reinterpret_cast<LPARAM>(u"x")));

  // An arbitrary value serves as the handle, as the bar is only asked to keep it and hand it back.
  // It is taken out again at the end of the test.
  HICON icon = reinterpret_cast<HICON>(0x1234);
  ASSERT_TRUE(Send(SB_SETICON, 0, reinterpret_cast<LPARAM>(icon)));
  EXPECT_EQ(reinterpret_cast<HICON>(Send(SB_GETICON, 0)), icon);
  Send(SB_SETICON, 0, 0);
}

TEST_F(StatusBarTest, OwnerDrawnPartsAreDrawnByTheParent) {
  const int edges[] = {100, -1};
  Send(SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  // With SBT_OWNERDRAW lParam is a plain value for the owner and not a pointer to text.
  Send(SB_SETTEXTW, 1 | SBT_OWNERDRAW, 0x5150);
  EXPECT_EQ(Send(SB_GETTEXTW, 1, 0), 0x5150);  // the owner's value comes back
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 400, 40);
  HGDIOBJ old = SelectObject(mem, bmp);
  // A device context in wParam makes the bar paint into it at once, so the draw request is
  // recorded by the time Send returns.
  Send(WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].id, 7u);
  EXPECT_EQ(g_drawn[0].item, 1u);
  EXPECT_EQ(g_drawn[0].from, bar);
  EXPECT_EQ(g_drawn[0].data, 0x5150u);
  // The part starts at 100 + 2 = 102, and its frame takes one more pixel.
  EXPECT_EQ(g_drawn[0].rect.left, 103);  // inside the part's frame
  // The bitmap must be out of the device context before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

TEST_F(StatusBarTest, SimpleModeShowsOneTextAcrossTheBar) {
  const int edges[] = {100, -1};
  Send(SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  Send(SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(u"part"));
  Send(SB_SIMPLE, TRUE);
  EXPECT_TRUE(Send(SB_ISSIMPLE));
  EXPECT_EQ(g_notes, (std::vector<UINT>{SBN_SIMPLEMODECHANGE}));
  // SB_SIMPLEID addresses the simple text, which is stored apart from part 0.
  Send(SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(u"Loading"));
  RECT r{};
  ASSERT_TRUE(Send(SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r)));
  // In simple mode the rectangle asked for part 0 spans the whole bar, not just the 100 pixels of
  // its edge.
  EXPECT_EQ(r.right, 400);
  Send(SB_SIMPLE, FALSE);
  WCHAR buf[16] = {};
  Send(SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"part");  // the parts kept their texts
}

}  // namespace
