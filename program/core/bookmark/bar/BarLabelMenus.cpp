// The file-organiser mode's menus, the pending ribbon toggles and the title menu's bookmark tree.
#include <functional>
#include <map>

#include "BarMenus.h"
#include "BarSupport.h"
#include "BookmarkBarItems.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/root.h"

namespace bookmark_bar {
namespace {

// BuildBookmarksMenu removes and sets the menu source under this one id, so both calls have to
// keep using it.
constexpr char16_t kBookmarksMenuId[] = u"MenuBarWidget.Favorite.Popup-menu";
constexpr char16_t kOpenGroup[] =
    u"BookmarkTreeWidget.OpenURL({'open-type':'new-group', 'item-type':'%s', 'bookmark-guid':'%s', 'label-name':'%s'})";
// The title menu shows this many entries of a folder before its continuation entry.
constexpr size_t kTitleMenuPage = 9999;

// Returns the menu id only if the document was made, the store exists and registration worked;
// otherwise it returns an empty string. The result of fill is not seen here. fill runs before this
// returns, which is why callers can capture their id by reference.
std::u16string RegisterNewMenu(const std::u16string& menuId,
                               const std::function<void(YzIXmlDocument*, YzIXmlElement*)>& fill) {
  ComPtr<YzIXmlDocument> document = NewMenuDocument();
  ComPtr<YzIXmlElement> root = RootOf(document.Get());
  if (!root || !Store()) return {};
  fill(document.Get(), root.Get());
  return RegisterMenu(menuId, document.Get()) ? menuId : std::u16string();
}

}  // namespace

// The table is created on first use and is not deleted, so the returned reference stays valid. A
// platform reset empties it in place for the same reason. There is no lock, so use it from one
// thread.
std::map<std::u16string, bool>& PendingFavorites() {
  static std::map<std::u16string, bool>* table = [] {
    auto* made = new std::map<std::u16string, bool>;
    tw::RegisterPlatformResetHandler([] { PendingFavorites().clear(); });
    return made;
  }();
  return *table;
}

// A pending choice wins over the store, so menus show a toggle before it is applied. The lookup
// uses find because operator[] would add an entry, and ApplyRibbonToggles would take that for a
// wish.
bool IsRibbonItem(const std::u16string& id) {
  const auto& table = PendingFavorites();
  if (auto found = table.find(id); found != table.end()) return found->second;
  return BookmarkFacadeV3::IsChildOf(id.c_str(), kRibbonId);
}

std::u16string BuildWorkTrayMenu() {
  return RegisterNewMenu(MakeBarMenuId(kWorkTrayId, true), [](YzIXmlDocument* document, YzIXmlElement* root) {
    FillLabelMenu(document, root, kWorkTrayId, false);
  });
}

// Adds its own open-all row and separator and turns the header off, since the header would also
// bring a row for opening just the ribbon items. These two rows appear even when the ribbon is
// empty.
std::u16string BuildRibbonMenu() {
  return RegisterNewMenu(MakeBarMenuId(kRibbonId, true), [](YzIXmlDocument* document, YzIXmlElement* root) {
    AddMenuItem(root, u"", Translate(u"すべて開く(&G)"), false, Format(kOpenGroup, {u"label", kRibbonId, kRibbonId}));
    AddMenuItem(root, u"", u"-", false, u"");
    FillLabelMenu(document, root, kRibbonId, false);
  });
}

// The tray and ribbon are sent to their own builders because they register under the same kind of
// id but with different top rows.
std::u16string BuildLabelMenu(const std::u16string& id) {
  if (id == kWorkTrayId) return BuildWorkTrayMenu();
  if (id == kRibbonId) return BuildRibbonMenu();
  return RegisterNewMenu(MakeBarMenuId(id, true), [&id](YzIXmlDocument* document, YzIXmlElement* root) {
    FillLabelMenu(document, root, id, true);
  });
}

std::u16string BuildLabelGroupMenu(const std::u16string& id) {
  return RegisterNewMenu(MakeBarMenuId(id, true), [&id](YzIXmlDocument* document, YzIXmlElement* root) {
    FillLabelGroupMenu(document, root, id);
  });
}

// Fills each label's submenu straight away, so the whole group is read from the store in one go.
// An empty group gets a placeholder row and still counts as success.
HRESULT FillLabelGroupMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& groupId) {
  auto store = Store();
  if (!store || !document || !parent) return E_FAIL;
  const std::vector<std::u16string> labels = ChildIds(store.Get(), groupId);
  if (labels.empty()) {
    AddMenuItem(parent, u"", Translate(u"ラベルなし"), true, u"");
    return S_OK;
  }
  for (const std::u16string& label : labels) {
    ComPtr<YzIXmlElement> entry = Append(document, parent);
    if (!entry) return E_FAIL;
    const std::u16string icon = BookmarkFacadeV3::GetLabelIconUri(label.c_str());
    entry->SetText(0, u"folder");
    SetText(entry.Get(), u"name", StringProperty(store.Get(), label, u"_displayname"));
    SetText(entry.Get(), u"icon", icon);
    SetText(entry.Get(), u"onRMouseUp", Format(u"OmbrixFSToolBarWidget.ShowRMenu({'item-id':'%s'})", {label}));
    SetText(entry.Get(), u"drag-object", u"bookmark://" + label);
    SetText(entry.Get(), u"drag-icon-src", icon);
    entry->SetSizeByName(u"drag-icon-offsett", -8, -8);
    // The entry just made is the parent here, which nests the label's items under it. A failure
    // inside one label does not stop the remaining ones.
    FillLabelMenu(document, entry.Get(), label, true);
  }
  return S_OK;
}

// Adds one checkable row per item of the label. An empty label gets just the placeholder, even
// with header set, so there are no open-all rows with nothing to open. E_FAIL can come after some
// rows were already added.
HRESULT FillLabelMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& labelId, bool header) {
  auto store = Store();
  if (!store || !document || !parent) return E_FAIL;
  const int width = MaxMenuWidth();
  std::vector<std::u16string> children = ChildIds(store.Get(), labelId);
  if (children.empty()) {
    AddMenuItem(parent, u"", Translate(u"アイテムなし"), true, u"");
    return S_OK;
  }
  // Worked out before the header is written, because it decides whether the ribbon row is enabled.
  // Pending toggles count: one item ticked but not yet applied is enough.
  bool anyRibbon = false;
  for (const std::u16string& id : children) anyRibbon = anyRibbon || IsRibbonItem(id);
  children = BookmarkFacadeV3::SortItemsForOmbrixFS(children);
  if (header) {
    AddMenuItem(parent, u"", Translate(u"すべて開く(&G)"), false, Format(kOpenGroup, {u"label", labelId, labelId}));
    ComPtr<YzIXmlElement> ribbon = AddMenuItem(
        parent, u"", Translate(u"リボンをすべて開く(&R)"), false,
        Format(u"BookmarkTreeWidget.OpenURL({'open-type':'new-group', 'item-type':'%s', 'bookmark-guid':'%s', "
               u"'label-name':'%s', 'refine':'%s'})",
               {u"label", labelId, labelId, kRibbonId}));
    if (ribbon) ribbon->SetBoolByName(u"enabled", anyRibbon);
    AddMenuItem(parent, u"", u"-", false, u"");
  }
  for (const std::u16string& id : children) {
    ComPtr<YzIXmlElement> entry = Append(document, parent);
    if (!entry) return E_FAIL;
    const bool feed = IntProperty(store.Get(), id, u"feed") == 1;
    const std::u16string name = StringProperty(store.Get(), id, u"name");
    // This form of the address goes inside the quoted command strings; the drag attributes below
    // read the property again and use it unchanged.
    const std::u16string uri = CommandValue(StringProperty(store.Get(), id, u"uri"));
    const std::u16string icon = LoadItemFavicon(id, 0);
    entry->SetText(0, feed ? u"folder" : u"item");
    SetText(entry.Get(), u"id", id);
    SetText(entry.Get(), u"name", Ellipsize(name, width));
    SetText(entry.Get(), u"icon", icon);
    SetText(entry.Get(), u"event", Format(u"OmbrixFSToolBarWidget.Navigate({'uri':'%s','item-id':'%s'})", {uri, id}));
    // The tick box has its own command, apart from the one that opens the item. Its state below
    // comes from IsRibbonItem, so a rebuilt menu keeps ticks that have not been applied.
    SetText(entry.Get(), u"event-toggled", Format(u"OmbrixFSToolBarWidget.ToggleFavorite({'item-id':'%s'})", {id}));
    SetText(entry.Get(), u"event-mbutton",
            Format(u"OmbrixFSToolBarWidget.Navigate({'uri':'%s','item-id':'%s','force-new-tab':'true'})", {uri, id}));
    SetText(entry.Get(), u"drag-icon-src", icon);
    SetText(entry.Get(), u"drag-object", u"bookmark://" + id);
    SetText(entry.Get(), u"drag-title", name);
    SetText(entry.Get(), u"drag-uri", StringProperty(store.Get(), id, u"uri"));
    SetText(entry.Get(), u"drag-text", StringProperty(store.Get(), id, u"uri"));
    entry->SetBoolByName(u"checkbox", true);
    entry->SetBoolByName(u"check", IsRibbonItem(id));
    SetText(entry.Get(), u"checkbox-src-ids-list",
            u"skin://widget/module/LabelBookmark/FavoriteChecked.png\tskin://widget/module/LabelBookmark/FavoriteCheck.png");
    SetText(entry.Get(), u"onRMouseUp", Format(u"OmbrixFSToolBarWidget.ShowRMenu({'item-id':'%s'})", {id}));
    // A feed's row is a folder whose contents are not filled here; it is marked as delayed, with
    // the item's id as the key.
    if (feed) {
      entry->SetBoolByName(u"delay", true);
      SetText(entry.Get(), u"delay-id", id);
    }
  }
  return S_OK;
}

// Builds the whole document before touching the registered menu, so an early return leaves the
// previous menu in place.
void BuildBookmarksMenu() {
  auto store = Store();
  ComPtr<YzIXmlDocument> document = NewMenuDocument();
  ComPtr<YzIXmlElement> root = RootOf(document.Get());
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!store || !root || !popup) return;
  const int width = LabelTextWidth();
  AddMenuItem(root.Get(), u"", Translate(u"ブックマークに追加(&A)..."), false,
              u"Panel.OpenBookmarkDialog({'ombrixfs-dialog':'false'})");
  ComPtr<YzIXmlElement> organise = AddMenuItem(root.Get(), u"", Translate(u"ブックマークの整理(&E)"), false,
                                               u"action({'action':'BookmarkEditor'})");
  SetText(organise.Get(), u"icon", u"skin://widget/module/LabelBookmark/OmbrixFS.png");
  SetText(organise.Get(), u"mouse-down", u"action({'action':'BookmarkEditor'})");
  AddMenuItem(root.Get(), u"", u"-", false, u"");
  AddWorkTrayEntry(root.Get());
  AddRibbonEntry(root.Get());
  AddMenuItem(root.Get(), u"", u"-", false, u"");
  for (const std::u16string& id : ChildIds(store.Get(), kLabelRootId)) {
    // Both already have their own entries above, so listing them again would show them twice.
    if (id == kWorkTrayId || id == kRibbonId) continue;
    const std::u16string name = StringProperty(store.Get(), id, u"_displayname");
    const long long type = IntProperty(store.Get(), id, u"type");
    // Type 3 is handled as a label and type 4 as a group of labels; other types get no row. The
    // menu builder runs as an argument, so the menu exists before its entries are copied.
    if (type == 3)
      AddLabelMenuEntry(root.Get(), id, name, BuildLabelMenu(id), width, BookmarkFacadeV3::GetLabelIconUri(id.c_str()));
    else if (type == 4)
      AddLabelGroupMenuEntry(root.Get(), id, name, BuildLabelGroupMenu(id), width);
  }
  // The old source is removed first so that the new document takes over the id.
  popup->RemoveMenuSource(kBookmarksMenuId);
  popup->SetMenuSource(kBookmarksMenuId, document.Get());
}

// Adds to a menu the caller already owns instead of registering one. If the folder items fail, the
// fixed rows at the top remain, but context menus and the display mode are not set.
void BuildBookmarkMenu(YzIXmlElement* menu) {
  if (!menu) return;
  AddMenuItem(menu, u"bookmark-add", Translate(u"ブックマークに追加(&A)..."), false,
              u"Panel.OpenBookmarkDialog({'ombrixfs-dialog':'false'})");
  AddMenuItem(menu, u"", Translate(u"ブックマークの整理(&E)"), false, u"action({'action':'BookmarkEditor'})");
  AddMenuItem(menu, u"", u"-", false, u"");
  if (FAILED(BuildBookmarkFolderItems(menu, u"{FFFFFFFF-0000-0000-1000-000000000001}"))) return;
  ComPtr<YzIXmlDocument> document;
  if (FAILED(menu->GetDocument(document.Put()))) return;
  ComPtr<YzIXmlElement> root = RootOf(document.Get());
  // Runs after the rows are in place and starts at the document's root, not at menu.
  AttachContextMenus(root.Get());
  if (root) root->SetBoolByName(u"display-mode-tile", Setting(u"client.ClientSetting-MenuDisplayMethod") == u"tiled");
}

// Adds the open-all row, then the folder's items up to the page limit. The direct GetChildren call
// serves as a check: its list is not used, but its result tells a failed read from an empty
// folder, which the plain list from ChildIds cannot show.
HRESULT BuildBookmarkFolderItems(YzIXmlElement* menu, const std::u16string& folderId) {
  auto store = Store();
  ComPtr<YzIStringArray> listed;
  if (!menu || folderId.empty() || !store || !ServiceByName<IUnknown>("GraphicResourceService") ||
      !ServiceByName<IUnknown>("PropertyService") ||
      FAILED(store->GetChildren(folderId.c_str(), u"_children", listed.Put())))
    return E_FAIL;
  const int width = MaxMenuWidth();
  std::vector<std::u16string> ids = BookmarkFacadeV3::SortItemsForFolders(ChildIds(store.Get(), folderId));
  // Inserted after sorting so that the bar's folder stays first whatever the sort order. It also
  // means that ids is never empty and that each sorted child sits one position later.
  ids.insert(ids.begin(), kBarRootId);
  AddMenuItem(menu, u"", Translate(u"すべて開く(&G)"), false, Format(u"BookmarkBar.OpenAll({'item-id':'%s'})", {folderId}));
  AddMenuItem(menu, u"", u"-", false, u"");
  size_t made = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::u16string& id = ids[i];
    if (id.empty()) continue;
    // Tested before a row is added, so the continuation appears only if another usable id remains:
    // 9999 ids give no continuation, 10000 give 9999 rows and one.
    if (made == kTitleMenuPage) {
      AddMenuItem(menu, u"", u"-", false, u"");
      ComPtr<YzIXmlElement> more = Append(menu);
      if (!more) break;
      // The key holds the position in ids, not the number of rows made; the two differ when empty
      // ids were skipped. With none skipped it ends in 9999, the first entry not shown, counting
      // the inserted bar folder as 0.
      const std::u16string delayId = Format(u"next-delay:%s:", {folderId}) + Decimal((long long)i);
      more->SetText(0, u"folder");
      SetText(more.Get(), u"name", Translate(u"続きを表示"));
      more->SetBoolByName(u"delay", true);
      SetText(more.Get(), u"id", delayId);
      SetText(more.Get(), u"delay-id", delayId);
      break;
    }
    AddTitleMenuEntry(menu, id, width);
    ++made;
  }
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> unclassified;
  // Finds the row through the id that AddTitleMenuEntry gave it. The row is dropped when that
  // folder has no children; otherwise its icon is replaced. If the row is not in the document,
  // nothing happens and the result is still S_OK.
  if (SUCCEEDED(menu->GetDocument(document.Put())) &&
      SUCCEEDED(document->FindElementById(kUnclassifiedId, unclassified.Put())) && unclassified) {
    if (ChildIds(store.Get(), kUnclassifiedId).empty())
      document->RemoveElement(unclassified.Get());
    else
      SetText(unclassified.Get(), u"icon", ResolveImage(u"skin://widget/module/LabelBookmark/Unclassified.png"));
  }
  return S_OK;
}

}  // namespace bookmark_bar
