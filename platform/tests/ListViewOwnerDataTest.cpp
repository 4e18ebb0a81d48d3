// The report-view list view as an editor of a long list drives it: the rows only counted, their
// texts asked of the parent and each row painted by it; several rows chosen with Ctrl and Shift;
// rows found as places on the screen; keys and the start of a drag told to the parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/commctrl/listview.h"
#include "platform/testing/TestWindow.h"
#include "platform/user/owner_draw.h"

namespace {

class ListViewOwnerDataTest : public ::testing::Test {
 protected:
  LRESULT Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == LVN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        text_ = (info->item.iSubItem == 0 ? u"row " : u"cell ") + std::u16string(1, char16_t(u'0' + info->item.iItem % 10));
        info->item.pszText = text_.data();  // the parent's own text, as owner-data parents answer
        ++asked_;
      }
      if (header->code == LVN_KEYDOWN) keys_.push_back(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey);
      if (header->code == LVN_BEGINDRAG) drags_.push_back(reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem);
      if (header->code == NM_RCLICK) rightClicks_.push_back(reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem);
      return 0;
    }
    if (message == WM_MEASUREITEM && reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlType == ODT_LISTVIEW) {
      ++measured_;
      if (rowHeight_) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = UINT(rowHeight_);
      return TRUE;
    }
    if (message == WM_DRAWITEM) {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw->CtlType == ODT_LISTVIEW) drawn_.push_back(DrawnRow{int(draw->itemID), draw->itemState, draw->rcItem});
      return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND MakeList(DWORD style) {
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | style, 0, 0,
                                300, 200, window_, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    for (int c = 0; c < 2; ++c) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = 100;
      column.pszText = const_cast<LPWSTR>(c ? u"URL" : u"Title");
      SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    SendMessageW(list, LVM_SETITEMCOUNT, 30, LVSICF_NOSCROLL);
    return list;
  }
  static RECT Row(HWND list, int row, int code = LVIR_BOUNDS) {
    RECT rect{code, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  static LPARAM At(HWND list, int row, int x = 10) {
    const RECT r = Row(list, row);
    return MAKELPARAM(x, (r.top + r.bottom) / 2);
  }
  static std::vector<int> Chosen(HWND list) {
    std::vector<int> rows;
    for (int i = -1; (i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;) rows.push_back(i);
    return rows;
  }

  struct DrawnRow {
    int item;
    UINT state;
    RECT rect;
  };
  tw::testing::TestWindow window_{[this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Parent(w, m, wp, lp); },
                                  tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  std::u16string text_;
  int asked_ = 0;
  int measured_ = 0, rowHeight_ = 0;  // how often the parent measured the rows, and its answer (0 keeps the font's)
  std::vector<WORD> keys_;
  std::vector<int> drags_;
  std::vector<int> rightClicks_;
  std::vector<DrawnRow> drawn_;
};

TEST_F(ListViewOwnerDataTest, RowsAreCountedAndTheirTextsAskedOfTheParent) {
  HWND list = MakeList(0);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 30);
  LVITEMW insert{};
  insert.mask = LVIF_TEXT;
  insert.pszText = const_cast<LPWSTR>(u"x");
  EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)), -1);
  char16_t buffer[32] = {};
  LVITEMW item{};
  item.iSubItem = 1;
  item.pszText = buffer;
  item.cchTextMax = 32;
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 13, reinterpret_cast<LPARAM>(&item)), 6);
  EXPECT_EQ(std::u16string(buffer), u"cell 3");
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 30, reinterpret_cast<LPARAM>(&item)), 0);  // past the count
  // The states of the rows that stay are kept when the count shrinks.
  LVITEMW state{};
  state.state = state.stateMask = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_SETITEMSTATE, 20, reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_SETITEMCOUNT, 5, 0);
  EXPECT_EQ(Chosen(list), std::vector<int>{2});
  // An ordinary list has no count to set.
  HWND plain = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | LVS_REPORT, 0, 0, 100, 100, window_, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(plain, LVM_SETITEMCOUNT, 5, 0), FALSE);
  EXPECT_EQ(SendMessageW(plain, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewOwnerDataTest, AnOwnerDrawListHasItsParentPaintEachShownRowWithItsState) {
  HWND list = MakeList(LVS_OWNERDRAWFIXED);
  LVITEMW state{};
  state.state = state.stateMask = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  UpdateWindow(list);
  drawn_.clear();
  asked_ = 0;
  InvalidateRect(list, nullptr, FALSE);
  UpdateWindow(list);
  ASSERT_GE(drawn_.size(), 5u);
  EXPECT_LT(drawn_.size(), 30u);  // only the rows on the screen
  EXPECT_EQ(drawn_[0].item, 0);
  EXPECT_EQ(drawn_[1].state & ODS_SELECTED, UINT(ODS_SELECTED));
  EXPECT_EQ(drawn_[0].state & ODS_SELECTED, 0u);
  const RECT second = Row(list, 1);
  EXPECT_EQ(drawn_[1].rect.top, second.top);
  EXPECT_EQ(drawn_[1].rect.bottom, second.bottom);
  EXPECT_EQ(asked_, 0);  // the parent draws its own texts
}

// The parent gives an owner-draw list its rows' height when the list is made and again when its
// font changes; a list it draws itself is never asked.
TEST_F(ListViewOwnerDataTest, AnOwnerDrawListsRowsAreAsHighAsItsParentMeasuresThem) {
  rowHeight_ = 30;
  HWND list = MakeList(LVS_OWNERDRAWFIXED);
  EXPECT_EQ(measured_, 1);
  const RECT first = Row(list, 0), second = Row(list, 1);
  EXPECT_EQ(first.bottom - first.top, 30);
  EXPECT_EQ(second.top, first.bottom);
  LVHITTESTINFO hit{};
  hit.pt = POINT{10, second.top + 25};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  rowHeight_ = 26;
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  EXPECT_EQ(measured_, 2);
  EXPECT_EQ(Row(list, 0).bottom - Row(list, 0).top, 26);
  MakeList(0);
  EXPECT_EQ(measured_, 2);
}

TEST_F(ListViewOwnerDataTest, CtrlAndShiftClicksChooseSeveralRowsAndAPlainClickOne) {
  HWND list = MakeList(0);
  struct Step {
    WPARAM keys;
    int row;
    std::vector<int> chosen;
  };
  const Step steps[] = {
      {MK_LBUTTON, 2, {2}},
      {MK_LBUTTON | MK_CONTROL, 5, {2, 5}},
      {MK_LBUTTON | MK_SHIFT, 8, {5, 6, 7, 8}},  // from the last Ctrl click on
      {MK_LBUTTON | MK_CONTROL, 6, {5, 7, 8}},
      {MK_LBUTTON, 3, {3}},
  };
  for (const Step& step : steps) {
    SendMessageW(list, WM_LBUTTONDOWN, step.keys, At(list, step.row));
    SendMessageW(list, WM_LBUTTONUP, 0, At(list, step.row));
    EXPECT_EQ(Chosen(list), step.chosen) << "row " << step.row;
  }
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 3);
  // A click below the rows lets every row go.
  SendMessageW(list, LVM_SETITEMCOUNT, 2, 0);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(list, 5));
  EXPECT_TRUE(Chosen(list).empty());
}

TEST_F(ListViewOwnerDataTest, RowsAreFoundAsPlacesAndKeepTheirPlaceWhenScrolledIntoView) {
  HWND list = MakeList(0);
  const RECT first = Row(list, 0), second = Row(list, 1), label = Row(list, 1, LVIR_LABEL);
  EXPECT_GT(first.top, 0);  // below the headings
  EXPECT_EQ(second.top, first.bottom);
  EXPECT_EQ(first.right, 200);  // the two columns
  EXPECT_EQ(label.right, 100);
  struct Case {
    POINT at;
    int item, subItem;
    UINT flags;
  };
  const Case cases[] = {
      {{10, (second.top + second.bottom) / 2}, 1, 0, LVHT_ONITEMLABEL},
      {{150, (second.top + second.bottom) / 2}, 1, 1, LVHT_ONITEMLABEL},
      {{250, (second.top + second.bottom) / 2}, -1, 0, LVHT_TORIGHT},
      {{10, 2}, -1, 0, LVHT_ABOVE},
  };
  for (const Case& c : cases) {
    LVHITTESTINFO hit{};
    hit.pt = c.at;
    EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.item);
    EXPECT_EQ(hit.iItem, c.item);
    EXPECT_EQ(hit.iSubItem, c.subItem);
    EXPECT_EQ(hit.flags, c.flags);
  }
  SendMessageW(list, LVM_ENSUREVISIBLE, 25, FALSE);
  const int top = int(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 0);
  const RECT shown = Row(list, 25);
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_LE(shown.bottom, client.bottom);
  EXPECT_EQ(Row(list, top).top, first.top);
  EXPECT_EQ(SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(140, 0)), TRUE);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 140);
  EXPECT_EQ(Row(list, 0).right, 240);
}

TEST_F(ListViewOwnerDataTest, KeysAndTheStartOfADragAreToldToTheParent) {
  HWND list = MakeList(0);
  SendMessageW(list, WM_KEYDOWN, VK_F4, 0);
  SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(keys_, (std::vector<WORD>{VK_F4, VK_DELETE}));
  // Two rows chosen, then a press on one of them moved far enough: a drag of both.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(list, 1));
  SendMessageW(list, WM_LBUTTONUP, 0, At(list, 1));
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(list, 2));
  SendMessageW(list, WM_LBUTTONUP, 0, At(list, 2));
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(list, 1));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, At(list, 1, 12));  // within the drag rectangle
  EXPECT_TRUE(drags_.empty());
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, At(list, 1, 40));
  EXPECT_EQ(drags_, std::vector<int>{1});
  EXPECT_EQ(Chosen(list), (std::vector<int>{1, 2}));
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, At(list, 1, 80));  // one start per press
  EXPECT_EQ(drags_.size(), 1u);
  // A press on a chosen row let go without a drag narrows the choice to it.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(list, 2));
  EXPECT_EQ(Chosen(list), (std::vector<int>{1, 2}));
  SendMessageW(list, WM_LBUTTONUP, 0, At(list, 2));
  EXPECT_EQ(Chosen(list), std::vector<int>{2});
}

// The right button chooses the row under it unless that row is part of the choice already (the
// menu then works on the whole choice), and the parent hears of the click where it was.
TEST_F(ListViewOwnerDataTest, ARightClickChoosesTheRowUnlessItIsChosenAndIsToldToTheParent) {
  HWND list = MakeList(0);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(list, 2));
  SendMessageW(list, WM_LBUTTONUP, 0, At(list, 2));
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(list, 5));
  SendMessageW(list, WM_LBUTTONUP, 0, At(list, 5));
  const struct {
    int row;
    std::vector<int> chosen;
  } steps[] = {{5, {2, 5}}, {7, {7}}, {7, {7}}};
  for (const auto& step : steps) {
    SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, At(list, step.row));
    SendMessageW(list, WM_RBUTTONUP, 0, At(list, step.row));
    EXPECT_EQ(Chosen(list), step.chosen) << "row " << step.row;
  }
  EXPECT_EQ(rightClicks_, (std::vector<int>{5, 7, 7}));
  EXPECT_EQ(GetFocus(), list);
}

}  // namespace
