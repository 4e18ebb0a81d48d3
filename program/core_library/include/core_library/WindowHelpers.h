// Small operations on native windows that the core shares: the handle behind a window object or
// a named widget, showing a top-level window where the window-order plug-in places it, and
// whether a popup menu is open. They work on the caller's UI thread and keep nothing.
#pragma once

#include <string>

#include "core_library/YzIWindow.h"
#include "platform/atl/string.h"
#include "platform/user.h"

// The window of a window object whose handle object is a window (type 0x10001); null otherwise.
HWND GetHwndFromWindow(YzIWindow* window);
// The window of the widget registered with WidgetService under the name; null when the service,
// the widget, its window interface or its handle is missing.
HWND GetWidgetHwnd(LPCWSTR name);
// Reads the "rect" attribute of the element of that id in the "MainWindow" widget's tree into
// the rectangle (client coordinates of the main window), whose values stay where the attribute
// cannot be read. S_OK once the element was found; E_POINTER when the name, the rectangle, the
// service, the widget window or the element is missing.
HRESULT GetMainWindowWidgetRect(LPCWSTR elementName, RECT* rect);
// Shows (non-zero flag) the window right below the window that WindowOrderManager places it
// after, without activating it, and once more from a task of TaskService; hides it for flag 0.
// Without an answer of the manager the flag goes to ShowWindow; without the manager nothing is
// done.
void ShowWindowInZOrder(HWND window, int show);
void ShowHandleWindowInZOrder(YzIHandle* handle, int show);
// Gives a layered window (WS_EX_LAYERED) the bitmap as its contents at (x, y) with the size,
// blended per pixel with the constant alpha on top; the result of UpdateLayeredWindow. The
// bitmap is 32-bit with premultiplied alpha and stays the caller's.
BOOL UpdateLayeredWindowFromBitmap(HWND window, HBITMAP bitmap, int x, int y, int width, int height, BYTE alpha);
// The same where the window is now.
BOOL UpdateLayeredWindowInPlace(HWND window, HBITMAP bitmap, int width, int height, BYTE alpha);
// The text cut to fit `width` units of four pixels, measured in the menu font of the non-client
// metrics in the "MainWindow" widget's window (the screen without one): the longest prefix that
// fits with "..." after it, or the text itself when it fits. A width of 0 (or less) gives the
// empty text, a width narrower than "..." that many dots, and no font the first `width`
// characters. A surrogate pair is never cut.
CStringW EllipsizeTextToWidth(const CStringW& text, int width);
// Whether a visible top-level menu window ("#32768") exists.
bool IsPopupMenuOpen();
// Shows the input box modally over the active window: the message and caption when given, the
// edit field with the default text only when one is given, and the two button texts when both
// are given. The entered text after OK; the empty text after Cancel, a close or a failure.
void ShowInputBox(std::u16string& text, LPCWSTR message, LPCWSTR caption, LPCWSTR defaultText, LPCWSTR okText,
                  LPCWSTR cancelText);
