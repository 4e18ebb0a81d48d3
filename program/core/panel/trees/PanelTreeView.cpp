/*
 * Runs a tree-view control through a window subclass and turns clicks, keys and reflected
 * notifications into events for the tree's owner. items_ holds one record per row, and each
 * control row carries its record's index as item data, so the two must change together; IndexOf
 * leads from a handle back to the record. Attach has to come before rows are added, since
 * InsertItem refuses to work without a window. Left and middle clicks, Enter and the folder keys
 * meet in SelectItem, which moves the selection, flips the expanded state and reports through
 * FireItemEvent.
 */
#include "PanelTreeView.h"

#include <algorithm>
#include <utility>

#include "TabModelSupport.h"
#include "core_library/DibImage.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/gdi/absent.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace panel {
namespace {

constexpr UINT_PTR kSubclassId = 0x50545657;  // "PTVW"

std::u16string Decimal(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

// A ".Window" style colour: RRGGBB in hexadecimal, red in the low byte of the result; a missing
// or unreadable value is 0, one beyond 24 bits the fall-back.
COLORREF StyleColor(YzIStringDictionary* style, const char16_t* key, COLORREF outOfRange) {
  StringPtr value;
  if (!style || FAILED(style->GetValue(key, value.Put())) || !value) return 0;
  const std::string text = tw::Utf16ToUtf8(tab::TextOf(value.Get()));
  if (text.empty()) return 0;
  char* end = nullptr;
  // Reading stops at the first character that is no hex digit, so "12zz" counts as 0x12, while
  // text that starts with something else, such as "#FF8000", leaves end at the start and gives 0.
  const unsigned long long rgb = std::strtoull(text.c_str(), &end, 16);
  if (end == text.c_str()) return 0;
  if (rgb > 0xFFFFFF) return outOfRange;
  // COLORREF keeps red lowest, so the order turns round: "FF8000" becomes 0x0080FF.
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// DragDetect takes the press in screen coordinates; the tree hands it in client ones.
bool DetectDrag(HWND window, POINT client) {
  POINT screen = client;
  ClientToScreen(window, &screen);
  return DragDetect(window, screen) != FALSE;
}

}  // namespace

const char16_t* InsertPositionName(InsertPosition position) {
  switch (position) {
    case InsertPosition::Top: return u"top";
    case InsertPosition::Bottom: return u"bottom";
    case InsertPosition::Folder: return u"folder";
  }
  return u"top";
}

PanelTreeView::PanelTreeView(std::u16string eventPrefix)
    : dragDetector(&DetectDrag), eventPrefix_(std::move(eventPrefix)) {}

// While the window still lives, the subclass must go, or the control would call SubclassProc with
// a pointer to a dead object. After WM_NCDESTROY window_ is null and dropRegistered_ false, so
// nothing is undone twice.
PanelTreeView::~PanelTreeView() {
  if (window_ && IsWindow(window_)) {
    RemoveWindowSubclass(window_, &SubclassProc, kSubclassId);
    if (dropRegistered_) RevokeDragDrop(window_);
  }
  if (dropRegistered_ && dropTarget_) CoLockObjectExternal(dropTarget_.Get(), FALSE, TRUE);
}

// OnCreated works on window_ and sends messages that come straight back through SubclassProc, so
// the handle and the subclass are in place before it runs.
void PanelTreeView::Attach(HWND tree) {
  window_ = tree;
  SetWindowSubclass(tree, &SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  OnCreated();
}

LRESULT PanelTreeView::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
  auto* tree = reinterpret_cast<PanelTreeView*>(self);
  // The last message of the window. Subclass, drop registration and lock are given up here while
  // the handle is still good, and the destructor then finds nothing left to do. DefSubclassProc
  // still has to run so that the control can free its own data.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &SubclassProc, kSubclassId);
    if (tree->dropRegistered_) {
      RevokeDragDrop(window);
      CoLockObjectExternal(tree->dropTarget_.Get(), FALSE, TRUE);
      tree->dropRegistered_ = false;
    }
    tree->window_ = nullptr;
    return DefSubclassProc(window, message, wParam, lParam);
  }
  return tree->OnMessage(message, wParam, lParam);
}

LRESULT PanelTreeView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      if (!wParam) return 1;
      RECT client{};
      GetClientRect(window_, &client);
      HBRUSH brush = CreateSolidBrush(backgroundColor_);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONUP: return OnMouse(message, wParam, lParam);
    case WM_KEYDOWN: return OnKeyDown(wParam, lParam);
    case WM_TIMER:
      if (wParam == 1 || wParam == 2) {
        ScrollOneRow(wParam == 1);
        return 0;
      }
      break;
    case kReflectedNotify: return OnReflectedNotify(reinterpret_cast<NMHDR*>(lParam));
    default: break;
  }
  return DefSubclassProc(window_, message, wParam, lParam);
}

void PanelTreeView::OnCreated() {
  SetWindowTheme(window_, u"explorer", nullptr);
  // The drop target lives while the window is registered; the lock keeps it so.
  dropTarget_ = MakePanelTreeDropTarget(this);
  // dropRegistered_ is true only when both the lock and the registration succeeded, so it stands
  // for one lock still to be released. If registering fails, the lock is taken back at once.
  if (dropTarget_ && SUCCEEDED(CoLockObjectExternal(dropTarget_.Get(), TRUE, FALSE))) {
    dropRegistered_ = SUCCEEDED(RegisterDragDrop(window_, dropTarget_.Get()));
    if (!dropRegistered_) CoLockObjectExternal(dropTarget_.Get(), FALSE, TRUE);
  }
  favicons_ = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  ReadColors();
}

void PanelTreeView::ReadColors() {
  ComPtr<YzIStringDictionary> style;
  if (auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager"))
    manager->GetStyle(u".Window", style.Put());
  if (style) {
    textColor_ = StyleColor(style.Get(), u"text-color", 0);
    backgroundColor_ = StyleColor(style.Get(), u"background-color", 0xFFFFFF);
  } else {
    // Without the skin's style the control keeps the system's window colours.
    textColor_ = GetSysColor(COLOR_WINDOWTEXT);
    backgroundColor_ = GetSysColor(COLOR_WINDOW);
  }
  SendMessageW(window_, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(backgroundColor_));
  SendMessageW(window_, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(textColor_));
}

// --- the item list ---

int PanelTreeView::InsertItem(PanelTreeItem item, int parent) {
  // Fails with -1 and adds no record when there is no window or the control refuses the row. A
  // parent index out of range is no failure: the row goes to the top level and its parentIndex is
  // -1.
  if (!window_) return -1;
  const bool validParent = parent >= 0 && parent < static_cast<int>(items_.size());
  TVINSERTSTRUCTW insert{};
  insert.hParent = validParent ? items_[std::size_t(parent)].handle : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = item.title.data();
  HTREEITEM handle = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!handle) return -1;
  // The new index is the record's place in items_: with three records there it is 3. The control
  // gets it only after the record is stored; until then IndexOf compares handles and will not take
  // the row for record 0.
  const int index = static_cast<int>(items_.size());
  item.handle = handle;
  item.parentIndex = validParent ? parent : -1;
  items_.push_back(std::move(item));
  TVITEMW data{};
  data.mask = TVIF_PARAM;
  data.hItem = handle;
  data.lParam = index;
  SendMessageW(window_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  SendMessageW(window_, TVM_SETITEMHEIGHT, ScaleByDpi(16) + ScaleByDpi(4), 0);
  return index;
}

int PanelTreeView::AddItem(const std::u16string& id, const std::u16string& title, const std::u16string& url,
                           const std::u16string& tip, int parent) {
  // The url also fills the icon's place, and openIcon stays empty.
  return InsertItem(PanelTreeItem{PanelTreeItemKind::Item, id, url, title, url, {}, nullptr, tip, -1}, parent);
}

int PanelTreeView::AddFolder(const std::u16string& id, const std::u16string& title, const std::u16string& icon,
                             const std::u16string& openIcon, const std::u16string& tip, int parent) {
  return InsertItem(PanelTreeItem{PanelTreeItemKind::Folder, id, {}, title, icon, openIcon, nullptr, tip, -1}, parent);
}

int PanelTreeView::AddLabelFolder(const std::u16string& id, const std::u16string& title, const std::u16string& icon,
                                  const std::u16string& openIcon, const std::u16string& tip, int parent) {
  return InsertItem(PanelTreeItem{PanelTreeItemKind::LabelFolder, id, {}, title, icon, openIcon, nullptr, tip, -1},
                    parent);
}

int PanelTreeView::AddLinkItem(const std::u16string& title, const std::u16string& url, const std::u16string& tip,
                               int parent) {
  std::u16string icon;
  StringPtr path;
  if (favicons_ && SUCCEEDED(favicons_->GetPageFaviconPath(url.c_str(), path.Put())) && path)
    icon = tab::TextOf(path.Get());
  return InsertItem(PanelTreeItem{PanelTreeItemKind::LinkItem, {}, url, title, icon, {}, nullptr, tip, -1}, parent);
}

int PanelTreeView::AddTextItem(const std::u16string& title, int parent) {
  return InsertItem(PanelTreeItem{PanelTreeItemKind::TextItem, {}, {}, title, {}, {}, nullptr, {}, -1}, parent);
}

// Turns a control row into its record. The index in the item data is believed only when the record
// at that place holds the same handle; after records have moved, a stale index thus gives -1
// instead of another row.
int PanelTreeView::IndexOf(HTREEITEM handle) const {
  if (!handle || !window_) return -1;
  TVITEMW data{};
  data.mask = TVIF_PARAM;
  data.hItem = handle;
  if (!SendMessageW(window_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return -1;
  const auto index = static_cast<long long>(data.lParam);
  if (index < 0 || index >= static_cast<long long>(items_.size()) || items_[std::size_t(index)].handle != handle)
    return -1;
  return static_cast<int>(index);
}

bool PanelTreeView::HasChildren(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  TVITEMW data{};
  data.mask = TVIF_CHILDREN;
  data.hItem = items_[std::size_t(index)].handle;
  return SendMessageW(window_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data)) && data.cChildren != 0;
}

bool PanelTreeView::IsExpanded(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  return SendMessageW(window_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(items_[std::size_t(index)].handle),
                      TVIS_EXPANDED) != 0;
}

void PanelTreeView::Expand(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  SendMessageW(window_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(items_[std::size_t(index)].handle));
}

void PanelTreeView::CollapseSiblings(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  auto parentOf = [this](HTREEITEM handle) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(handle)));
  };
  const HTREEITEM self = items_[std::size_t(index)].handle;
  const HTREEITEM parent = parentOf(self);
  for (const PanelTreeItem& item : items_) {
    if (item.handle == self || parentOf(item.handle) != parent) continue;
    SendMessageW(window_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item.handle));
    // SelectItem may have set the expanded flag by hand on a folder without children; TVM_EXPAND
    // leaves such a row alone, so the flag is cleared here.
    SetItemState(item.handle, TVIS_EXPANDED, 0);
  }
}

// Removes the control items below the row, depth first; the records follow in DeleteChildren.
void PanelTreeView::DeleteDescendants(HTREEITEM parent) {
  // The first child is asked for anew each round, because the row just deleted can no longer lead
  // to its neighbour.
  for (;;) {
    auto child = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
    if (!child) return;
    DeleteDescendants(child);
    SendMessageW(window_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
  }
}

// Order matters: the handles below the row are collected while the control still has them, then
// the rows go, then the records, and last the indices are written anew. The row itself stays.
void PanelTreeView::DeleteChildren(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const HTREEITEM parent = items_[std::size_t(index)].handle;
  // The rows below are found through the control, whose parent links stay right whatever was
  // deleted before; their records go in one pass, which keeps the others in their order.
  std::vector<HTREEITEM> doomed;
  std::vector<HTREEITEM> pending{parent};
  while (!pending.empty()) {
    HTREEITEM at = pending.back();
    pending.pop_back();
    for (auto child = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(at)));
         child; child = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)))) {
      doomed.push_back(child);
      pending.push_back(child);
    }
  }
  if (doomed.empty()) return;
  DeleteDescendants(parent);
  std::sort(doomed.begin(), doomed.end());
  std::vector<int> newIndex(items_.size(), -1);
  std::vector<PanelTreeItem> kept;
  kept.reserve(items_.size() - std::min(items_.size(), doomed.size()));
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (std::binary_search(doomed.begin(), doomed.end(), items_[i].handle)) continue;
    // Maps old places to new ones: with five records of which 2 and 3 go, newIndex is 0, 1, -1,
    // -1, 2, and the record at 4 moves to 2.
    newIndex[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(items_[i]));
  }
  // A kept row's parent is kept too, because a removed row takes its whole branch along, so no
  // link turns into -1 here.
  for (PanelTreeItem& item : kept)
    if (item.parentIndex >= 0) item.parentIndex = newIndex[std::size_t(item.parentIndex)];
  items_ = std::move(kept);
  // A drag in progress follows its row to the new index, or ends up at -1 when the row was
  // removed. The hover is simply dropped.
  if (draggedIndex_ >= 0) draggedIndex_ = draggedIndex_ < static_cast<int>(newIndex.size()) ? newIndex[std::size_t(draggedIndex_)] : -1;
  hoveredIndex_ = -1;
  RenumberItemData();
}

void PanelTreeView::RenumberItemData() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = items_[i].handle;
    data.lParam = static_cast<LPARAM>(i);
    SendMessageW(window_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  }
}

void PanelTreeView::Clear() {
  if (window_) SendMessageW(window_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  items_.clear();
  hoveredIndex_ = -1;
  draggedIndex_ = -1;
}

void PanelTreeView::ScrollIntoView(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  const HTREEITEM handle = items_[std::size_t(index)].handle;
  auto rectOf = [this](HTREEITEM item, RECT* rect) {
    // TVM_GETITEMRECT takes the item's handle from the first bytes of the very rectangle it fills,
    // so the handle is written over RECT before the call. It reports failure for a row under a
    // collapsed parent.
    std::memcpy(rect, &item, sizeof item);
    return SendMessageW(window_, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(rect)) != 0;
  };
  RECT client{}, row{};
  GetClientRect(window_, &client);
  if (!rectOf(handle, &row)) return;
  if (row.bottom <= client.top || row.top >= client.bottom) {
    SendMessageW(window_, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(handle));
    return;
  }
  if (!IsExpanded(index)) return;
  auto next = [this](UINT code, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  };
  auto expanded = [this](HTREEITEM item) {
    return SendMessageW(window_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) != 0;
  };
  // Counts the rows shown below an item, following only expanded children: a folder with three
  // children, one of them expanded with two of its own, gives 5.
  std::function<int(HTREEITEM)> countVisible = [&](HTREEITEM item) {
    int n = 0;
    for (HTREEITEM child = next(TVGN_CHILD, item); child; child = next(TVGN_NEXT, child))
      n += 1 + (expanded(child) ? countVisible(child) : 0);
    return n;
  };
  const int n = countVisible(handle);
  HTREEITEM last = nullptr;
  for (HTREEITEM at = handle; at && (at == handle || expanded(at));) {
    HTREEITEM child = next(TVGN_CHILD, at), lastChild = nullptr;
    for (; child; child = next(TVGN_NEXT, child)) lastChild = child;
    if (!lastChild) break;
    last = at = lastChild;
  }
  RECT lastRect{};
  if (!last || !rectOf(last, &lastRect) || lastRect.top < client.bottom) return;
  // With rows 20 high and a client height of 300, 20 rows need 400 and cannot fit, so the folder
  // moves to the top to show as many as possible; 10 rows need 200, and the last one is only
  // scrolled into view.
  if (client.bottom - client.top < n * (lastRect.bottom - lastRect.top)) {
    SendMessageW(window_, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(handle));
  } else {
    SendMessageW(window_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last));
  }
}

// --- events ---

void PanelTreeView::FireItemEvent(const std::u16string& name, const PanelTreeItem& item, int index,
                                  std::initializer_list<std::pair<const char16_t*, std::u16string>> more) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  auto parameters = tab::MakeParameters({{u"id", item.id},
                                         {u"title", item.title},
                                         {u"url", item.url},
                                         {u"type", Decimal(static_cast<int>(item.kind))},
                                         {u"treeItemIndex", Decimal(index)}});
  for (const auto& [key, value] : more) parameters->SetValue(key, value.c_str());
  events->FireEvent(name.c_str(), u"", parameters.Get(), false, false, nullptr);
}

void PanelTreeView::CloseOwnersMenu() {
  if (menuId.empty()) return;
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = tab::MakeParameters({{u"id", menuId}});
    events->FireEventNow(u"XmlWidget.MenuHide", parameters.Get(), nullptr);
  }
}

void PanelTreeView::SetItemState(HTREEITEM handle, UINT mask, UINT state) {
  TVITEMW item{};
  item.mask = TVIF_STATE;
  item.hItem = handle;
  item.stateMask = mask;
  item.state = state;
  SendMessageW(window_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The row alone carries the selected state and is the caret.
void PanelTreeView::MakeOnlySelected(HTREEITEM handle) {
  for (const PanelTreeItem& item : items_) SetItemState(item.handle, TVIS_SELECTED, 0);
  SetItemState(handle, TVIS_SELECTED, TVIS_SELECTED);
  SendMessageW(window_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(handle));
}

// Left clicks, the middle button and the keys all come through here; only the event's name
// differs. Without the event service or a matching record the tree stays as it was.
void PanelTreeView::SelectItem(HTREEITEM handle, const char16_t* eventName) {
  if (!ServiceByName<YzIEventService>("EventService")) return;
  const int index = IndexOf(handle);
  if (index < 0) return;
  MakeOnlySelected(handle);
  const bool was = IsExpanded(index);
  // For a collapsed folder without children the toggle has no effect: was is false, the flag is
  // set by hand and the event says "expanded". The next click finds the flag set, clears it and
  // says "collapsed".
  SendMessageW(window_, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(handle));
  // A folder whose children the owner has not added yet: the state flips all the same, so the
  // event reports what the owner is to do.
  if (IsExpanded(index) == was) SetItemState(handle, TVIS_EXPANDED, was ? 0 : TVIS_EXPANDED);
  const PanelTreeItem item = items_[std::size_t(index)];
  FireItemEvent(eventPrefix_ + u"." + eventName, item, index,
                {{u"state", IsExpanded(index) ? u"expanded" : u"collapsed"}});
}

void PanelTreeView::RightClickItem(HTREEITEM handle, POINT client) {
  const int index = IndexOf(handle);
  if (index < 0) return;
  // Unlike a left click, this selects the row without toggling it.
  MakeOnlySelected(handle);
  POINT screen = client;
  ClientToScreen(window_, &screen);
  const PanelTreeItem item = items_[std::size_t(index)];
  FireItemEvent(eventPrefix_ + u".ItemRClick", item, index, {{u"x", Decimal(screen.x)}, {u"y", Decimal(screen.y)}});
}

// A point that meets no row leaves hItem null, which IndexOf turns into -1.
int PanelTreeView::RowAt(POINT client) const {
  TVHITTESTINFO hit{};
  hit.pt = client;
  SendMessageW(window_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  return IndexOf(hit.hItem);
}

LRESULT PanelTreeView::OnMouse(UINT message, WPARAM, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const int row = RowAt(point);
  const HTREEITEM handle = row >= 0 ? items_[std::size_t(row)].handle : nullptr;
  switch (message) {
    case WM_LBUTTONDOWN:
      CloseOwnersMenu();
      // With dragging off, the press does nothing more and the click is handled on button-up.
      if (!dragEnabled) return 0;
      // The default detector waits in DragDetect for movement or release and takes the mouse
      // messages in between. A drag that starts on no row is dropped; without a detector the press
      // counts as a click.
      if (dragDetector && dragDetector(window_, point)) {
        if (row >= 0) StartDrag(row);
        return 0;
      }
      // The button came up before the pointer moved: a click, whose button-up is already spent.
      swallowButtonUp_ = true;
      if (handle) {
        SetFocus(window_);
        SelectItem(handle, u"ItemSelected");
      }
      return 0;
    case WM_LBUTTONUP:
      // Clears the flag as it reads it: a click already handled on the press must not fire a
      // second ItemSelected, while the next button-up counts again.
      if (std::exchange(swallowButtonUp_, false)) return 0;
      if (handle) {
        SetFocus(window_);
        SelectItem(handle, u"ItemSelected");
      }
      return 0;
    case WM_RBUTTONDOWN: CloseOwnersMenu(); return 0;
    case WM_RBUTTONUP:
      if (handle) RightClickItem(handle, point);
      return 0;
    case WM_MBUTTONUP:
      if (handle) SelectItem(handle, u"ItemMiddleSelected");
      return 0;
    default: return 0;  // double clicks do not expand here
  }
}

LRESULT PanelTreeView::OnKeyDown(WPARAM wParam, LPARAM lParam) {
  const auto caret = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  const int index = IndexOf(caret);
  if (index >= 0) {
    const PanelTreeItem& item = items_[std::size_t(index)];
    const bool folder = item.kind == PanelTreeItemKind::Folder || item.kind == PanelTreeItemKind::LabelFolder;
    const bool expanded = IsExpanded(index);
    // Only the key that changes the state is taken: Right on a closed folder, Left on an open one.
    // Otherwise the control keeps its usual move to the child or parent.
    if (folder && ((wParam == VK_RIGHT && !expanded) || (wParam == VK_LEFT && expanded))) {
      SelectItem(caret, u"ItemSelected");
      return 0;
    }
    if (wParam == VK_RETURN && (item.kind == PanelTreeItemKind::Item || item.kind == PanelTreeItemKind::LinkItem)) {
      SelectItem(caret, u"ItemSelected");
      return 0;
    }
    const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(window_, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // TVGN_ROOT gives the topmost row, so Up has nowhere further to go in the tree and the focus
    // moves to the host's search box. The host ignores the request while the box is hidden.
    if (wParam == VK_UP && caret == root) {
      PostMessageW(GetParent(window_), kFocusSearchBoxMessage, 0, 0);
      return 0;
    }
    // The row is not removed here, only reported, and the key still goes on to the control.
    if (wParam == VK_DELETE) FireItemEvent(eventPrefix_ + u".ItemDeleted", item, index, {});
  }
  if (wParam == VK_TAB) {
    PostMessageW(GetParent(window_), kFocusSearchBoxMessage, 0, 0);
    return 0;
  }
  // The tip would stay up over a row that the key moves away from.
  HWND tips = reinterpret_cast<HWND>(SendMessageW(window_, TVM_SETTOOLTIPS, 0, 0));
  if (tips) ShowWindow(tips, SW_HIDE);
  const LRESULT result = DefSubclassProc(window_, WM_KEYDOWN, wParam, lParam);
  // Handling the key may have destroyed the window, in which case SubclassProc has set window_ to
  // null and there is nothing to give the tips back to.
  if (tips && window_) SendMessageW(window_, TVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0);
  return result;
}

LRESULT PanelTreeView::OnReflectedNotify(NMHDR* header) {
  if (!header) return 0;
  if (header->code == NM_CUSTOMDRAW) return OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
  if (header->code == TVN_GETINFOTIPW) {
    auto* info = reinterpret_cast<NMTVGETINFOTIPW*>(header);
    const int index = IndexOf(info->hItem);
    if (index < 0 || !info->pszText || info->cchTextMax <= 0) return 0;
    const std::u16string& tip = items_[std::size_t(index)].tip;
    // One place is kept for the closing zero: a buffer of 80 takes at most 79 characters of a
    // longer tip.
    const std::size_t n = std::min<std::size_t>(tip.size(), std::size_t(info->cchTextMax) - 1);
    std::copy_n(tip.data(), n, info->pszText);
    info->pszText[n] = 0;
  }
  return 0;
}

}  // namespace panel
