// The label items of the panel's menus, the book-item menu, the filter menu and sorting.
#include "LabelMenus.h"

#include <algorithm>

#include "BarMenus.h"
#include "BarSupport.h"
#include "LabelSupport.h"
#include "LabelTrees.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace panel_labels {
namespace {

// The two %s take the item's id first and the label's id second, so the lists passed to Format
// must keep that order.
constexpr char16_t kToggle[] = u"BookmarkTreeWidget.ToggleLabel({'stay':'false', 'target-id':'%s', 'label-id':'%s'})";
// The blank before the comma is the command's own.
constexpr char16_t kToggleStay[] =
    u"BookmarkTreeWidget.ToggleLabel({'stay':'true' , 'target-id':'%s', 'label-id':'%s'})";
// Each word is both a value of the SortType setting and the tail of a menu item's id, so "name"
// belongs to "sort-name". UpdateSortMenuChecks touches only the types listed here.
constexpr const char16_t* kSortTypes[] = {u"none", u"name", u"uri", u"visited-time", u"visited-count"};

void AddNoLabelEntry(YzIXmlElement* parent, int line) {
  ComPtr<YzIXmlElement> entry = AppendChild(parent);
  if (!entry) return;
  SetAttr(entry.Get(), u"@tagname", u"item");
  SetAttr(entry.Get(), u"name", TranslateText(u"ラベルなし", "PanelWidget", line));
  SetFlag(entry.Get(), u"enabled", false);
}

void AddSeparator(YzIXmlElement* parent) {
  ComPtr<YzIXmlElement> entry = AppendChild(parent);
  SetAttr(entry.Get(), u"@tagname", u"item");
  SetAttr(entry.Get(), u"name", u"-");
}

ComPtr<YzIXmlElement> AddGroupEntry(YzIXmlElement* parent, const std::u16string& groupId, bool dummyIcon) {
  ComPtr<YzIXmlElement> entry = AppendChild(parent);
  if (!entry) return entry;
  SetAttr(entry.Get(), u"@tagname", u"folder");
  SetAttr(entry.Get(), u"name", StoreText(bookmark_bar::Store().Get(), groupId, u"name"));
  SetAttr(entry.Get(), u"icon", kGroupImage);
  if (dummyIcon) SetFlag(entry.Get(), u"dummy-icon", true);
  return entry;
}

// Keeps the store's order and drops the work tray and the ribbon by id, whatever their type. The
// plain list can't report a failed read.
std::vector<std::u16string> RootChildrenOfType(YzIBookmarkManagerV3* store, const char16_t* type) {
  std::vector<std::u16string> ids;
  for (const std::u16string& id : ItemsOf(store, kLabelRootId))
    if (id != kWorkTrayId && id != kRibbonId && StoreText(store, id, u"type") == type) ids.push_back(id);
  return ids;
}

void SetCheck(YzIXmlElement* element, bool on) { SetFlag(element, u"check", on); }

}  // namespace

bool HasLabel(const std::u16string& itemId, const std::u16string& labelId) {
  const auto labels = LabelsOf(bookmark_bar::Store().Get(), itemId);
  return std::find(labels.begin(), labels.end(), labelId) != labels.end();
}

// Without withCheck the entry carries just the plain toggle command. With it the entry also shows
// whether the item has the label now, and gets a second command under "event-toggled" that differs
// in its 'stay' value.
void AddLabelMenuItem(YzIXmlElement* parent, const std::u16string& itemId, const std::u16string& labelId,
                      bool withCheck) {
  const bool carried = HasLabel(itemId, labelId);
  ComPtr<YzIXmlElement> entry = AppendChild(parent);
  if (!entry) return;
  SetAttr(entry.Get(), u"@tagname", u"item");
  SetAttr(entry.Get(), u"name", StoreText(bookmark_bar::Store().Get(), labelId, u"name"));
  SetAttr(entry.Get(), u"icon", BookmarkFacadeV3::GetLabelIconUri(labelId.c_str()));
  SetAttr(entry.Get(), u"event", bookmark_bar::Format(kToggle, {itemId, labelId}));
  if (!withCheck) return;
  SetAttr(entry.Get(), u"check", carried ? u"true" : u"false");
  SetAttr(entry.Get(), u"checkbox", u"true");
  SetAttr(entry.Get(), u"event-toggled", bookmark_bar::Format(kToggleStay, {itemId, labelId}));
}

// An empty groupId means the labels directly under the root; otherwise the group's items are taken
// without a type test. An empty list yields one disabled entry, so the submenu still shows
// something. Without a store nothing is added and the result is E_FAIL.
HRESULT AddLabelMenuItems(YzIXmlElement* parent, const std::u16string& groupId, const std::u16string& itemId,
                          bool withCheck) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  std::vector<std::u16string> labels;
  if (!groupId.empty()) {
    labels = ItemsOf(store.Get(), groupId);
  } else {
    for (const std::u16string& id : ItemsOf(store.Get(), kLabelRootId)) {
      LONGLONG type = 0;
      if (id != kWorkTrayId && id != kRibbonId && SUCCEEDED(store->GetIntProperty(id.c_str(), u"type", &type)) &&
          type == 3)
        labels.push_back(id);
    }
  }
  for (const std::u16string& label : labels) AddLabelMenuItem(parent, itemId, label, withCheck);
  if (labels.empty()) AddNoLabelEntry(parent, 2119);
  return S_OK;
}

ComPtr<YzIXmlDocument> LoadMenuResource(const std::u16string& address) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIString> path;
  if (!resources || !xml || FAILED(resources->GetResourcePath(address.c_str(), path.Put(), 0)) || !path) return {};
  const std::u16string text = ReadUtf8TextFile(GetStdStringFromInterface(path.Get(), u"").c_str());
  ComPtr<YzIXmlDocument> document;
  // Empty text counts as a failed read and never reaches the parser.
  if (text.empty() || FAILED(xml->CreateDocument(text.c_str(), document.Put()))) document.Reset();
  return document;
}

bool StoreMenu(const std::u16string& menuId, YzIXmlDocument* document) {
  return bookmark_bar::RegisterMenu(menuId, document);
}

// Loads the menu's resource, fills its elements by id and registers the result last, so a failure
// on the way registers nothing. "selected-label-base" and "label-base" are required, "label-move"
// only when there are groups or labels, while "archive" and "worktray" may be missing.
HRESULT BuildBookItemMenu(const std::u16string& itemId) {
  auto store = bookmark_bar::Store();
  if (!store) return E_FAIL;
  ComPtr<YzIStringArray> rootChildren;
  // This read serves only for its result code: RootChildrenOfType can't report a failure, and the
  // menu would then look as if no labels existed.
  if (FAILED(store->GetChildren(kLabelRootId, u"_children", rootChildren.Put()))) return E_FAIL;
  const std::vector<std::u16string> groups = RootChildrenOfType(store.Get(), u"group");
  if (!PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup")) return E_FAIL;
  ComPtr<YzIXmlDocument> menu = LoadMenuResource(u"menu://Panel/OmbrixFSBookItemMenu.xml");
  if (!menu) return E_FAIL;
  const std::vector<std::u16string> labels = RootChildrenOfType(store.Get(), u"label");
  const bool inWorkTray = BookmarkFacadeV3::IsChildOf(itemId.c_str(), kWorkTrayId);
  if (auto archive = FindById(menu.Get(), u"archive")) SetFlag(archive.Get(), u"enabled", inWorkTray);
  if (auto tray = FindById(menu.Get(), u"worktray")) {
    SetFlag(tray.Get(), u"enabled", !inWorkTray);
    SetAttr(tray.Get(), u"icon", u"skin://widget/module/LabelBookmark/Tray.png");
  }
  if (!groups.empty() || !labels.empty()) {
    ComPtr<YzIXmlElement> move = FindById(menu.Get(), u"label-move");
    if (!move) return E_FAIL;
    AddSeparator(move.Get());
    // With one group of two labels and one label at the root, the submenu gets a separator, a
    // folder with two items, a second separator and the root label. With groups but no root
    // labels, the last call adds the disabled entry instead. The folder's ComPtr is a temporary
    // that lives to the end of the statement, long enough for the raw pointer passed on.
    for (const std::u16string& group : groups)
      AddLabelMenuItems(AddGroupEntry(move.Get(), group, false).Get(), group, itemId, false);
    if (!groups.empty()) AddSeparator(move.Get());
    AddLabelMenuItems(move.Get(), u"", itemId, false);
  }
  ComPtr<YzIXmlElement> selected = FindById(menu.Get(), u"selected-label-base");
  if (!selected) return E_FAIL;
  for (const std::u16string& label : LabelsOf(store.Get(), itemId))
    if (label != kWorkTrayId && label != kRibbonId) AddLabelMenuItem(selected.Get(), itemId, label, true);
  // Counts the element's children rather than the labels added, so children that came with the
  // resource also keep this entry out.
  if (ChildCountOf(selected.Get()) == 0) AddNoLabelEntry(selected.Get(), 2251);
  ComPtr<YzIXmlElement> base = FindById(menu.Get(), u"label-base");
  if (!base) return E_FAIL;
  for (const std::u16string& group : groups)
    AddLabelMenuItems(AddGroupEntry(base.Get(), group, true).Get(), group, itemId, true);
  if (!groups.empty()) AddSeparator(base.Get());
  AddLabelMenuItems(base.Get(), u"", itemId, true);
  return StoreMenu(u"ombrixfs-bookitem-menu", menu.Get()) ? S_OK : E_FAIL;
}

// Adds to the counts passed in without clearing them, so the caller starts with an empty map.
// Items with the labels {A, B} and {A} give A 2 and B 1; a label that none of the items carries
// gets no key.
void CountItemLabels(std::map<std::u16string, int>& counts, const std::vector<std::u16string>& itemIds) {
  auto store = bookmark_bar::Store();
  for (const std::u16string& id : itemIds)
    for (const std::u16string& label : LabelsOf(store.Get(), id)) ++counts[label];
}

// The parameters pick one setting: mode "ombrixfs", type "sort" and value "name" write "name" to
// client.OmbrixFS-SortType. With another type, "ascending" writes "true" to the SortAscending key
// and any other value writes "false".
HRESULT OnSort(YzIStringDictionary* parameters) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!bookmark_bar::Store() || !properties) return E_FAIL;
  const std::u16string group = bookmark_bar::Text(parameters, u"mode") == u"ombrixfs" ? u"OmbrixFS" : u"FolderBookmark";
  const bool sortType = bookmark_bar::Text(parameters, u"type") == u"sort";
  const std::u16string key = u"client." + group + (sortType ? u"-SortType" : u"-SortAscending");
  const std::u16string value = bookmark_bar::Text(parameters, u"value");
  const std::u16string wanted = sortType ? value : value == u"ascending" ? u"true" : u"false";
  // Must be read before SetValue, or the comparison below would find the new value and the change
  // event would not fire.
  const std::u16string current = ReadSettingText(properties.Get(), key.c_str());
  properties->SetValue(key.c_str(), wanted.c_str());
  if (current == wanted) return S_OK;
  // The same parameters travel on with the event, since OnSortConditionChanged reads the mode from
  // them again. Without an event service the setting is still saved.
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    events->FireEvent(u"PanelWidget.ChangeSortCondition", u"", parameters, false, false, nullptr);
  return S_OK;
}

HRESULT OnSortConditionChanged(LabelPanelState& state, YzIStringDictionary* parameters) {
  if (bookmark_bar::Text(parameters, u"mode") == u"ombrixfs") {
    RebuildBreadcrumbTreeModel(state);
    state.breadcrumbTree.RequestUpdate();
    return S_OK;
  }
  state.host.SetLayoutDirty();
  // The model is rebuilt before SetSource hands its pointer to the tree. Selection and scroll are
  // reset in between, as they belong to the old row order.
  RebuildBookmarkTreeModel(state);
  state.bookmarkTree.ClearSelection();
  state.bookmarkTree.ResetScroll();
  state.bookmarkTree.SetSource(state.bookmarkTreeModel.Get());
  state.bookmarkTree.Refresh(0);
  state.bookmarkTree.RequestUpdate();
  return S_OK;
}

// Reads back what OnSort stored for the "ombrixfs" mode. One direction is checked and the other
// cleared, descending being the default; an empty type matches no word and leaves all the types
// unchecked. Entries that the menu lacks are skipped.
void UpdateSortMenuChecks(YzIXmlDocument* menu) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const bool ascending = ReadSettingFlag(properties.Get(), u"client.OmbrixFS-SortAscending", false);
  const std::u16string type = ReadSettingText(properties.Get(), u"client.OmbrixFS-SortType");
  for (const char16_t* word : kSortTypes) {
    const std::u16string id = std::u16string(u"sort-") + word;
    if (auto item = FindById(menu, id)) SetCheck(item.Get(), id == u"sort-" + type);
  }
  if (auto item = FindById(menu, u"sort-ascending")) SetCheck(item.Get(), ascending);
  if (auto item = FindById(menu, u"sort-descending")) SetCheck(item.Get(), !ascending);
}

HRESULT OnBreadcrumbLabelSelect(LabelPanelState& state, YzIStringDictionary* parameters) {
  const std::u16string label = bookmark_bar::Text(parameters, u"guid");
  // erase returns how many entries it removed, so 0 means the label was not excluded and is added
  // now. Selecting the same label twice restores the first state.
  if (!state.excludedLabels.erase(label)) state.excludedLabels.insert(label);
  RebuildBreadcrumbTreeModel(state);
  state.breadcrumbTree.RequestUpdate();
  return S_OK;
}

HRESULT BuildFilterMenu(LabelPanelState& state) {
  std::map<std::u16string, int> counts;
  CountItemLabels(counts, state.subPanelItemIds);
  // Erased before the empty test below, so a sub-panel whose items carry no further labels gets
  // the disabled entry.
  for (const std::u16string& id : {state.subPanelLabelId, std::u16string(kWorkTrayId), std::u16string(kRibbonId)})
    counts.erase(id);
  ComPtr<YzIXmlDocument> menu = bookmark_bar::NewMenuDocument();
  ComPtr<YzIXmlElement> root = bookmark_bar::RootOf(menu.Get());
  if (!root) return E_FAIL;
  auto store = bookmark_bar::Store();
  // The map orders the entries by label id, not by name. A label on three items shows its display
  // name followed by " (3)".
  for (const auto& [label, count] : counts) {
    ComPtr<YzIXmlElement> entry = AppendChild(root.Get());
    if (!entry) continue;
    SetAttr(entry.Get(), u"@tagname", u"item");
    SetAttr(entry.Get(), u"icon", BookmarkFacadeV3::GetLabelIconUri(label.c_str()));
    SetAttr(entry.Get(), u"name", StoreText(store.Get(), label, u"_displayname") + u" (" + DecimalText(count) + u")");
    SetAttr(entry.Get(), u"event", u"BreadcrumbLabelMenu.Select({'guid':'" + label + u"'})");
    // The check mark stands for an excluded label, not for a shown one.
    if (state.excludedLabels.count(label)) SetCheck(entry.Get(), true);
  }
  if (counts.empty()) AddNoLabelEntry(root.Get(), 0);
  return StoreMenu(u"subpanel-filter-menu", menu.Get()) ? S_OK : E_FAIL;
}

}  // namespace panel_labels
