/*
 * Turns the bookmark store into the tool bar's XML layout and places drop marks in the tree a
 * window is showing. Rebuild takes the cached document or fills a new one, toggles first and then
 * the items of the current mode, sets the class and registers the result under kBarWidget.
 * Behaviour travels in the layout as attributes: buttons hold command strings with the item's id,
 * which return as event parameters. Drop marks are written straight into the tree that WindowTree
 * finds, and BarState::hoverTarget tells which of the two kinds, a hovered folder or an indicator,
 * has to be removed.
 */
#include "BarContent.h"

#include <algorithm>

#include "BarMenus.h"
#include "BarSupport.h"
#include "BookmarkBarItems.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetManager.h"

namespace bookmark_bar {
namespace {

constexpr char16_t kDropIndicator[] = u"BookmarkBar-DropIndicator";

// Returns an empty id when the manager or the style is not found; the buttons are then written
// with an empty font-id.
std::u16string ButtonFont() {
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  ComPtr<YzIStringDictionary> style;
  if (!manager || FAILED(manager->GetStyle(u".BookmarkBarButton-text", style.Put())) || !style) return {};
  return Text(style.Get(), u"font-id");
}

// Checked before a builder appends its first item, so a missing service gives E_FAIL instead of a
// partly filled row of items.
bool BuildersHaveServices() {
  return ServiceByName<IUnknown>("PropertyService") && Store() && ServiceByName<IUnknown>("GraphicResourceService") &&
         PluginByName<IUnknown>("XmlWidgetManager");
}

std::u16string Tooltip(const std::u16string& name, const std::u16string& uri) {
  return name.empty() ? uri : name + u"\r\n" + uri;
}

struct BarItem {
  std::u16string id, name, uri, color;
  bool folder = false, feed = false;
};

// Writes the look and the drag data of one item. WriteCommands has to run after it, because for a
// separator it replaces the element text "button" that is set here.
void WriteBarItem(YzIXmlElement* element, const BarItem& item, const std::u16string& style, const std::u16string& font,
                  int width) {
  std::u16string icon;
  // An item that is no folder and has no uri keeps an empty icon and gets no icon-size.
  if (item.folder) {
    element->SetSizeByName(u"icon-size", 10, 16);
    element->SetRectByName(u"icon-src-rect", 0, 0, 10, 16);
    SetText(element, u"drag-icon-src", ResolveImage(Format(u"skin://widget/common/Folder%s.png", {item.color})));
    SetText(element, u"folder-color", item.color);
    icon = ResolveImage(u"skin://widget/toolbar/BookmarkBar/BookmarkbarFolderColored" + item.color + u".png");
  } else if (!item.uri.empty()) {
    icon = ResolveImage(u"favicon://" + item.uri);
    element->SetSizeByName(u"icon-size", 12, 12);
    SetText(element, u"drag-icon-src", icon);
  }
  element->SetText(0, u"button");
  SetText(element, u"button-style", item.folder ? u"bookmark-folder-text-with-icon" : u"bookmark-item");
  SetText(element, u"icon-src-id", icon);
  SetText(element, u"text", item.name);
  SetText(element, u"font-id", font);
  element->SetSizeByName(u"text-max-size", width, 999);
  SetText(element, u"tooltip", Tooltip(item.name, item.uri));
  element->SetIntByName(u"tooltip-time", 0);
  // Only two styles hide something: "text" hides the icon and "icon" hides the text. Any other
  // value, an empty setting included, shows both.
  element->SetBoolByName(u"icon-visible", style != u"text");
  element->SetBoolByName(u"text-visible", style != u"icon");
  SetText(element, u"drag-title", item.name);
  SetText(element, u"drag-uri", item.uri);
  SetText(element, u"drag-text", item.uri);
  SetText(element, u"drag-object", u"bookmark://" + item.id);
  const std::u16string drag = Format(u"BookmarkBar.DragEvent({'bookitem-id':'%s'})", {item.id});
  SetText(element, u"drag-event", drag);
  SetText(element, u"onDragFeedback", drag);
  element->SetBoolByName(u"text-prefix", false);
  element->SetSizeByName(u"drag-icon-offsett", -8, -8);
}

// The menu-id and m-menu-id attributes share one menu, while r-menu-id has its own. Opening on
// mouse enter is switched off; ItemEnterLeave receives the menu's id with the enter and leave
// events instead.
void WriteMenuButton(YzIXmlElement* element, const std::u16string& id, const std::u16string& menu,
                     const std::u16string& rightMenu) {
  SetText(element, u"delay-id", id);
  SetText(element, u"menu-id", menu);
  SetText(element, u"m-menu-id", menu);
  SetText(element, u"r-menu-id", rightMenu);
  element->SetBoolByName(u"menu-eanble-mouseenter", false);
  SetText(element, u"mouse-enter",
          Format(u"BookmarkBar.ItemEnterLeave({'bookitem-id':'%s','enter':'true','menu-id':'%s'})", {id, menu}));
  SetText(element, u"mouse-leave",
          Format(u"BookmarkBar.ItemEnterLeave({'bookitem-id':'%s','enter':'false','menu-id':'%s'})", {id, menu}));
}

// The order of the tests matters: a folder or feed named "-" stays a menu button, and only a plain
// item with that name becomes a separator, which gets no commands at all.
void WriteCommands(YzIXmlElement* element, const BarItem& item) {
  const std::u16string& id = item.id;
  if (item.folder) {
    WriteMenuButton(element, id, BuildFolderMenu(id, u""), BuildFolderContextMenu(id));
  } else if (item.feed) {
    WriteMenuButton(element, id, MakeBarMenuId(id, true), BuildFeedContextMenu(id));
  } else if (item.name == u"-") {
    element->SetText(0, u"separator");
  } else {
    SetText(element, u"mouse-up", Format(u"BookmarkBar.OpenLink({'item-id':'%s'})", {id}));
    SetText(element, u"r-menu-id", BuildItemContextMenu(id));
    SetText(element, u"onMMouseUp", Format(u"BookmarkBar.OpenLink({'item-id':'%s','force-new-tab':'true'})", {id}));
    SetText(element, u"mouse-enter", Format(u"BookmarkBar.ItemEnterLeave({'bookitem-id':'%s','enter':'true'})", {id}));
    SetText(element, u"mouse-leave", Format(u"BookmarkBar.ItemEnterLeave({'bookitem-id':'%s','enter':'false'})", {id}));
  }
}

// Gives null for a missing tree, an empty id and a failed lookup alike, so callers need a single
// test.
ComPtr<YzIXmlElement> FindIn(YzIXmlDocument* tree, const std::u16string& id) {
  ComPtr<YzIXmlElement> element;
  if (!tree || id.empty() || FAILED(tree->FindElementById(id.c_str(), element.Put()))) element.Reset();
  return element;
}

// A drag's end takes the mark away and redraws; only its entry and its feedback show one.
bool MarkStays(BarState& state, const std::u16string& stage, const std::u16string& windowId, YzIXmlDocument* tree) {
  if (stage == u"dragleave" || stage == u"dragend" || stage == u"drop") {
    if (tree) RemoveDropMark(state, tree);
    FireBarRedraw(windowId);
    return false;
  }
  // Any further stage, such as "dragmove", also returns false but leaves the present mark
  // untouched and fires no redraw.
  return stage == u"dragenter" || stage == u"dragfeedback";
}

}  // namespace

// A size of 120 with "icon-text" gives 120 - 20 = 100. A missing setting counts as 0 and is raised
// to 1. The clamp works on the wide type, so the cast to int cannot cut off a large value.
int FolderButtonTextWidth() {
  const long long size = SettingNumber(u"client.PersonalBar-ButtonSize", 0);
  const long long less = Setting(u"client.PersonalBar-ButtonStyle") == u"icon-text" ? 20 : 0;
  return int(std::clamp<long long>(size - less, 1, 999));
}

// The pending flag is cleared first, so a failed attempt is not repeated by itself; something has
// to set the flag again.
HRESULT Rebuild(BarState& state) {
  state.rebuildPending = false;
  if (!ServiceByName<IUnknown>("XmlService")) return E_FAIL;
  ComPtr<YzIXmlDocument> document = state.cachedLayout;
  // With a cached layout only the toggles' check marks are refreshed. The items are not read from
  // the store again, so after a change to them the cache must be dropped before this call can show
  // it.
  if (document) {
    UpdateToggleChecks(RootOf(document.Get()).Get());
  } else {
    document = NewDocument();
    ComPtr<YzIXmlElement> root = RootOf(document.Get());
    if (!root) return E_FAIL;
    AddPanelToggle(root.Get());
    AddFeedReaderToggle(root.Get());
    AddSiteUpdatesButton(root.Get());
    const bool ombrixfs = BookmarkFacadeV3::IsOmbrixFSMode();
    if (ombrixfs)
      BuildOmbrixFSModeItems(document.Get());
    else
      BuildFolderModeItems(document.Get());
    // A layout is kept only if the mode's root has children. While the store lists none, the next
    // call builds afresh and can pick up items that have appeared since.
    if (state.layoutCaching && !ChildIds(Store().Get(), ombrixfs ? kLabelRootId : kBarRootId).empty())
      state.cachedLayout = document;
  }
  ComPtr<YzIXmlElement> root = RootOf(document.Get());
  if (!root) return E_FAIL;
  root->SetText(0, u"toolbar");
  // Set on every pass and not only for new documents, because the window may have been activated
  // or deactivated since the cached layout was built.
  SetText(root.Get(), u"class", state.active ? u"BookmarkToolBar" : u"BookmarkToolBarInactive");
  auto bars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager");
  if (!bars) return E_FAIL;
  const HRESULT registered = bars->RegisterToolBar(kBarWidget, document.Get());
  return FAILED(registered) ? registered : S_OK;
}

// Appends one element for each child of the bar's root, in the order SortItemsForFolders returns.
// An empty root adds nothing and still succeeds.
HRESULT BuildFolderModeItems(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root = RootOf(document);
  if (!root || !BuildersHaveServices()) return E_FAIL;
  auto store = Store();
  const std::u16string style = Setting(u"client.PersonalBar-ButtonStyle");
  const int width = FolderButtonTextWidth();
  const std::u16string font = ButtonFont();
  for (const std::u16string& id : BookmarkFacadeV3::SortItemsForFolders(ChildIds(store.Get(), kBarRootId))) {
    BarItem item{id, StringProperty(store.Get(), id, u"name"), StringProperty(store.Get(), id, u"uri"),
                 StringProperty(store.Get(), id, u"foldercolor")};
    item.folder = IntProperty(store.Get(), id, u"type") == 2;
    item.feed = IntProperty(store.Get(), id, u"feed") == 1;
    // Only folders carry a colour into WriteBarItem, where it becomes part of the image names.
    if (!item.folder) item.color.clear();
    ComPtr<YzIXmlElement> element = Append(document, root.Get());
    if (!element) return E_FAIL;
    WriteBarItem(element.Get(), item, style, font, width);
    WriteCommands(element.Get(), item);
  }
  return S_OK;
}

// Writes the ribbon button first and then one button for each label (type 3) or label group (type
// 4); children of other types are passed over.
HRESULT BuildOmbrixFSModeItems(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root = RootOf(document);
  if (!root || !BuildersHaveServices()) return E_FAIL;
  auto store = Store();
  const int width = LabelTextWidth();
  // The bar itself takes drag events here, so that drags over the space beside the buttons are
  // reported too.
  SetText(root.Get(), u"drag-event", u"OmbrixFSToolBarWidget.DragOnWidgetEvent");
  SetText(root.Get(), u"onDragFeedback", u"OmbrixFSToolBarWidget.DragOnWidgetEvent");
  const std::u16string font = ButtonFont();
  if (ComPtr<YzIXmlElement> ribbon = Append(document, root.Get())) {
    const std::u16string picture = u"skin://widget/toolbar/BookmarkBar/BookmarkbarRibbons";
    ribbon->SetText(0, u"button");
    SetText(ribbon.Get(), u"button-style", u"bookmark-ribbon-button");
    SetText(ribbon.Get(), u"src-id", picture + u".png");
    SetText(ribbon.Get(), u"src-id@hover", picture + u"Hovered.png");
    SetText(ribbon.Get(), u"src-id@press", picture + u"Pressed.png");
    SetText(ribbon.Get(), u"menu-id", MakeBarMenuId(kRibbonId, true));
    SetText(ribbon.Get(), u"m-menu-id", MakeBarMenuId(kRibbonId, true));
    SetText(ribbon.Get(), u"tooltip", StringProperty(store.Get(), kRibbonId, u"_displayname"));
  }
  for (const std::u16string& id : ChildIds(store.Get(), kLabelRootId)) {
    // The ribbon already has its own button above, and the work tray gets none in this row.
    if (id == kWorkTrayId || id == kRibbonId) continue;
    const std::u16string name = StringProperty(store.Get(), id, u"_displayname");
    const long long type = IntProperty(store.Get(), id, u"type");
    if (type == 4)
      AddLabelGroupButton(root.Get(), id, name, MakeBarMenuId(id, true), font, width);
    else if (type == 3)
      AddLabelButton(root.Get(), id, name, MakeBarMenuId(id, true), font, width,
                     BookmarkFacadeV3::GetLabelIconUri(id.c_str()),
                     BookmarkFacadeV3::GetBookmarkBarLabelIconUri(id.c_str()));
  }
  // Rebuild registers the same document again once the class is set; a failure at this point does
  // not change the result.
  if (auto bars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager")) bars->RegisterToolBar(kBarWidget, document);
  return S_OK;
}

ComPtr<YzIXmlDocument> WindowTree(const std::u16string& windowId) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  ComPtr<YzIWidget> window;
  ComPtr<YzIXmlDocument> tree;
  if (!widgets || FAILED(widgets->Find(windowId.c_str(), found.Put())) || !(window = found.As<YzIWidget>()) ||
      FAILED(window->GetElement(tree.Put())))
    tree.Reset();
  return tree;
}

// Keeps at most one indicator in the tree: if one is there, the call does nothing, so moving it
// means calling RemoveDropMark first. Without a "before" element the indicator goes to the end of
// the parent.
void InsertDropIndicator(YzIXmlDocument* tree, YzIXmlElement* parent, YzIXmlElement* before) {
  if (!tree || !parent || FindIn(tree, kDropIndicator)) return;
  ComPtr<YzIXmlElement> end, mark;
  tree->GetEndMarker(end.Put());
  if (FAILED(tree->CreateElement(parent, before ? before : end.Get(), mark.Put())) || !mark) return;
  mark->SetText(0, u"item");
  SetText(mark.Get(), u"id", kDropIndicator);
  SetText(mark.Get(), u"method", u"drawbox");
  SetText(mark.Get(), u"src-id", u"skin://widget/common/cursor_h.png");
  mark->SetSizeByName(u"weight", 0, 1);
  mark->SetSizeByName(u"min-size", 32, 20);
  // The side margins cancel the minimum width, 32 - 16 - 16 = 0, so the mark lies over the gap
  // between two buttons and does not push them apart.
  mark->SetRectByName(u"margin-rect", -16, 0, -16, 0);
  mark->SetRectByName(u"border-rect", 0, 7, 0, 7);
}

// A non-empty hoverTarget means the mark is a hovered folder; otherwise an indicator is looked
// for. The two are never shown together by the functions below, as each removes the old mark
// before it sets a new one.
void RemoveDropMark(BarState& state, YzIXmlDocument* tree) {
  if (!state.hoverTarget.empty()) {
    if (ComPtr<YzIXmlElement> target = FindIn(tree, state.hoverTarget)) target->RemoveAttributeByName(u"@pseudo-class-hover");
    // Cleared even if the element has gone from the tree. A stale id would send later calls into
    // this branch and leave an indicator standing.
    state.hoverTarget.clear();
  } else if (ComPtr<YzIXmlElement> mark = FindIn(tree, kDropIndicator)) {
    tree->RemoveElement(mark.Get());
  }
}

// Shows either a hover on the element (into) or an indicator in the gap siblingOffset steps away
// from it. Ending stages return before the element is looked up, which is why callers may pass an
// empty elementId with "dragleave" to clear the mark.
void ShowItemDropMark(BarState& state, const std::u16string& stage, bool into, const std::u16string& windowId,
                      const std::u16string& elementId, int siblingOffset) {
  ComPtr<YzIXmlDocument> tree = WindowTree(windowId);
  if (!MarkStays(state, stage, windowId, tree.Get())) return;
  ComPtr<YzIXmlElement> element = FindIn(tree.Get(), elementId);
  if (!element) return;
  // Must come before the walk over the siblings, or the old indicator would be counted as one of
  // them.
  RemoveDropMark(state, tree.Get());
  if (into) {
    element->SetBoolByName(u"@pseudo-class-hover", true);
    state.hoverTarget = elementId;
    FireBarRedraw(windowId);
    return;
  }
  ComPtr<YzIXmlElement> parent, reached = element;
  element->GetParent(parent.Put());
  // With offset 1 the indicator goes before the next sibling, that is, right after the element.
  // Past the last sibling, reached becomes null and the indicator is appended at the end; a walk
  // backwards stops at the first sibling instead.
  for (int i = 0; i < std::abs(siblingOffset) && reached; ++i) {
    ComPtr<YzIXmlElement> next;
    if (siblingOffset > 0 ? FAILED(reached->GetNextSibling(next.Put())) : FAILED(reached->GetPreviousSibling(next.Put())))
      next.Reset();
    if (!next && siblingOffset < 0) break;
    reached = next;
  }
  InsertDropIndicator(tree.Get(), parent.Get(), reached.Get());
  FireBarRedraw(windowId);
}

void ShowEndDropMark(BarState& state, const std::u16string& stage, const std::u16string& windowId,
                     const std::u16string& barElementId) {
  ComPtr<YzIXmlDocument> tree = WindowTree(windowId);
  if (!MarkStays(state, stage, windowId, tree.Get())) return;
  ComPtr<YzIXmlElement> bar = FindIn(tree.Get(), barElementId);
  if (!bar) return;
  std::vector<ComPtr<YzIXmlElement>> children = Children(bar.Get());
  RemoveDropMark(state, tree.Get());
  ComPtr<YzIXmlElement> before;
  // If the last child is the chevron button, the indicator goes in front of it, since the end of
  // the items lies there and not behind the chevron.
  if (!children.empty() && Attribute(children.back().Get(), u"id").find(u"-chevron-button") != std::u16string::npos)
    before = children.back();
  InsertDropIndicator(tree.Get(), bar.Get(), before.Get());
}

HRESULT FireWidgetUpdate(const std::u16string& targetId, const std::u16string& windowId) {
  return FireNow(u"XmlWidget.Update", {{u"target-id", targetId}, {u"window-id", windowId}});
}

// Marks are edited directly in the live tree; this asks the bar in that one window to draw itself
// again.
HRESULT FireBarRedraw(const std::u16string& windowId) {
  return FireNow(u"XmlWidget.Redraw", {{u"target-id", kBarWidget}, {u"window-id", windowId}});
}

HRESULT FireMenuHide() { return FireNow(u"XmlWidget.MenuHide", {}); }

}  // namespace bookmark_bar
