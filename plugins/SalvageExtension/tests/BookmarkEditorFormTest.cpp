// The Bookmark Editor over a store that serves one small document: the browser's bookmark
// commands off while it is shown, a rename, a delete and its undo given back to the store at the
// close (and nothing when nothing changed), a store that cannot be read, the sizes kept for the
// next show, and the limits of the undo list and the folder history.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "editor/BookmarkEditorForm.h"
#include "framework/Graphics.h"
#include "framework/WindowUtilities.h"
#include "platform/commctrl/header.h"
#include "platform/commctrl/listview.h"
#include "platform/commctrl/tooltip.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/clock.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "model/SalvageHelpers.h"
#include "recovery/SalvageExtensionMain.h"
#include "tests/BookmarkEditorServices.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/imm.h"
#include "platform/user/menu.h"
#include "platform/utf16.h"

namespace {

using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;

constexpr char16_t kWork[] = u"{10000000-0000-0000-0000-000000000001}";
constexpr char16_t kAlpha[] = u"{10000000-0000-0000-0000-000000000002}";
constexpr char16_t kBeta[] = u"{10000000-0000-0000-0000-000000000003}";

// The root holds the folder "Work" (the bookmarks "alpha" and "beta") and the bookmark "gamma".
constexpr char16_t kDocument[] = uR"({"Items":{
  "{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
  "{10000000-0000-0000-0000-000000000001}":{"type":"folder","name":"Work"},
  "{10000000-0000-0000-0000-000000000002}":{"type":"item","name":"alpha","uri":"http://alpha.example/"},
  "{10000000-0000-0000-0000-000000000003}":{"type":"item","name":"beta","uri":"http://beta.example/"},
  "{10000000-0000-0000-0000-000000000004}":{"type":"item","name":"gamma","uri":"http://gamma.example/"}},
 "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
  {"{10000000-0000-0000-0000-000000000001}":["{10000000-0000-0000-0000-000000000002}","{10000000-0000-0000-0000-000000000003}"]},
  "{10000000-0000-0000-0000-000000000004}"]}})";

class BookmarkEditorFormTest : public ::testing::Test {
 protected:
  BookmarkEditorFormTest() { store.document = kDocument; }

  // The row of the list whose title is the text; -1 when there is none.
  static int RowOf(TBookmarkEditorForm& form, const std::u16string& title) {
    for (int row = 0; row < int(SendMessageW(form.List(), LVM_GETITEMCOUNT, 0, 0)); ++row) {
      char16_t text[64] = {};
      LVITEMW item{};
      item.pszText = text;
      item.cchTextMax = 64;
      SendMessageW(form.List(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      if (title == text) return row;
    }
    return -1;
  }
  static void Choose(TBookmarkEditorForm& form, const std::u16string& title) {
    const int row = RowOf(form, title);
    ASSERT_GE(row, 0) << tw::Utf16ToUtf8(title);
    SetFocus(form.List());
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(form.List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
  static void OpenWork(TBookmarkEditorForm& form) {
    Choose(form, u"Work");
    SendMessageW(form.List(), WM_KEYDOWN, VK_RETURN, 0);
  }
  // F2, the new title typed over the old, Enter.
  static void Rename(TBookmarkEditorForm& form, const std::u16string& title, const std::u16string& renamed) {
    Choose(form, title);
    SendMessageW(form.List(), WM_KEYDOWN, 0x71, 0);
    ASSERT_TRUE(form.TitleEditor());
    SetWindowTextW(form.TitleEditor(), renamed.c_str());
    SendMessageW(form.TitleEditor(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(form.TitleEditor());
  }
  std::size_t Updates() const {
    std::size_t count = 0;
    for (const auto& fired : events.fired) count += fired.id == u"BookmarkManagerV3.Update";
    return count;
  }
  std::unique_ptr<TBookmarkEditorForm> MakeForm() {
    return std::make_unique<TBookmarkEditorForm>(wrap.Get(), nullptr, bookmarkLang.Get(), lang);
  }

  tw::testing::ScopedPlatformRoot root;
  core_library::testing::FakeSkinResources skin;  // outlives the service core that may hold it
  BookmarkEditorServices services;
  FakeBookmarkStore& store = services.store;
  FakeEventService& events = services.events;
  FakePropertyService& properties = services.properties;
  TestServiceCore& core = services.core;
  ComPtr<IServiceCoreWrap>& wrap = services.wrap;
  TRecoveryManLangEx* lang = TRecoveryManLangFactory::GetLang(1041, nullptr);
  ComPtr<IBookmarkItemLang> bookmarkLang = TBookmarkItemLangImpl::Make();
  tw::testing::ScriptedBoxes boxes;
};

TEST_F(BookmarkEditorFormTest, ARenameGoesBackToTheStoreAsTheWholeDocumentAtTheClose) {
  auto form = MakeForm();
  form->ShowForm();
  ASSERT_TRUE(form->Visible());
  EXPECT_EQ(store.enabled, std::vector<bool>{false});
  EXPECT_EQ(RowOf(*form, u"Work"), 0);
  OpenWork(*form);
  ASSERT_EQ(RowOf(*form, u"alpha"), 0);
  const long long beforeRename = NowUnixTime();
  Rename(*form, u"alpha", u"Renamed");
  const long long afterRename = NowUnixTime();
  EXPECT_EQ(RowOf(*form, u"Renamed"), 0);
  // What the store is given is the loaded document with the rename, and nothing else. The rename
  // stamps the bookmark with the second it was made in, which the expected copy takes over.
  auto expected = CreateBookmarkDataFromText(kDocument, nullptr);
  ComPtr<IBookmarkContainer> work = expected->Get_RootFolder()->Get_Items()->Get_Item(0)->AsContainer();
  work->Get_Items()->Get_Item(0)->Set_Name(u"Renamed");
  EXPECT_TRUE(store.imported.empty());
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(store.enabled, (std::vector<bool>{false, true}));
  ASSERT_EQ(store.imported.size(), 1u);
  auto imported = CreateBookmarkDataFromText(store.imported[0], nullptr);
  ASSERT_TRUE(imported);
  const long long stamped =
      imported->Get_RootFolder()->Get_Items()->Get_Item(0)->AsContainer()->Get_Items()->Get_Item(0)->Get_LastUpdateTime();
  EXPECT_GE(stamped, beforeRename);
  EXPECT_LE(stamped, afterRename);
  work->Get_Items()->Get_Item(0)->Set_LastUpdateTime(stamped);
  EXPECT_EQ(imported->GetJSONText(), expected->GetJSONText());
  EXPECT_EQ(Updates(), 1u);
}

TEST_F(BookmarkEditorFormTest, OpeningAndClosingWithoutAnEditOrWithAnUnchangedTitleGivesNothingBack) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  Rename(*form, u"beta", u"beta");
  // Escape leaves the title as it was.
  Choose(*form, u"alpha");
  SendMessageW(form->List(), WM_KEYDOWN, 0x71, 0);
  SetWindowTextW(form->TitleEditor(), u"dropped");
  SendMessageW(form->TitleEditor(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(RowOf(*form, u"alpha"), 0);
  EXPECT_EQ(form->UndoCount(), 0u);
  form->Close();
  EXPECT_TRUE(store.imported.empty());
  EXPECT_EQ(Updates(), 0u);
  EXPECT_EQ(store.enabled, (std::vector<bool>{false, true}));
}

TEST_F(BookmarkEditorFormTest, AStoreThatCannotBeReadIsToldAndTheWindowStaysHidden) {
  for (const HRESULT result : {E_FAIL, S_OK}) {
    store.exportResult = result;
    store.document = u"not json";
    std::u16string message;
    boxes.Do([&](const tw::ModalBoxInfo& shown) {
      WCHAR text[256] = {};
      GetWindowTextW(GetDlgItem(shown.box, 0xFFFF), text, 256);
      message = text;
      PostMessageW(shown.box, WM_COMMAND, IDOK, 0);
    });
    auto form = MakeForm();
    form->ShowForm();
    EXPECT_EQ(message, lang->GetBOOKMARK_EDITOR_DATA_READ_FAILED());
    EXPECT_FALSE(form->Visible());
    form->Close();
    EXPECT_TRUE(store.enabled.empty());
    EXPECT_TRUE(store.imported.empty());
  }
}

TEST_F(BookmarkEditorFormTest, DeleteAsksFirstAndUndoBringsTheRowBackChosen) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  // No leaves the document and the undo list as they were.
  boxes.Press(IDNO);
  Choose(*form, u"beta");
  SendMessageW(form->List(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(RowOf(*form, u"beta"), 1);
  EXPECT_EQ(form->UndoCount(), 0u);
  boxes.Press(IDYES);
  SendMessageW(form->List(), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(RowOf(*form, u"beta"), -1);
  EXPECT_EQ(form->UndoCount(), 1u);
  form->Undo();
  EXPECT_EQ(form->UndoCount(), 0u);
  ASSERT_EQ(RowOf(*form, u"beta"), 1);  // the same folder shown again, the row chosen again
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
  // The undo changed the document: it goes back, holding "beta" again.
  form->Close();
  ASSERT_EQ(store.imported.size(), 1u);
  EXPECT_NE(store.imported[0].find(u"\"beta\""), std::u16string::npos);
}

TEST_F(BookmarkEditorFormTest, PermanentItemsAreNeitherDeletedCutCopiedNorRenamed) {
  store.document = uR"({"Items":{
    "{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
    "{00000000-0000-0000-1000-000000000004}":{"type":"folder","name":"Bar","permanent":1}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["{00000000-0000-0000-1000-000000000004}"]}})";
  bookmarkLang->Set_BOOKMARK_BOOKMARKBAR(u"Bar");  // a permanent folder shows its text of the language
  auto form = MakeForm();
  form->ShowForm();
  Choose(*form, u"Bar");
  SendMessageW(form->List(), WM_KEYDOWN, VK_DELETE, 0);
  SendMessageW(form->List(), WM_KEYDOWN, 0x71, 0);
  EXPECT_FALSE(form->TitleEditor());
  form->Cut();
  form->Copy();
  EXPECT_EQ(form->ClipboardCount(), 0u);
  EXPECT_TRUE(boxes.shown().empty());  // not even asked
  EXPECT_EQ(RowOf(*form, u"Bar"), 0);
  form->Close();
  EXPECT_TRUE(store.imported.empty());
}

TEST_F(BookmarkEditorFormTest, TheSizesOfTheLastCloseComeBackAndMissingOnesKeepTheDesign) {
  auto form = MakeForm();
  form->ShowForm();
  RECT design{};
  GetWindowRect(form->Window(), &design);
  const LRESULT titleWidth = SendMessageW(form->List(), LVM_GETCOLUMNWIDTH, 0, 0);
  form->Close();
  EXPECT_EQ(properties.values[u"client.BookmarkEditor-Width"], tw::Utf8ToUtf16(std::to_string(design.right - design.left)));
  EXPECT_EQ(properties.values[u"client.BookmarkEditor-Column_0"], tw::Utf8ToUtf16(std::to_string(titleWidth)));
  properties.values[u"client.BookmarkEditor-Width"] = u"500";
  properties.values[u"client.BookmarkEditor-Height"] = u"420";
  properties.values[u"client.BookmarkEditor-Column_0"] = u"90";
  properties.values[u"client.BookmarkEditor-Column_1"] = u"110";
  properties.values[u"client.BookmarkEditor-FolderTreeWidth"] = u"140";
  form->ShowForm();
  RECT shown{};
  GetWindowRect(form->Window(), &shown);
  EXPECT_EQ(shown.right - shown.left, 500);
  EXPECT_EQ(shown.bottom - shown.top, 420);
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETCOLUMNWIDTH, 0, 0), 90);
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETCOLUMNWIDTH, 1, 0), 110);
  RECT tree{};
  GetWindowRect(form->Tree(), &tree);
  EXPECT_EQ(tree.right - tree.left, 140);
}

// The divider between the tree and the list shows the sizing cursor and, dragged, gives the
// tree its width, which the close keeps for the next show.
TEST_F(BookmarkEditorFormTest, TheDividerDraggedWidensTheTreeAndTheCloseKeepsItsWidth) {
  auto form = MakeForm();
  form->ShowForm();
  RECT tree{};
  GetWindowRect(form->Tree(), &tree);
  ASSERT_EQ(tree.right - tree.left, 150);
  POINT gap{tree.right + 1, (tree.top + tree.bottom) / 2};
  ScreenToClient(form->Window(), &gap);
  POINT screen = gap;
  ClientToScreen(form->Window(), &screen);
  SetCursorPos(screen.x, screen.y);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_TRUE(SendMessageW(form->Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Window()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
  SendMessageW(form->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(gap.x, gap.y));
  SendMessageW(form->Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(gap.x + 40, gap.y));
  SendMessageW(form->Window(), WM_LBUTTONUP, 0, MAKELPARAM(gap.x + 40, gap.y));
  GetWindowRect(form->Tree(), &tree);
  EXPECT_EQ(tree.right - tree.left, 190);
  RECT list{};
  GetWindowRect(form->List(), &list);
  EXPECT_EQ(list.left, tree.right + 4);
  // Once let go, the mouse moves nothing.
  SendMessageW(form->Window(), WM_MOUSEMOVE, 0, MAKELPARAM(gap.x + 80, gap.y));
  form->Close();
  EXPECT_EQ(properties.values[u"client.BookmarkEditor-FolderTreeWidth"], u"190");
}

TEST_F(BookmarkEditorFormTest, TwentyTwoRenamesKeepTheTwentyNewestStepsAndUndoingThemAllReturnsToTheSecond) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  std::u16string title = u"alpha";
  for (int i = 1; i <= 22; ++i) {
    const std::u16string next = u"alpha " + tw::Utf8ToUtf16(std::to_string(i));
    Rename(*form, title, next);
    title = next;
  }
  EXPECT_EQ(form->UndoCount(), 20u);
  for (int i = 0; i < 25; ++i) form->Undo();
  EXPECT_EQ(form->UndoCount(), 0u);
  EXPECT_EQ(RowOf(*form, u"alpha 2"), 0);
}

// The ids of the rows the list shows, in order.
std::vector<std::u16string> RowIds(TBookmarkEditorForm& form) {
  std::vector<std::u16string> ids;
  for (INT i = 0; form.ListItems() && i < form.ListItems()->Count(); ++i) ids.push_back(form.ListItems()->Get_Item(i)->Get_GuidStr());
  return ids;
}

// A cut moves the very items at the first paste and copies at later ones; a copy pastes new
// copies each time.
TEST_F(BookmarkEditorFormTest, TheFirstPasteOfACutMovesTheItemsAndLaterOnesPasteCopies) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  boxes.Press(IDYES);
  Choose(*form, u"alpha");
  form->Cut();
  EXPECT_EQ(RowIds(*form), std::vector<std::u16string>{kBeta});
  EXPECT_EQ(form->ClipboardCount(), 1u);
  ASSERT_TRUE(form->SelectFolder(form->Document()->Get_RootFolder().Get()));
  SetFocus(form->List());
  form->Paste();
  form->Paste();
  std::vector<std::u16string> root = RowIds(*form);
  ASSERT_EQ(root.size(), 4u);  // Work, gamma, then alpha itself and a copy of it
  EXPECT_EQ(root[2], kAlpha);
  EXPECT_NE(root[3], kAlpha);
  EXPECT_EQ(form->ListItems()->Get_Item(3)->Get_Name(), u"alpha");
  // Copied entries are copies from the start: no paste places the original.
  Choose(*form, u"gamma");
  form->Copy();
  form->Paste();
  EXPECT_NE(RowIds(*form).back(), u"{10000000-0000-0000-0000-000000000004}");
  EXPECT_EQ(form->ListItems()->Get_Item(4)->Get_Name(), u"gamma");
  EXPECT_EQ(form->UndoCount(), 4u);  // the cut and three pastes; the copy changed nothing
  form->Undo();
  form->Undo();
  form->Undo();
  EXPECT_EQ(RowOf(*form, u"alpha"), -1);
}

// The middle of a row of the list, in the list's client area.
LPARAM ListRowPoint(HWND list, int row) {
  RECT rect{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
  return MAKELPARAM(10, (rect.top + rect.bottom) / 2);
}

TBookmarkTreeViewNode* NodeOfTreeItem(TBookmarkEditorForm& form, HTREEITEM item) {
  TVITEMW read{};
  read.mask = TVIF_PARAM | TVIF_HANDLE;
  read.hItem = item;
  if (!item || !SendMessageW(form.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read))) return nullptr;
  return static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(read.lParam));
}

// The tree's row of the folder.
HTREEITEM TreeItemOfId(TBookmarkEditorForm& form, const std::u16string& id) {
  HTREEITEM found = nullptr;
  std::vector<HTREEITEM> pending{reinterpret_cast<HTREEITEM>(SendMessageW(form.Tree(), TVM_GETNEXTITEM, TVGN_ROOT, 0))};
  while (!pending.empty() && !found) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    if (!item) continue;
    TVITEMW read{};
    read.mask = TVIF_PARAM | TVIF_HANDLE;
    read.hItem = item;
    SendMessageW(form.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    auto* node = static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(read.lParam));
    if (node && node->BookmarkItem() && node->BookmarkItem()->Get_GuidStr() == id) found = item;
    pending.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(form.Tree(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))));
    pending.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(form.Tree(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
  }
  return found;
}

// A point of the tree's row of the folder, `fraction` of the way down it, in the form's client
// area (or the tree's).
LPARAM TreeRowPoint(TBookmarkEditorForm& form, const std::u16string& id, double fraction = 0.5, bool inTree = false) {
  RECT rect{};
  *reinterpret_cast<HTREEITEM*>(&rect) = TreeItemOfId(form, id);
  SendMessageW(form.Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
  POINT at{rect.left + 5, rect.top + int((rect.bottom - rect.top) * fraction)};
  if (inTree) return MAKELPARAM(at.x, at.y);
  MapWindowPoints(form.Tree(), form.Window(), &at, 1);
  return MAKELPARAM(at.x, at.y);
}

// A row pressed, dragged and let go over a folder of the tree, with the keys given at the release.
void DragRowToFolder(TBookmarkEditorForm& form, int row, const std::u16string& folder, WPARAM keys) {
  SetFocus(form.List());
  SendMessageW(form.List(), WM_LBUTTONDOWN, MK_LBUTTON, ListRowPoint(form.List(), row));
  SendMessageW(form.List(), WM_MOUSEMOVE, MK_LBUTTON, ListRowPoint(form.List(), row) + 40);
  const LPARAM over = TreeRowPoint(form, folder);
  SendMessageW(form.Window(), WM_MOUSEMOVE, MK_LBUTTON | keys, over);
  SendMessageW(form.Window(), WM_LBUTTONUP, keys, over);
}

// Rows dragged onto a folder of the tree move into it, or go as copies with Ctrl; a folder is
// never dropped into itself.
TEST_F(BookmarkEditorFormTest, RowsDraggedOntoAFolderMoveIntoItOrCopyWithCtrl) {
  auto form = MakeForm();
  form->ShowForm();
  ASSERT_EQ(RowOf(*form, u"gamma"), 1);
  DragRowToFolder(*form, 1, kWork, 0);
  EXPECT_EQ(RowIds(*form), std::vector<std::u16string>{kWork});
  DragRowToFolder(*form, 0, kWork, 0);  // Work onto itself
  EXPECT_EQ(RowIds(*form), std::vector<std::u16string>{kWork});
  EXPECT_EQ(form->UndoCount(), 1u);
  OpenWork(*form);
  EXPECT_EQ(RowOf(*form, u"gamma"), 2);
  DragRowToFolder(*form, 0, u"{00000000-0000-0000-1000-000000000001}", MK_CONTROL);
  EXPECT_EQ(RowIds(*form).size(), 3u);  // alpha stays in Work
  ASSERT_TRUE(form->SelectFolder(form->Document()->Get_RootFolder().Get()));
  ASSERT_EQ(RowOf(*form, u"alpha"), 1);
  EXPECT_NE(RowIds(*form)[1], kAlpha);  // a copy with an id of its own
}

// A row dragged within the list before another goes there as one step of undo, which puts it
// back; the list's own mark shows the place while the drag lasts.
TEST_F(BookmarkEditorFormTest, ARowDraggedWithinTheListGoesBeforeTheRowUnderItAsOneUndoStep) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  ASSERT_EQ(RowIds(*form), (std::vector<std::u16string>{kAlpha, kBeta}));
  SetFocus(form->List());
  SendMessageW(form->List(), WM_LBUTTONDOWN, MK_LBUTTON, ListRowPoint(form->List(), 1));
  SendMessageW(form->List(), WM_MOUSEMOVE, MK_LBUTTON, ListRowPoint(form->List(), 1) + 40);
  RECT first{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(form->List(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  POINT over{10, first.top + 2};
  MapWindowPoints(form->List(), form->Window(), &over, 1);
  SendMessageW(form->Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
  EXPECT_EQ(form->ListView()->InsertionMark(), (TBookmarkListView::TDropPosition{0, TBookmarkListView::bimInsert}));
  SendMessageW(form->Window(), WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
  EXPECT_EQ(RowIds(*form), (std::vector<std::u16string>{kBeta, kAlpha}));
  EXPECT_EQ(form->ListView()->InsertionMark().index, -1);
  EXPECT_EQ(form->UndoCount(), 1u);
  form->Undo();
  EXPECT_EQ(RowIds(*form), (std::vector<std::u16string>{kAlpha, kBeta}));
}

// The tree's folders directly under the root's node, by name.
std::vector<std::u16string> TreeFoldersOfRoot(TBookmarkEditorForm& form) {
  std::vector<std::u16string> names;
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(form.Tree(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(form.Tree(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
       item; item = reinterpret_cast<HTREEITEM>(SendMessageW(form.Tree(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    TVITEMW read{};
    read.mask = TVIF_PARAM | TVIF_HANDLE;
    read.hItem = item;
    SendMessageW(form.Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    auto* node = static_cast<TBookmarkTreeViewNode*>(reinterpret_cast<TTarnwickTreeViewNode*>(read.lParam));
    names.push_back(node && node->BookmarkItem() ? node->BookmarkItem()->Get_Name() : u"?");
  }
  return names;
}

void Pump();

// The root holds the folders A, B (holding B1), C and the built-in folder P.
constexpr char16_t kFolders[] = uR"({"Items":{
  "{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
  "{20000000-0000-0000-0000-000000000001}":{"type":"folder","name":"A"},
  "{20000000-0000-0000-0000-000000000002}":{"type":"folder","name":"B"},
  "{20000000-0000-0000-0000-000000000003}":{"type":"folder","name":"B1"},
  "{20000000-0000-0000-0000-000000000004}":{"type":"folder","name":"C"},
  "{20000000-0000-0000-0000-000000000005}":{"type":"folder","name":"P","permanent":1}},
 "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
  "{20000000-0000-0000-0000-000000000001}",
  {"{20000000-0000-0000-0000-000000000002}":["{20000000-0000-0000-0000-000000000003}"]},
  "{20000000-0000-0000-0000-000000000004}","{20000000-0000-0000-0000-000000000005}"]}})";

std::u16string FolderId(char16_t name, bool inner = false) {
  const char16_t digit = inner ? u'3' : name == u'A' ? u'1' : name == u'B' ? u'2' : name == u'C' ? u'4' : u'5';
  return std::u16string(u"{20000000-0000-0000-0000-00000000000") + digit + u"}";
}

// The folder's items by name, each folder's own in brackets after it.
std::string Outline(IBookmarkFolder* folder) {
  std::string text;
  const auto items = folder->Get_Items();
  for (int i = 0; i < items->Count(); ++i) {
    const auto item = items->Get_Item(i);
    text += (text.empty() ? "" : " ") + tw::Utf16ToUtf8(item->Get_Name());
    if (auto inner = item->AsFolder(); inner && inner->Get_Items()->Count()) text += "[" + Outline(inner.Get()) + "]";
  }
  return text;
}

// The left button pressed on the tree's row at the point and moved on far enough to drag it, as
// the key state has it while the button is down.
void PressAndDragInTree(TBookmarkEditorForm& form, LPARAM start) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_LBUTTON] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(form.Tree(), WM_LBUTTONDOWN, MK_LBUTTON, start);
  SendMessageW(form.Tree(), WM_MOUSEMOVE, MK_LBUTTON, start + 10 * 65536);
  keys[VK_LBUTTON] = 0;
  SetKeyboardState(keys);
}

// A folder of the tree pressed, dragged and let go `fraction` of the way down the row of another,
// with the keys given at the release; the insertion mark shown just before the release.
TBookmarkEditorForm::TBookmarkTreeViewInsertionMode DragFolderToFolder(TBookmarkEditorForm& form, const std::u16string& from,
                                                                      const std::u16string& to, double fraction, WPARAM keys) {
  SetFocus(form.Tree());
  const LPARAM start = TreeRowPoint(form, from, 0.5, true);
  PressAndDragInTree(form, start);
  const LPARAM over = TreeRowPoint(form, to, fraction);
  SendMessageW(form.Window(), WM_MOUSEMOVE, MK_LBUTTON | keys, over);
  const auto shown = form.InsertionMark().mode;
  SendMessageW(form.Window(), WM_LBUTTONUP, keys, over);
  EXPECT_EQ(form.InsertionMark().mode, TBookmarkEditorForm::btimNone) << "the mark outlived the drag";
  return shown;
}

// A folder dragged onto the top third of a row goes before the row's folder, onto the middle
// into it, onto the bottom third after it, or as the first child of an open folder with
// children; with Ctrl a copy goes and the folder stays. A line beside a built-in folder becomes a
// drop into the folder; a folder never goes into itself or below itself, and a built-in one is
// never dragged. Each drop is one step that Ctrl+Z takes back.
TEST_F(BookmarkEditorFormTest, AFolderDraggedInTheTreeGoesBeforeIntoOrAfterTheFolderUnderIt) {
  using Form = TBookmarkEditorForm;
  const struct {
    char16_t from, to;
    bool toInner;
    double fraction;
    WPARAM keys;
    Form::TBookmarkTreeViewInsertionMode mark;
    const char* outline;
  } cases[] = {
      {u'A', u'C', false, 0.1, 0, Form::btimUpper, "B[B1] A C P"},
      {u'A', u'C', false, 0.5, 0, Form::btimMiddle, "B[B1] C[A] P"},
      {u'C', u'A', false, 0.9, 0, Form::btimLowerSibling, "A C B[B1] P"},
      {u'A', u'B', false, 0.9, 0, Form::btimLowerChild, "B[A B1] C P"},
      {u'A', u'B', true, 0.1, 0, Form::btimUpper, "B[A B1] C P"},
      {u'C', u'B', false, 0.1, 0, Form::btimUpper, "A C B[B1] P"},
      {u'A', u'C', false, 0.1, MK_CONTROL, Form::btimUpper, "A B[B1] A C P"},
      {u'A', u'P', false, 0.1, 0, Form::btimMiddle, "B[B1] C P[A]"},      // before a built-in folder
      {u'B', u'C', false, 0.9, 0, Form::btimMiddle, "A C[B[B1]] P"},      // after C comes the built-in P
      {u'B', u'B', true, 0.5, 0, Form::btimNone, "A B[B1] C P"},          // into its own child
      {u'B', u'B', false, 0.1, 0, Form::btimNone, "A B[B1] C P"},         // onto itself
      {u'P', u'A', false, 0.5, 0, Form::btimNone, "A B[B1] C P"},         // a built-in folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.from)) + " onto " + char(c.to) + (c.toInner ? "1" : "") + " at " +
                 std::to_string(c.fraction) + (c.keys ? " with Ctrl" : ""));
    store.document = kFolders;
    auto form = MakeForm();
    form->ShowForm();
    SendMessageW(form->Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(TreeItemOfId(*form, FolderId(u'B'))));
    const std::string before = Outline(form->Document()->Get_RootFolder().Get());
    EXPECT_EQ(DragFolderToFolder(*form, FolderId(c.from), FolderId(c.to, c.toInner), c.fraction, c.keys), c.mark);
    EXPECT_EQ(Outline(form->Document()->Get_RootFolder().Get()), c.outline);
    if (c.mark == Form::btimNone) {
      EXPECT_EQ(form->UndoCount(), 0u);
      continue;
    }
    // The folder placed is the one chosen, its own contents in the list.
    TBookmarkTreeViewNode* chosen = NodeOfTreeItem(*form, reinterpret_cast<HTREEITEM>(
        SendMessageW(form->Tree(), TVM_GETNEXTITEM, TVGN_CARET, 0)));
    ASSERT_TRUE(chosen && chosen->BookmarkItem());
    EXPECT_EQ(chosen->BookmarkItem()->Get_Name(), std::u16string(1, c.from));
    EXPECT_EQ(chosen->BookmarkItem()->Get_GuidStr() == FolderId(c.from), !c.keys);
    form->Undo();
    EXPECT_EQ(Outline(form->Document()->Get_RootFolder().Get()), before);
  }
}

// A drag resting on a closed folder opens it after half a second.
TEST_F(BookmarkEditorFormTest, ADragRestingOnAClosedFolderOpensIt) {
  tw::testing::VirtualClock clock;
  store.document = kFolders;
  auto form = MakeForm();
  form->ShowForm();
  HTREEITEM b = TreeItemOfId(*form, FolderId(u'B'));
  ASSERT_FALSE(SendMessageW(form->Tree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED) & TVIS_EXPANDED);
  SetFocus(form->Tree());
  const LPARAM start = TreeRowPoint(*form, FolderId(u'A'), 0.5, true);
  PressAndDragInTree(*form, start);
  SendMessageW(form->Window(), WM_MOUSEMOVE, MK_LBUTTON, TreeRowPoint(*form, FolderId(u'B')));
  ASSERT_EQ(form->InsertionMark().mode, TBookmarkEditorForm::btimMiddle);
  clock.Advance(400);
  Pump();
  EXPECT_FALSE(SendMessageW(form->Tree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED) & TVIS_EXPANDED);
  clock.Advance(150);
  Pump();
  EXPECT_TRUE(SendMessageW(form->Tree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED) & TVIS_EXPANDED);
  SendMessageW(form->Window(), WM_LBUTTONUP, 0, TreeRowPoint(*form, FolderId(u'B')));
  EXPECT_EQ(Outline(form->Document()->Get_RootFolder().Get()), "B[B1 A] C P");
}

// A drag held over the lower half of the tree's bottom row scrolls the tree a row at a time, and
// stops where the pointer leaves it.
TEST_F(BookmarkEditorFormTest, ADragAtTheTreesBottomRowScrollsIt) {
  tw::testing::VirtualClock clock;
  std::u16string items, order;
  for (int i = 0; i < 30; ++i) {
    const std::u16string id = u"{40000000-0000-0000-0000-0000000000" + std::u16string(1, u'0' + i / 10) + char16_t(u'0' + i % 10) + u"}";
    items += u",\"" + id + u"\":{\"type\":\"folder\",\"name\":\"F" + tw::Utf8ToUtf16(std::to_string(i)) + u"\"}";
    order += (i ? u",\"" : u"\"") + id + u"\"";
  }
  store.document = u"{\"Items\":{\"{00000000-0000-0000-1000-000000000001}\":{\"type\":\"folder\",\"name\":\"\",\"permanent\":1}" +
                   items + u"},\"TreeStructures\":{\"{00000000-0000-0000-1000-000000000001}\":[" + order + u"]}}";
  auto form = MakeForm();
  form->ShowForm();
  const auto firstShown = [&] {
    return reinterpret_cast<HTREEITEM>(SendMessageW(form->Tree(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  };
  HTREEITEM top = firstShown();
  SetFocus(form->Tree());
  const LPARAM start = TreeRowPoint(*form, u"{40000000-0000-0000-0000-000000000000}", 0.5, true);
  PressAndDragInTree(*form, start);
  RECT tree{};
  GetClientRect(form->Tree(), &tree);
  POINT bottom{20, tree.bottom - 3};
  ClientToScreen(form->Tree(), &bottom);
  SetCursorPos(bottom.x, bottom.y);
  POINT inForm = bottom;
  ScreenToClient(form->Window(), &inForm);
  SendMessageW(form->Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(inForm.x, inForm.y));
  ASSERT_NE(form->InsertionMark().mode, TBookmarkEditorForm::btimNone);
  clock.Advance(45);
  Pump();
  EXPECT_NE(firstShown(), top) << "no row scrolled in";
  const HTREEITEM once = firstShown();
  clock.Advance(45);
  Pump();
  EXPECT_NE(firstShown(), once);
  POINT middle{20, tree.bottom / 2};
  ClientToScreen(form->Tree(), &middle);
  SetCursorPos(middle.x, middle.y);
  const HTREEITEM held = firstShown();
  clock.Advance(100);
  Pump();
  EXPECT_EQ(firstShown(), held) << "the tree went on scrolling away from its edge";
  SendMessageW(form->Window(), WM_LBUTTONUP, 0, MAKELPARAM(inForm.x, inForm.y));
}

// F2 in the tree renames the chosen folder in place; the built-in root keeps its name.
TEST_F(BookmarkEditorFormTest, F2InTheTreeRenamesTheChosenFolderButNotABuiltInOne) {
  auto form = MakeForm();
  form->ShowForm();
  SetFocus(form->Tree());
  SendMessageW(form->Tree(), WM_KEYDOWN, 0x71, 0);  // on the root
  EXPECT_EQ(SendMessageW(form->Tree(), TVM_GETEDITCONTROL, 0, 0), 0);
  OpenWork(*form);
  SetFocus(form->Tree());
  SendMessageW(form->Tree(), WM_KEYDOWN, 0x71, 0);
  auto editor = reinterpret_cast<HWND>(SendMessageW(form->Tree(), TVM_GETEDITCONTROL, 0, 0));
  ASSERT_TRUE(editor);
  SetWindowTextW(editor, u"Jobs");
  SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(form->UndoCount(), 1u);
  ASSERT_TRUE(form->SelectFolder(form->Document()->Get_RootFolder().Get()));
  EXPECT_EQ(RowOf(*form, u"Jobs"), 0);
  form->Undo();  // back in the renamed folder, chosen when the step began
  EXPECT_EQ(RowOf(*form, u"alpha"), 0);
  ASSERT_TRUE(form->SelectFolder(form->Document()->Get_RootFolder().Get()));
  EXPECT_EQ(RowOf(*form, u"Work"), 0);
}

int TreeRoots(HWND tree) {
  int count = 0;
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
       item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
    ++count;
  return count;
}

void Pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void TypeInto(HWND box, const std::u16string& text) {
  for (char16_t c : text) SendMessageW(box, WM_CHAR, c, 0);
}

// The pixels of the search box's text area drawn in the placeholder's grey.
int PlaceholderInk(HWND box) {
  RECT client{};
  GetClientRect(box, &client);
  TBitmap picture(client.right, client.bottom);
  SendMessageW(box, WM_PAINT, reinterpret_cast<WPARAM>(picture.Canvas()), 0);
  int grey = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const DWORD pixel = picture.ScanLine(y)[x];
      const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      grey += r == g && g == b && r >= 0x70 && r <= 0x80;
    }
  return grey;
}

// An empty search box without the keyboard shows "ブックマーク検索" in grey; with the keyboard or
// with text it does not. The clear button shows with the first character, and a click on it
// empties the box.
TEST_F(BookmarkEditorFormTest, TheEmptySearchBoxShowsItsPlaceholderAndTheClearButtonComesWithText) {
  auto form = MakeForm();
  form->ShowForm();
  SetFocus(form->Tree());
  EXPECT_GT(PlaceholderInk(form->SearchBox()), 20);
  EXPECT_FALSE(IsWindowVisible(form->SearchClearButton()));
  SetFocus(form->SearchBox());
  EXPECT_EQ(PlaceholderInk(form->SearchBox()), 0);
  TypeInto(form->SearchBox(), u"al");
  EXPECT_TRUE(IsWindowVisible(form->SearchClearButton()));
  SetFocus(form->Tree());
  EXPECT_LT(PlaceholderInk(form->SearchBox()), 5);  // the typed text's edges at most
  SendMessageW(form->SearchClearButton(), BM_CLICK, 0, 0);
  EXPECT_EQ(GetWindowTextLengthW(form->SearchBox()), 0);
  EXPECT_FALSE(IsWindowVisible(form->SearchClearButton()));
}

// The box looks hovered while the pointer is over it, wherever the keyboard is; focused once the
// pointer has left with the keyboard inside; resting with neither. A wide window never makes it
// wider than its design.
TEST_F(BookmarkEditorFormTest, TheSearchBoxLooksHoveredFocusedOrResting) {
  skin.skinFolder = tw::Utf8ToUtf16(root.path() + "/skin/");
  ::WritePng(root.path() + "/skin/widget/module/BookmarkEditor/search_back.png", 72, 25);
  core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&skin));
  auto form = MakeForm();
  form->ShowForm();
  HWND box = GetParent(form->SearchBox());
  RECT inside{}, list{};
  GetWindowRect(box, &inside);
  GetWindowRect(form->List(), &list);
  const POINT over{inside.left + 3, inside.top + 3}, away{list.left + 40, list.top + 60};
  const auto moveTo = [&](POINT at) {
    tw::InjectMouse(WM_MOUSEMOVE, at, 0, 0);
    Pump();
  };
  SetFocus(form->Tree());
  moveTo(over);
  EXPECT_EQ(form->SearchBoxState(), 1);
  SetFocus(form->SearchBox());
  EXPECT_EQ(form->SearchBoxState(), 1);
  moveTo(away);
  EXPECT_EQ(form->SearchBoxState(), 2);
  SetFocus(form->Tree());
  EXPECT_EQ(form->SearchBoxState(), 0);

  const auto boxWidth = [&] {
    RECT rect{};
    GetWindowRect(box, &rect);
    return int(rect.right - rect.left);
  };
  EXPECT_EQ(boxWidth(), 177);
  RECT frame{};
  GetWindowRect(form->Window(), &frame);
  SetWindowPos(form->Window(), nullptr, 0, 0, 1200, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(boxWidth(), 177);
}

// The search starts 200 ms after the last key stroke, lists what it found under a results node
// of its own, and an emptied box goes back to the folder shown before and drops the node.
TEST_F(BookmarkEditorFormTest, TheSearchStartsAfterTheTypingPausesAndAnEmptiedBoxGoesBack) {
  tw::testing::VirtualClock clock;
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  ASSERT_EQ(TreeRoots(form->Tree()), 1);
  TypeInto(form->SearchBox(), u"a");
  clock.Advance(150);
  Pump();
  TypeInto(form->SearchBox(), u"LP");
  clock.Advance(150);
  Pump();
  EXPECT_EQ(TreeRoots(form->Tree()), 1) << "searched before the typing paused";
  clock.Advance(60);
  Pump();
  ASSERT_EQ(TreeRoots(form->Tree()), 2);
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(RowOf(*form, u"alpha"), 0);
  // A result deleted leaves its real folder too.
  boxes.Press(IDYES);
  Choose(*form, u"alpha");
  SendMessageW(form->List(), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 0);
  // The whole text chosen and rubbed out, as a user empties the box.
  SendMessageW(form->SearchBox(), EM_SETSEL, 0, -1);
  SendMessageW(form->SearchBox(), WM_CHAR, VK_BACK, 0);
  clock.Advance(200);
  Pump();
  EXPECT_EQ(TreeRoots(form->Tree()), 1);
  EXPECT_EQ(RowOf(*form, u"beta"), 0);  // Work again, without alpha
  EXPECT_EQ(RowOf(*form, u"alpha"), -1);
  // "*" lists every bookmark, in the tree's order.
  TypeInto(form->SearchBox(), u"*");
  clock.Advance(200);
  Pump();
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(RowOf(*form, u"beta"), 0);
  EXPECT_EQ(RowOf(*form, u"gamma"), 1);
}

// The wheel scrolls the view under the pointer, whichever has the keyboard.
TEST_F(BookmarkEditorFormTest, TheWheelScrollsTheListUnderThePointerWhileTheTreeHasTheKeyboard) {
  std::u16string items, tree;
  for (int i = 10; i < 50; ++i) {
    const std::u16string id = u"{20000000-0000-0000-0000-0000000000" + tw::Utf8ToUtf16(std::to_string(i)) + u"}";
    items += u",\"" + id + u"\":{\"type\":\"item\",\"name\":\"row\",\"uri\":\"http://row.example/\"}";
    tree += (tree.empty() ? u"\"" : u",\"") + id + u"\"";
  }
  store.document = u"{\"Items\":{\"{00000000-0000-0000-1000-000000000001}\":{\"type\":\"folder\",\"name\":\"\",\"permanent\":1}" +
                   items + u"},\"TreeStructures\":{\"{00000000-0000-0000-1000-000000000001}\":[" + tree + u"]}}";
  auto form = MakeForm();
  form->ShowForm();
  ASSERT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 40);
  SetFocus(form->Tree());
  RECT list{};
  GetWindowRect(form->List(), &list);
  const POINT middle{(list.left + list.right) / 2, (list.top + list.bottom) / 2};
  SetCursorPos(middle.x, middle.y);
  PostMessageW(form->Tree(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(middle.x, middle.y));
  Pump();
  EXPECT_GT(SendMessageW(form->List(), LVM_GETTOPINDEX, 0, 0), 0);
  form->Close();
  // Once the editor is closed, the wheel goes where it was sent.
  PostMessageW(form->Tree(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), MAKELPARAM(middle.x, middle.y));
  const LRESULT top = SendMessageW(form->List(), LVM_GETTOPINDEX, 0, 0);
  Pump();
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETTOPINDEX, 0, 0), top);
}

// New items go to the end of the folder shown, chosen, with their title open for editing; a new
// folder made from the tree is renamed in the tree, a separator not at all.
TEST_F(BookmarkEditorFormTest, NewItemsGoToTheEndOfTheFolderShownWithTheirTitleOpenForEditing) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  form->AddNewItem(TBookmarkEditorForm::TNewItem::Bookmark);
  ASSERT_TRUE(form->TitleEditor());
  SetWindowTextW(form->TitleEditor(), u"Fresh");
  SendMessageW(form->TitleEditor(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(RowOf(*form, u"Fresh"), 2);
  EXPECT_EQ(form->ListItems()->Get_Item(2)->AsBookmark()->Get_URL(), u"http://www.");
  form->AddNewItem(TBookmarkEditorForm::TNewItem::Separator);
  EXPECT_FALSE(form->TitleEditor());
  EXPECT_TRUE(form->ListItems()->Get_Item(3)->IsSeparator());
  SetFocus(form->Tree());
  form->AddNewItem(TBookmarkEditorForm::TNewItem::Folder);
  auto treeEditor = reinterpret_cast<HWND>(SendMessageW(form->Tree(), TVM_GETEDITCONTROL, 0, 0));
  ASSERT_TRUE(treeEditor);
  SendMessageW(treeEditor, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(RowOf(*form, lang->GetBOOKMARK_EDITOR_NEW_FOLDER_CAPTION()), 4);
  EXPECT_EQ(form->UndoCount(), 4u);  // the bookmark, its title, the separator, the folder
}

// The plug-in's side: one window however often it is asked for, kept through the client's
// "before" closing and gone after it, and a new one later that reads the store again.
TEST_F(BookmarkEditorFormTest, ThePluginKeepsOneEditorUntilTheClientHasClosed) {
  auto* made = new TSalvageExtensionImpl(&core);
  made->Initialize();
  auto plugin = tw::ComRef<TSalvageExtensionImpl>::Adopt(made);
  events.Fire(u"BookmarkEditor.Active", {});
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return plugin->BookmarkEditor() && plugin->BookmarkEditor()->Visible(); }));
  TBookmarkEditorForm* first = plugin->BookmarkEditor();
  OpenWork(*first);
  Rename(*first, u"alpha", u"Renamed");
  events.Fire(u"BookmarkEditor.Active", {});
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return GetForegroundWindow() == first->Window(); }));
  EXPECT_EQ(plugin->BookmarkEditor(), first);
  EXPECT_EQ(first->UndoCount(), 1u);  // not loaded again
  EXPECT_EQ(store.enabled, std::vector<bool>{false});
  events.Fire(u"Client.Closing", {{u"timing", u"before"}});
  EXPECT_EQ(plugin->BookmarkEditor(), first);
  events.Fire(u"Client.Closing", {{u"timing", u"after"}});
  EXPECT_EQ(plugin->BookmarkEditor(), nullptr);
  // Freed while shown, it gave its edit back and the store is available again.
  EXPECT_EQ(store.imported.size(), 1u);
  EXPECT_EQ(store.enabled, (std::vector<bool>{false, true}));
  events.Fire(u"BookmarkEditor.Active", {});
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return plugin->BookmarkEditor() && plugin->BookmarkEditor()->Visible(); }));
  EXPECT_EQ(plugin->BookmarkEditor()->UndoCount(), 0u);
  EXPECT_EQ(store.enabled, (std::vector<bool>{false, true, false}));
  plugin->BookmarkEditor()->Close();
}

std::u16string WindowText(HWND window) {
  char16_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

int WindowWidth(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect.right - rect.left;
}

int WindowHeight(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect.bottom - rect.top;
}

DWORD Caret(HWND edit) {
  DWORD from = 0, to = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return to;
}

// What an input method does to the title "beta" being edited, from a caret or a selection:
// while it composes, the editor's own text holds the composition between the text before and
// after it, and the caret stands at the input method's cursor; the end keeps what was committed.
TEST_F(BookmarkEditorFormTest, AComposedTitleShowsInsideTheEditorWithTheCaretAtTheCursorAndTheCommitKeepsIt) {
  struct Step {
    enum { Compose, Result, ResultGoingOn, Cancel, Done } kind;
    std::u16string text;
    int cursor;
    std::u16string shown;  // the editor's text after the step
    int caret;             // the editor's caret after the step
  };
  struct Case {
    const char* name;
    int from, to;  // the selection when the composition starts
    std::vector<Step> steps;
    std::u16string kept;  // the title after Enter
  } cases[] = {
      {"one character composed and committed", 2, 2,
       {{Step::Compose, u"か", -1, u"beかta", 3}, {Step::Result, u"か", -1, u"beかta", 3}}, u"beかta"},
      {"the cursor inside a longer composition", 2, 2,
       {{Step::Compose, u"かな", 1, u"beかなta", 3}, {Step::Result, u"仮名", -1, u"be仮名ta", 4}}, u"be仮名ta"},
      {"cancelled", 2, 2, {{Step::Compose, u"か", -1, u"beかta", 3}, {Step::Cancel, u"", 0, u"beta", 2}}, u"beta"},
      {"over a selection", 1, 3,
       {{Step::Compose, u"x", -1, u"bxa", 2}, {Step::Result, u"x", -1, u"bxa", 2}}, u"bxa"},
      {"a part committed while composing goes on", 2, 2,
       {{Step::ResultGoingOn, u"X", -1, u"beXta", 3}, {Step::Compose, u"y", -1, u"beXyta", 4},
        {Step::Done, u"", 0, u"beXyta", 4}},
       u"beXyta"},
  };
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(*form, u"beta");
    SendMessageW(form->List(), WM_KEYDOWN, VK_F2, 0);
    HWND editor = form->TitleEditor();
    ASSERT_TRUE(editor);
    SendMessageW(editor, EM_SETSEL, c.from, c.to);
    int width = WindowWidth(editor);
    std::u16string shown = u"beta";
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Compose: tw::ImeReportComposition(editor, step.text, step.cursor); break;
        case Step::Result: tw::ImeReportResult(editor, step.text); break;
        case Step::ResultGoingOn: tw::ImeReportResult(editor, step.text, u"y"); break;
        case Step::Cancel: tw::ImeReportCancel(editor); break;
        case Step::Done: form->Editor()->SetCompositionStringAndDone(form->Editor()->CompositionString()); break;
      }
      EXPECT_EQ(WindowText(editor), step.shown);
      EXPECT_EQ(int(Caret(editor)), step.caret);
      if (step.kind == Step::Compose) {
        EXPECT_EQ(form->Editor()->GetCaretPos(), step.caret);
      }
      // The editor is as wide as its text, whatever is composed in it.
      if (step.shown.size() > shown.size()) {
        EXPECT_GT(WindowWidth(editor), width);
      } else if (step.shown == shown) {
        EXPECT_EQ(WindowWidth(editor), width);
      }
      width = WindowWidth(editor);
      shown = step.shown;
    }
    EXPECT_FALSE(form->Editor()->InComposition());
    SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(form->ListItems()->Get_Item(1)->Get_Name(), c.kept);
    if (c.kept != u"beta") form->Undo();
    ASSERT_EQ(RowOf(*form, u"beta"), 1);
  }
}

// A composition still open when the editor loses the focus is committed, not lost.
TEST_F(BookmarkEditorFormTest, ACompositionOpenWhenTheEditorLosesTheFocusIsKept) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  Choose(*form, u"beta");
  SendMessageW(form->List(), WM_KEYDOWN, VK_F2, 0);
  HWND editor = form->TitleEditor();
  ASSERT_TRUE(editor);
  SendMessageW(editor, EM_SETSEL, 4, 4);
  tw::ImeReportComposition(editor, u"版", -1);
  SetFocus(form->Tree());
  EXPECT_FALSE(form->TitleEditor());
  EXPECT_FALSE(tw::ImeComposing(editor));
  EXPECT_EQ(form->ListItems()->Get_Item(1)->Get_Name(), u"beta版");
}

void HoldControl(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// A comment is edited in several lines: Ctrl+Return breaks the line, the editor grows by a line
// and shrinks again, and Return keeps the text. A folder has no address to edit.
TEST_F(BookmarkEditorFormTest, TheCommentIsEditedInSeveralLinesThatTheEditorGrowsAndShrinksWith) {
  auto form = MakeForm();
  form->ShowForm();
  Choose(*form, u"Work");
  SendMessageW(form->List(), WM_KEYDOWN, VK_F3, 0);
  EXPECT_FALSE(form->TitleEditor());
  SendMessageW(form->List(), WM_KEYDOWN, VK_F4, 0);
  ASSERT_TRUE(form->TitleEditor());
  SendMessageW(form->TitleEditor(), WM_KEYDOWN, VK_ESCAPE, 0);
  OpenWork(*form);
  Choose(*form, u"alpha");
  SendMessageW(form->List(), WM_KEYDOWN, VK_F4, 0);
  HWND editor = form->TitleEditor();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(GetWindowLongW(editor, GWL_STYLE) & ES_MULTILINE);
  TypeInto(editor, u"one");
  const int oneLine = WindowHeight(editor);
  HoldControl(true);
  SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(editor, WM_CHAR, u'\n', 0);
  HoldControl(false);
  ASSERT_TRUE(form->TitleEditor()) << "Ctrl+Return ended the edit";
  TypeInto(editor, u"two");
  const int twoLines = WindowHeight(editor);
  EXPECT_GT(twoLines, oneLine);
  for (int i = 0; i < 5; ++i) SendMessageW(editor, WM_CHAR, VK_BACK, 0);  // "two" and the line break
  EXPECT_EQ(WindowHeight(editor), oneLine);
  HoldControl(true);
  SendMessageW(editor, WM_CHAR, u'\n', 0);
  HoldControl(false);
  TypeInto(editor, u"two");
  EXPECT_EQ(WindowHeight(editor), twoLines);
  SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_FALSE(form->TitleEditor());
  EXPECT_EQ(form->ListItems()->Get_Item(0)->Get_Comment(), u"one\r\ntwo");
}

using TAction = TBookmarkEditorForm::TEditorAction;

// The commands among these that can run now.
std::vector<TAction> EnabledOf(TBookmarkEditorForm& form, std::initializer_list<TAction> actions) {
  std::vector<TAction> enabled;
  for (TAction action : actions)
    if (form.ActionEnabled(action)) enabled.push_back(action);
  return enabled;
}

void ChooseRows(TBookmarkEditorForm& form, std::initializer_list<int> rows) {
  SetFocus(form.List());
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(form.List(), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
  for (int row : rows) {
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(form.List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
}

// Which commands the menus and buttons offer, by what has the keyboard and what is chosen: built-in
// items are never cut, copied, deleted or edited; an address only for a bookmark; the properties of
// exactly one row; pasting needs something cut or copied and a real folder shown.
TEST_F(BookmarkEditorFormTest, TheCommandsAreEnabledAsTheChosenItemsAllow) {
  const std::initializer_list<TAction> asked{TAction::Undo,      TAction::Cut,          TAction::Delete,
                                             TAction::Paste,     TAction::CreateFolder, TAction::Option,
                                             TAction::EditTitle, TAction::EditURL,      TAction::MoveToPrevFolder,
                                             TAction::MoveToNextFolder, TAction::NavigateSelected};
  auto form = MakeForm();
  form->ShowForm();
  SetFocus(form->Tree());  // on the built-in root
  EXPECT_EQ(EnabledOf(*form, asked), (std::vector<TAction>{TAction::CreateFolder, TAction::MoveToNextFolder}));
  ChooseRows(*form, {0});  // Work
  EXPECT_EQ(EnabledOf(*form, asked), (std::vector<TAction>{TAction::Cut, TAction::Delete, TAction::CreateFolder,
                                                           TAction::Option, TAction::EditTitle, TAction::MoveToNextFolder}));
  ChooseRows(*form, {1});  // gamma
  EXPECT_EQ(EnabledOf(*form, asked),
            (std::vector<TAction>{TAction::Cut, TAction::Delete, TAction::CreateFolder, TAction::Option, TAction::EditTitle,
                                  TAction::EditURL, TAction::MoveToNextFolder, TAction::NavigateSelected}));
  ChooseRows(*form, {0, 1});
  form->Copy();
  // Two rows: no properties, but the first row's title may still be edited.
  EXPECT_EQ(EnabledOf(*form, asked), (std::vector<TAction>{TAction::Cut, TAction::Delete, TAction::Paste,
                                                           TAction::CreateFolder, TAction::EditTitle,
                                                           TAction::MoveToNextFolder, TAction::NavigateSelected}));
  form->Paste();
  SetFocus(form->Tree());
  EXPECT_EQ(EnabledOf(*form, {TAction::Undo, TAction::Paste}), (std::vector<TAction>{TAction::Undo, TAction::Paste}));
  // Nothing is made or pasted among the search results.
  tw::testing::VirtualClock clock;
  TypeInto(form->SearchBox(), u"alpha");
  clock.Advance(200);
  Pump();
  ASSERT_EQ(TreeRoots(form->Tree()), 2);
  SetFocus(form->Tree());
  EXPECT_EQ(EnabledOf(*form, {TAction::Paste, TAction::CreateFolder, TAction::CreateBookmark, TAction::CreateSeparator}),
            std::vector<TAction>{});
}

// The middle of the list's row in screen coordinates, where the pointer is put for a click.
POINT ScreenPointOfRow(HWND list, int row) {
  const LPARAM at = ListRowPoint(list, row);
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  ClientToScreen(list, &point);
  return point;
}

void RightClickRow(HWND list, int row) {
  const POINT screen = ScreenPointOfRow(list, row);
  SetCursorPos(screen.x, screen.y);
  SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, ListRowPoint(list, row));
  SendMessageW(list, WM_RBUTTONUP, 0, ListRowPoint(list, row));
}

// A right click on a row chooses it and shows the menu of both views in its order, what cannot run
// greyed; its Delete deletes the row.
TEST_F(BookmarkEditorFormTest, TheContextMenusDeleteDeletesTheRowRightClicked) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  Choose(*form, u"alpha");
  std::vector<std::u16string> texts;
  std::vector<bool> grey;
  tw::SetMenuScript([&](const tw::PopupMenuInfo& shown) {
    texts.clear();
    grey.clear();
    UINT deleteAt = 0;
    for (UINT i = 0; i < shown.items.size(); ++i) {
      // Every command shows its caption from the language table (the user saw blank rows).
      if (!(shown.items[i].type & MFT_SEPARATOR)) {
        EXPECT_NE(shown.items[i].text, u"") << "item " << i;
      }
      texts.push_back(shown.items[i].text);
      grey.push_back((shown.items[i].state & MFS_GRAYED) != 0);
      if (shown.items[i].text == lang->GetBOOKMARK_EDITOR_CAPTION_DELETE()) deleteAt = i;
    }
    tw::ChooseMenuItem(shown.window, deleteAt);
  });
  boxes.Press(IDYES);
  RightClickRow(form->List(), 1);  // beta
  tw::SetMenuScript(nullptr);
  ASSERT_EQ(texts.size(), 18u);
  EXPECT_EQ(texts[0], lang->GetBOOKMARK_EDITOR_CAPTION_CREATE_FOLDER());
  EXPECT_EQ(texts[3], u"");
  EXPECT_EQ(texts[17], lang->GetBOOKMARK_EDITOR_CAPTION_OPTION());
  EXPECT_TRUE(grey[6]) << "Paste with nothing cut or copied";
  EXPECT_FALSE(grey[7]) << "Delete";
  EXPECT_EQ(RowIds(*form), std::vector<std::u16string>{kAlpha}) << "beta was not the row deleted";
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// The item's property dialog, answered by the bookmark dialogs: its answer becomes the item, with
// the icon cached for the old address dropped; a cancelled dialog changes nothing. Alt+Enter opens it.
TEST_F(BookmarkEditorFormTest, ThePropertyDialogsAnswerIsAppliedAndTheCachedIconOfTheOldAddressDropped) {
  struct Dialog final : public tw::UncountedComObject<YzIEventListener> {
    STDMETHODIMP OnEvent(LPCWSTR, YzIEvent* event) override {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      ComPtr<YzIString> json, owner;
      parameters->GetValue(u"property-json", json.Put());
      parameters->GetValue(u"hwnd", owner.Put());
      LPCWSTR text = nullptr;
      if (json) json->GetBuffer(&text);
      given = text ? text : u"";
      if (owner) owner->GetBuffer(&text);
      window = text ? text : u"";
      if (!answer.empty()) event->AddResult(answer.c_str());
      return S_OK;
    }
    std::u16string given, window, answer;
  } dialog;
  events.AddEventListener(u"OpenBookmarkPropertyDialog", &dialog, false);
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  Choose(*form, u"alpha");
  IBookmarkItem* alpha = form->ListItems()->Get_Item(0).Get();
  auto holder = ComPtr<YzIString>::Adopt(YziString::FromChars(u"cached icon"));
  alpha->Set_FaviconCache(false, holder.Get());
  form->RunAction(TAction::Option);  // cancelled
  EXPECT_NE(dialog.given.find(u"alpha.example"), std::u16string::npos) << tw::Utf16ToUtf8(dialog.given);
  EXPECT_EQ(dialog.window, tw::Utf8ToUtf16(std::to_string(reinterpret_cast<std::uintptr_t>(form->Window()))));
  EXPECT_EQ(form->UndoCount(), 0u);
  EXPECT_TRUE(alpha->Get_FaviconCache(false));
  dialog.answer = uR"({"type":"item","name":"Alpha home","uri":"http://home.example/"})";
  // Alt+Enter, as the keyboard gives it: a system key with Alt held.
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_MENU] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(form->List(), WM_SYSKEYDOWN, VK_RETURN, 0x20000000);
  Pump();
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(alpha->Get_Name(), u"Alpha home");
  EXPECT_EQ(alpha->AsBookmark()->Get_URL(), u"http://home.example/");
  EXPECT_FALSE(alpha->Get_FaviconCache(false));
  EXPECT_EQ(form->UndoCount(), 1u);
  EXPECT_EQ(RowOf(*form, u"Alpha home"), 0);
  events.RemoveEventListener(u"OpenBookmarkPropertyDialog", &dialog);
}

// Alt+Left and Alt+Right, as the keyboard gives them (system keys with Alt held), go back to the
// folder opened before and forward again, from either view.
TEST_F(BookmarkEditorFormTest, AltLeftAndRightGoBackAndForwardThroughTheFoldersOpened) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  ASSERT_EQ(RowIds(*form), (std::vector<std::u16string>{kAlpha, kBeta}));
  const auto altKey = [&](HWND view, WPARAM key) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(view, WM_SYSKEYDOWN, key, 0x20000000);
    Pump();
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
  };
  altKey(form->List(), VK_LEFT);
  EXPECT_EQ(RowOf(*form, u"Work"), 0);
  EXPECT_EQ(RowOf(*form, u"gamma"), 1);
  SetFocus(form->Tree());
  altKey(form->Tree(), VK_RIGHT);
  EXPECT_EQ(RowIds(*form), (std::vector<std::u16string>{kAlpha, kBeta}));
}

// Ctrl+Right and Ctrl+Left walk the tree's folders in the order of the whole tree, into closed
// ones too; the first has no previous one and the last no next.
TEST_F(BookmarkEditorFormTest, CtrlLeftAndRightWalkTheFoldersOfTheWholeTree) {
  store.document = uR"({"Items":{
    "{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
    "{30000000-0000-0000-0000-000000000001}":{"type":"folder","name":"A"},
    "{30000000-0000-0000-0000-000000000002}":{"type":"folder","name":"A1"},
    "{30000000-0000-0000-0000-000000000003}":{"type":"folder","name":"B"}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
      {"{30000000-0000-0000-0000-000000000001}":[{"{30000000-0000-0000-0000-000000000002}":[]}]},
      {"{30000000-0000-0000-0000-000000000003}":[]}]}})";
  auto form = MakeForm();
  form->ShowForm();
  SetFocus(form->Tree());
  EXPECT_FALSE(form->ActionEnabled(TAction::MoveToPrevFolder));
  HoldControl(true);
  std::vector<std::u16string> shown;
  for (int i = 0; i < 4; ++i) {
    PostMessageW(form->Tree(), WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    shown.push_back(form->ListItems() ? tw::Utf8ToUtf16(std::to_string(form->ListItems()->Count())) : u"-");
  }
  EXPECT_FALSE(form->ActionEnabled(TAction::MoveToNextFolder));
  PostMessageW(form->Tree(), WM_KEYDOWN, VK_LEFT, 0);
  Pump();
  HoldControl(false);
  // A holds A1, A1 and B nothing; the fourth step found no next folder and stayed on B; back is A1.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"1", u"0", u"0", u"0"}));
  EXPECT_EQ(form->FolderHistory().Ids().back(), u"{30000000-0000-0000-0000-000000000002}");
}

// The settings button's menu turns the two options over; a click on the button right after the
// menu closed (the click that closed it) does not open it again.
TEST_F(BookmarkEditorFormTest, TheSettingsMenuTurnsAnOptionOverAndTheClickThatClosedItDoesNotReopenIt) {
  tw::testing::VirtualClock clock;
  auto form = MakeForm();
  form->ShowForm();
  int opened = 0;
  std::vector<bool> checked;
  tw::SetMenuScript([&](const tw::PopupMenuInfo& shown) {
    ++opened;
    checked.clear();
    for (const auto& item : shown.items) checked.push_back((item.state & MFS_CHECKED) != 0);
    tw::ChooseMenuItem(shown.window, 1);  // Confirm on delete
  });
  const HWND button = form->ToolButton(TAction::Setting);
  ASSERT_TRUE(button);
  SendMessageW(form->Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(checked, (std::vector<bool>{true, true}));
  EXPECT_FALSE(form->ConfirmOnDelete());
  clock.Advance(100);
  SendMessageW(form->Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(opened, 1);
  clock.Advance(500);
  SendMessageW(form->Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  tw::SetMenuScript(nullptr);
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(form->ConfirmOnDelete());
  form->Close();
  EXPECT_EQ(properties.values[u"client.BookmarkEditor-ConfirmOnDelete"], u"true");
}

// Each button of the tool bar has its hint as a tool tip while the window is shown: the pointer
// resting on a button shows it, and moving on to the list hides it; the close takes the tips away.
TEST_F(BookmarkEditorFormTest, TheToolBarsButtonsShowTheirHintsAsToolTips) {
  tw::testing::VirtualClock clock;
  auto form = MakeForm();
  EXPECT_FALSE(form->ToolTips());
  form->ShowForm();
  HWND tips = form->ToolTips();
  ASSERT_TRUE(tips);
  std::vector<std::u16string> hints;
  for (TAction action : {TAction::GoBack, TAction::GoForward, TAction::CreateFolder, TAction::CreateBookmark, TAction::Setting}) {
    char16_t text[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = form->Window();
    tool.uId = reinterpret_cast<UINT_PTR>(form->ToolButton(action));
    tool.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    hints.push_back(text);
  }
  EXPECT_EQ(hints, (std::vector<std::u16string>{u"戻る", u"進む", u"新しいフォルダ", u"新しいブックマーク", u"設定"}));
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 5);
  RECT button{};
  GetWindowRect(form->ToolButton(TAction::Setting), &button);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{button.left + 5, button.top + 5}, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(tips));
  clock.Advance(GetDoubleClickTime() + 10);
  Pump();
  EXPECT_TRUE(IsWindowVisible(tips));
  RECT list{};
  GetWindowRect(form->List(), &list);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{list.left + 30, list.top + 30}, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(tips)) << "the tip outlived the pointer on its button";
  form->Close();
  EXPECT_FALSE(form->ToolTips());
  EXPECT_FALSE(IsWindow(tips));
}

// Each tool button shows the skin's pictures when both of its pictures are there; one without its
// disabled picture has none, and the others keep their places in the lists. The buttons follow
// the state of the views.
TEST_F(BookmarkEditorFormTest, AToolButtonWithoutBothPicturesHasNoneAndTheButtonsFollowTheViews) {
  skin.skinFolder = tw::Utf8ToUtf16(root.path() + "/skin/");
  const std::string folder = root.path() + "/skin/widget/module/BookmarkEditor/";
  std::filesystem::create_directories(folder);
  for (const char* name : {"GoBack", "GoForward", "NewFolder", "NewBookmark", "Setting"}) {
    ::WritePng(folder + name + ".png", 16, 16);
    if (std::string(name) != "NewFolder") ::WritePng(folder + name + "_D.png", 16, 16);
  }
  core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&skin));
  auto form = MakeForm();
  EXPECT_EQ(form->ToolButtonImage(TAction::GoBack), 0);
  EXPECT_EQ(form->ToolButtonImage(TAction::GoForward), 1);
  EXPECT_EQ(form->ToolButtonImage(TAction::CreateFolder), -1);
  EXPECT_EQ(form->ToolButtonImage(TAction::CreateBookmark), 2);
  EXPECT_EQ(form->ToolButtonImage(TAction::Setting), 3);
  form->ShowForm();
  form->UpdateActions();
  const HWND back = form->ToolButton(TAction::GoBack);
  EXPECT_FALSE(IsWindowEnabled(back));
  OpenWork(*form);
  form->UpdateActions();
  ASSERT_TRUE(IsWindowEnabled(back));
  SendMessageW(form->Window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(back), BN_CLICKED), reinterpret_cast<LPARAM>(back));
  EXPECT_EQ(RowOf(*form, u"Work"), 0) << "back in the root";
  form->Close();
}

// A document whose root holds `count` bookmarks "row N" in one folder "Work".
std::u16string ManyRows(int count) {
  std::u16string items = u"\"{00000000-0000-0000-1000-000000000001}\":{\"type\":\"folder\",\"name\":\"\",\"permanent\":1},"
                         u"\"{40000000-0000-0000-0000-000000000000}\":{\"type\":\"folder\",\"name\":\"Work\"}";
  std::u16string rows;
  for (int i = 0; i < count; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "{41000000-0000-0000-0000-%012d}", i);
    const std::u16string quoted = u"\"" + tw::Utf8ToUtf16(id) + u"\"";
    items += u"," + quoted + u":{\"type\":\"item\",\"name\":\"row " + tw::Utf8ToUtf16(std::to_string(i)) +
             u"\",\"uri\":\"http://row.example/\"}";
    rows += (rows.empty() ? u"" : u",") + quoted;
  }
  return u"{\"Items\":{" + items + u"},\"TreeStructures\":{\"{00000000-0000-0000-1000-000000000001}\":[{"
                                   u"\"{40000000-0000-0000-0000-000000000000}\":[" + rows + u"]}]}}";
}

// "*" lists every bookmark, but no more than ten thousand.
TEST_F(BookmarkEditorFormTest, AStarSearchListsAtMostTenThousandBookmarks) {
  store.document = ManyRows(10050);
  tw::testing::VirtualClock clock;
  auto form = MakeForm();
  form->ShowForm();
  TypeInto(form->SearchBox(), u" * ");
  clock.Advance(200);
  Pump();
  ASSERT_EQ(TreeRoots(form->Tree()), 2);
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 10000);
  EXPECT_EQ(form->ListItems()->Get_Item(9999)->Get_Name(), u"row 9999");
}

// A clock that moves a millisecond each time it is read, so that a long walk of the document lets
// messages through as it would on a real clock.
class SteppingClock final : public tw::ClockSource {
 public:
  SteppingClock() { tw::SetClockSource(this); }
  ~SteppingClock() override { tw::SetClockSource(nullptr); }
  std::uint64_t MonotonicNanos() override { return nanos_ += 1000000; }
  std::int64_t SystemTime100ns() override { return 133000000000000000LL; }

 private:
  std::uint64_t nanos_ = 1000000000000;
};

// The user chooses a row found so far and presses Delete while the search still walks the
// document: the search stops, and the delete (its question first) runs once the walk has returned,
// never in the middle of the lists it walks.
TEST_F(BookmarkEditorFormTest, DeletePressedDuringASearchRunsAfterTheSearchHasEnded) {
  store.document = ManyRows(400);
  auto form = MakeForm();
  form->ShowForm();
  bool searchingAtTheQuestion = true;
  boxes.Do([&](const tw::ModalBoxInfo& shown) {
    searchingAtTheQuestion = TBookmarkEditorForm::SearchRunning();
    PostMessageW(shown.box, WM_COMMAND, IDYES, 0);
  });
  // Once the search has begun (it empties the list for its results), a click on the first row and
  // Delete are queued: the pump inside the walk hands them on.
  static HWND list;
  static LPARAM firstRow;
  static bool queued;
  list = form->List();
  firstRow = ListRowPoint(list, 0);
  queued = false;
  HHOOK hook = SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code >= 0 && !queued && sent->hwnd == list && sent->message == LVM_SETITEMCOUNT &&
            TBookmarkEditorForm::SearchRunning()) {
          queued = true;
          PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, firstRow);
          PostMessageW(list, WM_LBUTTONUP, 0, firstRow);
          PostMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  SteppingClock clock;
  TypeInto(form->SearchBox(), u"row");
  const bool asked = tw::testing::PumpUntil([&] { return !boxes.shown().empty(); });
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(asked);
  Pump();
  EXPECT_TRUE(queued);
  EXPECT_FALSE(searchingAtTheQuestion);
  EXPECT_FALSE(TBookmarkEditorForm::SearchRunning());
  const int found = int(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0));
  EXPECT_GT(found, 0);
  EXPECT_LT(found, 399) << "the delete did not stop the search";
  EXPECT_EQ(RowOf(*form, u"row 0"), -1);
  ASSERT_TRUE(form->SelectFolder(form->Document()->Get_RootFolder()->Get_Items()->Get_Item(0).Get()));
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 399) << "the result left its real folder";
  EXPECT_EQ(RowOf(*form, u"row 0"), -1);
}

// A double click on the edge of the address heading fits the column to the widest address shown,
// with room for a bookmark's icon; a comment's line break shows as "\n".
TEST_F(BookmarkEditorFormTest, ADoubleClickOnTheAddressHeadingsEdgeFitsTheWidestAddressShown) {
  store.document = uR"({"Items":{
    "{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
    "{50000000-0000-0000-0000-000000000001}":{"type":"item","name":"a","uri":"http://a.example/"},
    "{50000000-0000-0000-0000-000000000002}":{"type":"item","name":"b","uri":"http://a-much-longer-address.example/path","comment":"one\r\ntwo"}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
      "{50000000-0000-0000-0000-000000000001}","{50000000-0000-0000-0000-000000000002}"]}})";
  auto form = MakeForm();
  form->ShowForm();
  auto header = reinterpret_cast<HWND>(SendMessageW(form->List(), LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  RECT edge{};
  SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&edge));
  SendMessageW(header, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(edge.right, 5));
  const auto font = reinterpret_cast<HFONT>(SendMessageW(form->List(), WM_GETFONT, 0, 0));
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETCOLUMNWIDTH, 1, 0),
            GetTextWidthInFont(font, u"http://a-much-longer-address.example/path") + 26);
  char16_t text[32] = {};
  LVITEMW item{};
  item.iSubItem = 2;
  item.pszText = text;
  item.cchTextMax = 32;
  SendMessageW(form->List(), LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::u16string(text), u"one\\ntwo");
}

// A clock that stands still unless it is moved, or, while `stepping`, moves a millisecond each
// time it is read, so that a long walk of the document lets messages through and timers fall due.
class SteerableClock final : public tw::ClockSource {
 public:
  SteerableClock() { tw::SetClockSource(this); }
  ~SteerableClock() override { tw::SetClockSource(nullptr); }
  std::uint64_t MonotonicNanos() override { return stepping ? nanos_ += 1000000 : nanos_; }
  std::int64_t SystemTime100ns() override { return 133000000000000000LL; }
  void Advance(std::uint64_t millis) { nanos_ += millis * 1000000; }
  bool stepping = false;

 private:
  std::uint64_t nanos_ = 1000000000000;
};

// A key typed while the search still walks the document stops the walk once the pause after the
// typing is over; the new text is searched when the search is looked at again 50 ms later.
TEST_F(BookmarkEditorFormTest, TypingDuringARunningSearchStopsItAndTheNewTextIsSearchedFiftyMillisecondsLater) {
  store.document = ManyRows(400);
  SteerableClock clock;
  auto form = MakeForm();
  form->ShowForm();
  static HWND list, box;
  static bool typed;
  static SteerableClock* steered;
  list = form->List();
  box = form->SearchBox();
  typed = false;
  steered = &clock;
  // Once the search has begun (it empties the list for its results), a key is typed and the
  // clock runs with the walk.
  HHOOK hook = SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code >= 0 && !typed && sent->hwnd == list && sent->message == LVM_SETITEMCOUNT && TBookmarkEditorForm::SearchRunning()) {
          typed = true;
          PostMessageW(box, WM_CHAR, u'x', 0);
          steered->stepping = true;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, GetCurrentThreadId());
  TypeInto(form->SearchBox(), u"row");
  clock.Advance(200);
  Pump();
  clock.stepping = false;
  UnhookWindowsHookEx(hook);
  ASSERT_TRUE(typed);
  EXPECT_FALSE(TBookmarkEditorForm::SearchRunning());
  const int found = int(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0));
  EXPECT_GT(found, 0);
  EXPECT_LT(found, 399) << "the typing did not stop the search";
  Pump();
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), found) << "searched again before 50 ms";
  clock.Advance(50);
  Pump();
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 0) << "\"rowx\" was not searched";
  EXPECT_EQ(TreeRoots(form->Tree()), 2);
}

// Cut rows of the search results leave their real folders too; the paste puts them back where
// the list shows.
TEST_F(BookmarkEditorFormTest, CutSearchResultsAlsoLeaveTheirRealFolders) {
  tw::testing::VirtualClock clock;
  auto form = MakeForm();
  form->ShowForm();
  TypeInto(form->SearchBox(), u"alp");
  clock.Advance(200);
  Pump();
  ASSERT_EQ(RowIds(*form), std::vector<std::u16string>{kAlpha});
  boxes.Press(IDYES);
  Choose(*form, u"alpha");
  form->Cut();
  EXPECT_EQ(SendMessageW(form->List(), LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(form->ClipboardCount(), 1u);
  ASSERT_TRUE(form->SelectFolder(form->Document()->Get_RootFolder()->Get_Items()->Get_Item(0).Get()));
  EXPECT_EQ(RowIds(*form), std::vector<std::u16string>{kBeta});
  SetFocus(form->List());
  form->Paste();
  EXPECT_EQ(RowIds(*form), (std::vector<std::u16string>{kBeta, kAlpha}));
}

// A folder moved within the list takes its new place among the tree's folders as well.
TEST_F(BookmarkEditorFormTest, AFolderRowDraggedWithinTheListTakesItsNewPlaceInTheTree) {
  store.document = uR"({"Items":{
    "{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
    "{70000000-0000-0000-0000-000000000001}":{"type":"folder","name":"A"},
    "{70000000-0000-0000-0000-000000000002}":{"type":"folder","name":"B"},
    "{70000000-0000-0000-0000-000000000003}":{"type":"folder","name":"C"}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
      "{70000000-0000-0000-0000-000000000001}","{70000000-0000-0000-0000-000000000002}","{70000000-0000-0000-0000-000000000003}"]}})";
  auto form = MakeForm();
  form->ShowForm();
  ASSERT_EQ(TreeFoldersOfRoot(*form), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  Choose(*form, u"C");
  RECT first{LVIR_BOUNDS, 0, 0, 0};
  SendMessageW(form->List(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  ASSERT_TRUE(form->ListView()->Drop(POINT{10, first.top + 1}, false));
  EXPECT_EQ(RowOf(*form, u"C"), 0);
  EXPECT_EQ(TreeFoldersOfRoot(*form), (std::vector<std::u16string>{u"C", u"A", u"B"}));
}

// The folders open when a step began are open again after its undo, and those closed closed.
TEST_F(BookmarkEditorFormTest, UndoOpensTheFoldersThatWereOpenWhenTheStepBegan) {
  store.document = kFolders;
  auto form = MakeForm();
  form->ShowForm();
  const auto open = [&](char16_t name) {
    return (SendMessageW(form->Tree(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(TreeItemOfId(*form, FolderId(name))),
                         TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };
  SendMessageW(form->Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(TreeItemOfId(*form, FolderId(u'B'))));
  ASSERT_TRUE(open(u'B'));
  Rename(*form, u"A", u"A2");
  SendMessageW(form->Tree(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(TreeItemOfId(*form, FolderId(u'B'))));
  ASSERT_FALSE(open(u'B'));
  form->Undo();
  EXPECT_TRUE(open(u'B'));
  EXPECT_EQ(RowOf(*form, u"A"), 0);
  Rename(*form, u"A", u"A3");
  SendMessageW(form->Tree(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(TreeItemOfId(*form, FolderId(u'B'))));
  Rename(*form, u"C", u"C2");
  SendMessageW(form->Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(TreeItemOfId(*form, FolderId(u'B'))));
  form->Undo();
  EXPECT_FALSE(open(u'B'));
}

// The wheel moves the rows from under the in-place editor: the edit ends there, keeping its text.
TEST_F(BookmarkEditorFormTest, TheWheelEndsAnEditKeepingItsText) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  Choose(*form, u"alpha");
  SendMessageW(form->List(), WM_KEYDOWN, 0x71, 0);
  ASSERT_TRUE(form->TitleEditor());
  SetWindowTextW(form->TitleEditor(), u"wheeled");
  SendMessageW(form->List(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_FALSE(form->TitleEditor());
  EXPECT_FALSE(form->ListView()->Editing());
  EXPECT_EQ(form->ListItems()->Get_Item(0)->Get_Name(), u"wheeled");
}

// Delete pressed while a title is edited rubs out a character of the title, as the keyboard
// gives it, and deletes no bookmark.
TEST_F(BookmarkEditorFormTest, DeleteInTheInPlaceEditorDeletesCharactersNotBookmarks) {
  auto form = MakeForm();
  form->ShowForm();
  OpenWork(*form);
  Choose(*form, u"alpha");
  SendMessageW(form->List(), WM_KEYDOWN, 0x71, 0);
  ASSERT_TRUE(form->TitleEditor());
  SendMessageW(form->TitleEditor(), EM_SETSEL, 0, 0);
  PostMessageW(form->TitleEditor(), WM_KEYDOWN, VK_DELETE, 0);
  Pump();
  ASSERT_TRUE(form->TitleEditor());
  char16_t text[32] = {};
  GetWindowTextW(form->TitleEditor(), text, 32);
  EXPECT_EQ(std::u16string(text), u"lpha");
  EXPECT_TRUE(boxes.shown().empty()) << "a question to delete bookmarks";
  SendMessageW(form->TitleEditor(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(RowIds(*form), (std::vector<std::u16string>{kAlpha, kBeta}));
  EXPECT_EQ(form->ListItems()->Get_Item(0)->Get_Name(), u"lpha");
}

}  // namespace
