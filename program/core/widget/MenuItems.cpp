/*
 * Works on an open menu by flattening its element tree into lists of items, one for the whole menu
 * or one per column, and stepping through positions in them. MoveHighlight joins the parts: it
 * reads the highlighted id, clears the highlight, finds the id's position again and highlights the
 * neighbour. Only the id survives the clearing, so items need distinct ids within a menu. The
 * lists are rebuilt on each call and never kept. AddMenuColumn creates the layout that Columns
 * later takes apart, so the class names in both must agree.
 */
#include "MenuItems.h"

#include <vector>

#include "AttributeTable.h"
#include "PopupSupport.h"
#include "core_library/WindowHelpers.h"
#include "platform/utf16.h"

namespace popup {
namespace {

using Elements = std::vector<ComPtr<YzIXmlElement>>;

// Missing children are left out, so a position in the list need not be the child's index in the
// tree.
Elements ChildrenOf(YzIXmlElement* element) {
  Elements children;
  const INT count = ChildCount(element);
  for (INT i = 0; i < count; ++i)
    if (auto child = Child(element, i)) children.push_back(std::move(child));
  return children;
}

bool IsMultiColumn(YzIXmlElement* menu) { return StyledText(menu, kAttrClass) == u"MultiColumnMenu"; }
// Column separators are recognised by class, the attribute AddMenuColumn sets on them; separators
// between items by factory id.
bool IsColumnSeparator(YzIXmlElement* element) { return StyledText(element, kAttrClass) == u"MenuColumnSeparator"; }
bool IsItemSeparator(YzIXmlElement* item) { return StyledText(item, kAttrFactoryId) == u"MenuItemSeparator"; }

// The columns of a multi-column menu, in order.
std::vector<Elements> Columns(YzIXmlElement* menu) {
  // Separators are dropped, so the children column, separator, column give indexes 0 and 1.
  std::vector<Elements> columns;
  for (auto& child : ChildrenOf(menu))
    if (!IsColumnSeparator(child.Get())) columns.push_back(ChildrenOf(child.Get()));
  return columns;
}

// From index `from` (exclusive) in the direction, the first item that is no separator; -1
// when the list has none before its end.
int NextItem(const Elements& items, int from, bool down) {
  // The start may lie just outside the list: with three items, -1 going down begins at 0, and 3
  // going up begins at 2.
  for (int i = down ? from + 1 : from - 1; i >= 0 && i < int(items.size()); i += down ? 1 : -1)
    if (!IsItemSeparator(items[i].Get())) return i;
  return -1;
}

// The position of the item with the id (the first item when the id is empty); -1 for none.
int FindItem(const Elements& items, const std::u16string& id) {
  for (int i = 0; i < int(items.size()); ++i) {
    if (IsItemSeparator(items[i].Get())) continue;
    if (id.empty() || StyledText(items[i].Get(), attr::kId) == id) return i;
  }
  return -1;
}

ComPtr<YzIXmlElement> NextInSingleColumn(const Elements& items, int at, bool down) {
  int next = NextItem(items, at, down);
  // Wraps by searching again from beyond the far end. In [A, separator, B], down from B finds
  // nothing, restarts at -1 and gives A. A lone item is its own neighbour.
  if (next < 0) next = NextItem(items, down ? -1 : int(items.size()), down);
  return next < 0 ? ComPtr<YzIXmlElement>() : items[next];
}

ComPtr<YzIXmlElement> NextInColumns(const std::vector<Elements>& columns, int column, int at, bool down) {
  const int count = int(columns.size());
  int next = NextItem(columns[column], at, down);
  if (next >= 0) return columns[column][next];
  // On into the neighbouring columns, round the ends, until one has an item.
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count: up from column
    // 0 of 3 gives -1, then 2. The last step comes back to the starting column, so a menu with one
    // filled column wraps within it.
    const int c = ((column + (down ? step : -step)) % count + count) % count;
    const Elements& items = columns[c];
    next = NextItem(items, down ? -1 : int(items.size()), down);
    if (next >= 0) return items[next];
  }
  return {};
}

}  // namespace

ComPtr<YzIXmlElement> AddMenuColumn(YzIXmlDocument* document, YzIXmlElement* menu, bool multiColumn, int n) {
  if (!multiColumn) return ComPtr<YzIXmlElement>(menu);
  ComPtr<YzIXmlElement> end;
  // Creating at the end marker appends, so the separator has to be created before its column to
  // stand in front of it. A separator that cannot be created is skipped; a column that cannot
  // gives null.
  document->GetEndMarker(end.Put());
  if (n > 0) {
    ComPtr<YzIXmlElement> separator;
    if (SUCCEEDED(document->CreateElement(menu, end.Get(), separator.Put())) && separator) {
      separator->SetText(kAttrClass, u"MenuColumnSeparator");
      separator->SetText(attr::kId, tw::WideFormat(u"menucolumnseparator-%d", n).c_str());
    }
  }
  ComPtr<YzIXmlElement> column;
  if (FAILED(document->CreateElement(menu, end.Get(), column.Put())) || !column) return {};
  column->SetText(attr::kId, tw::WideFormat(u"menucolumn-%d", n).c_str());
  column->SetText(kAttrClass, n == 0 ? u"MenuFirstColumn" : u"MenuColumn");
  return column;
}

// The first highlighted item counts. A highlighted item without an id gives the same empty text as
// no highlight.
std::u16string GetHighlightedItemId(YzIXmlElement* menu) {
  if (IsMultiColumn(menu)) {
    for (auto& items : Columns(menu))
      for (auto& item : items)
        if (!IsItemSeparator(item.Get()) && IsHovered(item.Get())) return StyledText(item.Get(), attr::kId);
    return {};
  }
  for (auto& child : ChildrenOf(menu)) {
    if (StyledText(child.Get(), kAttrFactoryId) == u"MenuColumnSeparator") continue;
    if (IsHovered(child.Get())) return StyledText(child.Get(), attr::kId);
  }
  return {};
}

// Clears each highlighted item, not just the first, since pointer and keyboard may each have set
// one.
void ClearHighlight(YzIXmlElement* menu) {
  auto clear = [](const Elements& items) {
    for (auto& item : items)
      if (!IsItemSeparator(item.Get()) && IsHovered(item.Get())) SetHovered(item.Get(), false);
  };
  if (IsMultiColumn(menu)) {
    for (auto& items : Columns(menu)) clear(items);
  } else {
    clear(ChildrenOf(menu));
  }
}

void ClearHighlightOutside(YzIXmlElement* menu, const std::u16string& windowName, POINT point) {
  const HWND window = GetWidgetHwnd(windowName.c_str());
  for (auto& item : ChildrenOf(menu)) {
    const std::u16string kind = StyledText(item.Get(), kAttrFactoryId);
    if ((kind != u"MenuItem" && kind != u"MenuItemSub") || !IsHovered(item.Get())) continue;
    auto box = Child(item.Get(), 0);
    RECT rect{};
    box->GetOwnRect(attr::kRect, &rect, 0, 0, 0, 0);
    POINT topLeft{rect.left, rect.top}, bottomRight{rect.right, rect.bottom};
    // The box is in client coordinates, the hook's point in screen coordinates. With the client
    // area at (500, 300), a box from (0, 20) to (200, 44) becomes (500, 320) to (700, 344).
    // PtInRect leaves out the right and bottom edges, so x = 700 is outside.
    if (ClientToScreen(window, &topLeft)) ClientToScreen(window, &bottomRight);
    const RECT onScreen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    if (!PtInRect(&onScreen, point)) SetHovered(item.Get(), false);
  }
}

void MoveHighlight(YzIXmlElement* menu, const std::u16string& windowName, bool down) {
  // Must be read before the clearing below, which would lose the starting point.
  const std::u16string current = GetHighlightedItemId(menu);
  ClearHighlight(menu);
  ComPtr<YzIXmlElement> target;
  if (IsMultiColumn(menu)) {
    const std::vector<Elements> columns = Columns(menu);
    for (int c = 0; c < int(columns.size()) && !target; ++c) {
      const int at = FindItem(columns[c], current);
      if (at < 0) continue;
      // With nothing highlighted, both directions choose the first item of the first column that
      // has one.
      target = current.empty() ? columns[c][at] : NextInColumns(columns, c, at, down);
    }
  } else {
    const Elements items = ChildrenOf(menu);
    const int at = FindItem(items, current);
    // If the id is no longer found, nothing new is highlighted; the redraw still shows the cleared
    // state.
    if (at >= 0) target = current.empty() ? items[at] : NextInSingleColumn(items, at, down);
  }
  if (target) SetHovered(target.Get(), true);
  SendWidgetRedraw(u"", windowName);
}

void WalkMenuTree(YzIXmlElement* element, const std::function<void(YzIXmlElement*)>& action) {
  if (!element) return;
  // The children are listed before any action runs on them, so an action does not disturb the walk
  // over its siblings.
  for (auto& child : ChildrenOf(element)) WalkMenuTree(child.Get(), action);
  action(element);
}

}  // namespace popup
