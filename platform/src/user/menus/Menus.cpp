// Menu handles and their items, the window's menu and its system menu. The menu table is
// process-wide; handles stay unique for the life of the process, so a stale handle never names a
// newer menu. Which menus a window has is the window's own state, dropped with it.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "platform/root.h"
#include "platform/utf16.h"
#include "user/controls/ControlState.h"
#include "user/menus/MenuState.h"

namespace tw::user {
namespace {

// Keyed by the handle's numeric value. The map keeps its elements where they are when it grows, so
// a Menu* stays good while other menus are created and ends only when its own entry is erased or
// the table is reset.
struct MenuTable {
  std::unordered_map<std::uintptr_t, Menu> menus;
};

// A window's menu bar and its own copy of the system menu, under MenuLock(). Either may name a
// menu destroyed since: readers check the handle in the menu table, which never reissues it.
// The window's going leaves both menus in the table.
struct WindowMenus {
  HMENU bar = nullptr;
  HMENU system = nullptr;
};

// Touched only under MenuLock(). ResetMenus leaves it alone, so handles given out before a reset
// miss in the new table. The first three menus get 0x10004, 0x10008 and 0x1000C.
std::uintptr_t g_nextMenu = 0x10004;

void ResetMenus();

// The first call builds the table and registers the reset handler, once. The table is never freed,
// so it can still be used while the process's statics are being torn down. Callers hold
// MenuLock(), which guards the contents.
MenuTable& T() {
  static MenuTable* table = [] {
    RegisterPlatformResetHandler(&ResetMenus);
    return new MenuTable;
  }();
  return *table;
}

// Drops all menus at once. Windows may still name a bar or system menu afterwards; those handles
// then fail the table lookup and read as no menu.
void ResetMenus() {
  std::lock_guard<std::mutex> guard(MenuLock());
  T() = MenuTable();
}

HMENU NewMenuLocked(bool popup) {
  const std::uintptr_t handle = g_nextMenu;
  g_nextMenu += 4;
  Menu& m = T().menus[handle];
  m.popup = popup;
  return reinterpret_cast<HMENU>(handle);
}

// The menu, or null with ERROR_INVALID_MENU_HANDLE.
Menu* MenuOrErrorLocked(HMENU handle) {
  Menu* m = FindMenuLocked(handle);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// An item found by command or position: the menu that holds it and its index there.
struct ItemRef {
  // A raw pointer and an index, good only while MenuLock() stays held and neither the table entry
  // nor its item list has changed since the search.
  Menu* menu = nullptr;
  HMENU handle = nullptr;
  std::size_t index = 0;
  MenuItem& item() const { return menu->items[index]; }
};

// By command the search goes into submenus first, as Windows does; an item that opens a
// submenu answers to its own id only when nothing inside the submenu does.
bool FindByCommandLocked(HMENU handle, UINT id, ItemRef* out, int depth) {
  Menu* m = FindMenuLocked(handle);
  // The depth limit ends the search when menus contain each other in a circle. No last error is
  // set here; FindItemLocked does that, and InsertAtLocked treats a miss as "append".
  if (!m || depth > 32) return false;
  // The first submenu item with this id is only remembered while the scan goes on. With item 0
  // opening a submenu under id 5 and item 1 a plain item with id 5, a search for 5 returns item 1;
  // without item 1 it returns item 0.
  ItemRef fallback;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (it.subMenu) {
      if (FindByCommandLocked(it.subMenu, id, out, depth + 1)) return true;
      if (it.id == id && !fallback.menu) fallback = ItemRef{m, handle, i};
    } else if (it.id == id) {
      *out = ItemRef{m, handle, i};
      return true;
    }
  }
  if (fallback.menu) {
    *out = fallback;
    return true;
  }
  return false;
}

// The lookup shared by the functions that address an existing item. The last error tells a bad
// menu handle from a missing item, and out is written only on success.
bool FindItemLocked(HMENU handle, UINT item, bool byPosition, ItemRef* out) {
  Menu* m = MenuOrErrorLocked(handle);
  if (!m) return false;
  if (byPosition) {
    // The position is unsigned, so a caller's -1 arrives as the largest UINT and is refused here
    // as well.
    if (item >= m->items.size()) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return false;
    }
    *out = ItemRef{m, handle, item};
    return true;
  }
  if (FindByCommandLocked(handle, item, out, 0)) return true;
  SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return false;
}

// The MF_ flags that have the same bits as their MFT_ counterparts. Masking with them keeps
// MF_POPUP and MF_BYPOSITION, which direct the call, out of the stored type.
constexpr UINT kTypeFlags = MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY;

// An item from the MF_ flags of AppendMenu, InsertMenu and ModifyMenu.
bool ItemFromFlags(UINT flags, UINT_PTR idNewItem, LPCWSTR newItem, MenuItem* out) {
  // Built in a local, so a bad submenu handle leaves the caller's item as it was.
  MenuItem it;
  it.type = flags & kTypeFlags;
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
  if (flags & MF_POPUP) {
    it.subMenu = reinterpret_cast<HMENU>(idNewItem);
    // Checked under the same lock as the insertion that follows, which lets InsertAtLocked look
    // the submenu up again without testing for null.
    if (!MenuOrErrorLocked(it.subMenu)) return false;
  }
  // For a popup item the id is the low 32 bits of the submenu's handle: an item opening menu
  // 0x10004 answers to command 0x10004.
  it.id = static_cast<UINT>(idNewItem);
  // The type decides how newItem is read, owner-draw before bitmap before text. Only text is
  // copied; the other two keep the pointer value as it came.
  if (flags & MF_OWNERDRAW)
    it.data = reinterpret_cast<ULONG_PTR>(newItem);
  else if (flags & MF_BITMAP)
    it.itemBitmap = reinterpret_cast<HBITMAP>(const_cast<WCHAR*>(newItem));
  else if (!(flags & MF_SEPARATOR) && newItem)
    it.text = newItem;
  *out = std::move(it);
  return true;
}

bool InsertAtLocked(HMENU handle, UINT position, bool byPosition, MenuItem item) {
  Menu* m = MenuOrErrorLocked(handle);
  if (!m) return false;
  Menu* target = m;
  std::size_t at = m->items.size();
  if (byPosition) {
    // A position past the end appends: with 3 items, position 7 leaves at = 3.
    if (position < m->items.size()) at = position;
  } else {
    // Before the item with that command, in whichever submenu holds it; at the end when none.
    ItemRef ref;
    if (FindByCommandLocked(handle, position, &ref, 0)) {
      target = ref.menu;
      at = ref.index;
    }
  }
  // The caller has already checked the handle under this lock. A menu made by CreateMenu becomes a
  // popup once an item opens it.
  if (item.subMenu) FindMenuLocked(item.subMenu)->popup = true;
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  return true;
}

// Takes the menu and everything below it out of the table. Items elsewhere that still name one of
// these menus are not touched; their handles simply stop resolving.
void DestroyMenuLocked(HMENU handle, int depth) {
  auto& menus = T().menus;
  auto found = menus.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == menus.end() || depth > 32) return;
  // The submenu handles are copied out first because erasing the entry destroys the item list that
  // holds them.
  std::vector<HMENU> subs;
  for (const MenuItem& it : found->second.items)
    if (it.subMenu) subs.push_back(it.subMenu);
  // Erased before going down, so a submenu that leads back to this menu finds nothing and the
  // recursion ends.
  menus.erase(found);
  for (HMENU s : subs) DestroyMenuLocked(s, depth + 1);
}

// Two sizes are accepted: the full structure and the shorter form that ends just before hbmpItem.
bool ValidInfoSize(UINT size) {
  return size == sizeof(MENUITEMINFOW) || size == offsetof(MENUITEMINFOW, hbmpItem);
}

// Writes the fields named in fMask over an item: a blank one for InsertMenuItemW, a copy of the
// present one for SetMenuItemInfoW. The submenu is checked before anything is written, so a false
// return leaves the item unchanged.
bool ApplyInfoLocked(MenuItem& it, LPCMENUITEMINFOW info) {
  const UINT mask = info->fMask;
  if ((mask & MIIM_SUBMENU) && info->hSubMenu && !MenuOrErrorLocked(info->hSubMenu)) return false;
  if (mask & MIIM_TYPE) {
    // The old form: the type decides what dwTypeData holds.
    it.type = info->fType;
    // Under MIIM_TYPE the old text goes even when the new type is a separator, bitmap or
    // owner-drawn item. MIIM_FTYPE below changes the type alone and keeps the text.
    it.text.clear();
    if (info->fType & MFT_BITMAP)
      it.itemBitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
    else if (!(info->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info->dwTypeData)
      it.text = info->dwTypeData;
  }
  if (mask & MIIM_FTYPE) it.type = info->fType;
  // A null dwTypeData clears the text; a string must not be constructed from a null pointer.
  if (mask & MIIM_STRING) it.text = info->dwTypeData ? std::u16string(info->dwTypeData) : std::u16string();
  // The state is replaced as a whole, so a caller who wants to keep a check mark or the default
  // flag must pass it again.
  if (mask & MIIM_STATE) it.state = info->fState;
  if (mask & MIIM_ID) it.id = info->wID;
  if (mask & MIIM_SUBMENU) {
    // A null hSubMenu detaches the submenu, and a different one replaces it; in neither case is
    // the old submenu destroyed.
    it.subMenu = info->hSubMenu;
    if (it.subMenu) FindMenuLocked(it.subMenu)->popup = true;
  }
  if (mask & MIIM_CHECKMARKS) {
    it.checkedBitmap = info->hbmpChecked;
    it.uncheckedBitmap = info->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) it.data = info->dwItemData;
  if (mask & MIIM_BITMAP) it.itemBitmap = info->hbmpItem;
  return true;
}

// MFT_STRING is zero and has no bit to test, so a string item is one with none of the other kinds
// set.
bool IsStringItem(const MenuItem& it) { return !(it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)); }

// Copies up to capacity - 1 units and a terminator; answers the units copied.
UINT CopyText(const std::u16string& text, LPWSTR buffer, UINT capacity) {
  // Also keeps capacity - 1 below from wrapping around at zero.
  if (!buffer || !capacity) return 0;
  // With the text "Restore" and capacity 5, n is min(7, 4) = 4: the buffer gets "Rest" and a
  // terminator, and the result is 4.
  const UINT n = std::min<UINT>(static_cast<UINT>(text.size()), capacity - 1);
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

}  // namespace

// The mutex is not recursive. Code that holds it must use the Locked helpers, since the public
// menu functions take it themselves and would deadlock. It is never freed, so it outlasts the
// statics.
std::mutex& MenuLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Leaves the last error alone; MenuOrErrorLocked is the variant that sets it. A null handle misses
// because handles start above zero. The pointer must not be kept after the lock is released.
Menu* FindMenuLocked(HMENU menu) {
  auto& menus = T().menus;
  auto it = menus.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == menus.end() ? nullptr : &it->second;
}

// The copy lets the caller work without the lock. Submenu handles in it can go stale meanwhile, so
// each needs a fresh lookup. isMenu tells an empty menu from a handle that names none.
std::vector<MenuItem> MenuItemsOf(HMENU menu, bool* isMenu) {
  std::lock_guard<std::mutex> guard(MenuLock());
  Menu* m = FindMenuLocked(menu);
  if (isMenu) *isMenu = m != nullptr;
  return m ? m->items : std::vector<MenuItem>();
}

HWND SystemMenuWindow(HMENU menu) {
  std::lock_guard<std::mutex> guard(MenuLock());
  Menu* m = FindMenuLocked(menu);
  return m ? m->systemOf : nullptr;
}

// MenuLock is held only briefly inside SystemMenuWindow and again inside each EnableMenuItem call.
// The window is queried between them, with the lock free, and the caller must not hold it either.
void RefreshSystemMenu(HMENU menu) {
  const HWND hwnd = SystemMenuWindow(menu);
  if (!hwnd || !IsWindow(hwnd)) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const bool minimized = IsIconic(hwnd) != FALSE;
  const bool maximized = IsZoomed(hwnd) != FALSE;
  // For a maximized window with all the style bits, Restore, Minimize and Close come out enabled
  // and Move, Size and Maximize grayed.
  const std::pair<UINT, bool> enabled[] = {
      {SC_RESTORE, minimized || maximized},
      {SC_MOVE, !maximized},
      {SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized},
      {SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized},
      {SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized},
      {SC_CLOSE, true},
  };
  // A command the program has removed from the menu makes EnableMenuItem return -1, which is
  // ignored. Graying the program set on these commands itself is overwritten.
  for (const auto& [command, on] : enabled) EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

HMENU CreateMenu() {
  std::lock_guard<std::mutex> guard(MenuLock());
  return NewMenuLocked(false);
}

HMENU CreatePopupMenu() {
  std::lock_guard<std::mutex> guard(MenuLock());
  return NewMenuLocked(true);
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> guard(MenuLock());
  // Tested first because DestroyMenuLocked passes over an unknown handle silently, while the
  // caller must get FALSE and the error.
  if (!MenuOrErrorLocked(menu)) return FALSE;
  DestroyMenuLocked(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::mutex> guard(MenuLock());
  return FindMenuLocked(menu) ? TRUE : FALSE;
}

// The largest UINT taken as a position lies past the end, which InsertAtLocked turns into an
// append. No lock is taken here, since InsertMenuW takes it.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idNewItem, newItem);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  std::lock_guard<std::mutex> guard(MenuLock());
  if (!MenuOrErrorLocked(menu)) return FALSE;
  MenuItem item;
  if (!ItemFromFlags(flags, idNewItem, newItem, &item)) return FALSE;
  return InsertAtLocked(menu, position, (flags & MF_BYPOSITION) != 0, std::move(item)) ? TRUE : FALSE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  if (!FindItemLocked(menu, position, (flags & MF_BYPOSITION) != 0, &ref)) return FALSE;
  // The new item starts blank, so the state, check mark bitmaps and data of the old one do not
  // carry over. If building it fails, the old item stays in place.
  MenuItem item;
  if (!ItemFromFlags(flags, idNewItem, newItem, &item)) return FALSE;
  // Read before the assignment below overwrites it; without it the old submenu could no longer be
  // found.
  const HMENU old = ref.item().subMenu;
  const std::size_t index = ref.index;
  Menu* holder = ref.menu;
  holder->items[index] = std::move(item);
  // A replaced submenu goes with the item it belonged to.
  if (old && old != holder->items[index].subMenu) DestroyMenuLocked(old, 0);
  if (HMENU sub = holder->items[index].subMenu) FindMenuLocked(sub)->popup = true;
  return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!info || !ValidInfoSize(info->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(MenuLock());
  if (!MenuOrErrorLocked(menu)) return FALSE;
  MenuItem it;
  if (!ApplyInfoLocked(it, info)) return FALSE;
  return InsertAtLocked(menu, item, byPosition != FALSE, std::move(it)) ? TRUE : FALSE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!info || !ValidInfoSize(info->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  if (!FindItemLocked(menu, item, byPosition != FALSE, &ref)) return FALSE;
  const MenuItem& it = ref.item();
  const UINT mask = info->fMask;
  // A bitmap item returns its handle in dwTypeData itself; separators and owner-drawn items leave
  // dwTypeData and cch untouched. For "&Restore" the length query gives 8, and the next call needs
  // room for 9 units, because the terminator counts against cch.
  if (mask & MIIM_TYPE) {
    info->fType = it.type;
    if (it.type & MFT_BITMAP) {
      info->dwTypeData = reinterpret_cast<LPWSTR>(it.itemBitmap);
    } else if (IsStringItem(it)) {
      if (info->dwTypeData && info->cch) info->cch = CopyText(it.text, info->dwTypeData, info->cch);
      else info->cch = static_cast<UINT>(it.text.size());
    }
  }
  if (mask & MIIM_FTYPE) info->fType = it.type;
  if (mask & MIIM_STRING) {
    // A null buffer or no room asks for the length.
    if (info->dwTypeData && info->cch) info->cch = CopyText(it.text, info->dwTypeData, info->cch);
    else info->cch = static_cast<UINT>(it.text.size());
  }
  if (mask & MIIM_STATE) info->fState = it.state;
  if (mask & MIIM_ID) info->wID = it.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = it.subMenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = it.checkedBitmap;
    info->hbmpUnchecked = it.uncheckedBitmap;
  }
  if (mask & MIIM_DATA) info->dwItemData = it.data;
  // A caller with the shorter structure has no hbmpItem field, and writing it would run past the
  // end of its memory.
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(MENUITEMINFOW)) info->hbmpItem = it.itemBitmap;
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!info || !ValidInfoSize(info->cbSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  if (!FindItemLocked(menu, item, byPosition != FALSE, &ref)) return FALSE;
  // Changes go to a copy that is stored only on success, so a bad submenu handle leaves the item
  // as it was.
  MenuItem copy = ref.item();
  if (!ApplyInfoLocked(copy, info)) return FALSE;
  ref.item() = std::move(copy);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::mutex> guard(MenuLock());
  Menu* m = MenuOrErrorLocked(menu);
  // -1 marks failure, because 0 is the valid count of an empty menu.
  if (!m) return -1;
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  // A negative position is refused before the cast and sets no last error; a failed lookup does
  // set one.
  if (position < 0 || !FindItemLocked(menu, static_cast<UINT>(position), true, &ref)) return static_cast<UINT>(-1);
  // An item that opens a submenu reports -1 although it stores an id, and this too leaves the last
  // error alone.
  return ref.item().subMenu ? static_cast<UINT>(-1) : ref.item().id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  // Null stands both for a failed lookup and for an item without a submenu.
  if (position < 0 || !FindItemLocked(menu, static_cast<UINT>(position), true, &ref)) return nullptr;
  return ref.item().subMenu;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  if (!FindItemLocked(menu, item, (flags & MF_BYPOSITION) != 0, &ref)) return 0;
  // The text stays with the item whatever its type (an owner-drawn item keeps the text it had).
  const MenuItem& it = ref.item();
  if (!buffer) return static_cast<int>(it.text.size());
  // A negative capacity has to be stopped before the cast, which would turn it into a huge
  // unsigned size.
  return capacity > 0 ? static_cast<int>(CopyText(it.text, buffer, static_cast<UINT>(capacity))) : 0;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  if (!FindItemLocked(menu, item, (flags & MF_BYPOSITION) != 0, &ref)) return static_cast<UINT>(-1);
  const MenuItem& it = ref.item();
  if (it.subMenu) {
    // A submenu item: its item count in the high byte, the flags in the low byte.
    Menu* sub = FindMenuLocked(it.subMenu);
    // A submenu destroyed on its own still has its handle in the item and counts as empty here.
    const UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // A submenu of 3 items behind an item with no other flags gives (3 << 8) | 0x10 = 0x310.
    return (count << 8) | ((it.state | it.type | MF_POPUP) & 0xFF);
  }
  return it.state | it.type;
}

namespace {

// RemoveMenu and DeleteMenu differ only in destroySubMenu: without it the submenu stays in the
// table and its handle can be used again.
BOOL TakeOut(HMENU menu, UINT position, UINT flags, bool destroySubMenu) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  if (!FindItemLocked(menu, position, (flags & MF_BYPOSITION) != 0, &ref)) return FALSE;
  const HMENU sub = ref.item().subMenu;
  // The item goes before its submenu is destroyed: if menus contain each other, that step can
  // erase the very menu ref points to.
  ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
  if (destroySubMenu && sub) DestroyMenuLocked(sub, 0);
  return TRUE;
}

}  // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, false); }

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, true); }

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  if (!FindItemLocked(menu, item, (enable & MF_BYPOSITION) != 0, &ref)) return -1;
  UINT& state = ref.item().state;
  const UINT previous = state & (MF_GRAYED | MF_DISABLED);
  // Both bits are cleared before the wanted ones are set, so MF_ENABLED, which is zero, enables by
  // clearing alone. A grayed and checked item (0x9) becomes 0x8, and the call returns 1.
  state = (state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard<std::mutex> guard(MenuLock());
  ItemRef ref;
  // -1 means no such item; otherwise the result is the earlier check state, 0 or MF_CHECKED.
  if (!FindItemLocked(menu, item, (check & MF_BYPOSITION) != 0, &ref)) return static_cast<DWORD>(-1);
  UINT& state = ref.item().state;
  const UINT previous = state & MF_CHECKED;
  state = (state & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
  return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::mutex> guard(MenuLock());
  const bool byPosition = (flags & MF_BYPOSITION) != 0;
  // A search by command may land in a submenu, so the three can turn up in different menus, which
  // is tested below before the indexes are compared.
  ItemRef a, b, c;
  if (!FindItemLocked(menu, first, byPosition, &a) || !FindItemLocked(menu, last, byPosition, &b) ||
      !FindItemLocked(menu, check, byPosition, &c))
    return FALSE;
  // The three must lie in one menu, the checked one between the others.
  if (a.menu != b.menu || a.menu != c.menu || a.index > b.index || c.index < a.index || c.index > b.index) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With first 2, last 5 and check 3, item 3 gets the mark and the radio type, and items 2, 4 and
  // 5 lose the mark. Those others keep their type, and separators are passed over.
  for (std::size_t i = a.index; i <= b.index; ++i) {
    MenuItem& it = a.menu->items[i];
    if (it.type & MFT_SEPARATOR) continue;
    if (i == c.index) {
      it.type |= MFT_RADIOCHECK;
      it.state |= MFS_CHECKED;
    } else {
      it.state &= ~static_cast<UINT>(MFS_CHECKED);
    }
  }
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard<std::mutex> guard(MenuLock());
  Menu* m = MenuOrErrorLocked(menu);
  if (!m) return FALSE;
  // Only this menu's own items take part; -1 leaves it without a default.
  std::size_t chosen = m->items.size();
  if (item != static_cast<UINT>(-1)) {
    for (std::size_t i = 0; i < m->items.size(); ++i)
      if (byPosition ? i == item : m->items[i].id == item) {
        chosen = i;
        break;
      }
    // An index equal to the item count means nothing matched. The return comes before any state
    // changes, so a failed call keeps the earlier default.
    if (chosen == m->items.size()) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
  }
  // Every item is rewritten, so at most one default is left. After a request for -1, chosen still
  // equals the item count, no index matches, and the flag is cleared throughout.
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    UINT& state = m->items[i].state;
    state = i == chosen ? (state | MFS_DEFAULT) : (state & ~static_cast<UINT>(MFS_DEFAULT));
  }
  return TRUE;
}

// Looks at this menu's own items only; the third argument is ignored. A menu without a default
// gives -1 and leaves the last error alone.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  std::lock_guard<std::mutex> guard(MenuLock());
  Menu* m = MenuOrErrorLocked(menu);
  if (!m) return static_cast<UINT>(-1);
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].state & MFS_DEFAULT) return byPosition ? static_cast<UINT>(i) : m->items[i].id;
  return static_cast<UINT>(-1);
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info) {
  if (!info || info->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(MenuLock());
  Menu* m = MenuOrErrorLocked(menu);
  if (!m) return FALSE;
  // Only the fields whose mask bits are set are written; the rest of the caller's structure stays
  // as it was.
  if (info->fMask & MIM_STYLE) info->dwStyle = m->style;
  if (info->fMask & MIM_MAXHEIGHT) info->cyMax = m->maxHeight;
  if (info->fMask & MIM_BACKGROUND) info->hbrBack = m->background;
  if (info->fMask & MIM_HELPID) info->dwContextHelpID = m->helpId;
  if (info->fMask & MIM_MENUDATA) info->dwMenuData = m->menuData;
  return TRUE;
}

namespace {

void ApplyMenuInfoLocked(Menu& m, LPCMENUINFO info, int depth) {
  if (info->fMask & MIM_STYLE) m.style = info->dwStyle;
  if (info->fMask & MIM_MAXHEIGHT) m.maxHeight = info->cyMax;
  if (info->fMask & MIM_BACKGROUND) m.background = info->hbrBack;
  if (info->fMask & MIM_HELPID) m.helpId = info->dwContextHelpID;
  if (info->fMask & MIM_MENUDATA) m.menuData = info->dwMenuData;
  // MIM_APPLYTOSUBMENUS carries the same settings down the tree. The depth limit is what ends the
  // walk when menus contain each other, as menus already visited are not remembered.
  if (!(info->fMask & MIM_APPLYTOSUBMENUS) || depth > 32) return;
  for (const MenuItem& it : m.items)
    if (Menu* sub = it.subMenu ? FindMenuLocked(it.subMenu) : nullptr) ApplyMenuInfoLocked(*sub, info, depth + 1);
}

}  // namespace

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info) {
  if (!info || info->cbSize != sizeof(MENUINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(MenuLock());
  Menu* m = MenuOrErrorLocked(menu);
  if (!m) return FALSE;
  ApplyMenuInfoLocked(*m, info, 0);
  return TRUE;
}

// --- the window's menus ---

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Made before MenuLock is taken: finding a window's state takes UserLock.
  const auto menus = revert ? ControlState<WindowMenus>::Of(hwnd) : ControlState<WindowMenus>::Ensure(hwnd);
  HMENU menu = nullptr;
  {
    std::lock_guard<std::mutex> guard(MenuLock());
    // The program may have destroyed its copy through DestroyMenu, so the stored handle counts
    // only if the table still knows it. Otherwise a new menu is built below.
    HMENU copy = menus && FindMenuLocked(menus->system) ? menus->system : nullptr;
    if (revert) {
      // Back to the standard menu: the window's copy goes.
      if (copy) DestroyMenuLocked(copy, 0);
      if (menus) menus->system = nullptr;
      // Null is the normal result of a revert; the next call without revert builds a new menu.
      return nullptr;
    }
    if (copy) {
      menu = copy;
    } else {
      menu = NewMenuLocked(true);
      Menu* m = FindMenuLocked(menu);
      // This link is what makes RefreshSystemMenu act on the menu; for other menus it returns at
      // once.
      m->systemOf = hwnd;
      struct Entry {
        UINT id;
        const char16_t* text;
      };
      // The entry with null text becomes the separator above Close.
      static const Entry entries[] = {{SC_RESTORE, u"&Restore"},   {SC_MOVE, u"&Move"},
                                      {SC_SIZE, u"&Size"},         {SC_MINIMIZE, u"Mi&nimize"},
                                      {SC_MAXIMIZE, u"Ma&ximize"}, {0, nullptr},
                                      {SC_CLOSE, u"&Close\tAlt+F4"}};
      for (const Entry& e : entries) {
        MenuItem item;
        if (e.text) {
          item.id = e.id;
          item.text = e.text;
        } else {
          item.type = MFT_SEPARATOR;
        }
        if (e.id == SC_CLOSE) item.state = MFS_DEFAULT;
        m->items.push_back(std::move(item));
      }
      if (menus) menus->system = menu;
    }
  }
  // Runs after the block has released MenuLock, which RefreshSystemMenu takes again; inside the
  // block it would deadlock. An existing copy is refreshed too, so the item states match the
  // window at each call.
  RefreshSystemMenu(menu);
  return menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) {
    SetLastError(ERROR_CHILD_WINDOW_NOMENU);
    return FALSE;
  }
  // Fetched before MenuLock is taken, to keep to the rule that UserLock is never taken under it.
  const auto menus = menu ? ControlState<WindowMenus>::Ensure(hwnd) : ControlState<WindowMenus>::Of(hwnd);
  std::lock_guard<std::mutex> guard(MenuLock());
  // Checked under the same lock as the assignment, so the menu cannot be destroyed in between.
  if (menu && !FindMenuLocked(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // A null menu takes the bar off the window. The earlier bar is not destroyed and stays in the
  // table.
  if (menus) menus->bar = menu;
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const auto menus = ControlState<WindowMenus>::Of(hwnd);
  std::lock_guard<std::mutex> guard(MenuLock());
  // A bar destroyed since SetMenu reads as no menu, although the window still stores its handle.
  return menus && FindMenuLocked(menus->bar) ? menus->bar : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;  // the bar is state only: nothing to draw headless
}
