// The label tree's model, its row builder and the reads the panel's parts share.
#include "LabelTrees.h"

#include "BarMenus.h"
#include "BarSupport.h"
#include "LabelSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIServices.h"

namespace panel_labels {
namespace {

// Copies labels, label groups and bookmarks from the store into XML elements, then turns an
// element into a tree row with its text, icon, mouse and drag attributes. RebuildBookmarkTreeModel
// refills the document held in LabelPanelState through BuildLabelTree, and BuildBookmarkTreeRow
// reads back the attributes written there. The two event handlers rebuild that model first, hand
// it to the tree as its source, and then redraw if the panel's state calls for it. A row's id is
// this prefix plus the item's id, and the same string is the key for a folder's open state.
constexpr char16_t kRowPrefix[] = u"BookmarkTree-";

// A null labelName leaves the label-name attribute off the row. The visible name is not kept here,
// as BuildLabelTree reads it from the store by id.
struct BuiltInRow {
  const char16_t* id;
  const char16_t* labelName;
  const char16_t* image;
};
// Rows are appended in the order of this array, so reordering it reorders the top of the tree.
constexpr BuiltInRow kBuiltInRows[] = {
    {kWorkTrayId, u"WORKTRAY", u"skin://widget/module/LabelBookmark/Tray.png"},
    {kAllItemsViewId, nullptr, u"skin://widget/module/LabelBookmark/All.png"},
    {kRibbonId, u"FAVORITELABEL", u"skin://widget/module/LabelBookmark/FavoriteLabel.png"},
    {kNoLabelViewId, nullptr, u"skin://widget/module/LabelBookmark/Unlabeled.png"},
};

bool IsBuiltInLabel(const std::u16string& id) {
  return id == kWorkTrayId || id == kRibbonId || IsVirtualLabelView(id);
}

// Writes the same image for both states, so UpdateFolderRowIcon finds a picture whether the row is
// opened or closed.
void SetImages(YzIXmlElement* element, const std::u16string& image) {
  SetAttr(element, u"favicon", image);
  SetAttr(element, u"favicon-opened", image);
}

void SetUnlessEmpty(YzIXmlElement* element, const char16_t* name, const std::u16string& text) {
  if (!text.empty()) SetAttr(element, name, text);
}

// FillItemRow must run first: it writes the stored type as the tag, which is then replaced by
// folder. The item-type attribute is what still tells a group from a bookmark folder afterwards.
void AppendGroupRow(YzIXmlElement* parent, const std::u16string& groupId) {
  ComPtr<YzIXmlElement> row = AppendChild(parent);
  if (!row) return;
  FillItemRow(row.Get(), groupId);
  SetAttr(row.Get(), u"@tagname", u"folder");
  SetImages(row.Get(), kGroupImage);
  SetAttr(row.Get(), u"item-type", u"group");
  // A closed group gets no child elements here, so its labels appear in the model when it is
  // rebuilt with the group open.
  if (IsFolderExpanded(kRowPrefix + groupId)) AppendGroupLabels(row.Get(), groupId);
}

// The file name is put together from the open state and the stored colour text. A colour text of 3
// gives ExpandedFolder3.png when open and Folder3.png when closed; an empty one gives Folder.png.
std::u16string FolderIcon(const std::u16string& id, bool expanded) {
  const std::u16string color = StoreText(bookmark_bar::Store().Get(), id, u"foldercolor");
  return bookmark_bar::Format(u"skin://widget/common/%sFolder%s.png", {expanded ? u"Expanded" : u"", color});
}

void SetDragEvents(YzIXmlElement* row) {
  SetAttr(row, u"onDragFeedback", u"TreeTableWidget.DragFeedback");
  SetAttr(row, u"onDrop", u"TreeTableWidget.DropOnItem");
  SetAttr(row, u"onDragLeave", u"TreeTableWidget.DragLeave");
  SetAttr(row, u"onDragOver", u"TreeTableWidget.DragOver");
  SetAttr(row, u"onDragEnd", u"TreeTableWidget.DragEnd");
}

}  // namespace

std::u16string PanelTarget(LabelPanelState& state) {
  return state.host.GetDisplayMode() == 2 ? u"PanelPopupWidget" : u"PanelWidget";
}

// Refills the existing document if there is one and creates it on the first call. S_OK can also
// mean an empty model, since outside the bookmark tab or the OmbrixFS mode the root is left
// without rows.
HRESULT RebuildBookmarkTreeModel(LabelPanelState& state) {
  if (state.bookmarkTreeModel) {
    state.bookmarkTreeModel->Clear();
  } else {
    auto xml = ServiceByName<YzIXmlService>("XmlService");
    if (!xml || FAILED(xml->CreateDocument(u"", state.bookmarkTreeModel.Put()))) return E_FAIL;
  }
  ComPtr<YzIXmlElement> root;
  if (FAILED(state.bookmarkTreeModel->GetRoot(root.Put())) || !root) return E_FAIL;
  if (state.host.ActiveTabGuid() == kBookmarkTabGuid && BookmarkFacadeV3::IsOmbrixFSMode())
    BuildLabelTree(root.Get(), kLabelRootId);
  return S_OK;
}

// Appends the built-in rows, one separator, and then the children of labelRootId in the order
// ItemsOf gives them.
void BuildLabelTree(YzIXmlElement* parent, const std::u16string& labelRootId) {
  auto store = bookmark_bar::Store();
  for (const BuiltInRow& builtIn : kBuiltInRows) {
    ComPtr<YzIXmlElement> row = AppendChild(parent);
    if (!row) continue;
    SetAttr(row.Get(), u"@tagname", u"label");
    SetAttr(row.Get(), u"id", builtIn.id);
    SetAttr(row.Get(), u"name", StoreText(store.Get(), builtIn.id, u"_displayname"));
    if (builtIn.labelName) SetAttr(row.Get(), u"label-name", builtIn.labelName);
    SetImages(row.Get(), builtIn.image);
    // BuildBookmarkTreeRow reads this flag and leaves the drag text, title, uri and object off the
    // row, so a built-in row offers nothing to drop elsewhere.
    SetFlag(row.Get(), u"fixed", true);
  }
  if (ComPtr<YzIXmlElement> separator = AppendChild(parent)) {
    SetAttr(separator.Get(), u"@tagname", u"separator");
    SetAttr(separator.Get(), u"id", u"separator-1");
    SetAttr(separator.Get(), u"name", u"-");
  }
  for (const std::u16string& id : ItemsOf(store.Get(), labelRootId)) {
    // Both already have a row from the table above and would show twice if the store lists them
    // under the root.
    if (id == kWorkTrayId || id == kRibbonId) continue;
    LONGLONG type = 0;
    // An entry whose type can't be read is passed over, and the rest of the list is still built.
    if (!store || FAILED(store->GetIntProperty(id.c_str(), u"type", &type))) continue;
    // Type 3 becomes a label row and type 4 a group row; children of other types get no row.
    if (type == 3) AppendLabelRow(parent, id);
    if (type == 4) AppendGroupRow(parent, id);
  }
}

// The display name goes into both name attributes, whereas a built-in row keeps a fixed word in
// label-name.
void AppendLabelRow(YzIXmlElement* parent, const std::u16string& labelId) {
  ComPtr<YzIXmlElement> row = AppendChild(parent);
  if (!row) return;
  const std::u16string name = StoreText(bookmark_bar::Store().Get(), labelId, u"_displayname");
  SetAttr(row.Get(), u"@tagname", u"label");
  SetAttr(row.Get(), u"id", labelId);
  SetAttr(row.Get(), u"label-name", name);
  SetAttr(row.Get(), u"name", name);
  SetImages(row.Get(), BookmarkFacadeV3::GetLabelIconUri(labelId.c_str()));
}

// Adds each child as a label row without reading its type. If the store can't list the children,
// the group stays empty.
void AppendGroupLabels(YzIXmlElement* parent, const std::u16string& groupId) {
  ComPtr<YzIStringArray> children;
  auto store = bookmark_bar::Store();
  if (!store || FAILED(store->GetChildren(groupId.c_str(), u"_children", children.Put()))) return;
  for (const std::u16string& id : ItemsOf(store.Get(), groupId)) AppendLabelRow(parent, id);
}

// Writes an item's stored values as attributes for the row builders of both trees. Empty values
// are left out, so a reader must expect the attribute to be missing.
void FillItemRow(YzIXmlElement* element, const std::u16string& itemId) {
  auto store = bookmark_bar::Store();
  const std::u16string name = StoreText(store.Get(), itemId, u"_displayname");
  const std::u16string type = StoreText(store.Get(), itemId, u"type");
  const std::u16string uri = StoreText(store.Get(), itemId, u"uri");
  const std::u16string comment = StoreText(store.Get(), itemId, u"comment");
  LONGLONG feed = 0;
  // A failed read may have touched the variable, so it is put back to 0 and the item counts as no
  // feed.
  if (store && FAILED(store->GetIntProperty(itemId.c_str(), u"feed", &feed))) feed = 0;
  // The name wins over the feed flag, and the flag over the type. A folder with feed 1 becomes
  // rssfolder, but the same folder named "-" becomes a separator.
  const std::u16string kind = name == u"-" ? u"separator" : feed == 1 ? u"rssfolder" : type;
  SetAttr(element, u"@tagname", kind);
  SetAttr(element, u"id", itemId);
  // A separator keeps just its tag and id.
  if (kind == u"separator") return;
  // Tests the stored type, not the tag worked out above, so a feed stored as a folder gets no page
  // icon either.
  const std::u16string favicon = type == u"folder" ? std::u16string() : GetFaviconUri(uri, 0);
  SetUnlessEmpty(element, u"name", name);
  SetUnlessEmpty(element, u"uri", uri);
  SetUnlessEmpty(element, u"comment", comment);
  SetUnlessEmpty(element, u"favicon", favicon);
}

ComPtr<YzIXmlElement> AppendItemRow(YzIXmlElement* parent, const std::u16string& itemId, YzIXmlElement* before) {
  ComPtr<YzIXmlElement> row = InsertChild(parent, before);
  if (row) FillItemRow(row.Get(), itemId);
  return row;
}

// Virtual views are answered before the store is asked. A feed folder comes back under its stored
// type, not as rssfolder as in FillItemRow, so the drop rules treat it by that type.
std::u16string GetItemKind(const std::u16string& itemId) {
  if (IsVirtualLabelView(itemId)) return u"label";
  auto store = bookmark_bar::Store();
  if (StoreText(store.Get(), itemId, u"name") == u"-") return u"separator";
  return StoreText(store.Get(), itemId, u"type");
}

std::u16string GetFaviconUri(const std::u16string& pageUri, BYTE request) {
  // Without a page there is no icon to ask for; the empty result lets the row builders put in
  // their default picture.
  if (pageUri.empty()) return {};
  return bookmark_bar::ResolveImage(u"favicon://" + pageUri, request);
}

// Joins the parts switched on in the settings, in the order title, uri, comment. A setting counts
// as on when its text is exactly true.
std::u16string BuildToolTip(const std::u16string& title, const std::u16string& uri, const std::u16string& comment) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return {};
  auto on = [&](const char16_t* key) { return ReadSettingText(properties.Get(), key) == u"true"; };
  std::u16string tip;
  if (on(u"client.BookmarkPanelSetting-ShowTitleInToolTip")) tip = title;
  for (const auto& [key, text] : {std::pair{u"client.BookmarkPanelSetting-ShowUriInToolTip", &uri},
                                  std::pair{u"client.BookmarkPanelSetting-ShowCommentInToolTip", &comment}}) {
    if (!on(key)) continue;
    // The break goes between parts and never in front. Title "A" and comment "c" with the uri
    // switched off give "A", a line break, "c"; with the title off too, just "c".
    if (!tip.empty()) tip += u"\r\n";
    tip += *text;
  }
  return tip;
}

// Fills the row from the model element and returns 0 if the id is recorded as expanded, otherwise
// 1, which includes rows that have no children.
int BuildBookmarkTreeRow(YzIXmlElement* row, YzIXmlElement* source) {
  const std::u16string id = Attr(source, u"id"), name = Attr(source, u"name"), uri = Attr(source, u"uri");
  const std::u16string tag = Attr(source, u"@tagname"), itemType = Attr(source, u"item-type");
  // OnTreeTableDragFeedback cuts these 13 leading characters off again to get the item id, so the
  // prefix and that number must change together.
  SetAttr(row, u"id", kRowPrefix + id);
  SetAttr(row, u"@tagname", u"widget");
  SetAttr(row, u"type", u"XmlWidget");
  if (tag == u"separator") {
    SetAttr(row, u"factory-id", u"TreeTableRowSeparator");
    SetAttr(row, u"onRMouseUp", u"OmbrixFSItem.ShowMenu");
  } else {
    SetAttr(row, u"text", name);
    SetAttr(row, u"class", u"TreeTableItem");
    if (tag == u"label") {
      SetAttr(row, u"factory-id", u"TreeTableRowWithAccessory");
      SetAttr(row, u"accessory-src-id", u"skin://widget/common/SubMenuMark.png");
      row->SetRectByName(u"accessory-src-rect", 0, 0, 16, 16);
    } else {
      SetAttr(row, u"factory-id", u"TreeTableRowSimpleWidget");
    }
    SetAttr(row, u"tooltip", BuildToolTip(name, uri, Attr(source, u"comment")));
    std::u16string icon = Attr(source, u"favicon");
    // A folder's picture depends on its colour and open state at this moment, so it is worked out
    // here and a favicon on the element is passed over.
    if (tag == u"folder" && id != kBookmarkBarId)
      icon = FolderIcon(id, IsFolderExpanded(kRowPrefix + id));
    else if (icon.empty())
      icon = u"skin://widget/common/page.ico";
    SetAttr(row, u"drag-icon-src", icon);
    SetAttr(row, u"icon-src-id", icon);
    row->SetSizeByName(u"drag-icon-offsett", -8, -8);
    const std::u16string click = u"BookmarkTree.ItemClicked({'target-id':'" + id + u"'})";
    // Labels and groups act on the press; bookmarks and folders on the release.
    const bool press = tag == u"label" || itemType == u"group" || IsBuiltInLabel(id);
    SetAttr(row, press ? u"onMouseDown" : u"onMouseUp", click);
    SetAttr(row, press ? u"onMMouseDown" : u"onMMouseUp", click);
    SetAttr(row, u"onRMouseUp", u"OmbrixFSItem.ShowMenu");
    SetAttr(row, u"onMouseEvent", u"auto");
    // Replaces the middle-click action set just above with one that forces a new tab. Feed entries
    // carry the tag rssitem and keep the plain click.
    if (tag == u"item")
      SetAttr(row, u"onMMouseUp", u"BookmarkTree.ItemClicked({'target-id':'" + id + u"','force-new-tab':'true'})");
  }
  bool fixed = false;
  // A missing source or a failed read counts as not fixed.
  if (!source || FAILED(source->GetOwnBoolByName(u"fixed", &fixed, false))) fixed = false;
  if (!fixed) {
    // Classify in the drop code reads these values: drag-object names the dragged item, and title
    // plus uri describe it as a link.
    SetAttr(row, u"drag-text", uri);
    SetAttr(row, u"drag-title", name);
    SetAttr(row, u"drag-uri", uri);
    SetAttr(row, u"drag-object", u"bookmark://" + id);
  }
  SetDragEvents(row);
  return IsFolderExpanded(kRowPrefix + id) ? 0 : 1;
}

// Swaps the icon of one row in place, without rebuilding the model. Labels and groups bring a
// picture for either state; a folder element without one gets its icon from the stored colour.
void UpdateFolderRowIcon(TreeTableWidget& tree, const std::u16string& itemId, bool expanded) {
  ComPtr<YzIXmlElement> source = FindById(tree.SourceDocument(), itemId);
  if (!source) return;
  std::u16string icon = Attr(source.Get(), expanded ? u"favicon-opened" : u"favicon");
  if (icon.empty() && Attr(source.Get(), u"@tagname") == u"folder") icon = FolderIcon(itemId, expanded);
  if (icon.empty()) return;
  const std::u16string rowId = tree.TreeName() + u"-" + itemId;
  // The row exists in the tree's own rows document and in the host window's document, and both are
  // given the new icon.
  SetAttr(FindById(tree.RowsDocument(), rowId).Get(), u"icon-src-id", icon);
  SetAttr(FindById(HostDocument(tree.HostWindowId()).Get(), rowId).Get(), u"icon-src-id", icon);
}

HRESULT OnBookmarksUpdated(LabelPanelState& state) {
  if (!BookmarkFacadeV3::IsOmbrixFSMode()) return S_OK;
  state.host.SetLayoutDirty();
  // Done even while the panel is hidden, so the tree's source is current when it is shown again;
  // just the drawing is skipped.
  RebuildBookmarkTreeModel(state);
  state.bookmarkTree.SetSource(state.bookmarkTreeModel.Get());
  if (!state.host.IsShown()) return S_OK;
  state.host.SetLayoutDirty();
  state.bookmarkTree.Refresh(0);
  state.bookmarkTree.RequestUpdate();
  // With layout type 101 the work ends at the tree and the sub-panel's list is left alone.
  if (state.host.GetLayoutType() == 101) return S_OK;
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  // AddSubPanelItems appends, so without clearing first each update would list the bookmarks once
  // more. Clearing also drops the excluded labels.
  ClearSubPanelItems(state);
  AddSubPanelItems(state, ItemsOf(store.Get(), state.subPanelLabelId));
  RebuildBreadcrumbTreeModel(state);
  return S_OK;
}

// Acts just on a favicon request that has finished with success; other notices return S_OK with
// nothing changed. The rebuild makes FillItemRow look up the icons again.
HRESULT OnFaviconChanged(LabelPanelState& state, YzIStringDictionary* parameters) {
  if (!BookmarkFacadeV3::IsOmbrixFSMode() || bookmark_bar::Text(parameters, u"event") != u"Request" ||
      bookmark_bar::Text(parameters, u"timing") != u"after" || bookmark_bar::Text(parameters, u"result") != u"true")
    return S_OK;
  state.host.SetLayoutDirty();
  RebuildBookmarkTreeModel(state);
  state.bookmarkTree.SetSource(state.bookmarkTreeModel.Get());
  // In display mode 1 the tree gets the new source but no redraw is asked for.
  if (state.host.GetDisplayMode() != 1) {
    state.bookmarkTree.Refresh(0);
    state.bookmarkTree.RequestUpdate();
  }
  return S_OK;
}

}  // namespace panel_labels
