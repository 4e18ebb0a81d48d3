// The menu table shared by the menu functions and the menu loop: menus by handle, each with its
// items, under one lock (MenuLock). Code holding MenuLock() never sends a message and never takes
// UserLock().
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user.h"

namespace tw::user {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_ flags
  UINT state = 0;          // MFS_ flags
  UINT id = 0;
  HMENU subMenu = nullptr;
  HBITMAP checkedBitmap = nullptr;
  HBITMAP uncheckedBitmap = nullptr;
  HBITMAP itemBitmap = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
};

struct Menu {
  bool popup = false;
  HWND systemOf = nullptr;  // the window whose system menu this is
  std::vector<MenuItem> items;
  DWORD style = 0;
  UINT maxHeight = 0;
  HBRUSH background = nullptr;
  DWORD helpId = 0;
  ULONG_PTR menuData = 0;
};

std::mutex& MenuLock();
// With MenuLock() held; null for a handle that is no menu.
Menu* FindMenuLocked(HMENU menu);
// A copy of the menu's items (empty for no menu), taken under the lock.
std::vector<MenuItem> MenuItemsOf(HMENU menu, bool* isMenu = nullptr);
// Whether a menu loop runs in this process: it takes the keyboard, also from a window of
// another process that holds the focus. Any thread.
bool MenuLoopRunning();
// The window whose system menu the menu is, null for other menus.
HWND SystemMenuWindow(HMENU menu);
// Brings a system menu's item states in line with its window's state.
void RefreshSystemMenu(HMENU menu);

}  // namespace tw::user
