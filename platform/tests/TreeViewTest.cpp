/*
 * Drives a tree-view control through its window messages and checks what it answers, what it draws
 * and what it tells its parent. The fixture creates a real parent window with a tree inside, and
 * its helpers wrap the messages the tests send. Notifications come back synchronously to
 * ParentProc, which logs them in the g_ globals and answers as the test has set those globals
 * beforehand. SetUp resets that shared state before each test, and a test clears g_notes itself
 * when it wants to see only the notices of its next step. Painting is checked through a memory
 * bitmap and through the custom-draw stages the parent receives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/testing/TestWindow.h"
#include "platform/user.h"

namespace {

// One logged notification, copied out of the sender's structure because that is only good while
// the message is being handled. Codes that carry no item leave both handles null and lParam 0.
struct Note {
  UINT code;
  // The cause of a selection change or the TVE_ action of an expansion; for TVN_KEYDOWN it holds
  // the virtual key instead.
  UINT action;
  HTREEITEM oldItem;
  HTREEITEM newItem;
  LPARAM lParam;  // itemOld's for deletions, itemNew's otherwise
};
std::vector<Note> g_notes;
// Draw stages in the order they arrived. Custom draw is kept out of g_notes, so a repaint cannot
// disturb a test that counts or indexes notices.
std::vector<DWORD> g_stages;
std::vector<std::pair<DWORD, UINT>> g_itemStates;  // (item, uItemState) of item pre-paints
// The text colour each item pre-paint came with, in step with g_itemStates.
std::vector<COLORREF> g_itemTextColors;
std::u16string g_infoTip;  // what the parent answers TVN_GETINFOTIPW with
int g_infoTipAsks = 0;
// Notification codes are nonzero, so 0 here and in g_destroyOn matches none of them.
UINT g_veto = 0;  // a notification code the parent answers TRUE
UINT g_destroyOn = 0;  // a notification code on which the parent destroys the tree, once
// Answers only the CDDS_PREPAINT stage. Without CDRF_NOTIFYITEMDRAW in it the tree sends no item
// stages, and g_itemStates and g_itemTextColors stay empty.
LRESULT g_prepaintAnswer = CDRF_DODEFAULT;

// Logs each WM_NOTIFY and answers it from the globals. Custom draw and info tips have their own
// records and return early; the other codes end up in g_notes.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
      g_stages.push_back(cd->nmcd.dwDrawStage);
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        g_itemStates.emplace_back(static_cast<DWORD>(cd->nmcd.dwItemSpec), cd->nmcd.uItemState);
        g_itemTextColors.push_back(cd->clrText);
      }
      return cd->nmcd.dwDrawStage == CDDS_PREPAINT ? g_prepaintAnswer : CDRF_DODEFAULT;
    }
    if (hdr->code == TVN_GETINFOTIPW) {
      auto* info = reinterpret_cast<NMTVGETINFOTIPW*>(lParam);
      ++g_infoTipAsks;
      // Cuts the tip to the tree's buffer and keeps one character for the terminator: with room
      // for 80, at most 79 are copied.
      const std::size_t n = std::min<std::size_t>(g_infoTip.size(), std::size_t(info->cchTextMax) - 1);
      std::copy_n(g_infoTip.data(), n, info->pszText);
      info->pszText[n] = 0;
      return 0;
    }
    Note n{hdr->code, 0, nullptr, nullptr, 0};
    if (hdr->code == TVN_KEYDOWN) n.action = reinterpret_cast<NMTVKEYDOWN*>(lParam)->wVKey;
    // Only these codes are read as NMTREEVIEWW. A click, for example, may come with a shorter
    // structure, and reading item fields from it would run past its end.
    if (hdr->code == TVN_SELCHANGINGW || hdr->code == TVN_SELCHANGEDW || hdr->code == TVN_ITEMEXPANDINGW ||
        hdr->code == TVN_ITEMEXPANDEDW || hdr->code == TVN_DELETEITEMW || hdr->code == TVN_BEGINDRAGW) {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
      n.action = nm->action;
      n.oldItem = nm->itemOld.hItem;
      n.newItem = nm->itemNew.hItem;
      // A deletion describes its item in itemOld, the other codes in itemNew, so the parameter is
      // taken from the side that is filled in.
      n.lParam = hdr->code == TVN_DELETEITEMW ? nm->itemOld.lParam : nm->itemNew.lParam;
    }
    // The note goes in before the tree may be destroyed, since the destruction sends notices of
    // its own and they must come after this one.
    g_notes.push_back(n);
    if (hdr->code == g_destroyOn) {
      // Disarmed first: destroying the tree re-enters this procedure with TVN_DELETEITEMW, which
      // could match again and destroy the window a second time from inside its own destruction.
      g_destroyOn = 0;
      DestroyWindow(hdr->hwndFrom);
    }
    // TRUE refuses a TVN_SELCHANGINGW or TVN_ITEMEXPANDINGW; 0 lets the tree go on.
    return hdr->code == g_veto ? TRUE : 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class TreeViewTest : public ::testing::Test {
 protected:
  // The globals outlive a test, so they are put back before the windows exist; anything the new
  // tree sends is then logged into clean state.
  void SetUp() override {
    g_notes.clear();
    g_stages.clear();
    g_itemStates.clear();
    g_itemTextColors.clear();
    g_infoTip.clear();
    g_infoTipAsks = 0;
    g_veto = 0;
    g_destroyOn = 0;
    g_prepaintAnswer = CDRF_DODEFAULT;
    parentWindow_.emplace(
        &ParentProc, tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .height = 400});
    parent = *parentWindow_;
    // 200 by 100 pixels with no border, so the client area has that same size, which the geometry
    // and pixel checks count on. Buttons and lines at the root give top-level items an indent of
    // their own.
    tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 200,
                           100, parent, reinterpret_cast<HMENU>(3), nullptr, nullptr);
    // A fatal failure in SetUp keeps the test body from running on a null tree.
    ASSERT_NE(tree, nullptr);
  }
  // The tree is a child window and goes with its parent. Deletion notices sent on the way still
  // land in g_notes and are cleared by the next SetUp.
  void TearDown() override { DestroyWindow(parent); }

  // Returns the new item's handle, or null when the tree refuses it. The parameter is what tests
  // use to recognise an item in a notice after its handle is gone.
  HTREEITEM Insert(const char16_t* text, HTREEITEM under = TVI_ROOT, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = under;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    // The structure's text pointer is not const because the same item structure also serves for
    // reading text back.
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  }
  // The item may stay null for codes that start from the tree itself, such as TVGN_ROOT,
  // TVGN_CARET or TVGN_FIRSTVISIBLE.
  HTREEITEM Next(UINT code, HTREEITEM item = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  // Reads at most 63 characters. The buffer starts zeroed, so a failed read gives an empty string
  // and not garbage.
  std::u16string Text(HTREEITEM item) {
    WCHAR buf[64] = {};
    TVITEMW v{};
    v.mask = TVIF_TEXT;
    v.hItem = item;
    v.pszText = buf;
    v.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&v));
    return buf;
  }
  // Walks from the first child along its siblings, without going deeper. TVI_ROOT lists the
  // top-level items, and an item without children gives an empty list.
  std::vector<std::u16string> Children(HTREEITEM under) {
    std::vector<std::u16string> texts;
    for (HTREEITEM c = Next(TVGN_CHILD, under); c; c = Next(TVGN_NEXT, c)) texts.push_back(Text(c));
    return texts;
  }
  bool Expand(HTREEITEM item, UINT action = TVE_EXPAND) {
    return SendMessageW(tree, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)) != 0;
  }
  bool Select(HTREEITEM item) { return SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }
  RECT ItemRect(HTREEITEM item, bool textOnly) {
    RECT r{};
    // TVM_GETITEMRECT takes its input in the place of its output: the item handle sits in the
    // first bytes of the rectangle, which the tree then overwrites. With 8-byte handles it covers
    // both left and top, hence the byte copy.
    std::memcpy(&r, &item, sizeof item);
    // The message fails for an item that is not shown, so callers must pass one whose parents are
    // open.
    EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  // Sends a click along the input path and not straight to the tree. The point is in client
  // coordinates, injection wants screen ones; an up of 0 leaves out the release.
  void Click(UINT down, UINT up, POINT client) {
    POINT screen = client;
    ClientToScreen(tree, &screen);
    tw::InjectMouse(down, screen, 0, 0);
    if (up) tw::InjectMouse(up, screen, 0, 0);
    // Emptying the queue lets the tree handle the input before the test looks at the result.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // Only the codes, for comparing a whole sequence of notices at once.
  std::vector<UINT> Codes() {
    std::vector<UINT> codes;
    for (const Note& n : g_notes) codes.push_back(n.code);
    return codes;
  }

  HWND parent = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent
  HWND tree = nullptr;
};

TEST_F(TreeViewTest, InsertionPlacesItemsFirstLastSortedOrAfterASibling) {
  HTREEITEM b = Insert(u"b");
  Insert(u"d");
  Insert(u"a", TVI_ROOT, TVI_FIRST);
  // The list is a, b, d at this point, so C goes between b and d. A comparison by character value
  // would have put it first.
  Insert(u"C", TVI_ROOT, TVI_SORT);  // sorted without regard to case
  Insert(u"bb", TVI_ROOT, b);
  EXPECT_EQ(Children(TVI_ROOT), (std::vector<std::u16string>{u"a", u"b", u"bb", u"C", u"d"}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 5);
  // The tree must recognise a handle as its own before using it; following this number as a
  // pointer would crash.
  EXPECT_EQ(Insert(u"orphan", reinterpret_cast<HTREEITEM>(0x7777)), nullptr);  // no such parent

  HTREEITEM child = Insert(u"child", b);
  EXPECT_EQ(Next(TVGN_PARENT, child), b);
  EXPECT_EQ(Next(TVGN_PARENT, b), nullptr);
  EXPECT_EQ(Next(TVGN_CHILD, b), child);
  EXPECT_EQ(Text(Next(TVGN_ROOT)), u"a");
  EXPECT_EQ(Text(Next(TVGN_PREVIOUS, b)), u"a");
  EXPECT_EQ(Text(Next(TVGN_NEXT, b)), u"bb");
  // Visible order passes over the collapsed child.
  EXPECT_EQ(Text(Next(TVGN_NEXTVISIBLE, b)), u"bb");
  EXPECT_EQ(Text(Next(TVGN_LASTVISIBLE)), u"d");
  // Once b is open its child becomes the next shown row, and the step back from the child leads to
  // b.
  Expand(b);
  EXPECT_EQ(Next(TVGN_NEXTVISIBLE, b), child);
  EXPECT_EQ(Next(TVGN_PREVIOUSVISIBLE, child), b);
}

TEST_F(TreeViewTest, ItemFieldsAreReadAndWrittenByMask) {
  HTREEITEM item = Insert(u"Yesterday", TVI_ROOT, TVI_LAST, 42);
  TVITEMW v{};
  // The mask names the fields to write. The parameter is not among them, so the 42 from the
  // insertion must still be there afterwards.
  v.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_TEXT;
  v.hItem = item;
  v.iImage = 3;
  v.iSelectedImage = 4;
  v.state = TVIS_BOLD;
  // Only state bits named in the mask change; the others in state are ignored.
  v.stateMask = TVIS_BOLD;
  v.pszText = const_cast<LPWSTR>(u"Today");
  ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&v)));
  TVITEMW got{};
  // Four characters hold three letters and the terminator, so Today comes back as Tod.
  WCHAR small[4];
  got.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_TEXT;
  got.hItem = item;
  // Asks for all the low 16 state bits, so the comparison below also shows that nothing besides
  // bold is set.
  got.stateMask = 0xFFFF;
  got.pszText = small;
  got.cchTextMax = 4;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.iImage, 3);
  EXPECT_EQ(got.iSelectedImage, 4);
  EXPECT_EQ(got.lParam, 42);
  EXPECT_EQ(got.state, static_cast<UINT>(TVIS_BOLD));
  EXPECT_EQ(std::u16string(small), u"Tod");  // cut to the buffer
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_SELECTED), 0);
  got.hItem = reinterpret_cast<HTREEITEM>(0x7777);
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
}

TEST_F(TreeViewTest, DeletingTellsTheParentAboutEveryItemDeepestFirst) {
  HTREEITEM top = Insert(u"top", TVI_ROOT, TVI_LAST, 1);
  HTREEITEM mid = Insert(u"mid", top, TVI_LAST, 2);
  Insert(u"leaf", mid, TVI_LAST, 3);
  Insert(u"other", TVI_ROOT, TVI_LAST, 4);
  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(top)));
  // Only the three items of the deleted branch are announced: leaf 3, then mid 2, then top 1. A
  // parent that frees data per item thus sees children before the item that holds them.
  ASSERT_EQ(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[0].lParam, 3);
  EXPECT_EQ(g_notes[1].lParam, 2);
  EXPECT_EQ(g_notes[2].lParam, 1);
  EXPECT_EQ(g_notes[2].oldItem, top);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
  // A handle that has been deleted is no longer known, and a second deletion fails without a
  // notice.
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(top)));
  // TVI_ROOT stands for the whole tree and empties it.
  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(g_notes.back().lParam, 4);
}

// The tree's own destruction announces the items still there; the deletion that was under way
// then finds them gone and ends as usual, on the state it still holds.
TEST_F(TreeViewTest, ATreeDestroyedByItsParentDuringADeletionFinishesIt) {
  for (LPARAM param : {1, 2, 3}) Insert(u"item", TVI_ROOT, TVI_LAST, param);
  // The notice for item 1 destroys the tree from inside the deletion. The destruction then
  // announces 2 and 3, and the outer deletion must not announce them again.
  g_destroyOn = TVN_DELETEITEMW;
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_FALSE(IsWindow(tree));
  std::vector<LPARAM> deleted;
  for (const Note& n : g_notes) {
    EXPECT_EQ(n.code, TVN_DELETEITEMW);
    deleted.push_back(n.lParam);
  }
  EXPECT_EQ(deleted, (std::vector<LPARAM>{1, 2, 3}));  // each once
}

TEST_F(TreeViewTest, ExpandingIsAnnouncedAndTheParentMayRefuse) {
  HTREEITEM folder = Insert(u"folder", TVI_ROOT, TVI_LAST, 8);
  HTREEITEM leaf = Insert(u"leaf", folder);
  EXPECT_FALSE(Expand(leaf));  // nothing to expand
  // The parent's TRUE stops the expansion before any state changes, so the item stays closed and
  // the message reports failure.
  g_veto = TVN_ITEMEXPANDINGW;
  EXPECT_FALSE(Expand(folder));
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED), 0);
  g_veto = 0;
  // Drops the notices of the refused attempt, so that the sequence below belongs to the successful
  // one alone.
  g_notes.clear();
  EXPECT_TRUE(Expand(folder));
  ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(g_notes[0].action, static_cast<UINT>(TVE_EXPAND));
  EXPECT_EQ(g_notes[0].newItem, folder);
  EXPECT_EQ(g_notes[0].lParam, 8);
  // EXPANDEDONCE stays set after a collapse and is what makes later expansions by message silent.
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), 0xFFFF),
            TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  EXPECT_FALSE(Expand(folder));  // already open
  g_notes.clear();
  EXPECT_TRUE(Expand(folder, TVE_TOGGLE));
  // The notice carries what the toggle came to, a collapse here since the folder was open, and not
  // TVE_TOGGLE itself.
  EXPECT_EQ(g_notes[0].action, static_cast<UINT>(TVE_COLLAPSE));
  g_notes.clear();
  EXPECT_TRUE(Expand(folder));  // expanded once: a program's expand goes unannounced
  EXPECT_TRUE(g_notes.empty());
  // With TVE_COLLAPSERESET the collapse also removes the children, so the folder has no first
  // child left.
  EXPECT_TRUE(Expand(folder, TVE_COLLAPSE | TVE_COLLAPSERESET));
  EXPECT_EQ(Next(TVGN_CHILD, folder), nullptr);
}

TEST_F(TreeViewTest, SelectionChangesAreAnnouncedRefusableAndRevealTheItem) {
  HTREEITEM first = Insert(u"first", TVI_ROOT, TVI_LAST, 1);
  HTREEITEM folder = Insert(u"folder");
  HTREEITEM inner = Insert(u"inner", folder, TVI_LAST, 5);
  ASSERT_TRUE(Select(first));
  g_notes.clear();
  // A refused selection must leave the caret on the old item.
  g_veto = TVN_SELCHANGINGW;
  EXPECT_FALSE(Select(inner));
  EXPECT_EQ(Next(TVGN_CARET), first);
  g_veto = 0;
  g_notes.clear();
  ASSERT_TRUE(Select(inner));
  EXPECT_EQ(Next(TVGN_CARET), inner);
  // Revealing the item may add notices between the two selection ones, so they are looked up at
  // the front and back and not by index.
  ASSERT_EQ(g_notes.front().code, TVN_SELCHANGINGW);
  EXPECT_EQ(g_notes.front().oldItem, first);
  EXPECT_EQ(g_notes.front().newItem, inner);
  EXPECT_EQ(g_notes.back().code, TVN_SELCHANGEDW);
  EXPECT_EQ(g_notes.back().lParam, 5);
  // A selection made by message has no user action behind it; the mouse and keyboard tests expect
  // their own causes.
  EXPECT_EQ(g_notes.back().action, static_cast<UINT>(TVC_UNKNOWN));
  // The folder was opened to show the item.
  EXPECT_NE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED), 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(first), TVIS_SELECTED), 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(inner), TVIS_SELECTED), TVIS_SELECTED);
  g_notes.clear();
  EXPECT_TRUE(Select(inner));  // no change, no notice
  EXPECT_TRUE(g_notes.empty());
}

TEST_F(TreeViewTest, GeometryHitTestsAndMouseClicks) {
  HTREEITEM folder = Insert(u"folder");
  HTREEITEM inner = Insert(u"inner", folder);
  HTREEITEM second = Insert(u"second");
  const RECT row = ItemRect(second, false);
  const int height = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
  // The folder is closed, so second is the next shown row and starts exactly one row height down.
  EXPECT_EQ(row.top, height);
  // The full row reaches across the client width, while the label rectangle covers only the text.
  EXPECT_EQ(row.right, 200);
  const RECT label = ItemRect(second, true);
  EXPECT_EQ(label.left, 19);  // one indent for the root's buttons
  EXPECT_GT(label.right, label.left);
  // Done by hand because ItemRect expects success, and an item inside a closed folder has no
  // rectangle.
  RECT hidden{};
  std::memcpy(&hidden, &inner, sizeof inner);
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&hidden)));

  TVHITTESTINFO hit{};
  hit.pt = POINT{label.left + 2, row.top + 2};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), second);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
  // x 8 lies within the 19 pixel indent and y 2 in the first row, which is the folder's button.
  hit.pt = POINT{8, 2};
  SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.hItem, folder);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
  // Below both rows but still inside the 100 pixel high client area, so it hits nothing; y 150
  // further down is outside and counts as below.
  hit.pt = POINT{10, 90};
  SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.hItem, nullptr);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_NOWHERE));
  hit.pt = POINT{10, 150};
  SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_BELOW));

  Click(WM_LBUTTONDOWN, WM_LBUTTONUP, POINT{label.left + 2, row.top + 2});
  EXPECT_EQ(Next(TVGN_CARET), second);
  // The first two notices are the selection changing and changed; the click itself is reported
  // last, after the caret has moved.
  ASSERT_GE(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[1].code, TVN_SELCHANGEDW);
  EXPECT_EQ(g_notes[1].action, static_cast<UINT>(TVC_BYMOUSE));
  EXPECT_EQ(g_notes.back().code, NM_CLICK);
  g_notes.clear();
  Click(WM_LBUTTONDOWN, WM_LBUTTONUP, POINT{8, 2});  // the button opens the folder
  EXPECT_NE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED), 0);
  // Opening by the button does not select the folder.
  EXPECT_EQ(Next(TVGN_CARET), second);
  g_notes.clear();
  // The label column is the same for both top-level rows, so this hits the folder's label. The
  // exact list shows that a right click reports itself and leaves the selection alone.
  Click(WM_RBUTTONDOWN, WM_RBUTTONUP, POINT{label.left + 2, 2});
  EXPECT_EQ(Codes(), (std::vector<UINT>{NM_RCLICK}));
  g_notes.clear();
  Click(WM_LBUTTONDBLCLK, 0, POINT{label.left + 2, 2});
  EXPECT_EQ(Codes().front(), NM_DBLCLK);
}

// A row pressed and moved further than the drag distance is offered to the parent as a drag, the
// mouse let go; a smaller move and a tree that forbids dragging offer none.
TEST_F(TreeViewTest, APressedRowMovedPastTheDragDistanceStartsItsDrag) {
  Insert(u"first");
  HTREEITEM second = Insert(u"second", TVI_ROOT, TVI_LAST, 42);
  const RECT label = ItemRect(second, true);
  // Presses on the second row and moves twice. Both moves are measured from the pressed point, so
  // dy is the total distance, and the button is not released.
  const auto press = [&](int dy) {
    g_notes.clear();
    POINT at{label.left + 2, label.top + 2};
    ClientToScreen(tree, &at);
    tw::InjectMouse(WM_LBUTTONDOWN, at, MK_LBUTTON, 0);
    tw::InjectMouse(WM_MOUSEMOVE, POINT{at.x, at.y + 3}, MK_LBUTTON, 0);
    tw::InjectMouse(WM_MOUSEMOVE, POINT{at.x, at.y + dy}, MK_LBUTTON, 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  };
  const auto drags = [&] {
    return std::count_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.code == TVN_BEGINDRAGW; });
  };
  press(4);
  EXPECT_EQ(drags(), 0);
  // Without a drag the tree goes on holding the mouse, as the button is still down.
  EXPECT_EQ(GetCapture(), tree);
  // 4 pixels were not enough, 12 are. The single drag notice also shows that the short first move
  // of 3 started none.
  press(12);
  ASSERT_EQ(drags(), 1);
  const Note drag = *std::find_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.code == TVN_BEGINDRAGW; });
  EXPECT_EQ(drag.newItem, second);
  EXPECT_EQ(drag.lParam, 42);
  // The tree gives up the capture so that the parent can take the mouse for its drag.
  EXPECT_NE(GetCapture(), tree);
  SetWindowLongW(tree, GWL_STYLE, GetWindowLongW(tree, GWL_STYLE) | TVS_DISABLEDRAGDROP);
  press(12);
  EXPECT_EQ(drags(), 0);
  // The presses have also selected the row, which the style against dragging does not undo.
  EXPECT_EQ(Next(TVGN_CARET), second);
}

// A positive result puts a after b, so larger parameters come first. The difference fits an int
// for the small values used here.
int ByParamDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

TEST_F(TreeViewTest, SortingByTextOrByTheCallersComparison) {
  HTREEITEM folder = Insert(u"folder");
  Insert(u"pear", folder, TVI_LAST, 1);
  Insert(u"Apple", folder, TVI_LAST, 2);
  Insert(u"fig", folder, TVI_LAST, 3);
  ASSERT_TRUE(SendMessageW(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(folder)));
  EXPECT_EQ(Children(folder), (std::vector<std::u16string>{u"Apple", u"fig", u"pear"}));
  // The callback gets the items' parameters and not their text: 3, 2, 1 gives fig, Apple, pear.
  TVSORTCB cb{folder, &ByParamDescending, 0};
  ASSERT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&cb)));
  EXPECT_EQ(Children(folder), (std::vector<std::u16string>{u"fig", u"Apple", u"pear"}));
}

TEST_F(TreeViewTest, ViewSettingsScrollingAndTheInsertionMark) {
  EXPECT_EQ(SendMessageW(tree, TVM_GETINDENT, 0, 0), 19);
  SendMessageW(tree, TVM_SETINDENT, 25, 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETINDENT, 0, 0), 25);
  const LRESULT height = SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0);
  // Setting the height returns the previous one.
  EXPECT_EQ(SendMessageW(tree, TVM_SETITEMHEIGHT, 20, 0), height);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0), 20);
  // 100 pixels of client height hold five rows of 20.
  EXPECT_EQ(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0), 5);
  // Not a real image list, only a value to store and hand back. It is taken off again before rows
  // are added, so that nothing tries to draw from it.
  auto list = reinterpret_cast<HIMAGELIST>(0x55);
  EXPECT_EQ(SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list)), 0);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), list);
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);

  std::vector<HTREEITEM> items;
  for (int i = 0; i < 10; ++i) items.push_back(Insert(u"row"));
  // Scrolls only as far as needed: row 8 becomes the last of five shown rows, so row 4 is first
  // and row 8 starts at 4 * 20 = 80.
  ASSERT_TRUE(SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[8])));
  EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[4]);
  EXPECT_EQ(ItemRect(items[8], false).top, 80);
  // The wheel scrolls three rows a notch, no further than the last row at the bottom.
  const struct {
    short delta;
    int first;
  } wheel[] = {{-120, 5}, {120, 2}, {240, 0}, {-120, 3}};
  // From row 4, one notch down would give 7 but stops at 10 - 5 = 5. One up gives 2, two up stop
  // at 0, and one down gives 3.
  for (const auto& notch : wheel) {
    // The delta travels as the signed upper half of wParam; the cast to WORD keeps its bits
    // without spreading the sign.
    SendMessageW(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(notch.delta)), 0);
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[std::size_t(notch.first)]) << notch.delta;
  }
  // The mark is accepted only for an item the tree knows.
  EXPECT_TRUE(SendMessageW(tree, TVM_SETINSERTMARK, TRUE, reinterpret_cast<LPARAM>(items[5])));
  EXPECT_FALSE(SendMessageW(tree, TVM_SETINSERTMARK, TRUE, 0x7777));
}

TEST_F(TreeViewTest, PaintingOffersCustomDrawAroundEachRow) {
  Insert(u"one");
  Insert(u"two");
  // One flag asks for a stage per row, the other for the closing one. With two rows that makes
  // four stages in all.
  g_prepaintAnswer = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Made to match the screen, since a new memory DC starts with a monochrome bitmap and one made
  // to match that would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 100);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessageW(tree, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
  // The tree is handed a DC in wParam and draws there and not on its window, so the pixels can be
  // read whatever covers the screen.
  SendMessageW(tree, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
  EXPECT_EQ(g_stages, (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_POSTPAINT}));
  // The bottom right pixel lies clear of both rows, so it shows the plain background.
  EXPECT_EQ(GetPixel(mem, 199, 99), GetSysColor(COLOR_WINDOW));
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Paints the tree into a memory bitmap and hands the bitmap's DC to the check.
template <class Check>
void PaintInto(HWND tree, Check check) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 100);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessageW(tree, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
  SendMessageW(tree, WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
  // Runs while the bitmap is still selected, as its pixels can only be read through the DC until
  // then.
  check(mem);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

TEST_F(TreeViewTest, BackgroundAndTextColoursReplaceTheSystemOnesUntilReset) {
  Insert(u"one");
  // Item stages are needed only to see the text colour each row starts with.
  g_prepaintAnswer = CDRF_NOTIFYITEMDRAW;
  EXPECT_EQ(SendMessageW(tree, TVM_SETBKCOLOR, 0, RGB(10, 20, 30)), LRESULT(-1));  // CLR_NONE before
  EXPECT_EQ(SendMessageW(tree, TVM_SETTEXTCOLOR, 0, RGB(200, 0, 0)), LRESULT(-1));
  EXPECT_EQ(SendMessageW(tree, TVM_GETBKCOLOR, 0, 0), LRESULT(RGB(10, 20, 30)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETTEXTCOLOR, 0, 0), LRESULT(RGB(200, 0, 0)));
  PaintInto(tree, [](HDC dc) { EXPECT_EQ(GetPixel(dc, 199, 99), RGB(10, 20, 30)); });
  // One row painted once, so exactly one colour was recorded.
  ASSERT_EQ(g_itemTextColors.size(), 1u);
  EXPECT_EQ(g_itemTextColors[0], RGB(200, 0, 0));  // custom draw starts from the tree's colour

  // CLR_NONE takes the tree's own colour away again, and the next paint falls back to the system's
  // window colour.
  EXPECT_EQ(SendMessageW(tree, TVM_SETBKCOLOR, 0, LPARAM(CLR_NONE)), LRESULT(RGB(10, 20, 30)));
  PaintInto(tree, [](HDC dc) { EXPECT_EQ(GetPixel(dc, 199, 99), GetSysColor(COLOR_WINDOW)); });
}

TEST_F(TreeViewTest, TheRowUnderTheMouseIsDrawnHotWithTrackSelectUntilTheMouseLeaves) {
  SetWindowLongW(tree, GWL_STYLE, GetWindowLongW(tree, GWL_STYLE) | TVS_TRACKSELECT);
  Insert(u"one");
  HTREEITEM two = Insert(u"two");
  g_prepaintAnswer = CDRF_NOTIFYITEMDRAW;
  const RECT r = ItemRect(two, true);
  SendMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 1, r.top + 1));
  // Nothing to check in the pixels; painting is only needed to make the tree report its item
  // states.
  PaintInto(tree, [](HDC) {});
  ASSERT_EQ(g_itemStates.size(), 2u);
  EXPECT_FALSE(g_itemStates[0].second & CDIS_HOT);
  // ParentProc stores the item number cut to a DWORD, so the handle is cut the same way before
  // comparing.
  EXPECT_EQ(g_itemStates[1].first, DWORD(reinterpret_cast<UINT_PTR>(two)));
  EXPECT_TRUE(g_itemStates[1].second & CDIS_HOT);

  g_itemStates.clear();
  // Sent by hand, as the earlier move was too; no real pointer is over the tree.
  SendMessageW(tree, WM_MOUSELEAVE, 0, 0);
  PaintInto(tree, [](HDC) {});
  ASSERT_EQ(g_itemStates.size(), 2u);
  EXPECT_FALSE((g_itemStates[0].second | g_itemStates[1].second) & CDIS_HOT);

  // Without the style the row under the mouse is not hot.
  SetWindowLongW(tree, GWL_STYLE, GetWindowLongW(tree, GWL_STYLE) & ~TVS_TRACKSELECT);
  g_itemStates.clear();
  SendMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 1, r.top + 1));
  PaintInto(tree, [](HDC) {});
  ASSERT_EQ(g_itemStates.size(), 2u);
  EXPECT_FALSE(g_itemStates[1].second & CDIS_HOT);
}

TEST_F(TreeViewTest, InfoTipsAskTheParentAndShowInTheTreesTipWindowWhichCanBeDetached) {
  HWND tipTree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_INFOTIP, 0, 0, 200, 100, parent,
                                 nullptr, nullptr, nullptr);
  // The helpers work on the tree member, so the new tree takes its place and the fixture's waits
  // in tipTree until the end.
  std::swap(tree, tipTree);
  HTREEITEM one = Insert(u"one");
  HTREEITEM two = Insert(u"two");
  HWND tips = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  auto tipText = [&] {
    WCHAR buffer[64] = {};
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = tree;
    // The tool is named by both its window and its id, and the tree's handle serves as both. With
    // either one different the tip window would not find the text.
    ti.uId = reinterpret_cast<UINT_PTR>(tree);
    ti.lpszText = buffer;
    SendMessageW(tips, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&ti));
    return std::u16string(buffer);
  };
  // Moves just inside the item's label, in client coordinates, and sends the message directly so
  // that its effect is there on return.
  auto hover = [&](HTREEITEM item) {
    const RECT r = ItemRect(item, true);
    SendMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 1, r.top + 1));
  };

  g_infoTip = u"first\nline";
  hover(one);
  EXPECT_EQ(g_infoTipAsks, 1);
  EXPECT_TRUE(IsWindowVisible(tips));
  EXPECT_EQ(tipText(), u"first\nline");
  hover(one);  // the same row asks no more
  EXPECT_EQ(g_infoTipAsks, 1);

  g_infoTip.clear();  // an empty tip shows nothing
  // The new row does ask the parent, but the empty answer also takes down the tip of the row
  // before.
  hover(two);
  EXPECT_EQ(g_infoTipAsks, 2);
  EXPECT_FALSE(IsWindowVisible(tips));

  // Detached, the tree shows no tip; attached again, it does.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(tree, TVM_SETTOOLTIPS, 0, 0)), tips);
  g_infoTip = u"again";
  hover(one);
  EXPECT_FALSE(IsWindowVisible(tips));
  EXPECT_EQ(SendMessageW(tree, TVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0), 0);
  // The leave makes the tree forget the row it was over; otherwise the next move over row one
  // could pass as the same row and ask nothing.
  SendMessageW(tree, WM_MOUSELEAVE, 0, 0);
  hover(one);
  EXPECT_TRUE(IsWindowVisible(tips));
  EXPECT_EQ(tipText(), u"again");

  DestroyWindow(tree);
  EXPECT_FALSE(IsWindow(tips));  // the tree's own tip window goes with it
  // Puts the fixture's live tree back in place of the destroyed one.
  tree = tipTree;
}

TEST_F(TreeViewTest, ArrowKeysMoveTheCaretOverShownRowsAndOpenOrCloseItems) {
  HTREEITEM a = Insert(u"a");
  HTREEITEM child = Insert(u"child", a);
  HTREEITEM b = Insert(u"b");
  auto key = [&](WPARAM vk) { SendMessageW(tree, WM_KEYDOWN, vk, 0); };
  auto caret = [&] { return Next(TVGN_CARET); };
  key(VK_DOWN);  // no caret yet: nothing below nothing
  key(VK_UP);    // ...and Up starts at the first row
  EXPECT_EQ(caret(), a);
  key(VK_DOWN);
  EXPECT_EQ(caret(), b);  // the closed item's child is not shown
  key(VK_DOWN);
  EXPECT_EQ(caret(), b);  // the last row stays
  // Back from b to a, so that Right has a closed item with a child to open.
  key(VK_UP);
  key(VK_RIGHT);  // opens
  EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));
  EXPECT_EQ(caret(), a);
  key(VK_RIGHT);  // into the first child
  EXPECT_EQ(caret(), child);
  key(VK_LEFT);  // to the parent
  EXPECT_EQ(caret(), a);
  key(VK_LEFT);  // closes
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));
  std::vector<UINT> changes;
  // The last change came from Left going from the child to its parent. The closing after it moved
  // no caret and added no change.
  for (const Note& n : g_notes)
    if (n.code == TVN_SELCHANGEDW) changes.push_back(n.action);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), UINT(TVC_BYKEYBOARD));
}

TEST_F(TreeViewTest, EveryKeyIsToldToTheParentBeforeTheTreeMovesTheCaret) {
  HTREEITEM a = Insert(u"a");
  HTREEITEM b = Insert(u"b");
  Select(a);
  g_notes.clear();
  // Delete leaves just its own notice, so the one for Down follows directly at index 1. The
  // selection notices come after it, which is why only a lower bound is asserted.
  SendMessageW(tree, WM_KEYDOWN, VK_DELETE, 0);
  SendMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_GE(g_notes.size(), 2u);
  EXPECT_EQ(g_notes[0].code, UINT(TVN_KEYDOWN));
  EXPECT_EQ(g_notes[0].action, UINT(VK_DELETE));
  EXPECT_EQ(g_notes[1].code, UINT(TVN_KEYDOWN));
  EXPECT_EQ(g_notes[1].action, UINT(VK_DOWN));
  EXPECT_EQ(Next(TVGN_CARET), b);  // the key still moves the caret
  EXPECT_EQ(Next(TVGN_ROOT), a);  // and Delete is only the parent's to act on
  // A parent that destroys the tree on the key leaves nothing for the tree to do.
  g_destroyOn = TVN_KEYDOWN;
  // Up from b would select a, but the window is gone when the notice returns, so the tree must
  // stop there.
  SendMessageW(tree, WM_KEYDOWN, VK_UP, 0);
  EXPECT_FALSE(IsWindow(tree));
}

}  // namespace
