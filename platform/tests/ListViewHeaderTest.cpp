// The report view's headings as a header control of its own: it holds the columns' texts and
// widths, a dragged edge is the column's new width, and the list's parent hears the header's
// notices, a double click on an edge included (the list fits the column when the parent does not).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/commctrl/header.h"
#include "platform/commctrl/listview.h"
#include "platform/testing/TestWindow.h"

namespace {

class ListViewHeaderTest : public ::testing::Test {
 protected:
  LRESULT Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY) return DefWindowProcW(window, message, wParam, lParam);
    const auto* note = reinterpret_cast<const NMHEADERW*>(lParam);
    if (note->hdr.code == LVN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
      text_ = info->item.iItem == 1 ? u"a much longer text than the others" : u"short";
      info->item.pszText = text_.data();
      return 0;
    }
    if (note->hdr.code >= HDN_TRACKW && note->hdr.code <= HDN_ITEMCHANGEDW) {
      notices_.push_back({note->hdr.code, note->iItem, note->pitem ? note->pitem->cxy : -1});
      if (note->hdr.code == HDN_BEGINTRACKW) return refuseTrack_;
      if (note->hdr.code == HDN_DIVIDERDBLCLICKW) return fitByParent_;
    }
    return 0;
  }

  HWND MakeList() {
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0, 400,
                                200, window_, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    for (int c = 0; c < 2; ++c) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = 100;
      column.pszText = const_cast<LPWSTR>(c ? u"URL" : u"Title");
      SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    SendMessageW(list, LVM_SETITEMCOUNT, 3, LVSICF_NOSCROLL);
    return list;
  }
  static LPARAM AtEdgeOf(HWND header, int item, int dx = 0) {
    RECT rect{};
    SendMessageW(header, HDM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rect));
    return MAKELPARAM(rect.right + dx, rect.bottom / 2);
  }

  struct Notice {
    UINT code;
    int item;
    int width;
    bool operator==(const Notice&) const = default;
  };
  tw::testing::TestWindow window_{[this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Parent(w, m, wp, lp); },
                                  tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 240}};
  std::u16string text_;
  std::vector<Notice> notices_;
  LRESULT refuseTrack_ = 0, fitByParent_ = 0;
};

TEST_F(ListViewHeaderTest, TheHeadingsAreAHeaderChildHoldingTheColumnsOverTheFirstRow) {
  HWND list = MakeList();
  auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(GetParent(header), list);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
  char16_t text[16] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.pszText = text;
  item.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(text), u"URL");
  EXPECT_EQ(item.cxy, 100);
  RECT headings{}, first{LVIR_BOUNDS, 0, 0, 0};
  GetClientRect(header, &headings);
  SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  EXPECT_EQ(headings.bottom, first.top) << "the rows begin under the headings";
  // A width set on the list is the header's, and the other way round.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(120, 0));
  item.mask = HDI_WIDTH;
  SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.cxy, 120);
  item.cxy = 90;
  SendMessageW(header, HDM_SETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 90);
  // A list without the report view has no headings.
  HWND icons = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | LVS_ICON, 0, 0, 100, 100, window_, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(icons, LVM_GETHEADER, 0, 0), 0);
  DestroyWindow(icons);
}

// A press at the edge of a heading drags it: the width follows the pointer, the list's column with
// it, and the parent hears the drag begin, move and end; a parent that refuses the drag keeps the
// width.
TEST_F(ListViewHeaderTest, DraggingAHeadingsEdgeIsTheColumnsNewWidthAndTheParentHearsOfIt) {
  HWND list = MakeList();
  auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, AtEdgeOf(header, 0, 2));
  SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, AtEdgeOf(header, 0, 32));
  SendMessageW(header, WM_LBUTTONUP, 0, AtEdgeOf(header, 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
  EXPECT_EQ(notices_, (std::vector<Notice>{{HDN_BEGINTRACKW, 0, 100},
                                           {HDN_TRACKW, 0, 130},
                                           {HDN_ITEMCHANGEDW, 0, 130},
                                           {HDN_ENDTRACKW, 0, 130}}));
  notices_.clear();
  refuseTrack_ = 1;
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, AtEdgeOf(header, 1));
  SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, AtEdgeOf(header, 1, 40));
  SendMessageW(header, WM_LBUTTONUP, 0, AtEdgeOf(header, 1, 40));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 100);
  EXPECT_EQ(notices_, (std::vector<Notice>{{HDN_BEGINTRACKW, 1, 100}}));
  // A press inside a heading, away from its edges, is a click on it.
  notices_.clear();
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
  SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
  EXPECT_EQ(notices_, (std::vector<Notice>{{HDN_ITEMCLICKW, 0, -1}}));
}

// A double click on an edge asks the list's parent first; when the parent leaves it, the list
// fits the column to its widest text shown.
TEST_F(ListViewHeaderTest, ADoubleClickOnAnEdgeGoesToTheParentAndElseFitsTheColumn) {
  HWND list = MakeList();
  auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  fitByParent_ = 1;
  SendMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, AtEdgeOf(header, 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 100);
  fitByParent_ = 0;
  SendMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, AtEdgeOf(header, 0));
  EXPECT_GT(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 100) << "the long text fits";
  EXPECT_EQ(std::count_if(notices_.begin(), notices_.end(), [](const Notice& n) { return n.code == HDN_DIVIDERDBLCLICKW; }), 2);
}

}  // namespace
