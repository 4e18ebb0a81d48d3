/*
 * Rebuilds a tree of rows from the bookmark store and turns tree events into store, tab and menu
 * calls. Store, option and sort events lead to Refresh, which clears the tree and fills it through
 * FillFolder, or through FillSearchResults when there is search text. FillFolder and
 * OnFolderItemEvent call each other: a folder saved as open is opened while its row is added,
 * which fills the next level. The open state therefore lives in the user settings, not in the
 * rows, and survives each rebuild. Functions look up their services when they run and give up or
 * fall back when a needed one is missing.
 */
#include "BookmarkPanelWindow.h"

#include "BarMenus.h"
#include "BarSupport.h"
#include "StoreAccess.h"
#include "TabModelSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIRssManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/user.h"

namespace panel {
namespace {

using bookmark_dialogs::ChildIds;
using bookmark_dialogs::IntProperty;
using bookmark_dialogs::StringProperty;

// The bar gets a row of its own in Refresh, the children of the menu root become the other top
// rows, and a search starts at the folder root. The unclassified folder has its own picture and is
// left out while empty.
constexpr char16_t kBarId[] = u"{00000000-0000-0000-1000-000000000004}";
constexpr char16_t kUnclassifiedId[] = u"{00000000-0000-0000-1000-000000000003}";
constexpr char16_t kFolderRootId[] = u"{00000000-0000-0000-1000-000000000001}";
constexpr char16_t kMenuRootId[] = u"{FFFFFFFF-0000-0000-1000-000000000001}";
// The delayed repaint is posted under this name, so that a later favicon event or the destructor
// can cancel it.
constexpr char16_t kSyncTask[] = u"BookmarkPanelWindow.SyncTimer";
// The folder's id follows directly. Changing this text would make existing saved open states
// unreadable.
constexpr char16_t kExpandedKeyPrefix[] = u"client.BookmarkTreeWidget-BookmarkTree-";

ComPtr<YzIPropertyService> Properties() { return ServiceByName<YzIPropertyService>("PropertyService"); }

// A title of 100 characters stays whole; one of 101 becomes its first 97 and three dots, again 100
// long.
std::u16string ShownTitle(const std::u16string& name) {
  return name.size() > 100 ? name.substr(0, 97) + u"..." : name;
}

// Whether the folder's children can be read, and the ids when they can.
bool ReadChildren(YzIBookmarkManagerV3* store, const std::u16string& id, std::vector<std::u16string>* ids) {
  ComPtr<YzIStringArray> children;
  // On failure ids is left untouched. Callers need the difference between a list that cannot be
  // read, which stops a fill, and one that is merely empty.
  if (!store || FAILED(store->GetChildren(id.c_str(), u"_children", children.Put())) || !children) return false;
  *ids = ChildIds(store, id);
  return true;
}

// Sets ok to false when there is no store or the property cannot be read, which an empty result
// alone would not tell apart from an empty text.
std::u16string ReadString(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key, bool* ok) {
  StringPtr value;
  *ok = store && SUCCEEDED(store->GetStringProperty(id.c_str(), key, value.Put())) && value;
  return *ok ? tab::TextOf(value.Get()) : std::u16string();
}

// The file of a skin picture when it can be loaded; empty otherwise.
std::u16string LoadablePicture(PanelTreeView& tree, const std::u16string& address) {
  // The test is whether the tree can supply an image for the resolved path. Callers take an empty
  // result as a reason to add no row.
  const std::u16string path = ResolveSkinPath(address.c_str());
  return tree.ImageFor(path) ? path : std::u16string();
}

}  // namespace

BookmarkPanelWindow::BookmarkPanelWindow() : PanelTreeControls(u"BookmarkPanelWindow", kBookmarkPanelId) {}

BookmarkPanelWindow::~BookmarkPanelWindow() {
  // The waiting task holds a plain pointer to this window, so it must not run once the window is
  // gone.
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kSyncTask);
}

bool BookmarkPanelWindow::IsSearchBoxEnabled() {
  auto properties = Properties();
  // Without settings the box counts as enabled; otherwise the user's choice decides.
  if (!properties) return true;
  return ReadSettingFlag(properties.Get(), u"client.BookmarkPanelSetting-UseSearchBox", false);
}

void BookmarkPanelWindow::SubscribeEvents() {
  // The base class subscribes its own events first; those below are added to them.
  PanelTreeControls::SubscribeEvents();
  Subscribe(u"BookmarkPanelWindow.Dropped", [this](YzIEvent* event) { return OnDropped(event); });
  for (const char16_t* name : {u"BookmarkManagerV3.Update", u"Option.Changed", u"LayoutCustomize.Changed",
                               u"PanelWidget.ChangeSortCondition"})
    Subscribe(name, [this](YzIEvent*) {
      Refresh();
      return S_OK;
    });
  // A new visit count or visit time can only change the order of rows, so the tree is rebuilt only
  // while it is sorted by that value.
  Subscribe(u"BookmarkMangerV3.VisitedCountIncremented",
            [this](YzIEvent*) { return RefreshWhenSortedBy(u"visited-count"); });
  Subscribe(u"BookmarkMangerV3.LastVisitedTimeUpdated",
            [this](YzIEvent*) { return RefreshWhenSortedBy(u"visited-time"); });
  Subscribe(u"FaviconManager.Changed", [this](YzIEvent* event) {
    OnFaviconChanged(event);
    return S_OK;
  });
}

bool BookmarkPanelWindow::IsExpandedSaved(const std::u16string& id) {
  auto properties = Properties();
  // Only "1" means open. A missing key reads as empty and so as closed, which matches
  // SaveExpandedState, where closing removes the key.
  return ReadSettingText(properties.Get(), (kExpandedKeyPrefix + id).c_str(), u"", SettingLayer::User) == u"1";
}

void BookmarkPanelWindow::SaveExpandedState(const std::u16string& id, bool open) {
  auto properties = Properties();
  if (!properties) return;
  const std::u16string key = kExpandedKeyPrefix + id;
  if (open) {
    properties->SetValue(key.c_str(), u"1");
  } else {
    // Closed is the default, so no entry is kept for it and the settings hold open folders only.
    properties->RemoveValue(key.c_str());
  }
}

std::u16string BookmarkPanelWindow::BuildToolTip(const std::u16string& title, const std::u16string& uri,
                                                 const std::u16string& comment) {
  auto properties = Properties();
  if (!properties) return {};
  // Title and address each end with a line break, the comment does not. With only title and
  // address chosen, the tip is the title, a break, the address and a break.
  std::u16string tip;
  if (ReadSettingFlag(properties.Get(), u"client.BookmarkPanelSetting-ShowTitleInToolTip", false))
    tip += ShownTitle(title) + u"\n";
  if (ReadSettingFlag(properties.Get(), u"client.BookmarkPanelSetting-ShowUriInToolTip", false)) tip += uri + u"\n";
  if (ReadSettingFlag(properties.Get(), u"client.BookmarkPanelSetting-ShowCommentInToolTip", false)) tip += comment;
  return tip;
}

void BookmarkPanelWindow::Refresh() {
  // These checks come before Clear, so a call made too early, or without the services, leaves the
  // present rows alone.
  if (!HostWindow()) return;
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto properties = Properties();
  if (!store || !resources || !properties) return;
  // Read once per rebuild and before any row is added, because opening saved folders during the
  // fill already depends on it.
  closeInactiveBranches_ = ReadSettingFlag(properties.Get(), u"client.BookmarkPanelSetting-CloseNotActiveTree", false);
  HWND tree = Tree().Window();
  // The first visible row stands for the scroll position across the rebuild.
  const int firstVisible = Tree().IndexOf(
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
  Tree().Clear();
  Tree().dragEnabled = SearchText().empty();  // a result list is neither dragged nor dropped on
  if (!SearchText().empty()) {
    FillSearchResults(kFolderRootId);
  } else {
    bool named = false;
    const std::u16string name = ReadString(store.Get(), kBarId, u"_displayname", &named);
    const std::u16string picture = LoadablePicture(Tree(), u"skin://widget/Panel/BookmarkBar.png");
    if (!named || picture.empty()) return;
    // The bar is not reached through the menu root's fill, so it is added here, with one picture
    // for both open and closed. A parent of -1 means top level.
    const int bar = Tree().AddFolder(kBarId, name, picture, picture, BuildToolTip(name, u"", u""), -1);
    // The children are read only if the bar was left open; otherwise they wait for the first
    // click.
    if (IsExpandedSaved(kBarId)) OnFolderItemEvent(kBarId, bar, true);
    FillFolder(kMenuRootId, -1);
  }
  // The row is kept as an index because Clear discards the old handles. If row 12 was on top and
  // only 8 rows remain, nothing is scrolled. This comes last, since opening saved folders during
  // the fill scrolls the tree too.
  if (firstVisible >= 0 && firstVisible < static_cast<int>(Tree().Items().size()))
    SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
                 reinterpret_cast<LPARAM>(Tree().Items()[std::size_t(firstVisible)].handle));
  RepaintHost();
}

void BookmarkPanelWindow::FillFolder(const std::u16string& folderId, int parentRow) {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  std::vector<std::u16string> children;
  if (!ReadChildren(store.Get(), folderId, &children)) return;
  // The store's order is replaced by the order chosen in the sort settings before rows are added,
  // as rows appear in the order of the calls.
  children = BookmarkFacadeV3::SortItemsForFolders(children);
  for (const std::u16string& id : children) {
    const std::u16string name = StringProperty(store.Get(), id, u"_displayname");
    const std::u16string uri = StringProperty(store.Get(), id, u"uri");
    const std::u16string tip = BuildToolTip(name, uri, StringProperty(store.Get(), id, u"comment"));
    // Type 2 is a folder. A feed is an entry of another type whose feed property is 1, so the
    // folder test has to come first.
    const bool folder = IntProperty(store.Get(), id, u"type") == 2;
    const bool feed = !folder && IntProperty(store.Get(), id, u"feed") == 1;
    std::vector<std::u16string> unclassified;
    // Checked before any row is added, so the unclassified folder does not show up as an empty
    // row.
    if (id == kUnclassifiedId && (!ReadChildren(store.Get(), id, &unclassified) || unclassified.empty())) continue;
    if (folder) {
      bool colored = false;
      const std::u16string color = ReadString(store.Get(), id, u"foldercolor", &colored);
      const bool special = id == kUnclassifiedId;
      // The color becomes part of the file name: a foldercolor of "Red" asks for FolderRed.png and
      // ExpandedFolderRed.png. The unclassified folder uses its one picture for both states.
      const std::u16string closed = LoadablePicture(Tree(), special ? u"skin://widget/module/LabelBookmark/Unclassified.png"
                                                                    : u"skin://widget/common/Folder" + color + u".png");
      const std::u16string open = special ? closed : LoadablePicture(Tree(), u"skin://widget/common/ExpandedFolder" + color + u".png");
      if (!colored || closed.empty() || open.empty()) return;  // this folder's fill ends here
      const int row = Tree().AddFolder(id, name, closed, open, tip, parentRow);
      // Goes through the same path as a click, which fills this folder and then, one level down,
      // those saved as open inside it. The row must exist first, as it is the parent of what is
      // added.
      if (IsExpandedSaved(id)) OnFolderItemEvent(id, row, true);
    } else if (feed) {
      // The row shows the feed page's favicon, which the tree looks up by the address.
      const int row = Tree().AddLabelFolder(id, name, uri, uri, tip, parentRow);
      if (IsExpandedSaved(id)) OnFeedItemEvent(id, row, true);
    } else {
      Tree().AddItem(id, name, uri, tip, parentRow);
    }
  }
}

// Walks the whole folder tree, open or not, and adds the hits at top level. Folders are searched
// but never listed, and their names are not matched.
void BookmarkPanelWindow::FillSearchResults(const std::u16string& folderId) {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  std::vector<std::u16string> children;
  if (!ReadChildren(store.Get(), folderId, &children)) return;
  PrepareSearch();
  for (const std::u16string& id : children) {
    const long long type = IntProperty(store.Get(), id, u"type");
    const bool feed = IntProperty(store.Get(), id, u"feed") == 1;
    if (type == 2) {
      FillSearchResults(id);
      continue;
    }
    // Only plain bookmarks can be hits; feeds and other types are passed over.
    if (type != 1 || feed) continue;
    const std::u16string name = StringProperty(store.Get(), id, u"_displayname");
    const std::u16string uri = StringProperty(store.Get(), id, u"uri");
    const std::size_t scheme = uri.find(u"://");
    const std::u16string rest = scheme == std::u16string::npos ? uri : uri.substr(scheme + 3);
    if (MatchesSearch(name) || MatchesSearch(rest))
      Tree().AddItem(id, name, uri, BuildToolTip(name, uri, StringProperty(store.Get(), id, u"comment")), -1);
  }
}

HRESULT BookmarkPanelWindow::OnItemSelected(YzIEvent* event, const std::u16string&, bool middle) {
  if (!PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3")) return E_FAIL;
  const std::u16string id = tab::EventParameter(event, u"id");
  const int row = static_cast<int>(tab::ParseDecimal(tab::EventParameter(event, u"treeItemIndex")));
  const long long kind = tab::ParseDecimal(tab::EventParameter(event, u"type"));
  // The event carries the state the row has now, so open means that it has just been expanded.
  const bool open = tab::EventParameter(event, u"state") == u"expanded";
  // Kinds 0 and 3 open their address, 1 is a folder and 2 a feed. Other kinds do nothing and still
  // report success.
  if (kind == 0 || kind == 3) {
    OpenItem(id, tab::EventParameter(event, u"url"), middle);
  } else if (kind == 1) {
    OnFolderItemEvent(id, row, open);
  } else if (kind == 2) {
    OnFeedItemEvent(id, row, open);
  }
  return S_OK;
}

void BookmarkPanelWindow::OpenItem(const std::u16string& id, const std::u16string& url, bool middle) {
  auto properties = Properties();
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (tabs) tabs->GetTabController(controller.Put());
  if (!properties || !controller || !PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3")) return;
  auto options = tab::MakeParameters(
      {{u"new", middle ? u"true" : ReadSettingText(properties.Get(), u"client.BookmarkPanelSetting-CreateNewWindow")},
       {u"activate", ReadSettingText(properties.Get(), u"client.BookmarkPanelSetting-ActivateNewWindow")}});
  // Rows without a bookmark behind them have an empty id. They have no settings of their own, and
  // no visit is counted for them below.
  if (!id.empty()) {
    const std::u16string individual = BookmarkFacadeV3::GetIndividualSettings(id.c_str());
    if (!individual.empty()) options->SetValue(u"individual", individual.c_str());
  }
  controller->OpenUri(url.c_str(), nullptr, options.Get(), nullptr);
  if (id.empty()) return;
  BookmarkFacadeV3::IncrementVisitedCount(id.c_str());
  BookmarkFacadeV3::UpdateLastVisitedTime(id.c_str(), 0);
}

void BookmarkPanelWindow::OnFolderItemEvent(const std::u16string& id, int row, bool open) {
  // This must come before saving. CollapseOtherBranches marks every child of the parent as closed,
  // this folder included, and the next line marks it open again. If siblings a and c are both
  // saved as open when the tree is rebuilt, a is reached first and clears c, so only a opens.
  if (open && closeInactiveBranches_) CollapseOtherBranches(id, row);
  SaveExpandedState(id, open);
  // Children are read once and stay in the tree when the folder closes, so reopening needs no
  // store access. A folder without child rows is read again each time.
  if (open && !Tree().HasChildren(row)) {
    FillFolder(id, row);
    Tree().Expand(row);
  }
  Tree().ScrollIntoView(row);
}

void BookmarkPanelWindow::OnFeedItemEvent(const std::u16string& id, int row, bool open) {
  if (!open) return;
  if (closeInactiveBranches_) CollapseOtherBranches(id, row);
  // Unlike a folder, a feed is loaded anew each time it opens. The old entries, or the text row
  // shown while loading, have to go first or they would appear twice.
  Tree().DeleteChildren(row);
  LoadFeedEntries(id, row);
  Tree().Expand(row);
}

void BookmarkPanelWindow::CollapseOtherBranches(const std::u16string& id, int row) {
  // Closes the rows now in the tree; the loop below does the same for the saved states, so that
  // the next rebuild does not open them again.
  Tree().CollapseSiblings(row);
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  const std::u16string parent = StringProperty(store.Get(), id, u"_parent");
  for (const std::u16string& child : ChildIds(store.Get(), parent)) SaveExpandedState(child, false);
}

void BookmarkPanelWindow::LoadFeedEntries(const std::u16string& id, int row) {
  auto feeds = PluginByName<YzIRssManager>("RssManager");
  if (!feeds) return;
  INT state = 0;
  ComPtr<YzIArray> entries;
  feeds->GetFeed(BookmarkFacadeV3::GetFeedUri(id.c_str()).c_str(), &state, entries.Put());
  // Entries are used only in state 2. In any other state, including the initial 0 when the call
  // sets nothing, a single text row takes their place until the feed is opened again or the tree
  // is rebuilt.
  if (state != 2) {
    Tree().AddTextItem(TranslateText(u"通信中...", "BookmarkPanelWindow.cpp", 288), row);
    return;
  }
  for (const bookmark_bar::FeedEntry& entry : bookmark_bar::FeedEntries(entries.Get()))
    Tree().AddLinkItem(entry.title, entry.link, BuildToolTip(entry.title, entry.link, u""), row);
}

HRESULT BookmarkPanelWindow::OnItemRClick(YzIEvent* event, const std::u16string&) {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!popup) return E_FAIL;
  const std::u16string id = tab::EventParameter(event, u"id");
  const long long kind = tab::ParseDecimal(tab::EventParameter(event, u"type"));
  const std::u16string menuId = bookmark_bar::MakeBarMenuId(id, false);
  UnknownPtr known;
  // A menu is built only when none is registered under this id yet, so later clicks on the same
  // row reuse it.
  if (FAILED(popup->GetMenuSource(menuId.c_str(), known.Put())) || !known) {
    if (kind == 0) bookmark_bar::BuildItemContextMenu(id);
    if (kind == 1) bookmark_bar::BuildFolderContextMenu(id);
    if (kind == 2) bookmark_bar::BuildFeedContextMenu(id);
  }
  Tree().menuId = menuId;
  bookmark_bar::FireNow(u"XmlWidget.MenuOpen",
                        {{u"menu-id", menuId},
                         {u"screen-x", tab::EventParameter(event, u"x")},
                         {u"screen-y", tab::EventParameter(event, u"y")},
                         {u"menu-parent-id", u"panel-popup"}});
  return S_OK;
}

double BookmarkPanelWindow::DropFraction(std::size_t childCount, bool isNew, long long index,
                                         const std::u16string& position) {
  // With four children and index 1, an existing item gets 1/4 = 0.25, or 2/4 = 0.5 below the
  // hovered row. For a new item the divisor is 5, giving 0.2 and 0.4. A drop onto a folder gives
  // 1.0, its end.
  const std::size_t n = childCount + (isNew ? 1 : 0);
  if (position == u"folder") return 1.0;
  if (position == u"bottom") ++index;
  // A parent whose child list cannot be read has no divisor: the item goes to its end.
  if (n == 0) return 1.0;
  return static_cast<double>(index) / static_cast<double>(n);
}

void BookmarkPanelWindow::MoveToDropPosition(const std::u16string& id, const std::u16string& parent, long long index,
                                             bool isNew, const std::u16string& position) {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  // An empty id means that the item to place could not be created, so there is nothing to move.
  if (!store || id.empty()) return;
  std::vector<std::u16string> children;
  // The result is not checked: a list that cannot be read stays empty, and DropFraction copes with
  // a count of 0.
  ReadChildren(store.Get(), parent, &children);
  store->MoveItem(id.c_str(), parent.c_str(), DropFraction(children.size(), isNew, index, position));
}

HRESULT BookmarkPanelWindow::OnDropped(YzIEvent* event) {
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!store) return E_FAIL;
  const std::u16string type = tab::EventParameter(event, u"type");
  const std::u16string hovered = tab::EventParameter(event, u"hoveredItemId");
  const std::u16string dropped = tab::EventParameter(event, u"droppedItemId");
  const std::u16string position = tab::EventParameter(event, u"insertPosition");
  // By default the item becomes a sibling of the hovered row, placed by that row's position. Only
  // the position "folder" makes the hovered row itself the parent.
  std::u16string parent = StringProperty(store.Get(), hovered, u"_parent");
  LONGLONG index = 0;
  if (FAILED(store->GetIntProperty(hovered.c_str(), u"_position", &index))) index = 0;
  if (position == u"folder") parent = hovered;
  if (type == u"bookmark") {
    MoveToDropPosition(dropped, parent, index, false, position);
  } else if (type == u"tab") {
    // The bookmark is created in the parent first and then moved, so the child list is read after
    // the creation. Tab groups, shortcut files and link texts follow the same order.
    MoveToDropPosition(BookmarkFacadeV3::AddBookmarkFromTab(parent.c_str(), dropped.c_str()), parent, index, true, position);
  } else if (type == u"tabgroup") {
    MoveToDropPosition(BookmarkFacadeV3::AddTabGroupAsFolder(parent.c_str(), dropped.c_str()), parent, index, true, position);
  } else if (type == u"shortcutfile" || type == u"linktext") {
    const std::u16string made = BookmarkFacadeV3::AddBookmark(parent.c_str(), tab::EventParameter(event, u"title").c_str(),
                                                              tab::EventParameter(event, u"uri").c_str(), nullptr);
    MoveToDropPosition(made, parent, index, true, position);
  }
  // Unknown types change nothing. The tree is not rebuilt here; that happens when
  // BookmarkManagerV3.Update arrives.
  return S_OK;
}

HRESULT BookmarkPanelWindow::RefreshWhenSortedBy(const char16_t* sortType) {
  auto properties = Properties();
  if (!properties) return E_FAIL;
  // The two storage modes keep their sort type under separate keys, so the one in use has to be
  // asked.
  const char16_t* key = BookmarkFacadeV3::IsOmbrixFSMode() ? u"client.OmbrixFS-SortType" : u"client.FolderBookmark-SortType";
  if (ReadSettingText(properties.Get(), key) == sortType) Refresh();
  return S_OK;
}

void BookmarkPanelWindow::OnFaviconChanged(YzIEvent* event) {
  // Only a finished and successful request can bring a new picture; the other stages are ignored.
  if (tab::EventParameter(event, u"event") != u"Request" || tab::EventParameter(event, u"timing") != u"after" ||
      tab::EventParameter(event, u"result") != u"true")
    return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // Cancelling before posting restarts the wait. Events at 0, 400 and 900 milliseconds lead to one
  // repaint at 1900.
  tasks->CancelTask(kSyncTask);
  // A burst of downloads repaints once, a second after the last.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this] {
    // Both windows are looked up when the task runs, since either may be gone after the delay. A
    // repaint is enough, because the rows themselves do not change.
    if (HostWindow()) InvalidateRect(HostWindow(), nullptr, TRUE);
    if (Tree().Window()) InvalidateRect(Tree().Window(), nullptr, TRUE);
  }));
  tasks->PostDelayedTask(task.Get(), kSyncTask, 1000, false);
}

}  // namespace panel
