// The editor's list of a folder's children on its own, in a window that hands it its drawing and
// its notifications: where dragged rows would go and what a drop does, the cell under the editor
// left undrawn, the choice kept with the items, a click on a chosen row that asks for an edit,
// and the pointer's tip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/BookmarkListView.h"
#include "framework/Graphics.h"
#include "framework/WindowUtilities.h"
#include "platform/commctrl/listview.h"
#include "platform/commctrl/tooltip.h"
#include "platform/gdi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using TMode = TBookmarkListView::TBookmarkListViewInsertionMode;
using TPosition = TBookmarkListView::TDropPosition;

// The root holds a, b, the folder F (holding f1), c and d.
constexpr char16_t kDocument[] = uR"({"Items":{
  "{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
  "{60000000-0000-0000-0000-00000000000a}":{"type":"item","name":"a","uri":"http://a.example/"},
  "{60000000-0000-0000-0000-00000000000b}":{"type":"item","name":"b","uri":"http://b.example/"},
  "{60000000-0000-0000-0000-00000000000f}":{"type":"folder","name":"F"},
  "{60000000-0000-0000-0000-000000000001}":{"type":"item","name":"f1","uri":"http://f1.example/"},
  "{60000000-0000-0000-0000-00000000000c}":{"type":"item","name":"c","uri":"http://c.example/"},
  "{60000000-0000-0000-0000-00000000000d}":{"type":"item","name":"d","uri":"http://d.example/","comment":"one\r\ntwo"}},
 "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
  "{60000000-0000-0000-0000-00000000000a}","{60000000-0000-0000-0000-00000000000b}",
  {"{60000000-0000-0000-0000-00000000000f}":["{60000000-0000-0000-0000-000000000001}"]},
  "{60000000-0000-0000-0000-00000000000c}","{60000000-0000-0000-0000-00000000000d}"]}})";

class BookmarkListViewTest : public ::testing::Test {
 protected:
  BookmarkListViewTest() {
    data = CreateBookmarkDataFromText(kDocument, lang.Get());
    root = data->Get_RootFolder();
    list = std::make_unique<TBookmarkListView>(parent.hwnd(), 5, nullptr, 0);
    list->OnBeforeBookmarkDataChange = [this] { told.push_back("before"); };
    list->OnAfterBookmarkDataChange = [this] { told.push_back("after"); };
    list->OnBookmarkDataChangeCancel = [this] { told.push_back("cancel"); };
    list->OnDropAddedToFolder = [this](IBookmarkFolder* folder, IBookmarkItem* item) {
      told.push_back(tw::Utf16ToUtf8(folder->Get_Name() + u"+" + item->Get_Name()));
    };
    MoveWindow(list->Window(), 0, 0, 400, 300, TRUE);
    list->SetBookmarkFolder(root.Get());
  }
  ~BookmarkListViewTest() override { list.reset(); }
  LRESULT Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = TBookmarkListView::RowHeight();
      return TRUE;
    }
    if (message == WM_DRAWITEM && list) return list->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    if (message == WM_NOTIFY && list && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_ITEMCHANGED)
      list->OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (int row = 0; row < list->BookmarkItemList()->Count(); ++row) names.push_back(list->Item(row)->Get_Name());
    return names;
  }
  std::vector<int> Chosen() const {
    std::vector<int> rows;
    for (int row = -1; (row = int(SendMessageW(list->Window(), LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))) >= 0;)
      rows.push_back(row);
    return rows;
  }
  void Choose(std::vector<int> rows) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(list->Window(), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
    for (int row : rows) {
      LVITEMW state{};
      state.state = state.stateMask = LVIS_SELECTED;
      SendMessageW(list->Window(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    }
  }
  // A point of the row, `fraction` of the way down it.
  POINT At(int row, double fraction = 0.5, int x = 30) const {
    RECT rect{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(list->Window(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    return POINT{x, rect.top + int((rect.bottom - rect.top) * fraction)};
  }

  tw::testing::ScopedPlatformRoot platformRoot;
  ComPtr<IBookmarkItemLang> lang = TBookmarkItemLangImpl::Make();
  ComPtr<IBookmarkData> data;
  ComPtr<IBookmarkFolder> root;
  std::unique_ptr<TBookmarkListView> list;
  tw::testing::TestWindow parent{[this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return Parent(w, m, wp, lp); },
                                 tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 420, 340}};
  std::vector<std::string> told;
};

TEST_F(BookmarkListViewTest, TheRowsFollowTheFoldersChildListWithoutACallToTheList) {
  EXPECT_EQ(SendMessageW(list->Window(), LVM_GETITEMCOUNT, 0, 0), 5);
  auto added = root->Get_Items()->Get_Item(0)->Clone();
  root->Get_Items()->Add(added.Get());
  EXPECT_EQ(SendMessageW(list->Window(), LVM_GETITEMCOUNT, 0, 0), 6);
  EXPECT_EQ(list->CellText(list->Item(2), bcUrl), u"");  // a folder's column text, empty without texts
  EXPECT_EQ(list->CellText(list->Item(4), bcComment), u"one\\ntwo");
}

// Over a row the upper half puts the rows before it and the lower half after it; over the middle
// three fifths of a folder row they go into the folder; below the rows after the last one.
TEST_F(BookmarkListViewTest, ADraggedRowGoesBeforeOrAfterTheRowUnderItOrIntoAFolderRow) {
  RECT last{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(list->Window(), LVM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&last));
  struct Case {
    POINT at;
    TPosition expected;
  };
  const Case cases[] = {
      {At(0, 0.25), {0, TMode::bimInsert}},  {At(0, 0.75), {1, TMode::bimInsert}},
      {At(2, 0.5), {2, TMode::bimFolder}},   {At(2, 0.1), {2, TMode::bimInsert}},
      {At(2, 0.9), {3, TMode::bimInsert}},   {POINT{30, last.bottom + 5}, {5, TMode::bimInsert}},
      {POINT{30, -5}, {-1, TMode::bimInsert}},
  };
  for (const Case& c : cases) {
    const TPosition got = list->DropPosition(c.at, true);
    EXPECT_EQ(got.index, c.expected.index) << c.at.y;
    EXPECT_EQ(got.mode, c.expected.mode) << c.at.y;
  }
  // Nothing goes above a built-in item, which keeps its place.
  list->Item(4)->Set_Permanent(true);
  EXPECT_EQ(list->DropPosition(At(3, 0.75), true).index, -1);
  EXPECT_EQ(list->DropPosition(At(0, 0.25), true).index, -1);
  // A drop there moves nothing, not even to the end.
  Choose({1});
  EXPECT_FALSE(list->Drop(At(3, 0.25), false));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"b", u"F", u"c", u"d"}));
  EXPECT_EQ(told, (std::vector<std::string>{"before", "cancel"}));
}

// The mark shows an accepted place only: not onto a row that is itself dragged, not while a
// built-in item is dragged, never in the search results.
TEST_F(BookmarkListViewTest, TheInsertionMarkShowsOnlyWhereTheRowsMayGo) {
  Choose({2});
  list->DragOver(At(2, 0.5));  // the folder onto itself
  EXPECT_EQ(list->InsertionMark().index, -1);
  list->DragOver(At(4, 0.25));
  EXPECT_EQ(list->InsertionMark(), (TPosition{4, TMode::bimInsert}));
  list->Item(2)->Set_Permanent(true);
  list->DragOver(At(4, 0.25));
  EXPECT_EQ(list->InsertionMark().index, -1);
  list->Item(2)->Set_Permanent(false);
  auto results = TBookmarkItemFactory::CreateTemporaryFolder(lang.Get());
  results->Get_Items()->Add(list->Item(0));
  list->SetBookmarkFolder(results.Get());
  Choose({0});
  list->DragOver(At(0, 0.25));
  EXPECT_EQ(list->InsertionMark().index, -1);
  EXPECT_FALSE(list->Drop(At(0, 0.25), false));
  EXPECT_EQ(told, (std::vector<std::string>{"before", "cancel"}));
}

// A drag resting on the lower half of the bottom row shown scrolls a row every 40 ms, and stops
// once the pointer leaves that half.
TEST_F(BookmarkListViewTest, ADragAtTheBottomRowScrollsTheListARowAtATime) {
  tw::testing::VirtualClock clock;
  for (int i = 0; i < 25; ++i) root->Get_Items()->Add(list->Item(0)->Clone().Get());
  Choose({0});
  RECT client{};
  GetClientRect(list->Window(), &client);
  POINT bottom{30, client.bottom - 2};
  list->DragOver(bottom);
  ClientToScreen(list->Window(), &bottom);
  SetCursorPos(bottom.x, bottom.y);
  clock.Advance(39);
  tw::testing::PumpMessages();
  EXPECT_EQ(SendMessageW(list->Window(), LVM_GETTOPINDEX, 0, 0), 0);
  clock.Advance(1);
  tw::testing::PumpMessages();
  EXPECT_EQ(SendMessageW(list->Window(), LVM_GETTOPINDEX, 0, 0), 1);
  clock.Advance(40);
  tw::testing::PumpMessages();
  EXPECT_EQ(SendMessageW(list->Window(), LVM_GETTOPINDEX, 0, 0), 2);
  POINT middle = At(3);
  ClientToScreen(list->Window(), &middle);
  SetCursorPos(middle.x, middle.y);
  clock.Advance(80);
  tw::testing::PumpMessages();
  EXPECT_EQ(SendMessageW(list->Window(), LVM_GETTOPINDEX, 0, 0), 2);
  list->DragLeave();
}

TEST_F(BookmarkListViewTest, DroppedRowsMoveAfterTheRowAndStayChosenInTheirNewPlaces) {
  Choose({0, 1});
  EXPECT_TRUE(list->Drop(At(3, 0.75), false));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"F", u"c", u"a", u"b", u"d"}));
  EXPECT_EQ(Chosen(), (std::vector<int>{2, 3}));
  EXPECT_EQ(told, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(list->InsertionMark().index, -1);
  // With Ctrl they are copied with ids of their own; the originals stay.
  const std::u16string aId = list->Item(2)->Get_GuidStr();
  EXPECT_TRUE(list->Drop(At(1, 0.25), true));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"F", u"a", u"b", u"c", u"a", u"b", u"d"}));
  EXPECT_EQ(Chosen(), (std::vector<int>{1, 2}));
  EXPECT_NE(list->Item(1)->Get_GuidStr(), aId);
  EXPECT_EQ(list->Item(4)->Get_GuidStr(), aId);
}

TEST_F(BookmarkListViewTest, RowsDroppedOntoAFolderRowGoIntoItAndNeverIntoThemselves) {
  Choose({0, 4});
  EXPECT_TRUE(list->Drop(At(2, 0.5), false));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"b", u"F", u"c"}));
  const ComPtr<IBookmarkItemList> inside = list->Item(1)->AsFolder()->Get_Items();
  ASSERT_EQ(inside->Count(), 3);
  EXPECT_EQ(inside->Get_Item(1)->Get_Name(), u"a");
  EXPECT_EQ(inside->Get_Item(2)->Get_Name(), u"d");
  EXPECT_EQ(told, (std::vector<std::string>{"before", "F+a", "F+d", "after"}));
  told.clear();
  Choose({1});
  EXPECT_FALSE(list->Drop(At(1, 0.5), false));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"b", u"F", u"c"}));
  EXPECT_EQ(told, (std::vector<std::string>{"before", "cancel"}));
}

// The ink of a row's title cell as the list draws the row.
int TitleInk(TBookmarkListView& list, int row) {
  RECT rect{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(list.Window(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
  TBitmap picture(400, rect.bottom - rect.top);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTVIEW;
  draw.itemID = UINT(row);
  draw.hDC = picture.Canvas();
  draw.rcItem = RECT{0, 0, 400, rect.bottom - rect.top};
  list.DrawItem(draw);
  int ink = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < int(SendMessageW(list.Window(), LVM_GETCOLUMNWIDTH, 0, 0)); ++x) ink += (picture.ScanLine(y)[x] & 0xFF) < 0x80;
  return ink;
}

// The in-place editor shows the cell's text: the row leaves that cell empty beneath it, and draws
// it again once the edit has ended.
TEST_F(BookmarkListViewTest, TheCellUnderTheEditorIsNotDrawn) {
  EXPECT_GT(TitleInk(*list, 1), 0);
  list->SetEditCell(1, bcName);
  EXPECT_TRUE(list->Editing());
  EXPECT_EQ(TitleInk(*list, 1), 0);
  EXPECT_GT(TitleInk(*list, 0), 0);
  list->SetEditCell(1, bcUrl);
  EXPECT_GT(TitleInk(*list, 1), 0);
  list->SetEditCell(-1, bcName);
  EXPECT_FALSE(list->Editing());
  EXPECT_GT(TitleInk(*list, 1), 0);
}

// The choice is kept with the items, so that it comes back to the same items wherever they are
// afterwards; the rows' choice is tracked into the items' slot as well.
TEST_F(BookmarkListViewTest, TheSavedChoiceComesBackToTheSameItemsInTheirNewPlaces) {
  Choose({0, 3});
  EXPECT_TRUE(list->Item(0)->Get_Selected(0));
  EXPECT_FALSE(list->Item(1)->Get_Selected(0));
  list->SaveSelection();
  const ComPtr<IBookmarkItemList> items = root->Get_Items();
  const ComPtr<IBookmarkItem> a = items->Get_Item(0);
  items->Delete(0);
  items->Insert(2, a.Get());  // b, F, a, c, d
  Choose({});
  list->RestoreSelection();
  EXPECT_EQ(Chosen(), (std::vector<int>{2, 3}));
}

// A click on a row that was chosen already asks for an edit of the cell under it once the
// double-click time has passed; a double click, a click on a row not chosen, or a click right
// after an edit ended do not.
TEST_F(BookmarkListViewTest, AClickOnAChosenRowAsksForAnEditAfterTheDoubleClickTime) {
  tw::testing::VirtualClock clock;
  std::vector<std::pair<int, TBookmarkColumn>> asked;
  list->OnClickEdit = [&](int row, TBookmarkColumn column) { asked.emplace_back(row, column); };
  const auto click = [&](POINT at, bool twice) {
    SendMessageW(list->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(list->Window(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    if (twice) SendMessageW(list->Window(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    clock.Advance(GetDoubleClickTime() + 1);
    tw::testing::PumpMessages();
  };
  SetFocus(list->Window());
  click(At(1), false);  // chooses the row
  EXPECT_TRUE(asked.empty());
  click(At(1, 0.5, 200), false);
  EXPECT_EQ(asked, (std::vector<std::pair<int, TBookmarkColumn>>{{1, bcUrl}}));
  click(At(1), true);
  EXPECT_EQ(asked.size(), 1u);
  list->SetEditCell(1, bcName);
  list->SetEditCell(-1, bcName);
  click(At(1), false);
  EXPECT_EQ(asked.size(), 1u);
  clock.Advance(200);
  click(At(1), false);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(BookmarkListViewTest, ThePointersTipShowsTheTitleAndTheAddress) {
  // The pointer resting on a row shows its tip beside it, and another row's tip after the next
  // rest.
  tw::testing::VirtualClock clock;
  const auto rest = [&](int row) {
    POINT at = At(row);
    const LPARAM client = MAKELPARAM(at.x, at.y);
    ClientToScreen(list->Window(), &at);
    SetCursorPos(at.x, at.y);
    SendMessageW(list->Window(), WM_MOUSEMOVE, 0, client);
    clock.Advance(SendMessageW(list->ToolTip(), TTM_GETDELAYTIME, TTDT_INITIAL, 0) + 1);
    tw::testing::PumpMessages();
    return at;
  };
  const POINT at = rest(1);
  ASSERT_TRUE(IsWindowVisible(list->ToolTip()));
  RECT tip{};
  GetWindowRect(list->ToolTip(), &tip);
  EXPECT_EQ(tip.left, at.x + 20);
  EXPECT_EQ(tip.top, at.y + 20);
  char16_t shown[80] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = list->Window();
  tool.uId = reinterpret_cast<UINT_PTR>(list->Window());
  tool.lpszText = shown;
  SendMessageW(list->ToolTip(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(std::u16string(shown), u"b\rhttp://b.example/");
  rest(2);
  SendMessageW(list->ToolTip(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(std::u16string(shown), u"F");

  EXPECT_EQ(list->GetInfoTipText(0), u"a\rhttp://a.example/");
  EXPECT_EQ(list->GetInfoTipText(2), u"F");
  list->Item(0)->Set_Name(u"");
  EXPECT_EQ(list->GetInfoTipText(0), u"http://a.example/");
  EXPECT_EQ(list->GetInfoTipText(9), u"");
}

}  // namespace
