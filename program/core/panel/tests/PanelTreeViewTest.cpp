#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelTreeTestSupport.h"
#include "WidgetDataObject.h"
#include "platform/testing/VirtualClock.h"
#include "trees/PanelTreeControls.h"

namespace {

using panel::InsertPosition;
using panel::PanelTreeItemKind;
using panel::PanelTreeView;
using panel_testing::FakeStore;
using panel_testing::FiredEvent;

constexpr char16_t kBar[] = u"{00000000-0000-0000-1000-000000000004}";

class TestControls final : public panel::PanelTreeControls {
 public:
  TestControls() : PanelTreeControls(u"TestPanel", u"{test-panel}") {}
};

// A tree in real windows over the real services, its item events recorded.
class PanelTreeViewTest : public ::testing::Test {
 protected:
  PanelTreeViewTest() {
    for (const char16_t* name : {u"TestPanel.ItemSelected", u"TestPanel.ItemMiddleSelected", u"TestPanel.ItemRClick",
                                 u"TestPanel.ItemDeleted", u"TestPanel.Dropped", u"XmlWidget.MenuHide"})
      services.Record(name);
    services.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
    controls.Create();
    MoveWindow(controls.HostWindow(), 0, 0, 200, 300, TRUE);
    tree.dragDetector = [this](HWND, POINT) { return dragNext; };
  }
  ~PanelTreeViewTest() override { services.plugins.Remove("BookmarkManagerV3"); }

  HWND Window() { return tree.Window(); }
  RECT TextRect(int index) {
    RECT r{};
    HTREEITEM handle = tree.Items()[std::size_t(index)].handle;
    std::memcpy(&r, &handle, sizeof handle);
    SendMessageW(Window(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  LPARAM PointIn(int index) {
    const RECT r = TextRect(index);
    return MAKELPARAM(r.left + 30, (r.top + r.bottom) / 2);
  }
  void Click(int index) {
    SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, PointIn(index));
    SendMessageW(Window(), WM_LBUTTONUP, 0, PointIn(index));
  }
  void SelectCaret(int index) {
    SendMessageW(Window(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tree.Items()[std::size_t(index)].handle));
  }
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (const FiredEvent& fired : services.Fired()) names.push_back(fired.name);
    return names;
  }
  LPARAM ItemData(int index) {
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = tree.Items()[std::size_t(index)].handle;
    SendMessageW(Window(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return data.lParam;
  }

  panel_testing::PanelServices services;
  FakeStore store;
  TestControls controls;
  PanelTreeView& tree = controls.Tree();
  bool dragNext = false;
};

TEST_F(PanelTreeViewTest, RowsAreRecordsWhoseIndexIsTheControlsItemData) {
  const int folder = tree.AddFolder(u"f", u"Folder", u"closed.png", u"open.png", u"tip", -1);
  const int item = tree.AddItem(u"b", u"Page", u"http://a.example/", u"page tip", folder);
  const int link = tree.AddLinkItem(u"Entry", u"http://feed.example/1", u"", folder);
  const int text = tree.AddTextItem(u"Loading", -1);
  ASSERT_EQ(tree.Items().size(), 4u);
  EXPECT_EQ(tree.Items()[std::size_t(item)].icon, u"http://a.example/");  // the tree resolves the favicon
  EXPECT_EQ(tree.Items()[std::size_t(item)].parentIndex, folder);
  EXPECT_EQ(tree.Items()[std::size_t(link)].kind, PanelTreeItemKind::LinkItem);
  EXPECT_TRUE(tree.Items()[std::size_t(link)].icon.empty());  // no favicon store here
  EXPECT_EQ(tree.Items()[std::size_t(text)].kind, PanelTreeItemKind::TextItem);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ItemData(i), i);
  EXPECT_TRUE(tree.HasChildren(folder));
  EXPECT_FALSE(tree.HasChildren(item));
  EXPECT_EQ(SendMessageW(Window(), TVM_GETITEMHEIGHT, 0, 0), 20);

  tree.Clear();
  EXPECT_TRUE(tree.Items().empty());
  EXPECT_EQ(SendMessageW(Window(), TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(PanelTreeViewTest, DeletingChildrenKeepsTheOtherRowsInOrderAndRenumbersThem) {
  const int a = tree.AddLabelFolder(u"feedA", u"A", u"", u"", u"", -1);
  tree.AddLinkItem(u"a1", u"http://a/1", u"", a);
  const int sub = tree.AddFolder(u"sub", u"Sub", u"", u"", u"", a);
  tree.AddItem(u"s1", u"s1", u"http://s/1", u"", sub);
  const int b = tree.AddLabelFolder(u"feedB", u"B", u"", u"", u"", -1);
  tree.AddLinkItem(u"b1", u"http://b/1", u"", b);
  tree.AddLinkItem(u"b2", u"http://b/2", u"", b);
  tree.AddItem(u"after", u"After", u"http://after/", u"", -1);

  tree.DeleteChildren(a);
  std::vector<std::u16string> titles;
  for (const auto& item : tree.Items()) titles.push_back(item.title);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"A", u"B", u"b1", u"b2", u"After"}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ItemData(i), i);
  EXPECT_EQ(tree.Items()[2].parentIndex, 1);  // b1 follows its feed's new place

  // The second feed, opened again after the first one's deletion, loses exactly its own entries.
  tree.DeleteChildren(1);
  titles.clear();
  for (const auto& item : tree.Items()) titles.push_back(item.title);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"A", u"B", u"After"}));
  EXPECT_EQ(SendMessageW(Window(), TVM_GETCOUNT, 0, 0), 3);

  // Events of later rows carry their new index.
  tree.dragEnabled = false;
  services.ClearFired();
  Click(2);
  auto fired = services.Fired();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].parameters[u"treeItemIndex"], u"2");
  EXPECT_EQ(fired[0].parameters[u"id"], u"after");
}

TEST_F(PanelTreeViewTest, ClickingAFolderWithoutChildrenFlipsTheReportedState) {
  const int folder = tree.AddFolder(u"f", u"Folder", u"", u"", u"", -1);
  Click(folder);  // with drag and drop on, the press selects and its button-up is spent
  Click(folder);
  auto fired = services.Fired();
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].name, u"TestPanel.ItemSelected");
  EXPECT_EQ(fired[0].parameters[u"state"], u"expanded");
  EXPECT_EQ(fired[0].parameters[u"type"], u"1");
  EXPECT_EQ(fired[1].parameters[u"state"], u"collapsed");

  // Without drag and drop the press does nothing and the button-up selects.
  tree.dragEnabled = false;
  services.ClearFired();
  SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, PointIn(folder));
  EXPECT_TRUE(services.Fired().empty());
  SendMessageW(Window(), WM_LBUTTONUP, 0, PointIn(folder));
  EXPECT_EQ(services.Fired().size(), 1u);

  // Double clicks are swallowed, and a click on no row does nothing.
  services.ClearFired();
  SendMessageW(Window(), WM_LBUTTONDBLCLK, MK_LBUTTON, PointIn(folder));
  SendMessageW(Window(), WM_LBUTTONUP, 0, MAKELPARAM(30, 250));
  EXPECT_TRUE(services.Fired().empty());
}

TEST_F(PanelTreeViewTest, MiddleAndRightButtonsReportTheRowAndAnOpenMenuIsClosedFirst) {
  tree.AddItem(u"one", u"One", u"http://one/", u"", -1);
  const int two = tree.AddItem(u"two", u"Two", u"http://two/", u"", -1);
  SendMessageW(Window(), WM_MBUTTONUP, 0, PointIn(two));
  tree.menuId = u"menu-7";
  SendMessageW(Window(), WM_RBUTTONDOWN, MK_RBUTTON, PointIn(two));
  SendMessageW(Window(), WM_RBUTTONUP, 0, PointIn(two));
  SendMessageW(Window(), WM_RBUTTONUP, 0, MAKELPARAM(30, 280));  // empty space: nothing
  auto fired = services.Fired();
  // The menu is closed at once; the item events are posted.
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].name, u"XmlWidget.MenuHide");
  EXPECT_EQ(fired[0].parameters[u"id"], u"menu-7");
  EXPECT_EQ(fired[1].name, u"TestPanel.ItemMiddleSelected");
  EXPECT_EQ(fired[1].parameters[u"url"], u"http://two/");
  EXPECT_EQ(fired[2].name, u"TestPanel.ItemRClick");
  POINT screen{GET_X_LPARAM(PointIn(two)), GET_Y_LPARAM(PointIn(two))};
  ClientToScreen(Window(), &screen);
  EXPECT_EQ(fired[2].parameters[u"x"], tw::Utf8ToUtf16(std::to_string(screen.x)));
  EXPECT_EQ(fired[2].parameters[u"y"], tw::Utf8ToUtf16(std::to_string(screen.y)));
  EXPECT_EQ(fired[2].parameters.count(u"state"), 0u);
}

TEST_F(PanelTreeViewTest, KeysSelectItemsToggleFoldersAndHandTheFocusBack) {
  const int folder = tree.AddFolder(u"f", u"Folder", u"", u"", u"", -1);
  const int item = tree.AddItem(u"i", u"Item", u"http://i/", u"", -1);
  const int text = tree.AddTextItem(u"Text", -1);
  auto key = [&](int index, WPARAM vk) {
    SelectCaret(index);
    SendMessageW(Window(), WM_KEYDOWN, vk, 0);
  };
  key(item, VK_RETURN);
  key(text, VK_RETURN);    // nothing
  key(folder, VK_RETURN);  // nothing
  key(folder, VK_RIGHT);   // opens
  key(folder, VK_RIGHT);   // already open: the control's
  key(folder, VK_LEFT);    // closes
  key(item, VK_DELETE);
  auto fired = services.Fired();
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[0].parameters[u"id"], u"i");
  EXPECT_EQ(fired[1].parameters[u"state"], u"expanded");
  EXPECT_EQ(fired[2].parameters[u"state"], u"collapsed");
  EXPECT_EQ(fired[3].name, u"TestPanel.ItemDeleted");

  // Up on the first root row and Tab move the focus to the search box.
  MSG message{};
  while (PeekMessageW(&message, controls.HostWindow(), 0x87D1, 0x87D1, PM_REMOVE)) {}
  key(folder, VK_UP);
  EXPECT_TRUE(PeekMessageW(&message, controls.HostWindow(), 0x87D1, 0x87D1, PM_REMOVE));
  key(item, VK_UP);
  EXPECT_FALSE(PeekMessageW(&message, controls.HostWindow(), 0x87D1, 0x87D1, PM_REMOVE));
  key(item, VK_TAB);
  EXPECT_TRUE(PeekMessageW(&message, controls.HostWindow(), 0x87D1, 0x87D1, PM_REMOVE));
}

TEST_F(PanelTreeViewTest, DropsAreTakenByItemsAndFoldersOnlyWhileTheStoreIsThere) {
  const int folder = tree.AddFolder(u"f", u"Folder", u"", u"", u"", -1);
  const int item = tree.AddItem(u"i", u"Item", u"http://i/", u"", -1);
  const int label = tree.AddLabelFolder(u"l", u"Feed", u"", u"", u"", -1);
  const int link = tree.AddLinkItem(u"Entry", u"http://e/", u"", -1);
  const int text = tree.AddTextItem(u"Text", -1);
  services.Set(u"client.FolderBookmark-SortType", u"none");
  struct Case {
    int row;
    const char16_t* type;
    DWORD effect;
  } cases[] = {{folder, u"bookmark", DROPEFFECT_MOVE}, {item, u"tab", DROPEFFECT_MOVE},
               {item, u"tabgroup", DROPEFFECT_MOVE},   {item, u"linktext", DROPEFFECT_MOVE},
               {item, u"shortcutfile", DROPEFFECT_LINK}, {item, u"", DROPEFFECT_NONE},
               {label, u"bookmark", DROPEFFECT_NONE},  {link, u"bookmark", DROPEFFECT_NONE},
               {text, u"bookmark", DROPEFFECT_NONE},   {-1, u"bookmark", DROPEFFECT_NONE}};
  for (const Case& c : cases) EXPECT_EQ(tree.DropEffectFor(c.row, c.type), c.effect) << c.row << " " << tw::Utf16ToUtf8(c.type);

  // Sorted folders take drops only into folders.
  services.Set(u"client.FolderBookmark-SortType", u"name");
  EXPECT_EQ(tree.DropEffectFor(item, u"bookmark"), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(tree.DropEffectFor(folder, u"bookmark"), DWORD(DROPEFFECT_MOVE));
  // Without the store nothing is taken.
  store.available = FALSE;
  EXPECT_EQ(tree.DropEffectFor(folder, u"bookmark"), DWORD(DROPEFFECT_NONE));
}

TEST_F(PanelTreeViewTest, InsertPositionsFollowTheRowsQuartersAndHalves) {
  const int folder = tree.AddFolder(u"f", u"Folder", u"", u"", u"", -1);
  tree.AddItem(u"c", u"Child", u"http://c/", u"", folder);
  const int item = tree.AddItem(u"i", u"Item", u"http://i/", u"", -1);
  const RECT f = TextRect(folder), i = TextRect(item);
  const int h = f.bottom - f.top;
  EXPECT_EQ(tree.InsertPositionAt(folder, f.top), InsertPosition::Top);
  EXPECT_EQ(tree.InsertPositionAt(folder, f.top + h / 4), InsertPosition::Folder);
  EXPECT_EQ(tree.InsertPositionAt(folder, f.top + 3 * h / 4), InsertPosition::Folder);
  EXPECT_EQ(tree.InsertPositionAt(folder, f.bottom - 1), InsertPosition::Bottom);
  EXPECT_EQ(tree.InsertPositionAt(item, i.top), InsertPosition::Top);
  EXPECT_EQ(tree.InsertPositionAt(item, (i.top + i.bottom) / 2), InsertPosition::Bottom);
  tree.Expand(folder);  // an open folder takes the lower part too
  EXPECT_EQ(tree.InsertPositionAt(folder, TextRect(folder).bottom - 1), InsertPosition::Folder);
}

TEST_F(PanelTreeViewTest, DragSourcesAreClassifiedByTheirObjectAddressThenByTitleAndAddress) {
  struct Case {
    const char16_t *object, *title, *uri, *fileName, *type, *id;
  } cases[] = {
      {u"bookmark://{b}", u"", u"", u"", u"bookmark", u"{b}"},
      {u"tab://7", u"T", u"http://t/", u"", u"tab", u"7"},
      {u"tabgroup://g1", u"", u"", u"", u"tabgroup", u"g1"},
      {u"Bookmark://{b}", u"T", u"http://t/", u"", u"linktext", u""},  // the scheme is compared exactly
      {u"", u"T", u"http://t/", u"T.url", u"shortcutfile", u""},
      {u"", u"", u"http://t/", u"", u"", u""},
  };
  for (const Case& c : cases) {
    WidgetDragData data;
    data.object = c.object;
    data.title = c.title;
    data.uri = c.uri;
    data.fileName = c.fileName;
    std::u16string id = u"stale";
    EXPECT_EQ(PanelTreeView::ClassifyDragSource(data, &id), c.type) << tw::Utf16ToUtf8(c.object);
    EXPECT_EQ(id, c.id);
  }
}

TEST_F(PanelTreeViewTest, ADropFiresTheOwnersEventWithWhereItLanded) {
  services.Set(u"client.FolderBookmark-SortType", u"none");
  const int folder = tree.AddFolder(u"{folder}", u"Folder", u"", u"", u"", -1);
  const int item = tree.AddItem(u"{item}", u"Item", u"http://i/", u"", -1);
  auto data = WidgetDataObject::Make(static_cast<WidgetDragHost*>(&tree), nullptr, 0, 0, 0, 0);
  WidgetDragTexts texts;
  texts.object = u"tab://42";
  texts.title = u"Dropped page";
  texts.uri = u"http://dropped/";
  data->SetTexts(texts, u"");
  const RECT f = TextRect(folder), i = TextRect(item);
  const POINT middle{f.left + 30, (f.top + f.bottom) / 2};
  EXPECT_EQ(tree.OnDragEnter(data.Get(), middle), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(tree.HoveredIndex(), folder);
  EXPECT_EQ(tree.CurrentInsertPosition(), InsertPosition::Folder);
  tree.OnDragLeave();
  EXPECT_EQ(tree.HoveredIndex(), -1);
  EXPECT_EQ(tree.OnDrop(data.Get(), POINT{i.left + 30, i.bottom - 1}), DWORD(DROPEFFECT_MOVE));
  auto fired = services.Fired();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].name, u"TestPanel.Dropped");
  // The title is what the drag data reads from the data object.
  const std::u16string title = WidgetDragData(data.Get()).title;
  EXPECT_EQ(fired[0].parameters,
            (panel_testing::Parameters{{u"type", u"tab"}, {u"insertPosition", u"bottom"}, {u"hoveredItemId", u"{item}"},
                                       {u"droppedItemId", u"42"}, {u"title", title}, {u"uri", u"http://dropped/"}}));

  // With drag and drop off nothing is judged or fired.
  tree.dragEnabled = false;
  EXPECT_EQ(tree.OnDragEnter(data.Get(), middle), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(tree.OnDrop(data.Get(), middle), DWORD(DROPEFFECT_NONE));
  EXPECT_TRUE(services.Fired().size() == 1u);
}

TEST_F(PanelTreeViewTest, ADragAtTheBottomEdgeScrollsOneRowEvery100MillisecondsUntilItLeaves) {
  tw::testing::VirtualClock clock;
  services.Set(u"client.FolderBookmark-SortType", u"none");
  for (int i = 0; i < 40; ++i) tree.AddItem(u"i", u"Row", u"http://r/", u"", -1);
  auto firstVisible = [&] {
    return tree.IndexOf(reinterpret_cast<HTREEITEM>(SendMessageW(Window(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
  };
  auto data = WidgetDataObject::Make(static_cast<WidgetDragHost*>(&tree), nullptr, 0, 0, 0, 0);
  data->SetTexts(WidgetDragTexts{u"", u"", u"", u"", u"bookmark://{x}"}, u"");
  RECT client{};
  GetClientRect(Window(), &client);
  tree.OnDragEnter(data.Get(), POINT{30, client.bottom - 5});
  tree.OnDragOver(POINT{30, client.bottom - 5});
  EXPECT_EQ(firstVisible(), 0);
  clock.Advance(100);
  tw::testing::PumpMessages();
  EXPECT_EQ(firstVisible(), 1);
  clock.Advance(100);
  tw::testing::PumpMessages();
  EXPECT_EQ(firstVisible(), 2);
  tree.OnDragOver(POINT{30, client.bottom / 2});  // out of the band: scrolling stops
  clock.Advance(500);
  tw::testing::PumpMessages();
  EXPECT_EQ(firstVisible(), 2);
  tree.OnDragOver(POINT{30, 5});  // the top band scrolls back
  clock.Advance(100);
  tw::testing::PumpMessages();
  EXPECT_EQ(firstVisible(), 1);
  tree.OnDragLeave();
  clock.Advance(500);
  tw::testing::PumpMessages();
  EXPECT_EQ(firstVisible(), 1);
}

TEST_F(PanelTreeViewTest, TheBarAndTheUnclassifiedFolderAreNeverDragged) {
  const int bar = tree.AddFolder(kBar, u"Bar", u"", u"", u"", -1);
  dragNext = true;
  SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, PointIn(bar));
  // The drag did not start (DoDragDrop would have run its own loop), yet the row is the
  // dragged one, so it takes no drop of itself.
  EXPECT_EQ(tree.DraggedIndex(), bar);
  EXPECT_EQ(tree.DropEffectFor(bar, u"bookmark"), DWORD(DROPEFFECT_NONE));
  EXPECT_TRUE(services.Fired().empty());
}

TEST_F(PanelTreeViewTest, TipsAndPaintingComeFromTheRecords) {
  const int item = tree.AddItem(u"i", u"Item", u"http://i/", u"Item\nhttp://i/", -1);
  const int separator = tree.AddItem(u"s", u"-", u"", u"", -1);
  WCHAR buffer[INFOTIPSIZE] = {};
  NMTVGETINFOTIPW info{};
  info.hdr.code = TVN_GETINFOTIPW;
  info.pszText = buffer;
  info.cchTextMax = INFOTIPSIZE;
  info.hItem = tree.Items()[std::size_t(item)].handle;
  SendMessageW(controls.HostWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  // The host hands notifications back to the control that sent them; here no control sent it.
  info.hdr.hwndFrom = Window();
  SendMessageW(controls.HostWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::u16string(buffer), u"Item\nhttp://i/");

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 300);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(Window(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(Window(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  const RECT s = TextRect(separator);
  const int middle = (s.top + s.bottom) / 2;
  EXPECT_EQ(GetPixel(dc, 100, middle), COLORREF(0xC1C1C0));
  EXPECT_EQ(GetPixel(dc, 100, middle + 2), tree.BackgroundColor());
  EXPECT_EQ(GetPixel(dc, s.left + 4, s.top + 2), tree.BackgroundColor());  // no icon on a separator
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// Page favicons by address, every other page with the store's default icon.
class FakeFavicons final : public tw::UncountedComObject<core_library::testing::NullFaviconManager> {
 public:
  STDMETHODIMP GetPageFaviconPath(LPCWSTR uri, YzIString** path) override {
    auto found = icons.find(uri);
    if (found == icons.end()) return E_FAIL;
    *path = YziString::FromStdString(found->second);
    return S_OK;
  }
  std::map<std::u16string, std::u16string> icons;
};

TEST_F(PanelTreeViewTest, RowsShowTheirPagesFaviconsAndFoldersTheirPictures) {
  FakeFavicons favicons;
  services.plugins.Add("FaviconManagerV3", static_cast<YzIFaviconManagerV3*>(&favicons));
  services.WriteSkinPictures({"page.png", "folder.png"});
  const std::u16string page = tw::Utf8ToUtf16(services.skinRoot + "page.png");
  const std::u16string folderPicture = tw::Utf8ToUtf16(services.skinRoot + "folder.png");
  favicons.icons[u"http://i/"] = page;
  favicons.icons[u"http://feed/1"] = page;
  TestControls withIcons;  // the favicon store is taken when the tree is made
  withIcons.Create();
  MoveWindow(withIcons.HostWindow(), 0, 0, 200, 300, TRUE);
  PanelTreeView& icons = withIcons.Tree();
  const int item = icons.AddItem(u"i", u"Item", u"http://i/", u"", -1);
  const int folder = icons.AddFolder(u"f", u"Folder", folderPicture, u"", u"", -1);
  const int link = icons.AddLinkItem(u"Entry", u"http://feed/1", u"", -1);
  const int bare = icons.AddItem(u"b", u"No icon", u"http://none/", u"", -1);
  EXPECT_EQ(icons.Items()[std::size_t(link)].icon, page);  // looked up when it was added

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 300);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(icons.Window(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(icons.Window(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  auto iconPixel = [&](int index) {
    RECT r{};
    HTREEITEM handle = icons.Items()[std::size_t(index)].handle;
    std::memcpy(&r, &handle, sizeof handle);
    SendMessageW(icons.Window(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return GetPixel(dc, r.left + 8, (r.top + r.bottom) / 2);
  };
  const COLORREF drawn = RGB(0x33, 0x66, 0xCC);  // the test pictures' colour
  EXPECT_EQ(iconPixel(item), drawn);
  EXPECT_EQ(iconPixel(folder), drawn);
  EXPECT_EQ(iconPixel(link), drawn);
  EXPECT_EQ(iconPixel(bare), icons.BackgroundColor());  // no favicon and no default icon here
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  services.plugins.Remove("FaviconManagerV3");
}

}  // namespace
