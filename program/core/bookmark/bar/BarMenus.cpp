/*
 * Turns bookmarks, folders and feeds from the store into XML menu documents. The right-click
 * builders start from NewMenuDocument, append entries whose commands carry the item id, and pass
 * the document to RegisterMenu; the caller gets the menu id, or an empty text on failure. The fill
 * functions write into an element the caller supplies, so they can serve a new drop-down as well
 * as a submenu that is filled later. Subfolders and feeds go in as childless folder entries with a
 * delay id. BuildFolderMenu joins the two halves: it fills, attaches right-click menus to the
 * stored entries, and registers last.
 */
#include "BarMenus.h"

#include "BarSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/YzIRssManager.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace bookmark_bar {
namespace {

// Source texts, not display texts: they go through Translate where they are used.
constexpr char16_t kOpenAll[] = u"すべて開く(&G)";
constexpr char16_t kNoItems[] = u"アイテムなし";
constexpr char16_t kContinue[] = u"続きを表示";
// A folder menu shows this many entries before its continuation entry.
constexpr size_t kFolderMenuPage = 999999;

// One row of a fixed menu. It only points at literals and owns nothing. A text of "-" is a
// separator, and a null command leaves the entry without an event.
struct Entry {
  const char16_t* text;
  const char16_t* id;       // empty: a plain item without id
  const char16_t* command;  // every %s takes the item id
};

// Appends the rows in order and puts the item id into their commands. Text and command are worked
// out per row, so one table can serve many items.
void AddEntries(YzIXmlElement* menu, const std::u16string& itemId, std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) {
    // A lone "-" must reach AddMenuItem unchanged, because that is how it recognises a separator;
    // hence it skips translation. A longer text that merely starts with "-" is translated as
    // usual.
    const std::u16string text = entry.text[0] == u'-' && !entry.text[1] ? std::u16string(u"-") : Translate(entry.text);
    // The id is passed twice, so a command may hold up to two %s; Format would replace a third
    // with nothing.
    const std::u16string command = entry.command ? Format(entry.command, {itemId, itemId}) : std::u16string();
    AddMenuItem(menu, entry.id, text, false, command);
  }
}

// Appends the sort submenu. Its commands name no item and hold no %s, so an empty item id is
// enough. If the submenu element cannot be made, the menu simply goes without it.
void AddSortMenu(YzIXmlElement* menu) {
  ComPtr<YzIXmlElement> folder = Append(menu);
  if (!folder) return;
  // Index 0 addresses the tag name; AttachContextMenus reads the same value back as "@tagname".
  folder->SetText(0, u"folder");
  SetText(folder.Get(), u"name", Translate(u"ブックマークの並び替え(&S)"));
  // The commands form two groups: type "sort" carries the key to sort by, type "sequence" carries
  // the direction.
  AddEntries(folder.Get(), u"",
             {{u"並び替えしない(&N)", u"sort-none", u"BookmarkTreeWidget.Sort({'mode':'folder','type':'sort','value':'none'})"},
              {u"-", u"", nullptr},
              {u"名前(&M)", u"sort-name", u"BookmarkTreeWidget.Sort({'mode':'folder','type':'sort','value':'name'})"},
              {u"URL(&U)", u"sort-uri", u"BookmarkTreeWidget.Sort({'mode':'folder','type':'sort','value':'uri'})"},
              {u"最後に訪問した日時(&V)", u"sort-visited-time",
               u"BookmarkTreeWidget.Sort({'mode':'folder','type':'sort','value':'visited-time'})"},
              {u"訪問回数(&C)", u"sort-visited-count",
               u"BookmarkTreeWidget.Sort({'mode':'folder','type':'sort','value':'visited-count'})"},
              {u"-", u"", nullptr},
              {u"昇順(&A)", u"sort-ascending",
               u"BookmarkTreeWidget.Sort({'mode':'folder','type':'sequence','value':'ascending'})"},
              {u"降順(&D)", u"sort-descending",
               u"BookmarkTreeWidget.Sort({'mode':'folder','type':'sequence','value':'descending'})"}});
}

// Shared by the bookmark and the feed menus. The rows have no id, and their commands differ only
// in the mode.
constexpr Entry kCopyEntries[] = {
    {u"タイトルのコピー(&Y)", u"", u"BookmarkTreeWidget.CopyItemToClipboard({'bookmark-guid':'%s','mode':'title'})"},
    {u"URL のコピー(&U)", u"", u"BookmarkTreeWidget.CopyItemToClipboard({'bookmark-guid':'%s','mode':'uri'})"},
    {u"タイトルと URL のコピー(&I)", u"", u"BookmarkTreeWidget.CopyItemToClipboard({'bookmark-guid':'%s','mode':'both'})"},
};

void AddCopyEntries(YzIXmlElement* menu, const std::u16string& id) {
  AddEntries(menu, id, {kCopyEntries[0], kCopyEntries[1], kCopyEntries[2]});
}

// The bookmark's right-click menu under the prefix; the bar and the other bookmark views share it.
std::u16string BuildBookmarkContextMenu(const std::u16string& id, const char16_t* prefix, bool popupEntry) {
  auto store = Store();
  ComPtr<YzIXmlDocument> document = NewMenuDocument();
  ComPtr<YzIXmlElement> menu = RootOf(document.Get());
  // Nothing has been registered at this point, so the empty text is a true answer.
  if (!store || !menu) return {};
  AddEntries(menu.Get(), id, {{u"タブで開く(&N)", u"", u"BookmarkBar.OpenLink({'item-id':'%s','new-tab':'true'})"}});
  // Only the bar's own menu asks for this entry; BuildBookmarkItemMenu passes false.
  if (popupEntry)
    AddEntries(menu.Get(), id, {{u"ポップアップウィンドウで開く(&P)", u"", u"BookmarkBar.DazudUved({'item-id':'%s'})"}});
  AddEntries(menu.Get(), id,
             {{u"-", u"", nullptr},
              {u"削除(&D)", u"delete", u"BookmarkBar.DeleteItem({'item-id':'%s'})"},
              {u"名前の変更(&M)...", u"rename", u"BookmarkBar.Rename({'item-id':'%s'})"}});
  // A bookmark cannot hold a folder, so the new folder is made in its parent: the command gets the
  // parent's id, not the bookmark's. Without a parent the entry is left out.
  const std::u16string parent = StringProperty(store.Get(), id, u"_parent");
  if (!parent.empty())
    AddEntries(menu.Get(), parent, {{u"新しいフォルダ(&F)...", u"mkdir", u"BookmarkBar.AddFolder({'item-id':'%s'})"}});
  AddMenuItem(menu.Get(), u"", u"-", false, u"");
  AddCopyEntries(menu.Get(), id);
  AddMenuItem(menu.Get(), u"", u"-", false, u"");
  AddSortMenu(menu.Get());
  AddEntries(menu.Get(), id,
             {{u"-", u"", nullptr},
              {u"プロパティ(&R)...", u"property", u"BookmarkTreeWidget.ShowProperty({'bookmark-guid':'%s'})"}});
  // The prefix keeps the menus of one bookmark apart. For an id X the bar registers
  // "Bookmarkbar-rmenu-X" and the other views "bkmk-rmenu-X", so neither replaces the other.
  const std::u16string menuId = prefix + id;
  return RegisterMenu(menuId, document.Get()) ? menuId : std::u16string();
}

// Writes the tile setting on the document's root, whichever element is being filled. Any setting
// other than exactly "tiled" writes false.
void SetFolderMenuTile(YzIXmlDocument* document) {
  if (ComPtr<YzIXmlElement> root = RootOf(document))
    root->SetBoolByName(u"display-mode-tile", Setting(u"client.ClientSetting-MenuDisplayMethod") == u"tiled");
}

void SetDragAttributes(YzIXmlElement* entry, const std::u16string& id, const std::u16string& icon) {
  SetText(entry, u"drag-object", u"bookmark://" + id);
  SetText(entry, u"onDragEvent", u"BookmarkBar.FolderMenu.DragEvent");
  SetText(entry, u"onDragFeedback", u"BookmarkBar.FolderMenu.DragEvent");
  SetText(entry, u"drag-icon-src", icon);
  entry->SetSizeByName(u"drag-icon-offsett", -8, -8);
}

}  // namespace

// For an item id X this gives "Bookmarkbar-lmenu-X" when left is true, else "Bookmarkbar-rmenu-X".
// The text must stay equal to kLeftMenuPrefix and kRightMenuPrefix, since BuildItemContextMenu
// forms its id from the constant instead.
std::u16string MakeBarMenuId(const std::u16string& itemId, bool left) {
  return std::u16string(u"Bookmarkbar-") + (left ? u"lmenu" : u"rmenu") + u"-" + itemId;
}

bool RegisterMenu(const std::u16string& menuId, YzIXmlDocument* document) {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!popup || !document) return false;
  return SUCCEEDED(popup->SetMenuSource(menuId.c_str(), document));
}

ComPtr<YzIXmlDocument> NewMenuDocument() {
  ComPtr<YzIXmlDocument> document = NewDocument();
  ComPtr<YzIXmlElement> root = RootOf(document.Get());
  // NewDocument may have given null; RootOf turns that into a null root, so this one test covers a
  // missing service and an unreadable root.
  if (!root) return {};
  root->SetText(0, u"menu");
  return document;
}

// Appends one entry, or returns null when the element cannot be made. An empty id or command is
// not written at all, so the attribute is absent rather than blank.
ComPtr<YzIXmlElement> AddMenuItem(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                                  bool disabled, const std::u16string& command) {
  ComPtr<YzIXmlElement> item = Append(parent);
  if (!item) return item;
  item->SetText(0, u"item");
  if (!id.empty()) SetText(item.Get(), u"id", id);
  SetText(item.Get(), u"name", name);
  // A separator ends here with its name and, if given, its id; command and disabled are ignored.
  if (name == u"-") return item;
  if (!command.empty()) SetText(item.Get(), u"event", command);
  if (disabled) item->SetBoolByName(u"enabled", false);
  return item;
}

std::u16string BuildItemContextMenu(const std::u16string& id) { return BuildBookmarkContextMenu(id, kRightMenuPrefix, true); }

std::u16string BuildBookmarkItemMenu(const std::u16string& id) { return BuildBookmarkContextMenu(id, kViewMenuPrefix, false); }

// Builds a folder's right-click menu. In contrast to a bookmark's menu, the new-folder command
// gets this item's own id, so the folder is made inside it.
std::u16string BuildFolderContextMenu(const std::u16string& id) {
  auto store = Store();
  ComPtr<YzIXmlDocument> document = NewMenuDocument();
  ComPtr<YzIXmlElement> menu = RootOf(document.Get());
  if (!store || !menu) return {};
  // A permanent folder keeps its delete, rename and property entries, but disabled. Opening,
  // sorting and adding a folder stay available.
  const bool permanent = IntProperty(store.Get(), id, u"permanent") == 1;
  AddEntries(menu.Get(), id, {{kOpenAll, u"", u"BookmarkBar.OpenAll({'item-id':'%s'})"}, {u"-", u"", nullptr}});
  AddMenuItem(menu.Get(), u"delete", Translate(u"削除(&D)"), permanent, Format(u"BookmarkBar.DeleteItem({'item-id':'%s'})", {id}));
  AddMenuItem(menu.Get(), u"rename", Translate(u"名前の変更(&M)..."), permanent, Format(u"BookmarkBar.Rename({'item-id':'%s'})", {id}));
  AddMenuItem(menu.Get(), u"mkdir", Translate(u"新しいフォルダ(&F)..."), false, Format(u"BookmarkBar.AddFolder({'item-id':'%s'})", {id}));
  AddMenuItem(menu.Get(), u"", u"-", false, u"");
  AddSortMenu(menu.Get());
  AddMenuItem(menu.Get(), u"", u"-", false, u"");
  AddMenuItem(menu.Get(), u"property", Translate(u"プロパティ(&R)..."), permanent,
              Format(u"BookmarkTreeWidget.ShowProperty({'bookmark-guid':'%s'})", {id}));
  // The id is the same one a bookmark with this item id would use; item ids keep the menus apart.
  const std::u16string menuId = MakeBarMenuId(id, false);
  return RegisterMenu(menuId, document.Get()) ? menuId : std::u16string();
}

// Builds a feed's right-click menu. The open-all command carries type "rss", as in FillFeedMenu,
// and the delete, rename and property entries are never disabled here.
std::u16string BuildFeedContextMenu(const std::u16string& id) {
  ComPtr<YzIXmlDocument> document = NewMenuDocument();
  ComPtr<YzIXmlElement> menu = RootOf(document.Get());
  // The store is not read in this function; its presence is only a condition for building the
  // menu.
  if (!Store() || !menu) return {};
  AddEntries(menu.Get(), id,
             {{kOpenAll, u"", u"BookmarkBar.OpenAll({'item-id':'%s','type':'rss'})"},
              {u"-", u"", nullptr},
              {u"最新の状態に更新(&F)", u"", u"BookmarkBar.UpdateRssItem({'item-id':'%s'})"},
              {u"-", u"", nullptr},
              {u"削除(&D)", u"", u"BookmarkBar.DeleteItem({'item-id':'%s'})"},
              {u"名前の変更(&M)...", u"", u"BookmarkBar.Rename({'item-id':'%s'})"},
              {u"-", u"", nullptr}});
  AddCopyEntries(menu.Get(), id);
  AddMenuItem(menu.Get(), u"", u"-", false, u"");
  AddSortMenu(menu.Get());
  AddEntries(menu.Get(), id,
             {{u"-", u"", nullptr}, {u"プロパティ(&R)...", u"", u"BookmarkTreeWidget.ShowProperty({'bookmark-guid':'%s'})"}});
  const std::u16string menuId = MakeBarMenuId(id, false);
  return RegisterMenu(menuId, document.Get()) ? menuId : std::u16string();
}

// Builds and registers a folder's drop-down. A failed fill discards the whole document, so a
// half-filled menu is never registered.
std::u16string BuildFolderMenu(const std::u16string& folderId, const std::u16string& requestedId) {
  ComPtr<YzIXmlDocument> document = NewMenuDocument();
  ComPtr<YzIXmlElement> root = RootOf(document.Get());
  if (!root || FAILED(FillFolderMenu(document.Get(), root.Get(), folderId, 0))) return {};
  // Must follow the fill, since it walks the entries already present. It also registers a separate
  // right-click menu for each stored entry, before the drop-down itself is registered.
  AttachContextMenus(root.Get());
  // A caller may choose the id; otherwise the folder's left-button menu id is used.
  const std::u16string menuId = requestedId.empty() ? MakeBarMenuId(folderId, true) : requestedId;
  return RegisterMenu(menuId, document.Get()) ? menuId : std::u16string();
}

// Appends the folder's children to the parent, beginning at index start. On E_FAIL the entries
// added so far stay in the parent, so the caller has to discard or accept them.
HRESULT FillFolderMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& folderId, size_t start) {
  auto store = Store();
  if (!store || !document || !parent) return E_FAIL;
  SetFolderMenuTile(document);
  const int width = MaxMenuWidth();
  // Indexes, including the one in a continuation id, count in this sorted order. If the order or
  // the children change before the continuation is filled, it resumes at the same number, not at
  // the same item.
  const std::vector<std::u16string> children = BookmarkFacadeV3::SortItemsForFolders(ChildIds(store.Get(), folderId));
  if (children.empty()) {
    AddMenuItem(parent, u"", Translate(kNoItems), true, u"");
    return S_OK;
  }
  // Only the first page gets the open-all entry and its separator; a continuation goes straight on
  // with items.
  if (start == 0) {
    AddMenuItem(parent, u"", Translate(kOpenAll), false, Format(u"BookmarkBar.OpenAll({'item-id':'%s'})", {folderId}));
    AddMenuItem(parent, u"", u"-", false, u"");
  }
  for (size_t i = start; i < children.size(); ++i) {
    // The test i != start lets a continuation begin on a page boundary without being cut again at
    // once. With a page of 999999, start 0 stops at i = 999999; a fill from 999999 passes that
    // index and stops at 1999998.
    if (i != start && i % kFolderMenuPage == 0) {
      AddMenuItem(parent, u"", u"-", false, u"");
      ComPtr<YzIXmlElement> more = Append(document, parent);
      if (!more) return E_FAIL;
      more->SetText(0, u"folder");
      SetText(more.Get(), u"name", Translate(kContinue));
      more->SetBoolByName(u"delay", true);
      // Folder X cut at index 999999 gives "next-delay:X:999999": the id holds both the folder and
      // the start needed to go on.
      const std::u16string delayId = Format(u"next-delay:%s:", {folderId}) + Decimal(i);
      SetText(more.Get(), u"id", delayId);
      SetText(more.Get(), u"delay-id", delayId);
      return S_OK;
    }
    const std::u16string& id = children[i];
    ComPtr<YzIXmlElement> entry = Append(document, parent);
    if (!entry) return E_FAIL;
    // Type 2 is written as a subfolder; other types go to AddFolderMenuEntry, which tells feeds
    // from bookmarks.
    if (IntProperty(store.Get(), id, u"type") == 2) {
      entry->SetText(0, u"folder");
      SetText(entry.Get(), u"id", id);
      SetText(entry.Get(), u"name", Ellipsize(StringProperty(store.Get(), id, u"_displayname"), width));
      const std::u16string icon = ResolveImage(
          Format(u"skin://widget/common/Folder%s.png", {StringProperty(store.Get(), id, u"foldercolor")}));
      // A missing folder image fails the whole fill, whereas an empty favicon in
      // AddFolderMenuEntry is accepted.
      if (icon.empty()) return E_FAIL;
      SetText(entry.Get(), u"icon", icon);
      SetDragAttributes(entry.Get(), id, icon);
      // The children are not read now. The delay id names the folder whose entries are to be
      // filled in, which keeps deep trees from being built at once.
      entry->SetBoolByName(u"delay", true);
      SetText(entry.Get(), u"delay-id", id);
    } else if (HRESULT added = AddFolderMenuEntry(entry.Get(), id); FAILED(added)) {
      return added;
    }
  }
  return S_OK;
}

// Fills an element the caller has already appended, as a bookmark or a feed. The checks come
// before the first write, so on E_FAIL the element is still blank.
HRESULT AddFolderMenuEntry(YzIXmlElement* element, const std::u16string& id) {
  auto store = Store();
  if (!store || !element || !ServiceByName<IUnknown>("GraphicResourceService")) return E_FAIL;
  const std::u16string name = StringProperty(store.Get(), id, u"name");
  const std::u16string uri = StringProperty(store.Get(), id, u"uri");
  const bool feed = IntProperty(store.Get(), id, u"feed") == 1;
  // A feed opens a submenu of its entries, hence the folder tag, although its type is not that of
  // a folder.
  element->SetText(0, feed ? u"folder" : u"item");
  SetText(element, u"id", id);
  // Only the shown name is shortened; drag-title below keeps the full one.
  SetText(element, u"name", Ellipsize(name, MaxMenuWidth()));
  const std::u16string icon = ResolveImage(u"favicon://" + uri);
  SetText(element, u"icon", icon);
  SetText(element, u"event", Format(u"BookmarkBar.OpenLink({'item-id':'%s'})", {id}));
  // The middle button opens the same item but forces a new tab.
  SetText(element, u"event-mbutton", Format(u"BookmarkBar.OpenLink({'item-id':'%s','force-new-tab':'true'})", {id}));
  SetText(element, u"drag-title", name);
  SetText(element, u"drag-uri", uri);
  SetText(element, u"drag-text", uri);
  SetDragAttributes(element, id, icon);
  if (feed) {
    element->SetBoolByName(u"delay", true);
    SetText(element, u"delay-id", id);
  }
  return S_OK;
}

// Gives each entry known to the store a right-click menu and registers that menu on the way.
// Without a store nothing is changed.
void AttachContextMenus(YzIXmlElement* element) {
  auto store = Store();
  if (!store) return;
  for (const ComPtr<YzIXmlElement>& child : Children(element)) {
    const std::u16string id = Attribute(child.Get(), u"id");
    ComPtr<YzIString> known;
    // Skips entries with no id, such as separators and the open-all entry, and those whose id the
    // store cannot resolve.
    if (id.empty() || FAILED(store->GetStringProperty(id.c_str(), u"id", known.Put()))) continue;
    const bool folderEntry = Attribute(child.Get(), u"@tagname") == u"folder";
    const bool feed = IntProperty(store.Get(), id, u"feed") == 1;
    // The feed test comes first because a feed entry has the folder tag too and would otherwise
    // get the folder menu.
    const std::u16string menu = feed ? BuildFeedContextMenu(id)
                                     : (folderEntry ? BuildFolderContextMenu(id) : BuildItemContextMenu(id));
    SetText(child.Get(), u"onRMouseUp",
            Format(u"XmlWidget.MenuOpen({'menu-id':'%s','menu-hold-id':'%s-box'})", {menu, id}));
    // Goes down into entries already filled. Folders still waiting for their delayed fill have no
    // children, so the descent ends there.
    if (folderEntry) AttachContextMenus(child.Get());
  }
}

// Appends a feed's entries to the parent. An item that is not a feed gives E_FAIL, but a missing
// manager or entry list gives S_OK and adds nothing.
HRESULT FillFeedMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& feedId) {
  auto store = Store();
  if (!store || !document || !parent || IntProperty(store.Get(), feedId, u"feed") != 1) return E_FAIL;
  auto feeds = PluginByName<YzIRssManager>("RssManager");
  INT state = 0;
  ComPtr<YzIArray> entries;
  if (!feeds || FAILED(feeds->GetFeed(BookmarkFacadeV3::GetFeedUri(feedId.c_str()).c_str(), &state, entries.Put())) ||
      !entries)
    return S_OK;
  const std::u16string individual = BookmarkFacadeV3::GetIndividualSettings(feedId.c_str());
  const int width = MaxMenuWidth();
  // State 1 puts a notice above the entries; those already at hand are still listed below it.
  if (state == 1) {
    AddMenuItem(parent, u"", Translate(u"通信中..."), false, u"");
    AddMenuItem(parent, u"", u"-", false, u"");
  }
  AddMenuItem(parent, u"", Translate(kOpenAll), false, Format(u"BookmarkBar.OpenAll({'item-id':'%s','type':'rss'})", {feedId}));
  AddMenuItem(parent, u"", u"-", false, u"");
  const std::vector<FeedEntry> listed = FeedEntries(entries.Get());
  if (listed.empty()) {
    AddMenuItem(parent, u"", Translate(kNoItems), false, u"");
    return S_OK;
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    // Feed entries are opened by link, not by a store id. The link and the settings pass through
    // CommandValue because they are pasted between quotes in the command.
    const std::u16string command = Format(u"BookmarkBar.OpenLink({'uri':'%s','individual':'%s'})",
                                          {CommandValue(listed[i].link), CommandValue(individual)});
    // The position makes the ids distinct: feed X gives "X-0", "X-1" and so on. If the item cannot
    // be made, the SetText calls below do nothing on null.
    ComPtr<YzIXmlElement> item = AddMenuItem(parent, feedId + u"-" + Decimal((long long)i),
                                             Ellipsize(listed[i].title, width), false, command);
    SetText(item.Get(), u"icon", ResolveImage(u"favicon://" + listed[i].link));
    SetText(item.Get(), u"event-mbutton", command);
  }
  return S_OK;
}

std::u16string LoadItemFavicon(const std::u16string& id, BYTE flags) {
  return ResolveImage(u"favicon://" + StringProperty(Store().Get(), id, u"uri"), flags);
}

// Leaves the element untouched when the menu is not registered, is not an XML document, or the
// element's document cannot be reached.
void CopyMenuEntries(YzIXmlElement* element, const std::u16string& menuId) {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  UnknownPtr source;
  ComPtr<YzIXmlDocument> menu, target;
  if (!popup || !element || FAILED(popup->GetMenuSource(menuId.c_str(), source.Put())) ||
      !(menu = source.As<YzIXmlDocument>()) || FAILED(element->GetDocument(target.Put())))
    return;
  // The marker belongs to the target's document, not the source's. Placing each copy at this same
  // marker keeps the entries in their order.
  ComPtr<YzIXmlElement> end;
  target->GetEndMarker(end.Put());
  for (const ComPtr<YzIXmlElement>& entry : Children(RootOf(menu.Get()).Get())) {
    ComPtr<YzIXmlElement> copy;
    target->CopyElement(element, end.Get(), entry.Get(), copy.Put());
  }
}

}  // namespace bookmark_bar
