// Icons and cursors: objects that hold a colour bitmap and an AND mask, made from bitmaps or
// files, copied, drawn at any size and destroyed; the standard icons and cursors of the system
// (drawn by the platform), the current cursor and the cursor position. Icon handles are not GDI
// objects: DeleteObject refuses them and DestroyIcon refuses bitmaps. Any thread.
#pragma once

#include "platform/gdi/types.h"

using HCURSOR = HICON;

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;

#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) ((LPCWSTR)((ULONG_PTR)((WORD)(i))))
#endif

// Standard icons (the same ids serve LoadImageW as OIC_*).
#ifndef IDI_APPLICATION
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#endif
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// Standard cursors.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZE MAKEINTRESOURCEW(32640)
#define IDC_ICON MAKEINTRESOURCEW(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)

// LoadImageW and CopyImage.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_COPYFROMRESOURCE 0x00004000
#define LR_SHARED 0x00008000

// DrawIconEx.
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010

#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_INVALID_ICON_HANDLE 1403L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

TW_PLATFORM_API HICON CreateIconIndirect(PICONINFO info);
TW_PLATFORM_API BOOL GetIconInfo(HICON icon, PICONINFO info);
TW_PLATFORM_API HICON CopyIcon(HICON icon);
TW_PLATFORM_API HICON DuplicateIcon(HINSTANCE instance, HICON icon);
TW_PLATFORM_API BOOL DestroyIcon(HICON icon);
TW_PLATFORM_API BOOL DestroyCursor(HCURSOR cursor);
TW_PLATFORM_API HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);
TW_PLATFORM_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFreeBrush,
                                UINT flags);
TW_PLATFORM_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
TW_PLATFORM_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
TW_PLATFORM_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
TW_PLATFORM_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

// The cursor of the process (headless: a value only) and the pointer position that
// GetCursorPos answers.
TW_PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
TW_PLATFORM_API HCURSOR GetCursor();
TW_PLATFORM_API BOOL SetCursorPos(int x, int y);

// The cursor's display count: ShowCursor raises (TRUE) or lowers it and answers the new count;
// the cursor shows while the count is 0 or more, which GetCursorInfo reports as CURSOR_SHOWING
// with the current cursor and the pointer position. The count starts at 0 and comes back to 0
// when the platform state resets. GetCursorInfo wants cbSize = sizeof(CURSORINFO).
#define CURSOR_SHOWING 0x00000001
struct CURSORINFO {
  DWORD cbSize;
  DWORD flags;
  HCURSOR hCursor;
  POINT ptScreenPos;
};
using PCURSORINFO = CURSORINFO*;
TW_PLATFORM_API int ShowCursor(BOOL show);
TW_PLATFORM_API BOOL GetCursorInfo(PCURSORINFO info);
