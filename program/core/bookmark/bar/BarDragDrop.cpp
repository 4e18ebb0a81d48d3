/*
 * Handles drags over the bar's buttons, its free space, folder menus and label buttons, and turns
 * drops into store changes. Each handler reads the event into a Drag, works out from the pointer
 * and the element's rectangle where a drop would land, updates the mark, answers "dragfeedback"
 * with a cursor where it must, and touches the store only at "drop". Places are passed to MoveItem
 * as a fraction of the sibling count, with 1.0 for the end. The bar handlers share BarState for
 * their marks, while the folder menu keeps its own indicator in the popup's tree.
 */
#include "BarDragDrop.h"

#include "BarCommands.h"
#include "BarMenus.h"
#include "BarSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetService.h"
#include "platform/user.h"

namespace bookmark_bar {
namespace {

constexpr char16_t kMenuDropIndicator[] = u"PopupWindow-DropIndicator";

// What a drag carries, read once from the command's parameters.
struct Drag {
  ComPtr<YzIStringDictionary> parameters;
  std::u16string stage, object, title, uri, filename, target, windowId, elementId;
  int x = 0, y = 0;

  bool Bookmark() const { return StartsWith(object, u"bookmark://"); }
  bool Tab() const { return StartsWith(object, u"tab://"); }
  bool TabGroup() const { return StartsWith(object, u"tabgroup://"); }
  // The three prefixes are ruled out first because the bar's own buttons also carry a drag-title
  // and a drag-uri; without that, a dragged bookmark would pass for a new link.
  bool Link() const { return !Bookmark() && !Tab() && !TabGroup() && !title.empty() && !uri.empty(); }
  std::u16string Id() const { return object.substr(object.find(u"://") + 3); }
};

// std::stoi throws on text without a number and on values out of range; both become 0, as empty
// text does.
int Coordinate(const std::u16string& text) {
  try {
    return text.empty() ? 0 : std::stoi(std::string(text.begin(), text.end()));
  } catch (...) {
    return 0;
  }
}

// Note the two ids: target is the store id of the item under the pointer, elementId the id of the
// element that shows it. Missing coordinates read as 0.
Drag ReadDrag(YzIEvent* event) {
  Drag drag;
  drag.parameters = Parameters(event);
  YzIStringDictionary* p = drag.parameters.Get();
  drag.stage = Text(p, u"event");
  drag.object = Text(p, u"drag-object");
  drag.title = Text(p, u"drag-title");
  drag.uri = Text(p, u"drag-uri");
  drag.filename = Text(p, u"drag-filename");
  drag.target = Text(p, u"bookitem-id");
  drag.windowId = Text(p, u"window-id");
  drag.elementId = Text(p, u"id");
  drag.x = Coordinate(Text(p, u"client-x"));
  drag.y = Coordinate(Text(p, u"client-y"));
  return drag;
}

// Only the feedback stage takes a cursor, so handlers can call this at any stage without testing
// it themselves.
void Answer(YzIEvent* event, const Drag& drag, const char16_t* cursor) {
  if (drag.stage == u"dragfeedback") event->AddResult(cursor);
}

// When it returns false the handlers stop with S_OK: the drag is refused with a cursor, not
// reported as an error.
bool CheckDragAllowed(YzIEvent* event, const Drag& drag) {
  if (IsBookmarkManagerAvailable()) return true;
  Answer(event, drag, u"cursor:none");
  return false;
}

// Position 2 among 4 siblings gives 0.5. An empty parent gives 1.0, which also avoids dividing by
// zero.
double Relative(long long p, size_t n) { return n == 0 ? 1.0 : double(float(p) / float(n)); }

// Makes the bookmark the dropped tab, tab group or link stands for; empty when nothing is made.
std::u16string CreateDropped(const Drag& drag, const std::u16string& parent) {
  if (drag.Tab()) return BookmarkFacadeV3::AddBookmarkFromTab(parent.c_str(), drag.Id().c_str());
  if (drag.TabGroup()) return BookmarkFacadeV3::AddTabGroupAsFolder(parent.c_str(), drag.Id().c_str());
  if (drag.Link()) return BookmarkFacadeV3::AddBookmark(parent.c_str(), drag.title.c_str(), drag.uri.c_str(), nullptr);
  return {};
}

// Moves a dragged bookmark, or makes a new item and then moves it to its place. With p = 2 and n =
// 4 an existing bookmark goes to 2/4 = 0.5 and a new one to 2/5 = 0.4. Into a folder the place is
// 1.0, the end. If nothing was made, only the menus are closed.
HRESULT DropOnItem(const Drag& drag, YzIBookmarkManagerV3* store, const std::u16string& destination, long long p,
                   size_t n, bool into) {
  if (drag.Bookmark()) {
    const HRESULT moved = store->MoveItem(drag.Id().c_str(), destination.c_str(), into ? 1.0 : Relative(p, n));
    if (FAILED(moved)) return moved;
  } else {
    const std::u16string made = CreateDropped(drag, destination);
    // The made item is already the parent's last child when its move is applied: among n + 1.
    if (!made.empty()) {
      const HRESULT moved = store->MoveItem(made.c_str(), destination.c_str(), into ? 1.0 : Relative(p, n + 1));
      if (FAILED(moved)) return moved;
    }
  }
  return FireMenuHide();
}

}  // namespace

// An element that is not found gives an all-zero rectangle. The handlers ask for the unconverted
// one, because they compare it with client-x and client-y. With toScreen, the rectangle stays
// unconverted if the widget has no window handle.
RECT GetElementRect(const std::u16string& windowId, const std::u16string& elementId, bool toScreen) {
  RECT rect{0, 0, 0, 0};
  ComPtr<YzIXmlDocument> tree = WindowTree(windowId);
  ComPtr<YzIXmlElement> element;
  if (!tree || FAILED(tree->FindElementById(elementId.c_str(), element.Put())) || !element) return rect;
  element->GetOwnRectByName(u"rect", &rect, 0, 0, 0, 0);
  if (toScreen) {
    HWND window = GetWidgetHwnd(windowId.c_str());
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    if (window) MapWindowPoints(window, nullptr, corners, 2);
    rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return rect;
}

// Returns -1 if the element is missing or the point lies outside it, 0 for a point on its free
// space, and otherwise the number of children hit. PtInRect leaves out the right and bottom edges,
// so two buttons that share an edge are not both counted there.
int HitTestChildren(const std::u16string& windowId, const std::u16string& elementId, POINT point) {
  ComPtr<YzIXmlDocument> tree = WindowTree(windowId);
  ComPtr<YzIXmlElement> element;
  if (!tree || !RootOf(tree.Get()) || FAILED(tree->FindElementById(elementId.c_str(), element.Put())) || !element)
    return -1;
  RECT rect{};
  element->GetOwnRectByName(u"rect", &rect, 0, 0, 0, 0);
  if (!PtInRect(&rect, point)) return -1;
  int hits = 0;
  for (const ComPtr<YzIXmlElement>& child : Children(element.Get())) {
    RECT inner{};
    child->GetOwnRectByName(u"rect", &inner, 0, 0, 0, 0);
    if (PtInRect(&inner, point)) ++hits;
  }
  return hits;
}

// Items of other types can have the same name, so each match is checked for type 3, a label, and
// the first such id is returned; empty if there is none.
std::u16string FindLabelByName(const std::u16string& name) {
  auto store = Store();
  ComPtr<YzIStringArray> ids;
  if (!store || FAILED(store->FindItemsByProperty(u"name", name.c_str(), ids.Put())) || !ids) return {};
  UINT count = 0;
  ids->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> id;
    if (FAILED(ids->GetAt(i, id.Put()))) continue;
    const std::u16string text = GetStdStringFromInterface(id.Get(), u"");
    if (IntProperty(store.Get(), text, u"type") == 3) return text;
  }
  return {};
}

// Runs the same steps at each stage that gets past the first checks: find the place, judge what is
// dragged, update the mark. Only "drop" goes on to DropOnItem. A target without a stored position
// ends the call with the store's error.
HRESULT OnItemDrag(BarState& state, YzIEvent* event) {
  const Drag drag = ReadDrag(event);
  if (drag.stage == u"dragstart") return FireMenuHide();
  if (drag.stage != u"dragmove" && drag.stage != u"dragover" && !CheckDragAllowed(event, drag)) return S_OK;
  auto store = Store();
  if (!store) return E_FAIL;
  LONGLONG p = 0;
  const HRESULT found = store->GetIntProperty(drag.target.c_str(), u"_position", &p);
  if (FAILED(found)) return found;
  const bool folder = IntProperty(store.Get(), drag.target, u"type") == 2;
  const size_t n = ChildIds(store.Get(), StringProperty(store.Get(), drag.target, u"_parent")).size();
  std::u16string destination = kBarRootId;
  const RECT r = GetElementRect(drag.windowId, drag.elementId, false);
  bool after = false, into = false;
  // A plain item is split at its middle, a folder into a quarter, a half and a quarter. For a
  // folder from 100 to 180, x below 120 means before it, 160 and above after it, and anything
  // between drops into it. A plain item of the same size changes from before to after at 140.
  if (!folder) {
    after = drag.x >= (r.left + r.right) / 2;
  } else if (drag.x < (3 * r.left + r.right) / 4) {
  } else if (drag.x >= (r.left + 3 * r.right) / 4) {
    after = true;
  } else {
    into = true;
    destination = drag.target;
    p = LONGLONG(ChildIds(store.Get(), drag.target).size());
  }
  // The place after the target is its own position plus one: right of the item at position 1 gives
  // 2.
  if (after) ++p;
  const std::u16string& stage = drag.stage;
  if (drag.Bookmark() && drag.Id() != drag.target) {
    const LONGLONG type = IntProperty(store.Get(), drag.Id(), u"type");
    // Labels and label groups (types 3 and 4) have no place in the folder-mode bar.
    if (type != 1 && type != 2) {
      Answer(event, drag, u"cursor:none");
      return S_OK;
    }
    // In a sorted bar a bookmark cannot be given a place between others, but a drop into a folder
    // remains possible. The "dragleave" passed here takes away a mark left from an earlier event.
    if (!into && IsSorted()) {
      ShowItemDropMark(state, u"dragleave", false, drag.windowId, u"", 0);
      Answer(event, drag, u"cursor:none");
      return S_OK;
    }
    ShowItemDropMark(state, stage, into, drag.windowId, drag.elementId, after ? 1 : 0);
  } else if (drag.Tab() || drag.TabGroup()) {
    ShowItemDropMark(state, stage, into, drag.windowId, drag.elementId, after ? 1 : 0);
  } else if (drag.Link()) {
    Answer(event, drag, drag.filename.empty() ? u"cursor:link" : u"cursor:move");
    ShowItemDropMark(state, stage, into, drag.windowId, drag.elementId, after ? 1 : 0);
  } else {
    // Reached by a bookmark over its own button as well as by content that is no tab, group or
    // complete link.
    ShowItemDropMark(state, u"dragleave", false, drag.windowId, u"", 0);
    Answer(event, drag, u"cursor:none");
    return S_OK;
  }
  if (stage != u"drop") return S_OK;
  if (drag.Bookmark() && drag.Id() == drag.target) return S_OK;
  return DropOnItem(drag, store.Get(), destination, p, into ? size_t(p) : n, into);
}

// Covers the bar outside its buttons, where a drop means the end of the bar. Links are refused
// here and can only be dropped on an item.
HRESULT OnBarDrag(BarState& state, YzIEvent* event) {
  const Drag drag = ReadDrag(event);
  if (drag.stage == u"dragmove" || drag.stage == u"dragover") return S_OK;
  if (!CheckDragAllowed(event, drag)) return S_OK;
  auto store = Store();
  if (!store) return E_FAIL;
  const bool sorted = IsSorted();
  if (drag.Bookmark()) {
    if (!sorted) ShowEndDropMark(state, drag.stage, drag.windowId, drag.elementId);
  } else if (drag.Tab() || drag.TabGroup()) {
    ShowEndDropMark(state, drag.stage, drag.windowId, drag.elementId);
  } else {
    ShowEndDropMark(state, u"dragleave", drag.windowId, drag.elementId);
    Answer(event, drag, u"cursor:none");
  }
  if (drag.stage != u"drop") return S_OK;
  if (drag.Bookmark() && !sorted) {
    // Only an existing bookmark needs the move to 1.0; items made from a tab or a group are
    // created as the last child already.
    const HRESULT moved = store->MoveItem(drag.Id().c_str(), kBarRootId, 1.0);
    if (FAILED(moved)) return moved;
  } else if (drag.Tab()) {
    BookmarkFacadeV3::AddBookmarkFromTab(kBarRootId, drag.Id().c_str());
  } else if (drag.TabGroup()) {
    BookmarkFacadeV3::AddTabGroupAsFolder(kBarRootId, drag.Id().c_str());
  }
  return FireMenuHide();
}

// Here the menu entry's element id doubles as its store id, so elementId is used for both lookups.
// A popup that can no longer be found is not an error, but a popup without the entry is.
HRESULT OnFolderMenuDrag(YzIEvent* event) {
  const Drag drag = ReadDrag(event);
  if (!CheckDragAllowed(event, drag)) return S_OK;
  auto store = Store();
  if (!store || !ServiceByName<IUnknown>("WidgetService")) return E_FAIL;
  ComPtr<YzIXmlDocument> tree = WindowTree(drag.windowId);
  if (!tree) return S_OK;
  ComPtr<YzIXmlElement> entry;
  if (!RootOf(tree.Get()) || FAILED(tree->FindElementById(drag.elementId.c_str(), entry.Put())) || !entry) return E_FAIL;
  LONGLONG p = 0;
  const HRESULT found = store->GetIntProperty(drag.elementId.c_str(), u"_position", &p);
  if (FAILED(found)) return found;
  const RECT r = GetElementRect(drag.windowId, drag.elementId, false);
  // Menu entries are stacked, so the vertical middle decides. For an entry from 40 to 60, y = 51
  // counts as after it and 50 still as before.
  if (drag.y > (r.top + r.bottom) / 2) ++p;
  const std::u16string parent = StringProperty(store.Get(), drag.elementId, u"_parent");
  const size_t n = ChildIds(store.Get(), parent).size();
  if (drag.Bookmark() && IsSorted()) return S_OK;
  // Governs the mark and the cursor: the dragged bookmark must be in the same folder as the entry,
  // and the entry must not be a folder itself.
  const bool accepted = drag.Bookmark() && StringProperty(store.Get(), drag.Id(), u"_parent") == parent &&
                        IntProperty(store.Get(), drag.elementId, u"type") != 2;
  auto removeIndicator = [&] {
    ComPtr<YzIXmlElement> mark;
    if (SUCCEEDED(tree->FindElementById(kMenuDropIndicator, mark.Put())) && mark) tree->RemoveElement(mark.Get());
  };
  if (drag.stage == u"dragenter" && accepted) {
    // An indicator from an earlier entry is removed first, so the popup never holds two with the
    // same id.
    removeIndicator();
    ComPtr<YzIXmlElement> holder, mark;
    entry->GetParent(holder.Put());
    if (holder && SUCCEEDED(tree->CreateElement(holder.Get(), entry.Get(), mark.Put())) && mark) {
      mark->SetText(0, u"item");
      SetText(mark.Get(), u"id", kMenuDropIndicator);
      SetText(mark.Get(), u"method", u"drawbox");
      mark->SetSizeByName(u"weight", 1, 0);
      SetText(mark.Get(), u"src-id", u"skin://widget/common/cursor_v.png");
      mark->SetSizeByName(u"min-size", 14, 32);
      mark->SetRectByName(u"margin-rect", -31, -16, -2, -16);
      mark->SetRectByName(u"border-rect", 7, 0, 7, 0);
    }
  } else if (drag.stage == u"dragleave" || drag.stage == u"dragend") {
    removeIndicator();
  } else if (drag.stage == u"dragfeedback" && !accepted) {
    event->AddResult(u"cursor:none");
  } else if (drag.stage == u"drop" && drag.Bookmark()) {
    const HRESULT moved = store->MoveItem(drag.Id().c_str(), parent.c_str(), n == 0 ? 1.0 : double(p) / double(n));
    if (FAILED(moved)) return moved;
    // The order matters: the move is committed and the menu built again before the popup is told
    // to update, so that it finds the new order.
    store->Commit();
    BuildFolderMenu(parent, drag.windowId);
    FireNow(u"XmlWidgetPopup.Update", {{u"target-id", drag.windowId}});
  }
  return S_OK;
}

namespace {

// Whether the drag may show a mark over the label button, and with which into flag.
bool LabelMarkAllowed(const Drag& drag, YzIBookmarkManagerV3* store, LONGLONG targetType, bool intoZone, bool* into) {
  *into = false;
  // Where a line returns "*into = condition", one value serves both answers: the drag is allowed
  // exactly when it goes into the target. The other lines allow a mark beside the button too.
  if (drag.Bookmark()) {
    LONGLONG type = 0;
    if (FAILED(store->GetIntProperty(drag.Id().c_str(), u"type", &type))) return false;
    // Labels and groups cannot be placed by the work tray, by the ribbon or by themselves.
    const bool fixedTarget = drag.target == kWorkTrayId || drag.target == kRibbonId || drag.Id() == drag.target;
    if (type == 1) return *into = targetType == 3;
    if (type == 3) return !fixedTarget && ((*into = intoZone), true);
    if (type == 4) return !fixedTarget;
    if (type == 2) return (*into = intoZone), true;
    return false;
  }
  if (drag.Tab()) return *into = targetType == 3;
  if (drag.TabGroup()) {
    // A group whose title already belongs to a label is refused, so the drop cannot make a second
    // label with that name.
    if (!FindLabelByName(TabGroupTitle(drag.Id())).empty()) return false;
    if (targetType == 3) return true;
    return *into = targetType == 4;
  }
  return *into = drag.Link() && targetType == 3;
}

}  // namespace

// Returns empty text when the tab manager, the group or its title cannot be had.
std::u16string TabGroupTitle(const std::u16string& groupId) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  ComPtr<YzIString> title;
  if (!tabs || FAILED(tabs->FindGroup(groupId.c_str(), group.Put())) || !group ||
      FAILED(group->GetProperty(u"title", title.Put())))
    return {};
  return GetStdStringFromInterface(title.Get(), u"");
}

// Like OnItemDrag, but for labels: only a label group (type 4) has a middle half to drop into,
// while other buttons are split at their middle.
HRESULT OnLabelDrag(BarState& state, YzIEvent* event) {
  const Drag drag = ReadDrag(event);
  if (drag.stage == u"dragstart" || drag.stage == u"dragmove" || drag.stage == u"dragover") return S_OK;
  auto store = Store();
  if (!store) return E_FAIL;
  const LONGLONG t = IntProperty(store.Get(), drag.target, u"type");
  LONGLONG p = IntProperty(store.Get(), drag.target, u"_position");
  const RECT r = GetElementRect(drag.windowId, drag.elementId, false);
  bool after = false, intoZone = false;
  if (t != 4) {
    after = drag.x >= (r.left + r.right) / 2;
  } else if (drag.x >= (r.left + 3 * r.right) / 4) {
    after = true;
  } else if (drag.x >= (3 * r.left + r.right) / 4) {
    intoZone = true;
  }
  if (after) ++p;
  // Kept apart from intoZone: into chooses the kind of mark, intoZone says where the pointer is. A
  // bookmark over a label has into set, as it will receive the label, although intoZone is false
  // there.
  bool into = false;
  if (!LabelMarkAllowed(drag, store.Get(), t, intoZone, &into)) {
    ShowItemDropMark(state, u"dragleave", false, drag.windowId, u"", 0);
    Answer(event, drag, u"cursor:none");
    return S_OK;
  }
  ShowItemDropMark(state, drag.stage, into, drag.windowId, drag.elementId, after ? 1 : 0);
  if (drag.Link()) Answer(event, drag, drag.filename.empty() ? u"cursor:link" : u"cursor:move");
  if (drag.stage != u"drop") return S_OK;
  if (drag.Bookmark()) {
    const LONGLONG type = IntProperty(store.Get(), drag.Id(), u"type");
    // The bookmark gets the label in addition and stays where it is in the store.
    if (type == 1) return t == 3 ? store->AddLabel(drag.Id().c_str(), drag.target.c_str()) : S_OK;
    if (type != 3 && type != 4) return S_OK;
    if (intoZone) {
      store->MoveItem(drag.Id().c_str(), drag.target.c_str(), 1.0);
    } else {
      // The count takes in all children of the label root, also those the bar does not show,
      // because stored positions count them too. With 6 children, a drop right of position 2 gives
      // 3/6 = 0.5.
      const size_t n = ChildIds(store.Get(), kLabelRootId).size();
      store->MoveItem(drag.Id().c_str(), kLabelRootId, n == 0 ? 1.0 : double(p) / double(n));
      state.rebuildPending = true;
    }
  } else if (drag.TabGroup()) {
    BookmarkFacadeV3::AddTabGroupAsLabel(intoZone ? drag.target.c_str() : kLabelRootId, drag.Id().c_str());
  } else {
    // Only a tab or link over a label gets this far. The bookmark is made under kUnclassifiedId,
    // then loses the work tray label and gets the target's.
    const std::u16string made =
        drag.Tab() ? BookmarkFacadeV3::AddBookmarkFromTab(kUnclassifiedId, drag.Id().c_str())
                   : BookmarkFacadeV3::AddBookmark(kUnclassifiedId, drag.title.c_str(), drag.uri.c_str(), nullptr);
    store->RemoveLabel(made.c_str(), kWorkTrayId);
    store->AddLabel(made.c_str(), drag.target.c_str());
  }
  return S_OK;
}

HRESULT OnLabelBarDrag(BarState& state, YzIEvent* event) {
  const Drag drag = ReadDrag(event);
  if (drag.stage == u"dragmove" || drag.stage == u"dragover") return S_OK;
  auto store = Store();
  if (!store) return E_FAIL;
  // Over a button nothing is done here, so the bar's end mark does not compete with the button's
  // own. Both 0 and -1 continue.
  if (HitTestChildren(drag.windowId, drag.elementId, POINT{drag.x, drag.y}) > 0) return S_OK;
  const LONGLONG type = drag.Bookmark() ? IntProperty(store.Get(), drag.Id(), u"type") : 0;
  // A tab group counts only while no label has its title, the same rule as over a label button.
  const bool shown = (drag.Bookmark() && (type == 3 || type == 2)) ||
                     (drag.TabGroup() && FindLabelByName(TabGroupTitle(drag.Id())).empty());
  if (!shown) {
    ShowEndDropMark(state, u"dragleave", drag.windowId, drag.elementId);
    Answer(event, drag, u"cursor:none");
    return S_OK;
  }
  ShowEndDropMark(state, drag.stage, drag.windowId, drag.elementId);
  if (drag.stage != u"drop") return S_OK;
  // With no button under the pointer there is no neighbour to measure from, so a label goes to the
  // end of the root.
  if (drag.Bookmark() && type == 3) store->MoveItem(drag.Id().c_str(), kLabelRootId, 1.0);
  if (drag.TabGroup()) BookmarkFacadeV3::AddTabGroupAsLabel(kLabelRootId, drag.Id().c_str());
  return S_OK;
}

}  // namespace bookmark_bar
