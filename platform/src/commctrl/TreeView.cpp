// The tree view control model: items in a tree (texts, images, states, owner values), their
// insertion, removal, expanding and selection with the parent's notifications, geometry for
// hit tests and item rectangles, sorting, the insertion mark, clicks from the mouse, the
// arrow keys, the hot row and info tips under the mouse, colours, painting with custom-draw
// stages, and a label's text edited in place. Runs on the thread that owns the window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/utf16.h"
#include "user/controls/ControlState.h"

namespace tw::user {

namespace {

// Holds the items of a tree view window in a map from numeric ids to nodes and answers the
// window's messages from it. TreeViewMessage takes each message and passes it to the handler for
// its group, and the handlers share one Tree per window. The shown rows are not stored: Visible
// rebuilds their order from the expanded states, and painting, hit tests and rectangles place a
// row from its index, the top row and the row height. Notifications go to the parent synchronously
// and may change the tree, so ids or handles are looked up again afterwards.
constexpr int kDefaultIndent = 19;
constexpr int kImageGap = 3;  // between an image and the label
constexpr int kLabelPadding = 2;
constexpr LONG kDragDistance = 4;  // the system's drag rectangle, SM_CXDRAG and SM_CYDRAG

using ItemId = std::uintptr_t;

// A node links to its parent and children by id, not by pointer. The two directions must agree: an
// item's id stands in its parent's children, or in the tree's roots when parent is 0. Insert and
// Remove keep both sides in step.
struct Item {
  ItemId parent = 0;  // 0: a root item
  std::vector<ItemId> children;
  std::u16string text;
  // When set, text stays empty and TextOf asks the parent for the label each time it is needed,
  // for measuring as well as for drawing.
  bool textCallback = false;
  // An expandedImage below 0 means the item has none of its own, and an open item is then drawn
  // with image.
  int image = 0, selectedImage = 0, expandedImage = -1;
  // Lets an item claim children before any are inserted, so that it gets a button and can be
  // expanded while its branch is still empty.
  int childrenFlag = 0;  // the TVIF_CHILDREN value
  int integral = 1;
  // Holds TVIS_* bits. TVIS_SELECTED belongs to the caret item and is moved together with
  // Tree::caret by Select and Expand, which is why Insert and SetItem mask it out of what a caller
  // passes.
  UINT state = 0;
  LPARAM lParam = 0;
};

// The items named here are held as ids, with 0 for none. Remove clears caret, hot, tipItem,
// dropHilite and insertMark when their item goes. The ids in pressed and editing can outlast their
// item, so the code that uses them goes through Find first.
struct Tree {
  // Map nodes do not move when other items are inserted or erased, so an Item pointer or a
  // reference to a children list stays valid until that very item is removed.
  std::map<ItemId, Item> items;
  std::vector<ItemId> roots;
  // Counts up and is not wound back on removal, so the first items get 0x100, 0x101 and so on, and
  // the handle of a deleted item is not found instead of naming a newer one.
  ItemId next = 0x100;  // handles stay clear of the TVI_* values and of null
  ItemId caret = 0, dropHilite = 0, insertMark = 0;
  bool insertAfter = false;
  // An index into the list Visible returns, so the row at index r is drawn at (r - top) * height:
  // with top 3 and rows of 16 pixels, row 5 starts at y 32.
  int top = 0;  // index of the first visible row
  int indent = kDefaultIndent;
  int itemHeight = -1;  // -1: from the font
  HIMAGELIST normal = nullptr, stateList = nullptr;
  COLORREF background = CLR_NONE, textColor = CLR_NONE;  // CLR_NONE: the system's colours
  ItemId hot = 0;  // the row under the mouse
  bool leaveTracked = false;
  HWND tooltips = nullptr;
  HWND ownTooltips = nullptr;  // the tip window the tree made, destroyed with it
  HWND toolAddedTo = nullptr;  // the tip window that knows the tree as its tool
  ItemId tipItem = 0;          // the row whose info tip is up
  HWND editor = nullptr;       // the label editor while one is open
  ItemId editing = 0;
  WNDPROC editorProc = nullptr;
  ItemId pressed = 0;  // the row the left button went down on, until it is let go or dragged
  POINT pressedAt{};
};

// The shared pointer keeps the Tree object alive for whoever holds it while the parent handles a
// notification. An empty pointer means the window has no tree, and callers that ask again after a
// notification stop there.
std::shared_ptr<Tree> TreeOf(HWND hwnd) { return ControlState<Tree>::Of(hwnd); }

ItemId IdOf(HTREEITEM h) { return reinterpret_cast<ItemId>(h); }
HTREEITEM HandleOf(ItemId id) { return reinterpret_cast<HTREEITEM>(id); }

// Gives null for a null handle, for TVI_ROOT and for a removed item, because none of these is a
// key. Unlike indexing the map it creates nothing, so it is the lookup to use on handles that come
// from outside.
Item* Find(Tree& t, HTREEITEM h) {
  auto it = t.items.find(IdOf(h));
  return it == t.items.end() ? nullptr : &it->second;
}

// The parent must be 0 or an id in the tree: indexing the map with an unknown id would create an
// empty item. The result is the live list, so changes to it change the tree.
std::vector<ItemId>& Siblings(Tree& t, ItemId parent) { return parent ? t.items[parent].children : t.roots; }

// An item counts as having children if it holds some or if its flag says so. The flag alone is
// enough for a button and for Expand, which gives the parent the chance to insert the children
// during TVN_ITEMEXPANDINGW.
bool HasChildren(const Item& i) { return !i.children.empty() || i.childrenFlag == 1 || i.childrenFlag == I_CHILDRENCALLBACK; }

// Counts the steps up the parent links, so a root item is at level 0 and its child at level 1. The
// id must be in the tree, as the map is indexed directly.
int Level(Tree& t, ItemId id) {
  int level = 0;
  for (ItemId p = t.items[id].parent; p; p = t.items[p].parent) ++level;
  return level;
}

// The rows in display order: every item whose ancestors are all expanded.
void CollectVisible(Tree& t, const std::vector<ItemId>& level, std::vector<ItemId>* out) {
  for (ItemId id : level) {
    out->push_back(id);
    const Item& i = t.items[id];
    // Descending right after the push puts an open item's children between it and its next
    // sibling: an open A with children B and C, followed by D, gives A, B, C, D.
    if (i.state & TVIS_EXPANDED) CollectVisible(t, i.children, out);
  }
}

// Built anew on each call by walking the open branches, and it includes rows scrolled out of view.
// The result is a snapshot: after a notification some of its ids may no longer exist.
std::vector<ItemId> Visible(Tree& t) {
  std::vector<ItemId> rows;
  CollectVisible(t, t.roots, &rows);
  return rows;
}

// Gives the position of an id in any id list, or -1 when it is absent. NextItem also uses it on
// sibling lists, where the position is a place among siblings and not a row.
int RowOf(const std::vector<ItemId>& rows, ItemId id) {
  auto it = std::find(rows.begin(), rows.end(), id);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// A height that was set is taken as it is. Otherwise it is worked out on each call from the font,
// with a floor of 16, and raised to the image height: a font height of 13 gives 16, 15 gives 18,
// and with 32 pixel images either gives 32. The result is above zero in both cases, which the
// divisions by it depend on.
int ItemHeight(HWND hwnd, const Tree& t) {
  if (t.itemHeight > 0) return t.itemHeight;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The previous font goes back into the device context before it is released, so that the context
  // does not leave here with this font selected.
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  int height = std::max<int>(tm.tmHeight + 3, 16);
  int iw = 0, ih = 0;
  if (t.normal && ImageList_GetIconSize(t.normal, &iw, &ih)) height = std::max(height, ih);
  return height;
}

// The width includes the gap, so 16 pixel images take 19. Without an image list it is 0 and the
// label starts directly after the indent.
int ImageWidth(const Tree& t) {
  int iw = 0, ih = 0;
  if (t.normal && ImageList_GetIconSize(t.normal, &iw, &ih)) return iw + kImageGap;
  return 0;
}

// CLR_NONE is resolved at each use and not when it is stored, so a tree without its own colours
// follows a change of the system's.
COLORREF BackgroundColor(const Tree& t) { return t.background == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t.background; }
COLORREF TextColor(const Tree& t) { return t.textColor == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t.textColor; }

// The send returns only after the parent has handled the notification, and the parent may
// meanwhile insert, delete or select items or destroy the window. Callers must therefore look up
// the tree and items they go on using. The header has to be the first member of the larger
// notification structure, since the parent casts its address back. What the answer means depends
// on the code.
LRESULT Notify(HWND hwnd, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetWindowLongPtrW(hwnd, GWLP_ID));
  hdr->code = code;
  return SendMessageW(GetParent(hwnd), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// Copies handle, state and lParam for a notification, so the description stays usable after the
// item itself is erased. The text is not part of it.
TVITEMW Describe(ItemId id, const Item& i) {
  TVITEMW v{};
  v.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  v.hItem = HandleOf(id);
  v.state = i.state;
  v.stateMask = 0xFFFF;
  v.lParam = i.lParam;
  return v;
}

std::u16string TextOf(HWND hwnd, Tree& t, ItemId id) {
  Item& i = t.items[id];
  if (!i.textCallback) return i.text;
  NMTVDISPINFOW info{};
  WCHAR buffer[260] = {};
  info.item = Describe(id, i);
  info.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  info.item.pszText = buffer;
  info.item.cchTextMax = 260;
  Notify(hwnd, &info.hdr, TVN_GETDISPINFOW);
  if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKW) return {};
  // The search covers 259 characters, so a buffer that the parent filled without a terminator
  // still ends inside the array.
  if (info.item.pszText == buffer) return std::u16string(buffer, std::find(buffer, buffer + 259, u'\0'));
  // The parent may point pszText at a string of its own instead of filling the buffer. That string
  // is copied up to its terminator, whatever its length.
  return info.item.pszText;
}

// The label's rectangle in client coordinates (row, indent and image taken off).
RECT LabelRect(HWND hwnd, Tree& t, ItemId id, int row) {
  const int height = ItemHeight(hwnd, t);
  const bool rootLines = GetWindowLongW(hwnd, GWL_STYLE) & (TVS_LINESATROOT);
  // With an indent of 19, 16 pixel images and lines at the root, an item at level 1 gets 19 * 2 +
  // 19 = 57. Subtracting the image width gives 38 as the image's left edge, and HitTest and
  // PaintRows derive it in the same way.
  const int left = t.indent * (Level(t, id) + (rootLines ? 1 : 0)) + ImageWidth(t);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const std::u16string text = TextOf(hwnd, t, id);
  SIZE s{};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // The row is an index into the visible list, so a row above the top one gets a negative y and
  // one below the window a y past its bottom. Callers get a rectangle in those cases too.
  const int y = (row - t.top) * height;
  return RECT{left, y, left + s.cx + 2 * kLabelPadding, y + height};
}

// Removes an item and everything below it, telling the parent about each, deepest first.
void Remove(HWND hwnd, Tree& t, ItemId id) {
  if (!t.items.count(id)) return;
  // A copy is needed because each recursive call erases the child's id from the item's own
  // children list.
  const std::vector<ItemId> children = t.items[id].children;
  for (ItemId c : children) Remove(hwnd, t, c);
  // The notifications sent for the children may have led the parent to remove this item as well,
  // so it is looked up again.
  auto it = t.items.find(id);
  if (it == t.items.end()) return;
  NMTREEVIEWW nm{};
  // Described before the erase, because the parent needs the handle and lParam of an item that no
  // longer exists when it is told.
  nm.itemOld = Describe(id, it->second);
  auto& sib = Siblings(t, it->second.parent);
  sib.erase(std::remove(sib.begin(), sib.end(), id), sib.end());
  if (t.caret == id) t.caret = 0;
  if (t.hot == id) t.hot = 0;
  if (t.tipItem == id) t.tipItem = 0;
  if (t.dropHilite == id) t.dropHilite = 0;
  if (t.insertMark == id) t.insertMark = 0;
  t.items.erase(id);
  // Sent last, when the item is out of the map and out of its siblings and the fields above no
  // longer name it. Messages the parent sends from its handler then meet a consistent tree.
  Notify(hwnd, &nm.hdr, TVN_DELETEITEMW);
}

HTREEITEM Insert(HWND hwnd, Tree& t, const TVINSERTSTRUCTW* ins) {
  if (!ins) return nullptr;
  ItemId parent = 0;
  // A null parent and TVI_ROOT both mean the top level. Any other handle has to name an existing
  // item, or nothing is inserted.
  if (ins->hParent && ins->hParent != TVI_ROOT) {
    if (!Find(t, ins->hParent)) return nullptr;
    parent = IdOf(ins->hParent);
  }
  const TVITEMEXW& v = ins->itemex;
  Item item;
  item.parent = parent;
  if (v.mask & TVIF_TEXT) {
    item.textCallback = v.pszText == LPSTR_TEXTCALLBACKW;
    if (!item.textCallback && v.pszText) item.text = v.pszText;
  }
  if (v.mask & TVIF_IMAGE) item.image = v.iImage;
  if (v.mask & TVIF_SELECTEDIMAGE) item.selectedImage = v.iSelectedImage;
  if (v.mask & TVIF_EXPANDEDIMAGE) item.expandedImage = v.iExpandedImage;
  if (v.mask & TVIF_CHILDREN) item.childrenFlag = v.cChildren;
  if (v.mask & TVIF_INTEGRAL) item.integral = std::max(1, v.iIntegral);
  if (v.mask & TVIF_PARAM) item.lParam = v.lParam;
  // Only bits named in stateMask are taken, and selection is left out because it has to go through
  // Select to keep the caret in step.
  if (v.mask & TVIF_STATE) item.state = v.state & v.stateMask & ~(TVIS_SELECTED);
  const ItemId id = t.next++;
  auto& sib = Siblings(t, parent);
  auto at = sib.end();
  if (ins->hInsertAfter == TVI_FIRST) {
    at = sib.begin();
  } else if (ins->hInsertAfter == TVI_SORT) {
    const std::u16string text = item.text;
    // Finds the first sibling whose text is greater, so an equal text goes after those already
    // there: c inserted into a, c, e lands before e. This relies on the siblings being in order
    // already. Siblings with callback text have no stored text to compare and are passed over.
    at = std::find_if(sib.begin(), sib.end(), [&](ItemId other) {
      const Item& o = t.items[other];
      return !o.textCallback && WideCompareNoCase(o.text, text) > 0;
    });
  } else if (ins->hInsertAfter && ins->hInsertAfter != TVI_LAST) {
    // If the named item is not among these siblings, the position stays at the end, as it does for
    // TVI_LAST.
    auto after = std::find(sib.begin(), sib.end(), IdOf(ins->hInsertAfter));
    if (after != sib.end()) at = after + 1;
  }
  sib.insert(at, id);
  t.items[id] = std::move(item);
  InvalidateRect(hwnd, nullptr, TRUE);
  return HandleOf(id);
}

// Expands, collapses or toggles one item with the parent's notifications; false when nothing
// changed (no children, already so, or the parent said no).
bool Expand(HWND hwnd, HTREEITEM h, UINT action, bool byUser) {
  auto t = TreeOf(hwnd);
  if (!t) return false;
  Item* i = Find(*t, h);
  if (!i) return false;
  // The low two bits hold the action and the flags lie above them: TVE_COLLAPSE |
  // TVE_COLLAPSERESET is 0x8001, which leaves TVE_COLLAPSE here. The flag is read from action
  // further down.
  UINT what = action & 0x3;
  const bool expanded = i->state & TVIS_EXPANDED;
  if (what == TVE_TOGGLE) what = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (what == TVE_EXPAND && (expanded || !HasChildren(*i))) return false;
  // A collapse with TVE_COLLAPSERESET goes ahead on an item that is already closed, since it still
  // has children to delete.
  if (what == TVE_COLLAPSE && !expanded && !(action & TVE_COLLAPSERESET)) return false;
  if (what != TVE_EXPAND && what != TVE_COLLAPSE) return false;
  // An item that was expanded once is not announced again when a program expands it.
  const bool announce = byUser || what != TVE_EXPAND || !(i->state & TVIS_EXPANDEDONCE);
  if (announce) {
    NMTREEVIEWW nm{};
    nm.action = what;
    nm.itemNew = Describe(IdOf(h), *i);
    // A nonzero answer is the parent's refusal, and nothing has been changed up to this point.
    // After consent the item is looked up again, because the handler may have deleted it.
    if (Notify(hwnd, &nm.hdr, TVN_ITEMEXPANDINGW)) return false;
    i = Find(*t, h);
    if (!i) return false;
  }
  if (what == TVE_EXPAND) {
    // TVIS_EXPANDEDONCE stays set when the item closes, which keeps later expansions by a program
    // quiet. Only the reset below clears it, so that a refilled branch is announced again.
    i->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    i->state &= ~TVIS_EXPANDED;
    // The caret does not stay hidden inside a collapsed branch.
    for (ItemId p = t->caret ? t->items[t->caret].parent : 0; p; p = t->items[p].parent) {
      if (p == IdOf(h)) {
        t->items[t->caret].state &= ~TVIS_SELECTED;
        t->caret = IdOf(h);
        i->state |= TVIS_SELECTED;
        break;
      }
    }
    if (action & TVE_COLLAPSERESET) {
      i->state &= ~TVIS_EXPANDEDONCE;
      const std::vector<ItemId> children = i->children;
      // The caret has already been moved out of the branch, so deleting the children cannot clear
      // it. Each removal notifies the parent, which is why the item is looked up once more
      // afterwards and may be null from there on.
      for (ItemId c : children) Remove(hwnd, *t, c);
      i = Find(*t, h);
    }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  if (announce && i) {
    NMTREEVIEWW nm{};
    nm.action = what;
    nm.itemNew = Describe(IdOf(h), *i);
    Notify(hwnd, &nm.hdr, TVN_ITEMEXPANDEDW);
  }
  return true;
}

void EnsureVisible(HWND hwnd, HTREEITEM h) {
  auto t = TreeOf(hwnd);
  if (!t || !Find(*t, h)) return;
  std::vector<ItemId> ancestors;
  for (ItemId p = t->items[IdOf(h)].parent; p; p = t->items[p].parent) ancestors.push_back(p);
  // The list was gathered from the item upwards, so walking it backwards opens the outermost
  // ancestor first. These expansions count as made by a program, and items that were open before
  // are not announced again.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if (!(t->items[*it].state & TVIS_EXPANDED)) Expand(hwnd, HandleOf(*it), TVE_EXPAND, false);
  t = TreeOf(hwnd);
  if (!t || !Find(*t, h)) return;
  const std::vector<ItemId> rows = Visible(*t);
  const int row = RowOf(rows, IdOf(h));
  RECT client{};
  GetClientRect(hwnd, &client);
  // Counts whole rows only and at least one: a client height of 100 with rows of 16 gives 6.
  const int fit = std::max(1, static_cast<int>(client.bottom / ItemHeight(hwnd, *t)));
  // Scrolls no further than needed. With top 0 and 6 rows fitting, row 8 gives top 8 - 6 + 1 = 3,
  // so rows 3 to 8 show and the wanted one is last. A row above the window becomes the top row.
  if (row < t->top) t->top = row;
  if (row >= t->top + fit) t->top = row - fit + 1;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Handles the caret, the drop highlight and the first visible row. Only a caret change asks the
// parent and tells it afterwards, with cause passed on as the notification's action. A null handle
// is accepted and, for the caret, clears the selection.
bool Select(HWND hwnd, UINT code, HTREEITEM h, UINT cause) {
  auto t = TreeOf(hwnd);
  if (!t) return false;
  if (h && !Find(*t, h)) return false;
  if (code == TVGN_DROPHILITE) {
    if (Item* old = Find(*t, HandleOf(t->dropHilite))) old->state &= ~TVIS_DROPHILITED;
    t->dropHilite = IdOf(h);
    if (Item* now = Find(*t, h)) now->state |= TVIS_DROPHILITED;
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
  }
  if (code == TVGN_FIRSTVISIBLE) {
    EnsureVisible(hwnd, h);
    t = TreeOf(hwnd);
    // EnsureVisible opens the ancestors but may leave the row anywhere in the window, so the top
    // is then set to exactly this row.
    if (t && h) t->top = RowOf(Visible(*t), IdOf(h));
    return true;
  }
  if (code != TVGN_CARET) return false;
  // Choosing the item that already has the caret succeeds without notifications.
  if (t->caret == IdOf(h)) return true;
  NMTREEVIEWW nm{};
  nm.action = cause;
  if (Item* old = Find(*t, HandleOf(t->caret))) nm.itemOld = Describe(t->caret, *old);
  if (Item* now = Find(*t, h)) nm.itemNew = Describe(IdOf(h), *now);
  if (Notify(hwnd, &nm.hdr, TVN_SELCHANGINGW)) return false;
  t = TreeOf(hwnd);
  if (!t || (h && !Find(*t, h))) return false;
  // The old caret is read again here and not taken from before the notification, because the
  // parent may have selected or deleted something while it was asked.
  if (Item* old = Find(*t, HandleOf(t->caret))) old->state &= ~TVIS_SELECTED;
  t->caret = IdOf(h);
  if (Item* now = Find(*t, h)) {
    now->state |= TVIS_SELECTED;
    // Described again so that TVN_SELCHANGEDW carries the new item's state with TVIS_SELECTED in
    // it. itemOld keeps the state from before the change.
    nm.itemNew = Describe(IdOf(h), *now);
  }
  if (h) EnsureVisible(hwnd, h);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, &nm.hdr, TVN_SELCHANGEDW);
  return true;
}

// Walks the tree without changing it, and null stands for no such item. TVGN_NEXT and
// TVGN_PREVIOUS stay among siblings, while the visible variants follow the display order across
// levels.
HTREEITEM NextItem(HWND hwnd, Tree& t, UINT code, HTREEITEM h) {
  auto sibling = [&](int delta) -> HTREEITEM {
    Item* i = Find(t, h);
    if (!i) return nullptr;
    auto& sib = Siblings(t, i->parent);
    const int at = RowOf(sib, IdOf(h)) + delta;
    return at >= 0 && at < static_cast<int>(sib.size()) ? HandleOf(sib[at]) : nullptr;
  };
  switch (code) {
    case TVGN_ROOT: return t.roots.empty() ? nullptr : HandleOf(t.roots.front());
    case TVGN_NEXT: return sibling(1);
    case TVGN_PREVIOUS: return sibling(-1);
    case TVGN_PARENT: {
      Item* i = Find(t, h);
      return i && i->parent ? HandleOf(i->parent) : nullptr;
    }
    case TVGN_CHILD: {
      if (!h || h == TVI_ROOT) return t.roots.empty() ? nullptr : HandleOf(t.roots.front());
      Item* i = Find(t, h);
      return i && !i->children.empty() ? HandleOf(i->children.front()) : nullptr;
    }
    // This is the row at the top of the window as scrolled. TVGN_LASTVISIBLE below is by contrast
    // the last row of the whole expanded tree, even if it lies beneath the window.
    case TVGN_FIRSTVISIBLE: {
      const std::vector<ItemId> rows = Visible(t);
      return t.top < static_cast<int>(rows.size()) ? HandleOf(rows[t.top]) : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      const std::vector<ItemId> rows = Visible(t);
      const int row = RowOf(rows, IdOf(h));
      // An item inside a closed branch has no row, so it has no visible neighbours either.
      if (row < 0) return nullptr;
      const int next = row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
      return next >= 0 && next < static_cast<int>(rows.size()) ? HandleOf(rows[next]) : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      const std::vector<ItemId> rows = Visible(t);
      return rows.empty() ? nullptr : HandleOf(rows.back());
    }
    case TVGN_DROPHILITE: return HandleOf(t.dropHilite);
    case TVGN_CARET: return HandleOf(t.caret);
    default: (void)hwnd; return nullptr;
  }
}

bool GetItem(HWND hwnd, Tree& t, TVITEMEXW* v) {
  if (!v) return false;
  Item* i = Find(t, v->hItem);
  if (!i) return false;
  if (v->mask & TVIF_STATE) v->state = i->state & v->stateMask;
  if (v->mask & TVIF_IMAGE) v->iImage = i->image;
  if (v->mask & TVIF_SELECTEDIMAGE) v->iSelectedImage = i->selectedImage;
  if (v->mask & TVIF_EXPANDEDIMAGE) v->iExpandedImage = i->expandedImage;
  // A flag that was set wins over the real children, so I_CHILDRENCALLBACK comes back as it was
  // stored. With a flag of 0 the answer is 1 or 0 from the children present.
  if (v->mask & TVIF_CHILDREN) v->cChildren = i->childrenFlag ? i->childrenFlag : (i->children.empty() ? 0 : 1);
  if (v->mask & TVIF_PARAM) v->lParam = i->lParam;
  if (v->mask & TVIF_INTEGRAL) v->iIntegral = i->integral;
  if ((v->mask & TVIF_TEXT) && v->pszText && v->cchTextMax > 0) {
    const std::u16string text = TextOf(hwnd, t, IdOf(v->hItem));
    // One place is kept for the terminator: with cchTextMax 5, the text "hello" is returned as
    // "hell".
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(v->cchTextMax) - 1);
    std::copy_n(text.data(), n, v->pszText);
    v->pszText[n] = 0;
  }
  return true;
}

bool SetItem(HWND hwnd, Tree& t, const TVITEMEXW* v) {
  if (!v) return false;
  Item* i = Find(t, v->hItem);
  if (!i) return false;
  if (v->mask & TVIF_TEXT) {
    // A null text empties the label, and the callback marker discards the stored text, so the
    // marker itself is not read as a string.
    i->textCallback = v->pszText == LPSTR_TEXTCALLBACKW;
    i->text = !i->textCallback && v->pszText ? v->pszText : u"";
  }
  if (v->mask & TVIF_IMAGE) i->image = v->iImage;
  if (v->mask & TVIF_SELECTEDIMAGE) i->selectedImage = v->iSelectedImage;
  if (v->mask & TVIF_EXPANDEDIMAGE) i->expandedImage = v->iExpandedImage;
  if (v->mask & TVIF_CHILDREN) i->childrenFlag = v->cChildren;
  if (v->mask & TVIF_PARAM) i->lParam = v->lParam;
  if (v->mask & TVIF_INTEGRAL) i->integral = std::max(1, v->iIntegral);
  if (v->mask & TVIF_STATE) {
    // Selection goes through the caret; the other bits are the caller's.
    const UINT mask = v->stateMask & ~TVIS_SELECTED;
    // Bits outside the mask keep their value. With state 0x22 (expanded and selected), a stateMask
    // of 0x6 and a new state of 0x4, the mask becomes 0x4 and the result 0x26: the cut bit is
    // added and the selection is untouched.
    i->state = (i->state & ~mask) | (v->state & mask);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Only the ids in the sibling list change places, so handles, the caret and the other stored ids
// remain valid. The sort is stable, so items that compare equal keep their order. A program's
// compare function receives the two lParam values and puts the first one ahead by returning a
// negative number.
void SortLevel(Tree& t, std::vector<ItemId>& level, const TVSORTCB* cb, bool recurse) {
  std::stable_sort(level.begin(), level.end(), [&](ItemId a, ItemId b) {
    if (cb && cb->lpfnCompare) return cb->lpfnCompare(t.items[a].lParam, t.items[b].lParam, cb->lParam) < 0;
    return WideCompareNoCase(t.items[a].text, t.items[b].text) < 0;
  });
  if (!recurse) return;
  for (ItemId id : level) SortLevel(t, t.items[id].children, cb, true);
}

bool Sort(HWND hwnd, Tree& t, HTREEITEM parent, const TVSORTCB* cb, bool recurse) {
  // A null parent or TVI_ROOT sorts the root items. With recurse, the levels below are sorted too,
  // whether they are open or not.
  std::vector<ItemId>* level = &t.roots;
  if (parent && parent != TVI_ROOT) {
    Item* p = Find(t, parent);
    if (!p) return false;
    level = &p->children;
  }
  SortLevel(t, *level, cb, recurse);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// The item under a point, with the TVHT_* answer.
HTREEITEM HitTest(HWND hwnd, Tree& t, POINT pt, UINT* flags) {
  RECT client{};
  GetClientRect(hwnd, &client);
  UINT f = 0;
  // The outside flags can combine, so a point above and to the left of the window gives TVHT_ABOVE
  // | TVHT_TOLEFT, and no item is returned.
  if (pt.y < 0) f |= TVHT_ABOVE;
  if (pt.y >= client.bottom) f |= TVHT_BELOW;
  if (pt.x < 0) f |= TVHT_TOLEFT;
  if (pt.x >= client.right) f |= TVHT_TORIGHT;
  if (f) {
    *flags = f;
    return nullptr;
  }
  const int height = ItemHeight(hwnd, t);
  const std::vector<ItemId> rows = Visible(t);
  // With top 3 and rows of 16 pixels, y 40 gives 3 + 40 / 16 = row 5.
  const int row = t.top + pt.y / height;
  if (row >= static_cast<int>(rows.size())) {
    *flags = TVHT_NOWHERE;
    return nullptr;
  }
  const ItemId id = rows[row];
  const RECT label = LabelRect(hwnd, t, id, row);
  const int imageLeft = label.left - ImageWidth(t);
  const DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
  // The tests run from right to left, so each needs only its left edge. For a label at 57 with 16
  // pixel images and an indent of 19, the image zone is 38 to 56, the button zone 19 to 37, and
  // smaller x is indent. A root item has a button zone only with TVS_LINESATROOT, the same rule
  // PaintRows draws by.
  if (pt.x >= label.right) {
    f = TVHT_ONITEMRIGHT;
  } else if (pt.x >= label.left) {
    f = TVHT_ONITEMLABEL;
  } else if (pt.x >= imageLeft) {
    f = TVHT_ONITEMICON;
  } else if ((style & TVS_HASBUTTONS) && HasChildren(t.items[id]) && pt.x >= imageLeft - t.indent &&
             (Level(t, id) > 0 || (style & TVS_LINESATROOT))) {
    f = TVHT_ONITEMBUTTON;
  } else {
    f = TVHT_ONITEMINDENT;
  }
  *flags = f;
  return HandleOf(id);
}

void SendClick(HWND hwnd, UINT code) {
  NMHDR hdr{};
  Notify(hwnd, &hdr, code);
}

// The colours travel both ways: the parent sees the current ones and may overwrite them in the
// structure, and the changed values are used for the row. The stages for the whole control pass
// null for both. The returned CDRF_* flags decide what the caller draws and which later stages it
// announces.
LRESULT CustomDraw(HWND hwnd, HDC dc, DWORD stage, const RECT& rc, ItemId id, UINT itemState, LPARAM lParam,
                   int level, COLORREF* text, COLORREF* back) {
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwItemSpec = id;
  cd.nmcd.uItemState = itemState;
  cd.nmcd.lItemlParam = lParam;
  cd.clrText = text ? *text : 0;
  cd.clrTextBk = back ? *back : 0;
  cd.iLevel = level;
  const LRESULT r = Notify(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (text) *text = cd.clrText;
  if (back) *back = cd.clrTextBk;
  return r;
}

void PaintRows(HWND hwnd, HDC dc) {
  auto t = TreeOf(hwnd);
  if (!t || !dc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  const LRESULT pre = CustomDraw(hwnd, dc, CDDS_PREPAINT, client, 0, 0, 0, 0, nullptr, nullptr);
  if (pre & CDRF_SKIPDEFAULT) return;
  // The parent has run its own code during the notification, so the tree is fetched again. The
  // same is done after each row's stages below.
  t = TreeOf(hwnd);
  if (!t) return;
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const int height = ItemHeight(hwnd, *t);
  const std::vector<ItemId> rows = Visible(*t);
  const DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
  const bool focused = GetFocus() == hwnd;
  // Stops at the first row that starts at or below the client's bottom, so a row that is only
  // partly in view is still painted.
  for (int row = t->top; row < static_cast<int>(rows.size()) && (row - t->top) * height < client.bottom; ++row) {
    const ItemId id = rows[row];
    // The row list was taken before any row was drawn. An item deleted since then is skipped,
    // because indexing the map would bring it back as an empty one.
    if (!t->items.count(id)) continue;
    // A copy, because the custom-draw notifications for this row may lead to the item being
    // removed while its values are still needed.
    const Item item = t->items[id];
    const RECT rowRect{0, (row - t->top) * height, client.right, (row - t->top + 1) * height};
    // Without the focus the selection shows only under TVS_SHOWSELALWAYS. Otherwise the row gets
    // ordinary colours and its unselected image, although the state bit is still set.
    const bool selected = (item.state & TVIS_SELECTED) && (focused || (style & TVS_SHOWSELALWAYS));
    UINT itemState = selected ? CDIS_SELECTED : 0;
    if (focused && t->caret == id) itemState |= CDIS_FOCUS;
    if ((style & TVS_TRACKSELECT) && t->hot == id) itemState |= CDIS_HOT;
    COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : TextColor(*t);
    COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : BackgroundColor(*t);
    const int level = Level(*t, id);
    LRESULT itemAnswer = 0;
    if (pre & CDRF_NOTIFYITEMDRAW) {
      itemAnswer = CustomDraw(hwnd, dc, CDDS_ITEMPREPAINT, rowRect, id, itemState, item.lParam, level, &text, &back);
      t = TreeOf(hwnd);
      if (!t) break;
    }
    if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
      const RECT label = LabelRect(hwnd, *t, id, row);
      const int imageLeft = label.left - ImageWidth(*t);
      if ((style & TVS_HASBUTTONS) && HasChildren(item) && (level > 0 || (style & TVS_LINESATROOT))) {
        // A small box with a minus or plus sign.
        const int cx = imageLeft - t->indent / 2, cy = rowRect.top + height / 2;
        // Right and bottom edges are exclusive, so this box is 9 by 9 pixels around its centre.
        // The minus inside is 5 pixels wide, and a closed item gets a crossing bar of the same
        // length that turns it into a plus.
        RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
        FrameRect(dc, &box, frame);
        RECT minus{cx - 2, cy, cx + 3, cy + 1};
        FillRect(dc, &minus, frame);
        if (!(item.state & TVIS_EXPANDED)) {
          RECT bar{cx, cy - 2, cx + 1, cy + 3};
          FillRect(dc, &bar, frame);
        }
        DeleteObject(frame);
      }
      if (t->normal) {
        // Selection takes precedence over expansion: a selected open item shows selectedImage, and
        // expandedImage is used only for an open item that is not drawn as selected.
        const int image = selected ? item.selectedImage
                                   : ((item.state & TVIS_EXPANDED) && item.expandedImage >= 0 ? item.expandedImage
                                                                                               : item.image);
        int iw = 0, ih = 0;
        ImageList_GetIconSize(t->normal, &iw, &ih);
        ImageList_Draw(t->normal, image, dc, imageLeft, rowRect.top + (height - ih) / 2, ILD_NORMAL);
      }
      // The background is filled only where it differs from the tree's own colour, which Erase
      // lays down. A colour the parent set during custom draw comes through here as well.
      if (selected || back != BackgroundColor(*t)) {
        HBRUSH b = CreateSolidBrush(back);
        FillRect(dc, &label, b);
        DeleteObject(b);
      }
      SetTextColor(dc, text);
      const std::u16string str = TextOf(hwnd, *t, id);
      RECT textRect{label.left + kLabelPadding, label.top, label.right, label.bottom};
      DrawTextW(dc, str.c_str(), static_cast<int>(str.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      // The insertion mark is a line one pixel high on the top or bottom edge of the row, from the
      // label's left to the window's right edge.
      if (t->insertMark == id) {
        const int y = t->insertAfter ? label.bottom - 1 : label.top;
        RECT mark{label.left, y, client.right, y + 1};
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
        FillRect(dc, &mark, b);
        DeleteObject(b);
      }
    }
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT)
      CustomDraw(hwnd, dc, CDDS_ITEMPOSTPAINT, rowRect, id, itemState, item.lParam, level, &text, &back);
    t = TreeOf(hwnd);
    if (!t) break;
  }
  // Both early exits from the loop leave by break and not by return, so the caller's font is put
  // back in those cases as well.
  SelectObject(dc, oldFont);
  if (pre & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, dc, CDDS_POSTPAINT, client, 0, 0, 0, 0, nullptr, nullptr);
}

void Erase(HWND hwnd, HDC dc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  auto t = TreeOf(hwnd);
  HBRUSH b = CreateSolidBrush(t ? BackgroundColor(*t) : GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, b);
  DeleteObject(b);
}

// The background and the rows.
LRESULT PaintMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      if (wParam) Erase(hwnd, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      // A device context in wParam means the caller wants the rows drawn into it. BeginPaint is
      // not used then, and the background is left to the caller or to WM_ERASEBKGND.
      if (wParam) {
        PaintRows(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      PAINTSTRUCT ps{};
      // BeginPaint and EndPaint also mark the window's damaged area as done. Without them the
      // system would keep sending WM_PAINT.
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        Erase(hwnd, dc);
        PaintRows(hwnd, dc);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Clicks: expanding, selecting, and the parent's click notifications.
LRESULT MouseMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Taking the focus also closes an open label editor: it loses the keyboard, and
      // LabelEditorProc then ends the edit and offers its text to the parent.
      SetFocus(hwnd);
      UINT flags = 0;
      HTREEITEM h = HitTest(hwnd, *t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
      if (msg == WM_LBUTTONDBLCLK) {
        // A double click on the button toggles without asking. Anywhere else the parent gets
        // NM_DBLCLK first, and a nonzero answer stops the item from being toggled.
        if (!h || (flags & TVHT_ONITEM) || !(flags & TVHT_ONITEMBUTTON)) {
          NMHDR hdr{};
          if (Notify(hwnd, &hdr, NM_DBLCLK)) return 0;
        }
        if (h && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) Expand(hwnd, h, TVE_TOGGLE, true);
        return 0;
      }
      if (h && (flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, h, TVE_TOGGLE, true);
      } else if (h && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) {
        Select(hwnd, TVGN_CARET, h, TVC_BYMOUSE);
        // The pressed row may be dragged from here (TVN_BEGINDRAGW), unless the style forbids it;
        // not when the selection's notification ran a loop of its own that took the release.
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & TVS_DISABLEDRAGDROP) && Find(*t, h) && IsWindow(hwnd) &&
            (GetKeyState(VK_LBUTTON) & 0x8000)) {
          t->pressed = IdOf(h);
          t->pressedAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          // The capture brings the moves and the release here even when the mouse has left the
          // window, so the press can be ended or become a drag.
          SetCapture(hwnd);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP:
      t->pressed = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      SendClick(hwnd, NM_CLICK);
      return 0;
    case WM_RBUTTONDOWN: return 0;
    case WM_RBUTTONUP: SendClick(hwnd, NM_RCLICK); return 0;
    case WM_RBUTTONDBLCLK: SendClick(hwnd, NM_RDBLCLK); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The items: inserting, deleting, expanding, their values, walking, selecting and sorting.
LRESULT ItemMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TVM_INSERTITEMW: return reinterpret_cast<LRESULT>(Insert(hwnd, *t, reinterpret_cast<TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (!h || h == TVI_ROOT) {
        // Remove erases ids from the live root list, so the loop runs over a copy.
        const std::vector<ItemId> roots = t->roots;
        for (ItemId id : roots) Remove(hwnd, *t, id);
        t->top = 0;
      } else {
        if (!Find(*t, h)) return FALSE;
        Remove(hwnd, *t, IdOf(h));
        // Keeps the top row within the rows that are left: with 5 remaining, a top of 9 becomes 4,
        // and with none it becomes 0.
        t->top = std::min<int>(t->top, std::max<int>(0, static_cast<int>(Visible(*t).size()) - 1));
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_EXPAND: return Expand(hwnd, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam), false);
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->items.size());
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(NextItem(hwnd, *t, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM:
      return Select(hwnd, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
    case TVM_SORTCHILDREN: return Sort(hwnd, *t, reinterpret_cast<HTREEITEM>(lParam), nullptr, wParam != 0);
    case TVM_SORTCHILDRENCB: {
      const auto* cb = reinterpret_cast<const TVSORTCB*>(lParam);
      return cb ? Sort(hwnd, *t, cb->hParent, cb, wParam != 0) : FALSE;
    }
    // Here the item comes in wParam and the mask of wanted bits in lParam.
    case TVM_GETITEMSTATE: {
      Item* i = Find(*t, reinterpret_cast<HTREEITEM>(wParam));
      return i ? (i->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMW: {
      auto* v = reinterpret_cast<TVITEMEXW*>(lParam);
      // TVITEMW is the head of TVITEMEXW; the extended fields are read only when asked for.
      return GetItem(hwnd, *t, v);
    }
    case TVM_SETITEMW: return SetItem(hwnd, *t, reinterpret_cast<const TVITEMEXW*>(lParam));
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Rectangles, indent, row height, hit tests, scrolling into view, the insertion mark and the image
// lists.
LRESULT GeometryMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM h = nullptr;
      // The caller passes the item's handle in the first bytes of the rectangle that will receive
      // the answer, so it has to be read out before the rectangle is written.
      std::memcpy(&h, r, sizeof h);
      if (!Find(*t, h)) return FALSE;
      const std::vector<ItemId> rows = Visible(*t);
      const int row = RowOf(rows, IdOf(h));
      if (row < 0) return FALSE;
      // A nonzero wParam asks for the label alone, zero for the full row across the window. An
      // item inside a closed branch was refused above, but one merely scrolled out of view gets
      // its coordinates outside the window.
      if (wParam) {
        *r = LabelRect(hwnd, *t, IdOf(h), row);
      } else {
        RECT client{};
        GetClientRect(hwnd, &client);
        const int height = ItemHeight(hwnd, *t);
        *r = RECT{0, (row - t->top) * height, client.right, (row - t->top + 1) * height};
      }
      return TRUE;
    }
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT:
      t->indent = std::max(0, static_cast<int>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t->stateList : wParam == TVSIL_NORMAL ? t->normal
                                                                                                     : nullptr);
    case TVM_SETIMAGELIST: {
      HIMAGELIST* slot = wParam == TVSIL_STATE ? &t->stateList : wParam == TVSIL_NORMAL ? &t->normal : nullptr;
      if (!slot) return 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      // Stores the new list and hands the previous one back to the caller in one step.
      return reinterpret_cast<LRESULT>(std::exchange(*slot, reinterpret_cast<HIMAGELIST>(lParam)));
    }
    case TVM_GETVISIBLECOUNT: {
      RECT client{};
      GetClientRect(hwnd, &client);
      return client.bottom / ItemHeight(hwnd, *t);
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      info->hItem = HitTest(hwnd, *t, info->pt, &info->flags);
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (!Find(*t, h)) return FALSE;
      EnsureVisible(hwnd, h);
      return TRUE;
    }
    case TVM_SETINSERTMARK: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      // A null handle is allowed and takes the mark away.
      if (h && !Find(*t, h)) return FALSE;
      t->insertMark = IdOf(h);
      t->insertAfter = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      const int old = ItemHeight(hwnd, *t);
      // Read as a signed 16-bit value, so 0xFFFF is -1 and returns the tree to the height worked
      // out from font and images. The old height is measured before the change because it is the
      // answer.
      const int value = static_cast<short>(LOWORD(wParam));
      t->itemHeight = value <= 0 ? -1 : value;
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TVM_GETITEMHEIGHT: return ItemHeight(hwnd, *t);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The arrow keys move the caret over the shown rows; Left closes an open item or goes to its
// parent, Right opens a closed one or goes to its first child.
LRESULT KeyMessage(HWND hwnd, const std::shared_ptr<Tree>& t, WPARAM key) {
  // The parent sees every key first (Delete, Enter and the like are its to act on).
  NMTVKEYDOWN down{};
  down.wVKey = static_cast<WORD>(key);
  Notify(hwnd, &down.hdr, TVN_KEYDOWN);
  // The parent may have destroyed the window in answer to the key. The shared pointer the caller
  // holds still keeps the Tree object alive here.
  if (!IsWindow(hwnd)) return 0;
  const std::vector<ItemId> rows = Visible(*t);
  if (rows.empty()) return 0;
  const ItemId caret = t->caret && t->items.count(t->caret) ? t->caret : 0;
  const int row = caret ? RowOf(rows, caret) : -1;
  ItemId target = 0;
  switch (key) {
    // Without a caret row the index is -1, so both Up and Down choose the first row: Up through
    // its own test, Down because -1 + 1 is 0. At either end of the list target stays 0 and nothing
    // is selected.
    case VK_UP: target = row > 0 ? rows[std::size_t(row - 1)] : (row < 0 ? rows.front() : 0); break;
    case VK_DOWN: target = row + 1 < static_cast<int>(rows.size()) ? rows[std::size_t(row + 1)] : 0; break;
    case VK_LEFT:
      if (!caret) break;
      if (t->items[caret].state & TVIS_EXPANDED) {
        Expand(hwnd, HandleOf(caret), TVE_COLLAPSE, true);
        return 0;
      }
      // A root item has parent 0, so Left on a closed root item does nothing.
      target = t->items[caret].parent;
      break;
    case VK_RIGHT:
      if (!caret) break;
      if (!(t->items[caret].state & TVIS_EXPANDED)) {
        if (HasChildren(t->items[caret])) Expand(hwnd, HandleOf(caret), TVE_EXPAND, true);
        return 0;
      }
      if (!t->items[caret].children.empty()) target = t->items[caret].children.front();
      break;
    default: return 0;
  }
  if (target) Select(hwnd, TVGN_CARET, HandleOf(target), TVC_BYKEYBOARD);
  return 0;
}

// --- hot tracking and info tips ---

void HideTip(HWND hwnd, Tree& t) {
  // The tip is told only if one is up and the present tip window has the tree as its tool. The
  // window handle and uId must be the pair ShowInfoTip registered, since they identify the tool.
  if (t.tipItem && t.tooltips && t.toolAddedTo == t.tooltips) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
    SendMessageW(t.tooltips, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  }
  t.tipItem = 0;
}

// Asks the parent for the row's tip (TVN_GETINFOTIPW) and shows it below the row; an empty
// answer shows nothing.
void ShowInfoTip(HWND hwnd, const std::shared_ptr<Tree>& t, ItemId id, int row) {
  HideTip(hwnd, *t);
  if (!t->tooltips || !id) return;
  WCHAR buffer[INFOTIPSIZE] = {};
  NMTVGETINFOTIPW info{};
  info.pszText = buffer;
  info.cchTextMax = INFOTIPSIZE;
  info.hItem = HandleOf(id);
  info.lParam = t->items[id].lParam;
  Notify(hwnd, &info.hdr, TVN_GETINFOTIPW);
  // The parent ran during the notification, so the window's tree, the item and the tip window are
  // all checked again before the answer is used.
  if (!TreeOf(hwnd) || !t->items.count(id) || !t->tooltips || !info.pszText || !info.pszText[0]) return;
  std::u16string text(info.pszText, std::find(info.pszText, info.pszText + INFOTIPSIZE - 1, u'\0'));
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // TTF_TRACK leaves showing and placing the tip to the messages below and not to the tip window's
  // own hover timing. TTF_ABSOLUTE puts it exactly at the position given, which is why the point
  // is converted to screen coordinates.
  ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  ti.hwnd = hwnd;
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
  ti.lpszText = text.data();
  // The tool is added once for each tip window that is set. After TVM_SETTOOLTIPS with another
  // window the two fields differ, and the tree is registered there before the text is sent.
  if (t->toolAddedTo != t->tooltips) {
    SendMessageW(t->tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    t->toolAddedTo = t->tooltips;
  }
  SendMessageW(t->tooltips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  const RECT label = LabelRect(hwnd, *t, id, row);
  POINT at{label.left, label.bottom};
  ClientToScreen(hwnd, &at);
  SendMessageW(t->tooltips, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(t->tooltips, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  t->tipItem = id;
}

// Moving the pressed button far enough starts a drag of the pressed row, which the parent
// carries out: the tree lets the mouse go before it tells.
void BeginDragOnMove(HWND hwnd, const std::shared_ptr<Tree>& t, WPARAM keys, LPARAM lParam) {
  if (!t->pressed || !(keys & MK_LBUTTON)) return;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Moving more than the distance along either axis is enough: 4 pixels still count as a click, 5
  // start the drag.
  if (std::abs(at.x - t->pressedAt.x) <= kDragDistance && std::abs(at.y - t->pressedAt.y) <= kDragDistance) return;
  const ItemId id = t->pressed;
  // Cleared before the parent is told, so one press starts at most one drag. The id was copied
  // first, since ReleaseCapture causes WM_CAPTURECHANGED, which clears pressed too.
  t->pressed = 0;
  if (GetCapture() == hwnd) ReleaseCapture();
  const Item* item = Find(*t, HandleOf(id));
  if (!item) return;
  NMTREEVIEWW drag{};
  drag.action = TVC_BYMOUSE;
  drag.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  drag.itemNew.hItem = HandleOf(id);
  drag.itemNew.state = item->state;
  drag.itemNew.lParam = item->lParam;
  // The parent gets the point where the button went down, not where the mouse is now.
  drag.ptDrag = t->pressedAt;
  Notify(hwnd, &drag.hdr, TVN_BEGINDRAGW);
}

// The row under the mouse becomes the hot row (drawn with CDIS_HOT under TVS_TRACKSELECT) and,
// under TVS_INFOTIP, shows its tip; leaving the window clears both.
LRESULT HoverMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, LPARAM lParam) {
  ItemId hot = 0;
  int row = -1;
  if (msg == WM_MOUSEMOVE) {
    UINT flags = 0;
    HTREEITEM h = HitTest(hwnd, *t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
    if (h && (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) {
      hot = IdOf(h);
      row = RowOf(Visible(*t), hot);
    }
    // Leave tracking ends once WM_MOUSELEAVE has been sent, so the flag is dropped in the branch
    // below and the next move asks for tracking again.
    if (!t->leaveTracked) {
      TRACKMOUSEEVENT track{};
      track.cbSize = sizeof track;
      track.dwFlags = TME_LEAVE;
      track.hwndTrack = hwnd;
      t->leaveTracked = TrackMouseEvent(&track) != FALSE;
    }
  } else {
    t->leaveTracked = false;
  }
  const DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
  // Moves within one row change nothing, so the parent is asked for a tip once each time the mouse
  // enters a row and not on every move.
  if (hot != t->hot) {
    t->hot = hot;
    if (style & TVS_TRACKSELECT) InvalidateRect(hwnd, nullptr, TRUE);
    if (style & TVS_INFOTIP) {
      if (hot) {
        ShowInfoTip(hwnd, t, hot, row);
      } else {
        HideTip(hwnd, *t);
      }
    }
  }
  return 0;
}

// The tree's own tip window, made at creation when it shows info tips.
void MakeOwnTooltips(HWND hwnd, Tree& t) {
  const DWORD style = GetWindowLongW(hwnd, GWL_STYLE);
  if (!(style & TVS_INFOTIP) || (style & TVS_NOTOOLTIPS)) return;
  t.ownTooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr,
                                  nullptr, nullptr);
  // The handle is kept twice: tooltips may be replaced by the program, while ownTooltips still
  // names the window that has to be destroyed with the tree.
  t.tooltips = t.ownTooltips;
}

// Colours and the tip window.
LRESULT LookMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TVM_SETBKCOLOR: {
      const COLORREF old = t->background;
      t->background = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // Going through LONG extends the sign, so CLR_NONE comes back as -1 in a 64-bit result and
      // not as 4294967295.
      return static_cast<LRESULT>(static_cast<LONG>(old));
    }
    case TVM_SETTEXTCOLOR: {
      const COLORREF old = t->textColor;
      t->textColor = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(static_cast<LONG>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<LONG>(t->background));
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<LONG>(t->textColor));
    case TVM_SETTOOLTIPS: {
      // The tip is taken down through the old window before the handle is exchanged. Afterwards
      // HideTip could no longer reach it.
      HideTip(hwnd, *t);
      return reinterpret_cast<LRESULT>(std::exchange(t->tooltips, reinterpret_cast<HWND>(wParam)));
    }
    case TVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(t->tooltips);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The label editor: an edit over the item's label that Enter keeps, Escape drops and the loss of
// the keyboard keeps; the parent hears of the start (and may refuse it) and of the end (and
// decides whether the item takes the text).
bool EndLabelEdit(HWND hwnd, Tree& t, bool cancel) {
  HWND editor = t.editor;
  if (!editor) return false;
  const ItemId id = t.editing;
  // Cleared before the window is destroyed. Destroying an editor that has the focus sends it
  // WM_KILLFOCUS, and LabelEditorProc would otherwise end the same edit a second time.
  t.editor = nullptr;
  t.editing = 0;
  // The text has to be fetched while the editor still exists, with one extra place for the
  // terminator.
  std::vector<char16_t> text(static_cast<std::size_t>(GetWindowTextLengthW(editor)) + 1);
  GetWindowTextW(editor, text.data(), static_cast<int>(text.size()));
  const bool hadFocus = GetFocus() == editor;
  DestroyWindow(editor);
  if (hadFocus) SetFocus(hwnd);
  Item* item = Find(t, HandleOf(id));
  if (!item) return false;
  NMTVDISPINFOW info{};
  info.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE;
  info.item.hItem = HandleOf(id);
  info.item.lParam = item->lParam;
  // A null text tells the parent that the edit was dropped.
  info.item.pszText = cancel ? nullptr : text.data();
  info.item.cchTextMax = static_cast<int>(text.size());
  const LRESULT keep = Notify(hwnd, &info.hdr, TVN_ENDLABELEDITW);
  item = Find(t, HandleOf(id));  // the parent may have changed the tree meanwhile
  // The item takes the text only if the edit was not cancelled, the parent answered nonzero and
  // the item still exists. For callback text the parent holds the label, so nothing is stored
  // here.
  if (!cancel && keep && item && !item->textCallback) item->text = text.data();
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

LRESULT LabelEditorProc(HWND editor, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND tree = GetParent(editor);
  auto t = TreeOf(tree);
  // The editor's original procedure stays stored after an edit ends, so messages that arrive while
  // the window is being destroyed still reach it by the last line.
  if (!t || !t->editorProc) return DefWindowProcW(editor, msg, wParam, lParam);
  const WNDPROC base = t->editorProc;
  if (t->editor == editor) {
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      EndLabelEdit(tree, *t, wParam == VK_ESCAPE);
      return 0;
    }
    if (msg == WM_CHAR && (wParam == u'\r' || wParam == 0x1B)) return 0;
    // In a dialog, Enter and Escape would otherwise go to its default and cancel buttons and not
    // reach the editor.
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | CallWindowProcW(base, editor, msg, wParam, lParam);
    if (msg == WM_KILLFOCUS) {
      // The original procedure handles the loss of focus first, because EndLabelEdit destroys the
      // window.
      const LRESULT answer = CallWindowProcW(base, editor, msg, wParam, lParam);
      EndLabelEdit(tree, *t, false);
      return answer;
    }
  }
  return CallWindowProcW(base, editor, msg, wParam, lParam);
}

HWND BeginLabelEdit(HWND hwnd, const std::shared_ptr<Tree>& t, HTREEITEM h) {
  // Only one editor is open at a time. An earlier one is ended as if the user had kept its text.
  EndLabelEdit(hwnd, *t, false);
  Item* item = Find(*t, h);
  if (!item) return nullptr;
  EnsureVisible(hwnd, h);
  NMTVDISPINFOW info{};
  info.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE | TVIF_STATE;
  info.item.hItem = h;
  info.item.state = item->state;
  info.item.lParam = item->lParam;
  std::u16string text = item->text;
  info.item.pszText = text.data();
  info.item.cchTextMax = static_cast<int>(text.size()) + 1;
  // A nonzero answer refuses the edit. After consent the item and its row are looked up again,
  // because the parent may have changed the tree.
  if (Notify(hwnd, &info.hdr, TVN_BEGINLABELEDITW)) return nullptr;
  item = Find(*t, h);
  const int row = RowOf(Visible(*t), IdOf(h));
  if (!item || row < 0) return nullptr;
  const RECT label = LabelRect(hwnd, *t, IdOf(h), row);
  RECT client{};
  GetClientRect(hwnd, &client);
  // The editor reaches to 2 pixels before the window's right edge, or 40 pixels past the label if
  // that is wider: a label from 57 to 117 in a client 300 wide gives max(100, 241) = 241.
  HWND editor = CreateWindowExW(0, u"Edit", item->text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, label.left,
                                label.top, std::max<int>(label.right - label.left + 40, client.right - label.left - 2),
                                label.bottom - label.top, hwnd, nullptr, nullptr, nullptr);
  if (!editor) return nullptr;
  SendMessageW(editor, WM_SETFONT, SendMessageW(hwnd, WM_GETFONT, 0, 0), FALSE);
  t->editor = editor;
  t->editing = IdOf(h);
  // The exchange returns the editor's original procedure, which LabelEditorProc needs to pass
  // messages on. The focus is set only after these fields are filled, so that a later loss of
  // focus is recognised as the end of this edit.
  t->editorProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditorProc)));
  SendMessageW(editor, EM_SETSEL, 0, -1);
  SetFocus(editor);
  return editor;
}

LRESULT LabelEditMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(BeginLabelEdit(hwnd, t, reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t->editor);
    case TVM_ENDEDITLABELNOW: return EndLabelEdit(hwnd, *t, wParam != 0);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT TreeViewMessage(HWND hwnd, const std::shared_ptr<Tree>& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Leaves the switch and does not return, so the default handling of the message still follows.
    // WM_DESTROY does the same after its clean-up.
    case WM_CREATE: MakeOwnTooltips(hwnd, *t); break;
    case WM_DESTROY: {
      // Owners free what their items hold on TVN_DELETEITEMW.
      const std::vector<ItemId> roots = t->roots;
      // The items go first, while the window still exists and the parent can be reached. The loop
      // uses a copy because Remove shortens the root list.
      for (ItemId id : roots) Remove(hwnd, *t, id);
      if (t->ownTooltips && IsWindow(t->ownTooltips)) DestroyWindow(t->ownTooltips);
      t->ownTooltips = t->tooltips = nullptr;
      break;
    }
    // The drag test comes first, so that the press is settled before the hot row is updated for
    // the same move.
    case WM_MOUSEMOVE: BeginDragOnMove(hwnd, t, wParam, lParam); return HoverMessage(hwnd, t, msg, lParam);
    case WM_MOUSELEAVE: return HoverMessage(hwnd, t, msg, lParam);
    // Losing the capture, to another window or through the tree's own release, cancels a press
    // that has not become a drag.
    case WM_CAPTURECHANGED: t->pressed = 0; return 0;
    case WM_KEYDOWN: return KeyMessage(hwnd, t, wParam);
    case TVM_EDITLABELW:
    case TVM_GETEDITCONTROL:
    case TVM_ENDEDITLABELNOW: return LabelEditMessage(hwnd, t, msg, wParam, lParam);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR:
    case TVM_GETBKCOLOR:
    case TVM_GETTEXTCOLOR:
    case TVM_SETTOOLTIPS:
    case TVM_GETTOOLTIPS: return LookMessage(hwnd, t, msg, wParam, lParam);
    case WM_ERASEBKGND:
    case WM_PAINT: return PaintMessage(hwnd, t, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return MouseMessage(hwnd, t, msg, wParam, lParam);
    case WM_MOUSEWHEEL: {
      // Three rows a notch, as the system's wheel setting has it, within the rows there are.
      RECT client{};
      GetClientRect(hwnd, &client);
      const int rows = static_cast<int>(Visible(*t).size());
      const int fit = std::max(1, static_cast<int>(client.bottom / ItemHeight(hwnd, *t)));
      // The high word is signed and a notch is 120, positive when the wheel turns away from the
      // user. From top 10, a value of 240 is 2 notches and gives top 4. With 20 rows of which 6
      // fit, the top stops at 14.
      const int notches = static_cast<short>(HIWORD(wParam)) / 120;
      const int top = std::clamp(t->top - notches * 3, 0, std::max(0, rows - fit));
      if (top != t->top) {
        t->top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    // Asks a dialog to leave the arrow keys and characters to the tree. Without it they would move
    // the focus between controls and KeyMessage would not see them.
    case WM_GETDLGCODE: return 0x0001 | 0x0080;  // DLGC_WANTARROWS | DLGC_WANTCHARS
    case TVM_INSERTITEMW:
    case TVM_DELETEITEM:
    case TVM_EXPAND:
    case TVM_GETCOUNT:
    case TVM_GETNEXTITEM:
    case TVM_SELECTITEM:
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB:
    case TVM_GETITEMSTATE:
    case TVM_GETITEMW:
    case TVM_SETITEMW: return ItemMessage(hwnd, t, msg, wParam, lParam);
    case TVM_GETITEMRECT:
    case TVM_GETINDENT:
    case TVM_SETINDENT:
    case TVM_GETIMAGELIST:
    case TVM_SETIMAGELIST:
    case TVM_GETVISIBLECOUNT:
    case TVM_HITTEST:
    case TVM_ENSUREVISIBLE:
    case TVM_SETINSERTMARK:
    case TVM_SETITEMHEIGHT:
    case TVM_GETITEMHEIGHT: return GeometryMessage(hwnd, t, msg, wParam, lParam);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Initialising this constant registers TreeViewMessage for the tree view class name while the
// program's globals are set up, so no explicit call is needed here.
const bool g_treeViewInstalled = InstallControlModel(WC_TREEVIEWW, &ModelProc<Tree, &TreeViewMessage>);

}  // namespace
}  // namespace tw::user
