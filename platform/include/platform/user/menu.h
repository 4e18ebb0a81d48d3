// Menus: menu handles with their items (text, command, submenu, type and state flags, item
// data), the window's menu and system menu, and TrackPopupMenu's modal menu loop on the calling
// thread. The loop sends the owner the menu messages in the Windows order, shows each popup as a
// window of class "#32768" (owner-drawn items are measured and drawn by the owner), and takes
// keys and mouse input of the thread while it runs. Menus may be read and changed from any
// thread; a menu loop runs on the thread that called TrackPopupMenu.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base.h"

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
using LPMENUITEMINFOW = MENUITEMINFOW*;
using LPCMENUITEMINFOW = const MENUITEMINFOW*;

struct MENUINFO {
  DWORD cbSize;
  DWORD fMask;
  DWORD dwStyle;
  UINT cyMax;
  HBRUSH hbrBack;
  DWORD dwContextHelpID;
  ULONG_PTR dwMenuData;
};
using LPMENUINFO = MENUINFO*;
using LPCMENUINFO = const MENUINFO*;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

struct MENUGETOBJECTINFO {
  DWORD dwFlags;
  UINT uPos;
  HMENU hmenu;
  PVOID riid;
  PVOID pvObj;
};
using PMENUGETOBJECTINFO = MENUGETOBJECTINFO*;

// --- messages of the menu loop ---
#define WM_INITMENU 0x0116
#define WM_MENUSELECT 0x011F
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212

// --- MF_ flags of AppendMenu, InsertMenu, ModifyMenu and GetMenuState ---
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L

// --- MENUITEMINFO ---
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

// --- MENUINFO ---
#define MIM_MAXHEIGHT 0x00000001
#define MIM_BACKGROUND 0x00000002
#define MIM_HELPID 0x00000004
#define MIM_MENUDATA 0x00000008
#define MIM_STYLE 0x00000010
#define MIM_APPLYTOSUBMENUS 0x80000000L
#define MNS_NOCHECK 0x80000000
#define MNS_MODELESS 0x40000000
#define MNS_DRAGDROP 0x20000000
#define MNS_AUTODISMISS 0x10000000
#define MNS_NOTIFYBYPOS 0x08000000
#define MNS_CHECKORBMP 0x04000000

// --- TrackPopupMenu ---
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#define TPM_NOANIMATION 0x4000L

// --- WM_MENUCHAR answers (high word; the low word is the item's position) ---
#ifndef MAKELRESULT
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#endif
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// --- system commands (WM_SYSCOMMAND and the system menu) ---
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#define ERROR_POPUP_ALREADY_ACTIVE 1446L
#define ERROR_CHILD_WINDOW_NOMENU 1436L

// --- menu handles and items ---
TW_PLATFORM_API HMENU CreateMenu();
TW_PLATFORM_API HMENU CreatePopupMenu();
// Destroys the menu and, with it, every submenu its items hold.
TW_PLATFORM_API BOOL DestroyMenu(HMENU menu);
TW_PLATFORM_API BOOL IsMenu(HMENU menu);
TW_PLATFORM_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
TW_PLATFORM_API BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
TW_PLATFORM_API BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
TW_PLATFORM_API BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
TW_PLATFORM_API BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
TW_PLATFORM_API BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
TW_PLATFORM_API int GetMenuItemCount(HMENU menu);
TW_PLATFORM_API UINT GetMenuItemID(HMENU menu, int position);
TW_PLATFORM_API HMENU GetSubMenu(HMENU menu, int position);
TW_PLATFORM_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags);
TW_PLATFORM_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// RemoveMenu keeps an item's submenu alive; DeleteMenu destroys it.
TW_PLATFORM_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
TW_PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
TW_PLATFORM_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
TW_PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
TW_PLATFORM_API BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
TW_PLATFORM_API BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
TW_PLATFORM_API UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
TW_PLATFORM_API BOOL GetMenuInfo(HMENU menu, LPMENUINFO info);
TW_PLATFORM_API BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info);

// --- the window's menus ---
// The window's own copy of the standard system menu, made on first use; revert drops the copy
// and answers null.
TW_PLATFORM_API HMENU GetSystemMenu(HWND hwnd, BOOL revert);
TW_PLATFORM_API BOOL SetMenu(HWND hwnd, HMENU menu);
TW_PLATFORM_API HMENU GetMenu(HWND hwnd);
TW_PLATFORM_API BOOL DrawMenuBar(HWND hwnd);

// --- the menu loop ---
// Runs the popup at (x, y) until an item is chosen or the menu is dismissed. With TPM_RETURNCMD
// the chosen command (0 for none) is returned and nothing is posted; otherwise WM_COMMAND (or
// WM_SYSCOMMAND for a system menu) is posted to the owner and the result is nonzero.
TW_PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                    const RECT* reservedRect);
TW_PLATFORM_API BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the running menu loop (of any thread) as a click outside it does.
TW_PLATFORM_API BOOL EndMenu();

namespace tw {

// One item of a shown popup as the menu loop laid it out, for the scripts of tests.
struct PopupMenuItemInfo {
  UINT id;        // the command; for a submenu item the position holds the submenu
  HMENU subMenu;  // null unless the item opens a submenu
  UINT type;      // MFT_ flags
  UINT state;     // MFS_ flags
  std::u16string text;
  RECT screenRect;  // where the item lies on the screen
};
// A popup the menu loop has just shown.
struct PopupMenuInfo {
  HMENU menu;
  HWND window;  // the "#32768" popup window
  HWND owner;
  int level;  // 0 for the tracked menu, 1 for its submenu, ...
  std::vector<PopupMenuItemInfo> items;
};
// Called on the loop's thread each time a popup is shown. It may press keys (InjectKey), click
// (InjectMouse), choose an item (ChooseMenuItem) or leave the popup open; the loop then goes on
// with whatever is queued. Without a script, a loop whose queue runs empty ends as Escape at
// every level does (nothing chosen), so nothing blocks without a display.
using MenuScript = std::function<void(const PopupMenuInfo&)>;
TW_PLATFORM_API void SetMenuScript(MenuScript script);
// Chooses the item at the position of a shown popup, as a click on it does (queued: the loop
// acts on it in turn). False when the window is no popup of a running menu loop.
TW_PLATFORM_API bool ChooseMenuItem(HWND popupWindow, UINT position);

}  // namespace tw
