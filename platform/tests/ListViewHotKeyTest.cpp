// The report-view list view and the hot-key control as a classic option page drives them: rows
// kept in the order of their text with their values, one chosen at a time by click, arrows or
// typing, every change told with LVN_ITEMCHANGED; a key with its modifiers caught by the hot-key
// control, read and set as a word, each change told with EN_CHANGE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/commctrl/hotkey.h"
#include "platform/commctrl/listview.h"
#include "platform/testing/TestWindow.h"

namespace {

struct Change {
  int item;
  UINT before, after;
  LPARAM param;
};

class ListViewHotKeyTest : public ::testing::Test {
 protected:
  LRESULT Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        changes_.push_back(Change{change->iItem, change->uOldState, change->uNewState, change->lParam});
      }
    }
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++hotKeyChanges_;
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND MakeList() {
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING,
                                0, 0, 300, 200, window_, reinterpret_cast<HMENU>(1044), nullptr, nullptr);
    for (const char16_t* heading : {u"Action", u"Keys"}) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.cx = 150;
      column.pszText = const_cast<LPWSTR>(heading);
      SendMessageW(list, LVM_INSERTCOLUMNW, heading[0] == u'A' ? 0 : 1, reinterpret_cast<LPARAM>(&column));
    }
    LPARAM value = 10;
    for (const char16_t* text : {u"Reload", u"back", u"Full screen", u"Close tab"}) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = 99;
      item.pszText = const_cast<LPWSTR>(text);
      item.lParam = value++;
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    return list;
  }
  static std::u16string Text(HWND list, int row, int column) {
    char16_t buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return buffer;
  }
  static int Chosen(HWND list) { return int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }

  tw::testing::TestWindow window_{[this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Parent(w, m, wp, lp); },
                                  tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 320, 240}};
  std::vector<Change> changes_;
  int hotKeyChanges_ = 0;
};

TEST_F(ListViewHotKeyTest, RowsKeepTheOrderOfTheirTextWithTheirValuesAndSecondTexts) {
  HWND list = MakeList();
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
  std::vector<std::u16string> order;
  for (int i = 0; i < 4; ++i) order.push_back(Text(list, i, 0));
  // Sorted without regard to case, wherever the caller asked to put them.
  EXPECT_EQ(order, (std::vector<std::u16string>{u"back", u"Close tab", u"Full screen", u"Reload"}));
  LVITEMW second{};
  second.iSubItem = 1;
  second.pszText = const_cast<LPWSTR>(u"Ctrl + R,F5");
  EXPECT_EQ(SendMessageW(list, LVM_SETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&second)), TRUE);
  EXPECT_EQ(Text(list, 3, 1), u"Ctrl + R,F5");
  EXPECT_EQ(Text(list, 2, 1), u"");
  LVITEMW read{};
  read.mask = LVIF_PARAM;
  read.iItem = 3;
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)), TRUE);
  EXPECT_EQ(read.lParam, 10);
  read.iItem = 4;
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)), FALSE);
  EXPECT_EQ(Chosen(list), -1);
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ListViewHotKeyTest, AClickTheArrowsAndTypingChooseOneRowAndEachChangeIsTold) {
  HWND list = MakeList();
  LVITEMW state{};
  state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ASSERT_EQ(SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state)), TRUE);
  EXPECT_EQ(Chosen(list), 1);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0].item, 1);
  EXPECT_EQ(changes_[0].after & LVIS_SELECTED, UINT(LVIS_SELECTED));
  EXPECT_EQ(changes_[0].param, 13);  // "Close tab"
  changes_.clear();
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Chosen(list), 2);
  // The row let go is told as well as the one chosen.
  ASSERT_EQ(changes_.size(), 2u);
  EXPECT_EQ(changes_[0].item, 1);
  EXPECT_EQ(changes_[0].after & LVIS_SELECTED, 0u);
  EXPECT_EQ(changes_[1].item, 2);
  SendMessageW(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Chosen(list), 3);
  for (char16_t c : std::u16string(u"ba")) SendMessageW(list, WM_CHAR, c, 0);
  EXPECT_EQ(Chosen(list), 0);
  SendMessageW(list, WM_KEYDOWN, VK_UP, 0);  // already the first
  EXPECT_EQ(Chosen(list), 0);
  // A click on the headings chooses nothing; one on a row chooses it.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 2));
  EXPECT_EQ(Chosen(list), 0);
  int rowHeight = 0;
  for (int y = 2; y < 80 && !rowHeight; ++y) {
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
    if (Chosen(list) != 0) rowHeight = y;
  }
  EXPECT_EQ(Chosen(list), 1);
  EXPECT_GT(rowHeight, 20);  // the headings, then the whole first row, come before it
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 1);
}

TEST_F(ListViewHotKeyTest, TheHotKeyCatchesAKeyWithItsModifiersAndEmptiesAtBackspace) {
  HWND hotKey = CreateWindowExW(0, HOTKEY_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 120, 22, window_,
                                reinterpret_cast<HMENU>(1045), nullptr, nullptr);
  ASSERT_TRUE(hotKey);
  EXPECT_EQ(SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0), 0);
  SendMessageW(hotKey, HKM_SETHOTKEY, MAKEWORD('Y', HOTKEYF_CONTROL | HOTKEYF_SHIFT), 0);
  EXPECT_EQ(SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0), MAKEWORD('Y', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
  EXPECT_EQ(hotKeyChanges_, 0);  // set by the page, not typed
  SendMessageW(hotKey, WM_KEYDOWN, VK_F4, 0);
  EXPECT_EQ(SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0), MAKEWORD(VK_F4, 0));
  EXPECT_EQ(hotKeyChanges_, 1);
  // A modifier alone begins a chord and holds no key yet.
  SendMessageW(hotKey, WM_KEYDOWN, VK_SHIFT, 0);
  EXPECT_EQ(SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0), 0);
  SendMessageW(hotKey, WM_KEYDOWN, 'K', 0);
  EXPECT_EQ(SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0), MAKEWORD('K', 0));
  SendMessageW(hotKey, WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(SendMessageW(hotKey, HKM_GETHOTKEY, 0, 0), 0);
  EXPECT_EQ(hotKeyChanges_, 3);
  EXPECT_EQ(SendMessageW(hotKey, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS, LRESULT(DLGC_WANTCHARS));
}

}  // namespace
