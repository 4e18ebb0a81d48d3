#include "ombrixlib/YTreeCtrl.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FakeClient.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"

namespace {

using ombrixlib_test::FakeClient;

std::vector<DWORD> g_stages;
int g_treeMessages = 0;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
    g_stages.push_back(reinterpret_cast<NMCUSTOMDRAW*>(lParam)->dwDrawStage);
    return CDRF_DODEFAULT;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Counts the tree-view messages that reach the control.
LRESULT CountingSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (msg >= TV_FIRST && msg < TV_FIRST + 0x100) ++g_treeMessages;
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

class YTreeCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stages.clear();
    g_treeMessages = 0;
    YyxInit(&client_, nullptr);
    parentWindow_.emplace(&ParentProc, tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .height = 300});
    parent_ = *parentWindow_;
  }
  void TearDown() override {
    DestroyWindow(parent_);
    YyxTerminate();
  }
  template <class T>
  void Make(T& tree) {
    RECT place{0, 0, 200, 200};
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, &place, parent_, 11));
  }
  FakeClient client_;
  HWND parent_ = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent_
};

TEST_F(YTreeCtrlTest, ItemsAreInsertedReadWrittenAndWalked) {
  YTreeCtrl tree;
  Make(tree);
  HTREEITEM today = tree.InsertItem(u"Today", TVI_ROOT, TVI_LAST);
  HTREEITEM morning = tree.InsertItem(u"Morning", 1, 2, today, TVI_LAST);
  HTREEITEM evening =
      tree.InsertItem(TVIF_TEXT | TVIF_PARAM, u"Evening", 0, 0, 0, 0, 77, today, TVI_LAST);
  HTREEITEM yesterday = tree.InsertItem(u"Yesterday", TVI_ROOT, TVI_LAST);
  ASSERT_NE(evening, nullptr);
  EXPECT_EQ(tree.GetRootItem(), today);
  EXPECT_EQ(tree.GetNextSiblingItem(today), yesterday);
  EXPECT_EQ(tree.GetPrevSiblingItem(yesterday), today);
  EXPECT_EQ(tree.GetChildItem(today), morning);
  EXPECT_EQ(tree.GetParentItem(evening), today);
  EXPECT_EQ(tree.GetNextItem(morning, TVGN_NEXT), evening);
  EXPECT_TRUE(tree.ItemHasChildren(today));
  EXPECT_FALSE(tree.ItemHasChildren(yesterday));
  EXPECT_EQ(tree.GetItemData(evening), 77u);
  int image = -1, selected = -1;
  EXPECT_TRUE(tree.GetItemImage(morning, image, selected));
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  EXPECT_TRUE(tree.GetItemText(evening) == u"Evening");

  EXPECT_TRUE(tree.SetItemText(evening, u"Night"));
  EXPECT_TRUE(tree.SetItemData(evening, 78));
  EXPECT_TRUE(tree.SetItemImage(evening, 4, 5));
  EXPECT_TRUE(tree.SetItemState(evening, TVIS_BOLD, TVIS_BOLD));
  EXPECT_TRUE(tree.GetItemText(evening) == u"Night");
  EXPECT_EQ(tree.GetItemData(evening), 78u);
  EXPECT_EQ(tree.GetItemState(evening, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));

  EXPECT_TRUE(tree.ExpandAll(today));
  EXPECT_NE(tree.GetItemState(today, TVIS_EXPANDED), 0u);
  EXPECT_TRUE(tree.Collapse(today));
  EXPECT_TRUE(tree.Toggle(today));
  EXPECT_TRUE(tree.SelectItem(morning));
  EXPECT_EQ(tree.GetSelectedItem(), morning);

  RECT label{};
  ASSERT_TRUE(tree.GetItemRect(morning, &label, true));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(POINT{label.left + 1, label.top + 1}, &flags), morning);
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  EXPECT_TRUE(tree.SetInsertMark(evening, true));
  auto list = reinterpret_cast<HIMAGELIST>(0x44);
  EXPECT_EQ(tree.SetImageList(list, TVSIL_NORMAL), nullptr);
  EXPECT_EQ(tree.SetImageList(nullptr, TVSIL_NORMAL), list);

  EXPECT_TRUE(tree.DeleteItem(morning));
  EXPECT_EQ(tree.GetChildItem(today), evening);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(YTreeCtrlTest, PlaceholdersAnswerFixedValuesWithoutAskingTheControl) {
  YTreeCtrl tree;
  Make(tree);
  HTREEITEM b = tree.InsertItem(u"b", TVI_ROOT, TVI_LAST);
  HTREEITEM a = tree.InsertItem(u"a", TVI_ROOT, TVI_LAST);
  ASSERT_TRUE(SetWindowSubclass(tree.GetHwnd(), &CountingSubclass, 1, 0));
  EXPECT_EQ(tree.GetChildItem(nullptr), nullptr);
  EXPECT_FALSE(tree.ItemHasChildren(nullptr));
  EXPECT_EQ(tree.GetCount(), 0u);  // whatever the tree holds
  EXPECT_TRUE(tree.SortChildren(TVI_ROOT));
  EXPECT_TRUE(tree.SortChildrenCB(nullptr));
  EXPECT_EQ(tree.EditLabel(a), nullptr);
  EXPECT_EQ(tree.CreateDragImage(a), nullptr);
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), nullptr);
  EXPECT_EQ(tree.GetNextVisibleItem(a), nullptr);
  EXPECT_EQ(tree.GetPrevVisibleItem(a), nullptr);
  TVHITTESTINFO hit{};
  EXPECT_EQ(tree.HitTest(&hit), nullptr);
  EXPECT_EQ(tree.SetItemHeight(30), 0);
  EXPECT_EQ(tree.SetScrollTime(10), 0u);
  EXPECT_EQ(tree.SetBkColor(RGB(1, 2, 3)), 0u);
  EXPECT_EQ(tree.SetLineColor(RGB(1, 2, 3)), 0u);
  EXPECT_EQ(tree.SetTextColor(RGB(1, 2, 3)), 0u);
  EXPECT_EQ(tree.SetToolTips(parent_), nullptr);
  EXPECT_EQ(tree.GetEditControl(), nullptr);
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
  EXPECT_EQ(tree.GetFirstVisibleItem(), nullptr);
  EXPECT_EQ(tree.GetItemHeight(), 0);
  EXPECT_EQ(tree.GetIndent(), 0u);
  EXPECT_EQ(tree.GetScrollTime(), 0u);
  EXPECT_EQ(tree.GetVisibleCount(), 0u);
  EXPECT_EQ(tree.GetBkColor(), 0u);
  EXPECT_EQ(tree.GetInsertMarkColor(), 0u);
  EXPECT_EQ(tree.GetLineColor(), 0u);
  EXPECT_EQ(tree.GetTextColor(), 0u);
  EXPECT_EQ(tree.GetToolTips(), nullptr);
  EXPECT_TRUE(tree.EnsureVisible(a));
  EXPECT_TRUE(tree.GetCheck(a));
  EXPECT_TRUE(tree.SelectDropTarget(a));
  EXPECT_TRUE(tree.SelectSetFirstVisible(a));
  EXPECT_TRUE(tree.Select(a, TVGN_CARET));
  EXPECT_TRUE(tree.SetCheck(a, false));
  EXPECT_TRUE(tree.SetItem(a, TVIF_TEXT, u"changed", 0, 0, 0, 0, 0));
  EXPECT_EQ(tree.SetInsertMarkColor(RGB(9, 9, 9)), 1u);
  tree.SetIndent(40);
  EXPECT_EQ(g_treeMessages, 0);
  RemoveWindowSubclass(tree.GetHwnd(), &CountingSubclass, 1);
  // Nothing changed underneath.
  EXPECT_EQ(tree.GetRootItem(), b);
  EXPECT_TRUE(tree.GetItemText(a) == u"a");
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

TEST_F(YTreeCtrlTest, ACopyWorksOnTheSameControlAndLeavesTheOriginalBound) {
  YTreeCtrl tree;
  Make(tree);
  {
    YTreeCtrl copy(tree);
    EXPECT_EQ(copy.GetHwnd(), tree.GetHwnd());
    copy.InsertItem(u"from the copy", TVI_ROOT, TVI_LAST);
  }
  EXPECT_TRUE(tree.GetItemText(tree.GetRootItem()) == u"from the copy");
  EXPECT_EQ(GetWindowLongPtrW(tree.GetHwnd(), GWLP_USERDATA), reinterpret_cast<LONG_PTR>(static_cast<YWnd*>(&tree)));
}

TEST_F(YTreeCtrlTest, DoubleBufferedPaintingGoesThroughAMemoryBitmap) {
  YTreeCtrlEx2 tree;
  Make(tree);
  tree.InsertItem(u"row", TVI_ROOT, TVI_LAST);
  EXPECT_EQ(tree.SendMessageW(WM_ERASEBKGND, 0, 0), 1);  // no erase of the window itself
  g_stages.clear();
  tree.Invalidate(true);
  UpdateWindow(tree.GetHwnd());
  EXPECT_EQ(g_stages, (std::vector<DWORD>{CDDS_PREPAINT}));
  HDC dc = GetDC(tree.GetHwnd());
  EXPECT_EQ(GetPixel(dc, 199, 199), GetSysColor(COLOR_WINDOW));  // the erase reached the window
  ReleaseDC(tree.GetHwnd(), dc);

  tree.DisableDoubleBuffer(true);
  g_stages.clear();
  tree.Invalidate(true);
  UpdateWindow(tree.GetHwnd());
  EXPECT_EQ(g_stages, (std::vector<DWORD>{CDDS_PREPAINT}));
}

}  // namespace
