/*
 * Turns an ordinary popup menu into an owner-drawn one while it is shown, painting from the skin,
 * the system colours or a built-in gradation. ShowPopupMenuEx makes the menu active for the length
 * of TrackPopupMenu, and RelayEvent hands the owner window's messages to that active menu. Opening
 * a popup gives its items heap records as item data, which measuring, drawing and keyboard
 * handling read back. A process-wide depth counts the open popups, and the records are freed when
 * it returns to zero.
 */
#include "ombrixlib/YOwnerDrawMenu.h"

#include <algorithm>
#include <map>
#include <new>

#include "ombrixlib/YDC.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"


// ShowPopupMenuEx sets this for the length of TrackPopupMenu and clears it afterwards. The static
// functions and the drawing helpers find the current menu through it, so they have to cope with
// null.
YOwnerDrawMenu* YOwnerDrawMenu::s_pActiveMenu = nullptr;

namespace {

// The second mark for an item without a record, besides 0; ItemOf turns both into null.
constexpr ULONG_PTR kNoItem = ~static_cast<ULONG_PTR>(0);
// SetMenuItemData takes this position to mean the last item of the popup.
constexpr UINT kAllPositions = ~0u;

// Process-wide, on the UI thread.
int g_popupDepth = 0;
// Keyed by the menu's address. The destructor has to erase the entry, or a later menu built at the
// same address would inherit the old properties.
std::map<const YOwnerDrawMenu*, std::map<UINT, UINT>> g_properties;
HFONT g_menuFont = nullptr;
// True only until the font is first built; after that OnSkinChanged rebuilds it directly rather
// than setting this again.
bool g_menuFontStale = true;
// The skin module's interfaces, each fetched once and kept with one reference.
YISkinManager* g_skin = nullptr;
bool g_skinFetched = false;
YISkinColors* g_colors = nullptr;
bool g_colorsFetched = false;
YISkinManager* g_gradation = nullptr;
bool g_drawingPrepared = false;
int g_rowStripe = 0;

// Returns a reference that the caller must release, or null when there is no client.
IUnknown* SkinModule() {
  YIClient* client = YyxGetClient();
  IUnknown* module = nullptr;
  if (client) client->GetModuleInterface(IID_YISkinManagerModule, reinterpret_cast<void**>(&module));
  return module;
}

YISkinManager* Skin() {
  if (!g_skinFetched) {
    // Set before the attempt, so a failed fetch is not repeated and the callers keep getting null.
    g_skinFetched = true;
    if (IUnknown* module = SkinModule()) {
      module->QueryInterface(__uuidof(YISkinManager), reinterpret_cast<void**>(&g_skin));
      // QueryInterface has added its own reference to g_skin, so the module's can go.
      module->Release();
    }
  }
  return g_skin;
}

// Fetched the same way as Skin, but under its own flag: a module may lend one interface and not
// the other, and callers test each for null separately.
YISkinColors* Colors() {
  if (!g_colorsFetched) {
    g_colorsFetched = true;
    if (IUnknown* module = SkinModule()) {
      module->QueryInterface(__uuidof(YISkinColors), reinterpret_cast<void**>(&g_colors));
      module->Release();
    }
  }
  return g_colors;
}

bool ThemeLibraryLoaded() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->IsLoaded();
}

// Windows Vista reports version 6.0.
bool IsVistaOrLater() { return YMisc::IsWinVerEqual(6, 0) || YMisc::IsWinVerUpper(6, 0); }

// Leaves g_menuFont null when there is no skin, no face name or a height of 0; the users of the
// font then fall back to the DC's or the system's font.
void RebuildMenuFont() {
  // Cleared even if no font results, so a skin without a menu font is not asked again at each
  // drawing call.
  g_menuFontStale = false;
  YISkinManager* skin = Skin();
  WCHAR* face = nullptr;
  SHORT height = 0;
  BYTE charset = 0;
  if (skin) {
    skin->GetMenuItemFontName(&face);
    height = skin->GetMenuItemFontSize();
    charset = skin->GetMenuItemFontCharSet();
  }
  if (g_menuFont) DeleteObject(g_menuFont);
  g_menuFont = nullptr;
  if (face && face[0] && height != 0)
    g_menuFont = CreateFontW(height, 0, 0, 0, 0, FALSE, FALSE, FALSE, charset, 0, 0, 0, 0, face);
  // The face name comes back as a buffer that the caller has to free.
  if (face) YyxFree(face);
}

HFONT MenuFont() {
  if (g_menuFontStale) RebuildMenuFont();
  return g_menuFont;
}

// A copy of the menu font (or, without one, of the DC's font) at the weight; the caller deletes it.
HFONT WeightedFont(HDC dc, int weight) {
  // The shared menu font is only read here. Changing the weight needs a new font, because a GDI
  // font cannot be altered once created.
  HGDIOBJ base = MenuFont();
  if (!base) base = GetCurrentObject(dc, OBJ_FONT);
  LOGFONTW font{};
  if (!base || !GetObjectW(base, sizeof font, &font)) return nullptr;
  font.lfWeight = weight;
  return CreateFontIndirectW(&font);
}

// Without a skin menu font, text is measured in the system's menu font (the record without
// iPaddedBorderWidth, which every system answers); the caller deletes the font.
HFONT MeasuringFont(HDC dc, int weight) {
  // A skin font wins, so that text is measured in the same face and height in which DrawTextImpl
  // later draws it.
  if (MenuFont()) return WeightedFont(dc, weight);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics - sizeof metrics.iPaddedBorderWidth;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return WeightedFont(dc, weight);
  metrics.lfMenuFont.lfWeight = weight;
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

// Measures the text as given, with any tab and ampersand counted as characters. If no font could
// be made, the one already selected in the DC is used.
SIZE MeasureText(HDC dc, const YString& text, bool bold) {
  SIZE size{0, 0};
  HFONT font = MeasuringFont(dc, bold ? FW_BOLD : FW_NORMAL);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.GetLength()), &size);
  if (font) {
    // The font must leave the DC before it is deleted, since GDI does not delete a selected object
    // properly.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  return size;
}

// The way from raw item data to a record. Callers must treat null as an item without text, as the
// measuring, drawing and key handling code does.
const YOwnerDrawItem* ItemOf(ULONG_PTR data) {
  return data && data != kNoItem ? reinterpret_cast<const YOwnerDrawItem*>(data) : nullptr;
}

RECT Moved(RECT r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

// The holders select back what their object replaced and delete it when they go, the brush
// before the pen (the reverse of their declaration).
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  YPenT pen;
  pen.CreatePen(color);
  pen.SelectObject(dc);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void Fill(HDC dc, const RECT& rect, COLORREF color) {
  YBrushT brush;
  FillRect(dc, &rect, brush.CreateSolidBrush(color));
}

// The frame is drawn with the pen and the inside filled with the brush in one call; corner serves
// as both width and height of the rounding ellipse.
void FramedRoundRect(HDC dc, const RECT& r, int corner, COLORREF penColor, COLORREF brushColor) {
  YPenT pen;
  pen.CreatePen(penColor);
  YBrushT brush;
  brush.CreateSolidBrush(brushColor);
  pen.SelectObject(dc);
  brush.SelectObject(dc);
  RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
}

// The colours when the skin module lends none.
COLORREF SystemMenuColor(int number) {
  switch (number) {
    case 27:
    case 28: return GetSysColor(COLOR_MENU);
    case 29: return GetSysColor(COLOR_HIGHLIGHTTEXT);
    case 30: return GetSysColor(COLOR_HIGHLIGHT);
    case 31: return GetSysColor(COLOR_GRAYTEXT);
    case 32: return GetSysColor(COLOR_BTNSHADOW);
    case 33: return GetSysColor(COLOR_BTNHIGHLIGHT);
    default: return GetSysColor(COLOR_MENUTEXT);
  }
}

COLORREF MenuColor(YISkinColors* colors, int number) {
  return colors ? colors->GetColor(number) : SystemMenuColor(number);
}

}  // namespace

// --- construction and properties ---

YOwnerDrawMenu::YOwnerDrawMenu(HWND owner, HMENU menu, YOwnerDrawIconCallback callback, void* callbackData)
    : m_hOwner(owner), m_hMenu(menu), m_pCallbackData(callbackData), m_pfnIconCallback(callback) {}

YOwnerDrawMenu::~YOwnerDrawMenu() {
  g_properties.erase(this);
  // The records themselves go when the last popup closes.
  YOwnerDrawItemList().swap(m_items);
}

// GetProperty passes its default in the value slot: PropertyImpl hands that back when the menu or
// the id has no entry.
UINT YOwnerDrawMenu::GetProperty(UINT id, UINT defaultValue) { return PropertyImpl(0, id, defaultValue); }
UINT YOwnerDrawMenu::SetProperty(UINT id, UINT value) { return PropertyImpl(1, id, value); }
UINT YOwnerDrawMenu::RemoveProperty(UINT id) { return PropertyImpl(2, id, 0); }
UINT YOwnerDrawMenu::RemoveAllProperty() { return PropertyImpl(3, 0, 0); }

// Method 0 reads, 1 sets, 2 removes one id and 3 removes all of the menu's ids. Reading goes
// through find and not operator[], so asking for an unset id does not create it.
UINT YOwnerDrawMenu::PropertyImpl(int method, UINT id, UINT value) {
  auto menu = g_properties.find(this);
  switch (method) {
    case 0: {
      if (menu == g_properties.end()) return value;
      auto it = menu->second.find(id);
      return it == menu->second.end() ? value : it->second;
    }
    case 1: {
      if (menu == g_properties.end()) {
        g_properties[this][id] = value;
        return value;
      }
      auto it = menu->second.find(id);
      if (it == menu->second.end()) {
        menu->second[id] = value;
        return 0;
      }
      const UINT old = it->second;
      it->second = value;
      return old;
    }
    // Returns the value that was removed, or 0 if the id was not set; a stored 0 gives the same
    // answer.
    case 2: {
      if (menu == g_properties.end()) return 0;
      auto it = menu->second.find(id);
      if (it == menu->second.end()) return 0;
      const UINT old = it->second;
      menu->second.erase(it);
      return old;
    }
    case 3:
      if (menu != g_properties.end()) g_properties.erase(menu);
      return 0;
    default: return 0;
  }
}

bool YOwnerDrawMenu::IsColorMenu() { return ThemeLibraryLoaded(); }

bool YOwnerDrawMenu::IsShowMenu() { return g_popupDepth > 0; }

// Builds the font at once and deletes the previous one, so no DC may still have the old font
// selected when this is called.
void YOwnerDrawMenu::OnSkinChanged() { RebuildMenuFont(); }

// --- showing ---

UINT YOwnerDrawMenu::ShowPopupMenu(UINT flags, POINT point) {
  bool showIcons = true;  // without the module, icons are shown
  if (YIClient* client = YyxGetClient()) {
    YIClientSettingReader* reader = nullptr;
    client->GetModuleInterface(__uuidof(YIClientSettingReader), reinterpret_cast<void**>(&reader));
    if (reader) {
      showIcons = reader->GetSetting(5);
      reader->Release();
    }
  }
  return ShowPopupMenuEx(flags, point, showIcons);
}

// Blocks until the menu closes. The result is the chosen command id, or 0 for an empty menu, a
// cancelled one or a failed call.
UINT YOwnerDrawMenu::ShowPopupMenuEx(UINT flags, POINT point, bool showIcons) {
  if (GetMenuItemCount(m_hMenu) <= 0) return 0;
  // Stored as a property because OnInitMenuPopup needs it, and that runs from the message loop
  // inside TrackPopupMenu, for submenus too.
  SetProperty(kPropShowIcons, showIcons ? 1 : 0);
  // Has to be set before TrackPopupMenu, whose messages arrive while it is still running; without
  // it RelayEvent would turn them all away.
  s_pActiveMenu = this;
  // A popup whose owner is not in the foreground does not close when the user clicks elsewhere.
  SetForegroundWindow(m_hOwner);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(m_hMenu, flags | TPM_RETURNCMD, point.x, point.y, 0, m_hOwner, nullptr));
  // Lets the owner's queue run once more, so the next click after the menu is not lost.
  PostMessageW(m_hOwner, WM_NULL, 0, 0);
  s_pActiveMenu = nullptr;
  return chosen;
}

// To be called from the owner's window procedure. True means the message was handled and result,
// where the handler sets it, is the value to return; false leaves the message to the caller's
// default handling.
bool YOwnerDrawMenu::RelayEvent(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  YOwnerDrawMenu* menu = s_pActiveMenu;
  if (!menu) return false;
  switch (message) {
    case WM_DRAWITEM:
      if (!menu->OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) return false;
      if (result) *result = 1;
      return true;
    case WM_MEASUREITEM:
      if (!menu->OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return false;
      if (result) *result = 1;
      return true;
    case WM_INITMENUPOPUP:
      if (!menu->OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam) != 0)) return false;
      if (result) *result = 0;
      return true;
    // Here result stays untouched, unlike for the opening message.
    case WM_UNINITMENUPOPUP: return menu->OnUninitMenuPopup(reinterpret_cast<HMENU>(wParam), HIWORD(lParam));
    case WM_MENUCHAR:
      return menu->OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam), result);
    case WM_MENURBUTTONUP: return menu->OnMenuRButtonUp(LOWORD(wParam), HIWORD(wParam), lParam, result);
    case WM_MENUDRAG: return menu->OnMenuDrag(LOWORD(wParam), HIWORD(wParam), lParam, result);
    case WM_MENUGETOBJECT: return menu->OnMenuGetObject(reinterpret_cast<MENUGETOBJECTINFO*>(lParam), result);
    case WM_MENUCOMMAND: return menu->OnMenuCommand(wParam, lParam, result);
    default: return false;
  }
}

// These four decline their messages, so RelayEvent reports them as not handled.
bool YOwnerDrawMenu::OnMenuRButtonUp(UINT, UINT, LPARAM, LRESULT*) { return false; }
bool YOwnerDrawMenu::OnMenuDrag(UINT, UINT, LPARAM, LRESULT*) { return false; }
bool YOwnerDrawMenu::OnMenuGetObject(MENUGETOBJECTINFO*, LRESULT*) { return false; }
bool YOwnerDrawMenu::OnMenuCommand(WPARAM, LPARAM, LRESULT*) { return false; }

// --- converting popups ---

bool YOwnerDrawMenu::OnInitMenuPopup(HMENU popup, UINT, bool) {
  if (!s_pActiveMenu) return false;
  // Counted before the test for an empty popup, because Windows also reports the closing of such a
  // popup and OnUninitMenuPopup counts down for it.
  ++g_popupDepth;
  if (GetMenuItemCount(popup) <= 0) return false;
  const bool showIcons = GetProperty(kPropShowIcons, 1) != 0;
  const bool cleanSeparators = GetProperty(kPropCleanSeparators, 0) != 0;
  const bool removeDisabled = GetProperty(kPropRemoveDisabled, 0) != 0;

  auto read = [popup](int position, UINT mask, MENUITEMINFOW* info) {
    *info = MENUITEMINFOW{};
    info->cbSize = sizeof(MENUITEMINFOW);
    info->fMask = mask;
    return GetMenuItemInfoW(popup, static_cast<UINT>(position), TRUE, info) != FALSE;
  };

  if (removeDisabled) {
    // Goes from the end to the start, so a removal does not shift the positions still to be
    // visited.
    for (int position = GetMenuItemCount(popup) - 1; position >= 0; --position) {
      MENUITEMINFOW info;
      if (read(position, MIIM_STATE | MIIM_FTYPE, &info) && (info.fState & MFS_DISABLED) &&
          !(info.fType & MFT_SEPARATOR))
        RemoveMenu(popup, static_cast<UINT>(position), MF_BYPOSITION);
    }
  }

  // Runs after the disabled items are gone, since their removal can bring separators together or
  // leave one at an end.
  if (cleanSeparators) {
    const int count = GetMenuItemCount(popup);
    std::vector<bool> separator(static_cast<std::size_t>(std::max(count, 0)), false);
    std::vector<int> doomed;
    for (int position = count - 1; position >= 0; --position) {
      MENUITEMINFOW info;
      separator[static_cast<std::size_t>(position)] = read(position, MIIM_FTYPE, &info) && (info.fType & MFT_SEPARATOR);
      // Of a run of separators only the last survives, and none at the end of the popup. With
      // separator, separator, item, separator, positions 3 and 0 are collected here and 0 once
      // more below; removing 3, 0 and 0 leaves just the item.
      if (separator[static_cast<std::size_t>(position)] &&
          (position == count - 1 || separator[static_cast<std::size_t>(position) + 1]))
        doomed.push_back(position);
    }
    // A leading separator goes too; position 0 may be collected twice, which also takes the
    // separator that moved up into it.
    if (count > 0 && separator[0]) doomed.push_back(0);
    // The positions were collected in descending order, so each is still right when its turn
    // comes.
    for (int position : doomed) RemoveMenu(popup, static_cast<UINT>(position), MF_BYPOSITION);
  }

  // Numbers the items that are not separators from 1. Drawing takes its lowest bit to alternate
  // the row stripes, and a separator carries the number of the item above it, so it shares that
  // item's stripe.
  DWORD running = 0;
  // Counted afresh, because the two steps above may have removed items.
  const int count = GetMenuItemCount(popup);
  for (int position = 0; position < count; ++position) {
    MENUITEMINFOW info;
    if (!read(position, MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_DATA, &info)) continue;
    // Holds 260 characters and the terminator; GetMenuStringW cuts a longer text.
    WCHAR text[261] = {};
    GetMenuStringW(popup, static_cast<UINT>(position), text, 261, MF_BYPOSITION);
    HICON icon = nullptr;
    // An icon handed out by a callback that returns true belongs to this function, which destroys
    // it below. After a false return the handle is dropped and not destroyed.
    if (showIcons && m_pfnIconCallback &&
        !m_pfnIconCallback(info.wID, &icon, m_pCallbackData, popup, position))
      icon = nullptr;
    ULONG_PTR item;
    if (info.fType & MFT_SEPARATOR) {
      item = AddOwnerDrawSeparator(this, info.fState, running);
    } else {
      ++running;
      item = info.hSubMenu ? AddOwnerDrawSubMenu(this, info.hSubMenu, YString(text), icon, info.fState, running)
                           : AddOwnerDrawText(this, info.wID, YString(text), icon, info.fState, running);
    }
    // If no record could be made, item is 0 and the entry still becomes owner-drawn; measuring
    // copes with that, and drawing treats it as a separator.
    SetMenuItemData(popup, item, static_cast<UINT>(position), true);
    // The record holds a copy made by CopyIcon, so the callback's icon is no longer needed.
    if (icon) DestroyIcon(icon);
  }
  return true;
}

bool YOwnerDrawMenu::OnUninitMenuPopup(HMENU, UINT) {
  // Records have to outlive the closing of a submenu, because the parent popup is still on screen
  // and draws from them. With a parent and one submenu open the depth goes 2, 1, 0, and only the
  // last step frees them.
  if (g_popupDepth > 0 && --g_popupDepth == 0) ClearMenuItemInfo(s_pActiveMenu);
  return true;
}

// Windows cannot match mnemonics for owner-drawn items by itself, so this does it from the
// records. A character after an ampersand executes the item; failing that, an item whose text
// starts with the character is only selected.
bool YOwnerDrawMenu::OnMenuChar(UINT character, UINT, HMENU popup, LRESULT* result) {
  if (!result) return false;
  // Code 27 is Escape and closes the menu.
  if (character == 27) {
    *result = MAKELRESULT(0, MNC_CLOSE);
    return true;
  }
  const int count = GetMenuItemCount(popup);
  // Exact character codes: "&F" answers F, not f.
  for (int position = 0; position < count; ++position) {
    ULONG_PTR data = 0;
    const YOwnerDrawItem* item = GetMenuItemData(popup, static_cast<UINT>(position), &data) ? ItemOf(data) : nullptr;
    if (!item || item->GetText().IsEmpty()) continue;
    const WCHAR* text = item->GetText().c_str();
    const WCHAR* amp = text;
    while (*amp && *amp != u'&') ++amp;
    // Only the first ampersand in the text is looked at, and the first matching item wins. The
    // test of *amp keeps amp[1] from reading past the terminator.
    if (*amp && amp[1] == character) {
      *result = MAKELRESULT(position, MNC_EXECUTE);
      return true;
    }
  }
  // A second loop rather than a test in the first, so that a mnemonic further down goes before a
  // first letter higher up.
  for (int position = 0; position < count; ++position) {
    ULONG_PTR data = 0;
    const YOwnerDrawItem* item = GetMenuItemData(popup, static_cast<UINT>(position), &data) ? ItemOf(data) : nullptr;
    if (item && !item->GetText().IsEmpty() && item->GetText().c_str()[0] == character) {
      *result = MAKELRESULT(position, MNC_SELECT);
      return true;
    }
  }
  *result = MAKELRESULT(0, MNC_IGNORE);
  // Still true without a match: the answer is then MNC_IGNORE, and the caller must not pass the
  // message on.
  return true;
}

// --- item records ---

namespace {

// Makes a record, owned by the menu's list, with its own copy of the icon. The three functions
// below add what differs between text, submenu and separator.
YOwnerDrawItem* NewItem(YOwnerDrawMenu* menu, const YString& text, HICON icon, UINT state, DWORD param) {
  // The nothrow form turns lack of memory into null, which the callers pass on as item data 0.
  auto* item = new (std::nothrow) YOwnerDrawItem;
  if (!item) return nullptr;
  item->m_icon.m_hIcon = icon ? CopyIcon(icon) : nullptr;
  item->m_bCheck = (state & MFS_CHECKED) != 0;
  item->m_bDisable = (state & MFS_DISABLED) != 0;
  item->m_bDefault = (state & MFS_DEFAULT) != 0;
  item->m_dwParam = param;
  try {
    item->m_strText = text;
    menu->m_items.push_back(item);
  } catch (...) {
    // Out of memory: no record, and the item keeps its data 0.
    item->Destroy();
    delete item;
    return nullptr;
  }
  return item;
}

}  // namespace

ULONG_PTR YOwnerDrawMenu::AddOwnerDrawText(YOwnerDrawMenu* menu, UINT_PTR commandId, const YString& text, HICON icon,
                                           UINT state, DWORD param) {
  // A null menu means the one being shown; if there is none, the result is 0 and nothing is
  // allocated.
  if (!menu) menu = s_pActiveMenu;
  if (!menu) return 0;
  YOwnerDrawItem* item = NewItem(menu, text, icon, state, param);
  if (!item) return 0;
  item->m_nID = commandId;
  return reinterpret_cast<ULONG_PTR>(item);
}

ULONG_PTR YOwnerDrawMenu::AddOwnerDrawSubMenu(YOwnerDrawMenu* menu, HMENU subMenu, const YString& text, HICON icon,
                                              UINT state, DWORD param) {
  if (!menu) menu = s_pActiveMenu;
  if (!menu) return 0;
  YOwnerDrawItem* item = NewItem(menu, text, icon, state, param);
  if (!item) return 0;
  // A submenu entry has no command id of its own to keep, so its handle serves as the id.
  item->m_nID = reinterpret_cast<UINT_PTR>(subMenu);
  item->m_hSubMenu = subMenu;
  return reinterpret_cast<ULONG_PTR>(item);
}

ULONG_PTR YOwnerDrawMenu::AddOwnerDrawSeparator(YOwnerDrawMenu* menu, UINT state, DWORD param) {
  if (!menu) menu = s_pActiveMenu;
  if (!menu) return 0;
  YOwnerDrawItem* item = NewItem(menu, YString(), nullptr, state, param);
  if (!item) return 0;
  // All bits set as the id, so a separator is not mistaken for a command.
  item->m_nID = ~static_cast<UINT_PTR>(0);
  item->m_bSeparator = true;
  item->m_bDisable = true;
  return reinterpret_cast<ULONG_PTR>(item);
}

void YOwnerDrawMenu::ClearMenuItemInfo(YOwnerDrawMenu* menu) {
  if (!menu) menu = s_pActiveMenu;
  if (!menu) return;
  ClearOwnerDrawItems(menu->m_items);
  // Resets the count as well, so a direct call starts the next menu from depth 0.
  g_popupDepth = 0;
}

void YOwnerDrawMenu::ClearOwnerDrawItems(YOwnerDrawItemList& items) {
  for (YOwnerDrawItem* item : items) {
    // The icon has to be freed through the record, so this comes before the delete.
    item->Destroy();
    delete item;
  }
  items.clear();
}

// Stores the item data and, on request, marks the item as owner-drawn. False means an empty popup
// or a failed menu call.
bool YOwnerDrawMenu::SetMenuItemData(HMENU popup, ULONG_PTR value, UINT position, bool makeOwnerDrawn) {
  if (position == kAllPositions) {
    const int count = GetMenuItemCount(popup);
    if (count <= 0) return false;
    position = static_cast<UINT>(count - 1);
  }
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  if (makeOwnerDrawn) {
    // MIIM_FTYPE replaces the whole type when set, so the current type is read first and the flag
    // added; otherwise a separator would lose its separator flag.
    info.fMask = MIIM_FTYPE;
    if (!GetMenuItemInfoW(popup, position, TRUE, &info)) return false;
    info.fType |= MFT_OWNERDRAW;
  }
  info.fMask |= MIIM_DATA;
  info.dwItemData = value;
  return SetMenuItemInfoW(popup, position, TRUE, &info) != FALSE;
}

bool YOwnerDrawMenu::GetMenuItemData(HMENU popup, UINT position, ULONG_PTR* value) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  const bool read = GetMenuItemInfoW(popup, position, TRUE, &info) != FALSE;
  // On failure the value becomes 0, which ItemOf reads as no record.
  if (value) *value = read ? info.dwItemData : 0;
  return read;
}

// --- measuring and drawing ---

bool YOwnerDrawMenu::OnMeasureItem(MEASUREITEMSTRUCT* measure) {
  if (!measure || measure->CtlType != ODT_MENU) return false;
  YISkinManager* skin = Skin();
  const YOwnerDrawItem* item = ItemOf(measure->itemData);
  YString text = item ? item->GetText() : YString();
  const bool separator = item && item->IsSeparator();
  // The padding goes onto a local copy, so the record's text stays as it is.
  if (!s_pActiveMenu || GetProperty(kPropShowAccelerators, 0))
    text += IsColorMenu() ? u"WMWMW" : u"WM";  // room for the accelerator column
  else if (text.IsEmpty())
    text += u"W";
  SIZE size;
  {
    YClientDC dc(m_hOwner);
    size = MeasureText(dc.m_hDC, text, false);
  }
  if (skin) {
    measure->itemHeight = static_cast<UINT>(skin->GetMenuItemHeight(size.cy, separator));
    measure->itemWidth = static_cast<UINT>(skin->GetMenuItemWidth(size.cx));
  } else {
    // The lower limits of 4 and 18 pixels keep an item visible and leave a 16 pixel icon room even
    // with a tiny font.
    measure->itemHeight = static_cast<UINT>(separator ? std::max<LONG>(size.cy / 2, 4) : std::max<LONG>(size.cy, 18));
    measure->itemWidth = static_cast<UINT>(size.cx + 20);
  }
  return true;
}

namespace {

// Once, whoever fetched the skin interface first: the colours are resolved and the gradation
// switch is looked up, so the skin's wish counts even after measuring came first.
void PrepareDrawing(HWND dcWindow, YISkinColors* colors, YISkinManager* skin) {
  if (g_drawingPrepared) return;
  // Set at once, so ResolveColors runs a single time even when there are no colours or no skin.
  g_drawingPrepared = true;
  if (colors) {
    colors->SetThemeWindow(dcWindow);
    colors->ResolveColors();
  }
  if (skin) skin->QueryInterface(IID_YISkinManagerGradation, reinterpret_cast<void**>(&g_gradation));
}

// What drawing one item needs, gathered before anything is drawn: the DC and the skin, the
// item and its state, its rectangles (R the item, C the icon column, T the text part, X where
// the text part starts) and its colours.
struct ItemPaint {
  HDC dc = nullptr;
  HWND dcWindow = nullptr;
  YISkinColors* colors = nullptr;
  YISkinManager* skin = nullptr;
  bool themeLoaded = false, vista = false, gradation = false, themed = false;
  YString text;
  bool separator = true, radio = false, isDefault = false;
  HICON icon = nullptr;
  int stripe = 0;
  RECT R{}, C{}, T{};
  int iconWidth = 16, textOffset = 0, separatorOffset = 0, X = 0;
  bool disabled = false, selected = false, checked = false;
  COLORREF stripeText[2] = {}, stripeBack[2] = {};
  COLORREF selectedText = 0, selectedBack = 0, disabledText = 0, separatorUpper = 0, separatorLower = 0;
  bool embossDisabled = false;

  // False means there is no skin or it did not draw this part, and the caller then paints its own
  // version. The numbers used are 1 and 2 for the stripes, 3 and 7 for selected rows, 4 for
  // separators, 5, 6, 8 and 9 for marks, 10 for a checked icon's frame and 11 for the icon column.
  bool Part(const RECT& rect, int number) const { return skin && skin->DrawMenuItemSkin(dc, &rect, number); }
};

ItemPaint GatherItemPaint(const DRAWITEMSTRUCT& draw) {
  ItemPaint p;
  p.dc = draw.hDC;
  p.dcWindow = WindowFromDC(p.dc);
  p.colors = Colors();
  if (p.colors) p.colors->SetThemeWindow(p.dcWindow);
  p.skin = Skin();
  PrepareDrawing(p.dcWindow, p.colors, p.skin);
  p.themeLoaded = ThemeLibraryLoaded();
  p.vista = IsVistaOrLater();
  // Without the extra interface the skin is taken to agree; Vista or later and a loaded theme
  // library are needed in either case.
  p.gradation = (g_gradation ? g_gradation->GetMenuItemUseVistaHighlight() : true) && p.vista && p.themeLoaded;

  const YOwnerDrawItem* item = ItemOf(draw.itemData);
  p.text = item ? item->GetText() : YString();
  // An item without a record counts as a separator, so no label is drawn for it.
  p.separator = !item || item->IsSeparator();
  p.radio = item && item->IsRadioCheck();
  p.isDefault = item && item->IsDefault();
  p.icon = item ? item->GetIconHandle() : nullptr;
  const DWORD param = item ? item->GetParam() : 0;
  // The first item has number 1 and gets stripe 0, the second has 2 and gets stripe 1.
  g_rowStripe = 1 - static_cast<int>(param & 1);
  p.stripe = g_rowStripe;

  p.R = draw.rcItem;
  p.iconWidth = p.skin ? p.skin->GetMenuIconWidth() : 16;
  // Without a skin the text starts at 16 + 6 = 22 pixels and X lies 16 + 4 = 20 pixels from the
  // item's left edge.
  p.textOffset = p.skin ? p.skin->GetMenuTextOffset() : p.iconWidth + 6;
  p.separatorOffset = p.skin ? p.skin->GetMenuSeparatorOffset() : p.textOffset;
  p.X = p.R.left + p.iconWidth + 4;
  if (p.colors) p.colors->SetThemeWindow(p.dcWindow);
  p.themed = p.colors && p.colors->IsThemeActive();

  // Disabled, selected and checked come from Windows' drawing request, not from the record, whose
  // flags date from the opening of the popup.
  p.disabled = (draw.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  p.selected = (draw.itemState & ODS_SELECTED) != 0;
  p.checked = (draw.itemState & ODS_CHECKED) != 0;

  p.stripeText[0] = MenuColor(p.colors, 25);
  p.stripeText[1] = MenuColor(p.colors, 26);
  p.stripeBack[0] = MenuColor(p.colors, 27);
  p.stripeBack[1] = MenuColor(p.colors, 28);
  // Text in the colour of its own stripe could not be read, so such a stripe gets a fixed
  // background instead.
  for (int i = 0; i < 2; ++i)
    if (p.stripeBack[i] == p.stripeText[i]) p.stripeBack[i] = 0xE1EDEF;
  p.selectedText = MenuColor(p.colors, 29);
  p.selectedBack = MenuColor(p.colors, 30);
  p.disabledText = MenuColor(p.colors, 31);
  p.embossDisabled = p.colors && p.colors->GetColorSource(31) == 3;
  p.separatorUpper = MenuColor(p.colors, 32);
  p.separatorLower = MenuColor(p.colors, 33);
  return p;
}

// The icon column is the skin's part 11; without it the text part takes the whole item.
// Returns whether the skin drew the separator itself.
bool DrawItemBackground(ItemPaint& p) {
  p.C = p.R;
  p.C.right = p.X;
  p.T = p.R;
  p.T.left = p.X;
  if (!p.Part(p.C, 11)) p.T = p.R;

  bool separatorBySkin = false;
  if (p.separator || !p.selected) {
    bool drawn;
    if (p.separator) {
      // Filled before the skin draws, so the row's colour is there where the skin's separator
      // leaves gaps, or if it draws nothing.
      Fill(p.dc, p.T, p.stripeBack[p.stripe]);
      drawn = separatorBySkin = p.Part(p.R, 4);
    } else {
      drawn = p.Part(p.T, p.stripe == 0 ? 1 : 2);
      if (!drawn) Fill(p.dc, p.T, p.stripeBack[p.stripe]);
    }
    if (!drawn && p.gradation) YOwnerDrawMenu::DrawMenuItemVerticalBorder(p.dc, p.X, p.T.top, p.T.bottom);
  } else if (!(p.disabled && p.Part(p.R, 3)) && !p.Part(p.R, 7)) {
    if (p.gradation) {
      YOwnerDrawMenu::DrawMenuItemVerticalBorder(p.dc, p.X, p.R.top, p.R.bottom);
      YOwnerDrawMenu::DrawMenuItemVerticalGradation(p.dc, &p.R, 4, p.X);
    } else if (!(p.disabled && p.vista)) {
      Fill(p.dc, p.T, p.selectedBack);
    }
  }
  return separatorBySkin;
}

void DrawItemIcon(const ItemPaint& p) {
  if (!p.icon) return;
  if (p.checked) p.Part(p.C, 10);  // the skin's frame of a checked icon
  // Centres a 16 by 16 icon in the column but never starts it outside the item: a column from 0 to
  // 20 puts it at 20 / 2 - 8 = 2.
  const POINT at{std::max<LONG>(p.R.left, (p.C.left + p.C.right) / 2 - 8),
                 std::max<LONG>(p.R.top, (p.C.top + p.C.bottom) / 2 - 8)};
  YBrushT brush;
  brush.CreateSolidBrush(0xCACACA);
  brush.SelectObject(p.dc);
  YOwnerDrawMenu* active = YOwnerDrawMenu::s_pActiveMenu;
  // Disabled icons are drawn in one colour with the brush unless the menu's property asks for
  // their own colours.
  const bool colorDisabled = active && active->GetProperty(YOwnerDrawMenu::kPropColorDisabledIcons, 0);
  YOwnerDrawMenu::DrawIconImpl(p.dc, brush.GetHandle(), p.icon, at, 16, 16, p.disabled && !colorDisabled);
}

// The gradation highlight is light, so a selected item on it keeps its normal text colour; the
// selected colour is for the solid highlight.
COLORREF ItemTextColor(const ItemPaint& p) {
  return p.disabled ? p.disabledText
         : (!p.selected || (p.gradation && !p.separator)) ? p.stripeText[p.stripe]
                                                          : p.selectedText;
}

// A checked item without an icon: the skin's check or radio mark, else one drawn in Marlett.
void DrawCheckMark(const ItemPaint& p, COLORREF textColor) {
  if (!p.checked || p.icon) return;
  RECT glyph{p.R.left, p.R.top, p.iconWidth + 4, p.R.bottom};
  // The parts for a selected item lie three above the normal ones: 5 and 8 for a check, 6 and 9
  // for a radio mark.
  const int number = p.radio ? (p.selected ? 9 : 6) : (p.selected ? 8 : 5);
  if (p.Part(glyph, number)) return;
  if (p.gradation) {
    RECT frame = glyph;
    frame.right -= 2;
    FramedRoundRect(p.dc, frame, 4, 0xD6CFCC, 0xF3F1EC);
    SetTextColor(p.dc, 0xA1120C);
  }
  const int height = p.themeLoaded ? (p.radio ? 12 : 15) : (p.radio ? 10 : 12);
  HFONT marlett = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, 0, 0, 0, 0, u"Marlett");
  HGDIOBJ oldFont = SelectObject(p.dc, marlett);
  DrawTextW(p.dc, p.radio ? u"n" : u"a", 1, &glyph, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SelectObject(p.dc, oldFont);
  DeleteObject(marlett);
  // The gradation branch changed the text colour, and the label drawn next relies on the item's
  // own.
  SetTextColor(p.dc, textColor);
}

// The label, and after a tab its accelerator at the right while the menu shows accelerators;
// a disabled item of an embossing skin gets its light copy first.
void DrawItemLabel(const ItemPaint& p, COLORREF textColor) {
  const SIZE size = MeasureText(p.dc, p.text, p.isDefault);
  const std::u16string whole(p.text.c_str(), p.text.GetLength());
  std::u16string label = whole;
  std::u16string accelerator;
  // For "Open", a tab and "Ctrl+O" the label is "Open" and the accelerator "Ctrl+O" with four
  // spaces after it. As it is drawn flush right, those spaces keep it off the item's edge.
  const std::size_t tab = whole.find(u'\t');
  if (tab != std::u16string::npos) {
    label = whole.substr(0, tab);
    std::size_t rest = tab;
    while (rest < whole.size() && (whole[rest] == u'\t' || whole[rest] == u'\n')) ++rest;
    if (rest < whole.size()) accelerator = whole.substr(rest) + u"    ";
  }
  YOwnerDrawMenu* active = YOwnerDrawMenu::s_pActiveMenu;
  // Cut off here and not in the record, so the property can change between two drawings.
  if (active && !active->GetProperty(YOwnerDrawMenu::kPropShowAccelerators, 0)) accelerator.clear();
  // Centres the text by hand: in a row 22 high, text 16 high starts 3 pixels down.
  const int down = ((p.R.bottom - p.R.top) - size.cy) / 2;
  const RECT labelRect = Moved(p.R, p.textOffset, down);
  const RECT acceleratorRect = Moved(p.R, 0, down);
  // Made once for label, accelerator and their light copies, and deleted at the end; other items
  // use the shared menu font through DrawTextImpl.
  HFONT bold = p.isDefault ? WeightedFont(p.dc, FW_BOLD) : nullptr;
  auto drawText = [&](const std::u16string& s, RECT rect, UINT format) {
    if (s.empty()) return;
    if (bold) {
      HGDIOBJ old = SelectObject(p.dc, bold);
      DrawTextW(p.dc, s.c_str(), static_cast<int>(s.size()), &rect, format);
      SelectObject(p.dc, old);
    } else {
      YOwnerDrawMenu::DrawTextImpl(p.dc, YString(s.c_str()), &rect, format);
    }
  };
  // The light copy goes one pixel right and down and must come first, so that the real text lies
  // over it. Themed and selected items do without it.
  if (p.embossDisabled && !p.themed && p.disabled && !p.selected) {
    SetTextColor(p.dc, p.separatorLower);
    drawText(label, Moved(labelRect, 1, 1), DT_SINGLELINE | DT_EXPANDTABS);
    drawText(accelerator, Moved(acceleratorRect, 1, 1), DT_SINGLELINE | DT_RIGHT);
    SetTextColor(p.dc, textColor);
  }
  drawText(label, labelRect, DT_SINGLELINE | DT_EXPANDTABS);
  drawText(accelerator, acceleratorRect, DT_SINGLELINE | DT_RIGHT);
  if (bold) DeleteObject(bold);
}

void DrawSeparatorLine(const ItemPaint& p) {
  // Two lines side by side, the upper in one colour and the lower in another, look engraved. An
  // item from 0 to 9 has them at 4 and 5.
  const int y = (p.R.top + p.R.bottom) / 2;
  const int from = p.gradation ? p.X + 2 + p.R.left : p.R.left + p.separatorOffset;
  const int to = p.R.right - p.R.left;
  Line(p.dc, from, y, to, y, p.separatorUpper);
  Line(p.dc, from, y + 1, to, y + 1, p.separatorLower);
}

}  // namespace

// Gathers everything first, then paints from back to front: background, icon, mark, and last the
// label or separator line.
bool YOwnerDrawMenu::OnDrawItem(DRAWITEMSTRUCT* draw) {
  if (!draw || draw->CtlType != ODT_MENU) return false;
  ItemPaint p = GatherItemPaint(*draw);
  const bool separatorBySkin = DrawItemBackground(p);
  DrawItemIcon(p);
  const COLORREF textColor = ItemTextColor(p);
  const COLORREF oldText = SetTextColor(p.dc, textColor);
  // Transparent mode keeps the text from painting a box over the background just drawn.
  const int oldMode = SetBkMode(p.dc, TRANSPARENT);
  const COLORREF oldBack = SetBkColor(p.dc, p.selected ? p.selectedBack : p.stripeBack[p.stripe]);
  DrawCheckMark(p, textColor);
  if (!p.separator) {
    DrawItemLabel(p, textColor);
  } else if (!separatorBySkin) {
    DrawSeparatorLine(p);
  }
  // The DC belongs to the sender of the message, so its colours and mode go back to what they
  // were.
  SetTextColor(p.dc, oldText);
  SetBkMode(p.dc, oldMode);
  SetBkColor(p.dc, oldBack);
  if (p.themed)
    if (YThemeManager* themes = YyxGetThemeManager()) themes->CloseThemeData(p.dcWindow);
  return true;
}

// Draws in the shared menu font, which is selected back out but not deleted; without one the DC's
// current font is used. The result is the text height from DrawTextW.
int YOwnerDrawMenu::DrawTextImpl(HDC dc, const YString& text, RECT* rect, UINT format) {
  HFONT font = MenuFont();
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  const int result = DrawTextW(dc, text.c_str(), static_cast<int>(text.GetLength()), rect, format);
  if (font) SelectObject(dc, old);
  return result;
}

void YOwnerDrawMenu::DrawIconImpl(HDC dc, HBRUSH brush, HICON icon, POINT point, int width, int height,
                                  bool monochrome) {
  const UINT flags = DST_ICON | (monochrome ? DSS_MONO : 0);
  // DrawStateW uses the brush only with DSS_MONO, so a coloured icon gets none.
  HBRUSH use = monochrome ? brush : nullptr;
  // Drawn twice over, as the menu has always done, for a denser monochrome image.
  for (int i = 0; i < 2; ++i)
    DrawStateW(dc, use, nullptr, reinterpret_cast<LPARAM>(icon), 0, point.x, point.y, width, height, flags);
}

// Draws the groove between icon column and text: a darker column at x and a white one beside it.
// The row at bottom is left out.
void YOwnerDrawMenu::DrawMenuItemVerticalBorder(HDC dc, int x, int top, int bottom) {
  Line(dc, x, top, x, bottom, 0xE3E1E1);
  Line(dc, x + 1, top, x + 1, bottom, 0xFFFFFF);
}

void YOwnerDrawMenu::DrawMenuItemVerticalGradation(HDC dc, const RECT* rect, int corner, int x) {
  static const COLORREF kRamp[22] = {0xF5F2EC, 0xF5F2EC, 0xF4F0E8, 0xF4F0E8, 0xF4F0E8, 0xF4F0E8, 0xF4F0E6, 0xF4F0E5,
                                     0xF4EFE4, 0xF4EEE2, 0xF4EEE1, 0xF4EEE1, 0xF4EEDF, 0xF4EDDE, 0xF4EDDC, 0xF4EDDD,
                                     0xF4EDDB, 0xF4ECDB, 0xF4ECDB, 0xF4ECDB, 0xF5F0E4, 0xF5F0E4};
  static const COLORREF kLeftColumn[22] = {0xE5D2A1, 0xEBE8E1, 0xE9E5DC, 0xE9E5DC, 0xE9E5DC, 0xE9E5DC,
                                           0xE9E5DA, 0xE9E5D9, 0xE9E4D8, 0xE9E3D6, 0xE9E3D5, 0xE9E3D5,
                                           0xE9E3D3, 0xE9E2D2, 0xE9E2D0, 0xE9E2D1, 0xE9E2CF, 0xE9E1CF,
                                           0xE9E1CF, 0xE9E1CF, 0xEBE6D9, 0xE5D2A1};
  static const COLORREF kRightColumn[22] = {0xF2DFAF, 0xFFFCF6, 0xFFFBF3, 0xFFFBF3, 0xFFFBF3, 0xFFFBF3,
                                            0xFFFBF1, 0xFFFBF0, 0xFFFAEF, 0xFFF9ED, 0xFFF9EC, 0xFFF9EC,
                                            0xFFF9EA, 0xFFF8E9, 0xFFF8E7, 0xFFF8E8, 0xFFF8E6, 0xFFF7E6,
                                            0xFFF7E6, 0xFFF7E6, 0xFFFAEE, 0xF2DFAF};
  if (!rect) return;
  const RECT& r = *rect;
  FramedRoundRect(dc, r, corner, 0xEBD8A8, 0xF3F1EC);
  // The ramp covers the rows inside the frame, at most 22. An item 22 high has 20 such rows, so n
  // is 19 and the lines run from top + 1 to top + 20; a higher item keeps the frame's fill below
  // the ramp.
  const int n = std::min<int>(r.bottom - r.top - 2, 22) - 1;
  // An item too low for a ramp (under three rows) keeps the rounded frame only.
  if (n >= 0) {
    // The first and last lines are a pixel shorter at each end, to leave the rounded corners
    // alone.
    Line(dc, r.left + 2, r.top + 1, r.right - 2, r.top + 1, kRamp[0]);
    for (int i = 1; i < n; ++i) Line(dc, r.left + 1, r.top + 1 + i, r.right - 1, r.top + 1 + i, kRamp[i]);
    Line(dc, r.left + 2, r.top + 1 + n, r.right - 2, r.top + 1 + n, kRamp[n]);
  }
  // The groove is drawn last, over the ramp, with a colour for each row. Its 22 rows begin at the
  // item's top edge, so in an item 22 high they include both frame rows.
  for (int i = 0; i < 22; ++i) {
    SetPixel(dc, x, r.top + i, kLeftColumn[i]);
    SetPixel(dc, x + 1, r.top + i, kRightColumn[i]);
  }
}
