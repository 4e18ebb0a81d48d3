// The shell's part of drag and drop: the CF_HDROP block (DROPFILES) and DragQueryFileW, the
// file group descriptor of virtual files, the standard FORMATETC enumerator, and the drag-image
// helper's interfaces. The drag-image helper class itself is absent here: CoCreateInstance of
// CLSID_DragDropHelper fails with REGDB_E_CLASSNOTREG, and drags go without an image.
#pragma once

#include "platform/com/dragdrop.h"

// --- CF_HDROP ---
TW_DECLARE_HANDLE(HDROP);

// The head of a CF_HDROP block: the file names follow at pFiles bytes from its start, each
// ended by a zero character, the list by another one; UTF-16 when fWide, else ANSI.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20, "the file list of a CF_HDROP block starts 20 bytes in");

// With index 0xFFFFFFFF the number of files; otherwise the length of that file's name without
// the terminator, copied into `file` (cut to `capacity` - 1 characters and terminated) when
// `file` is given. 0 for a null or malformed block or an index past the last file.
TW_PLATFORM_API UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT capacity);

// Files dropped on a window that accepts them (DragAcceptFiles) arrive as a posted WM_DROPFILES
// whose wParam is a CF_HDROP block of the receiver's, at the drop's point in its client area: from
// a drag of this process (DoDragDrop) and, once the window is on the screen, from other programs.
// A registered drop target (RegisterDragDrop) of the window or of a window below it takes the
// drop first.
#define WM_DROPFILES 0x0233
#define WS_EX_ACCEPTFILES 0x00000010L
// Sets or clears the window's WS_EX_ACCEPTFILES.
TW_PLATFORM_API void DragAcceptFiles(HWND window, BOOL accept);
// Frees the block of a WM_DROPFILES, once the receiver has read it.
TW_PLATFORM_API void DragFinish(HDROP drop);
// The drop's point in the client coordinates of the window it reached; TRUE when it lies in the
// client area, FALSE for the frame or a malformed block.
TW_PLATFORM_API BOOL DragQueryPoint(HDROP drop, POINT* point);

// --- virtual files ---
#define FD_ATTRIBUTES 0x00000004
#define FD_FILESIZE 0x00000040
#define FD_WRITESTIME 0x00000020
#define FD_UNICODE 0x80000000

struct SIZEL {
  LONG cx;
  LONG cy;
};

struct FILEDESCRIPTORW {
  DWORD dwFlags;
  CLSID clsid;
  SIZEL sizel;
  POINTL pointl;
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  WCHAR cFileName[MAX_PATH];
};
static_assert(sizeof(FILEDESCRIPTORW) == 592, "file descriptors are 592 bytes apart");

// The block of the "FileGroupDescriptorW" format: a count, then that many descriptors.
struct FILEGROUPDESCRIPTORW {
  UINT cItems;
  FILEDESCRIPTORW fgd[1];
};

// --- the standard FORMATETC enumerator ---
// An enumerator over a copy of the `count` formats (target devices are not copied: the copies
// carry none). E_INVALIDARG for a null out-pointer or a null list with a count.
TW_PLATFORM_API HRESULT SHCreateStdEnumFmtEtc(UINT count, const FORMATETC formats[], IEnumFORMATETC** enumerator);

// --- the drag-image helper ---
struct SHDRAGIMAGE {
  SIZE sizeDragImage;
  POINT ptOffset;
  HBITMAP hbmpDragImage;
  COLORREF crColorKey;
};
using LPSHDRAGIMAGE = SHDRAGIMAGE*;

class IDragSourceHelper : public IUnknown {
 public:
  STDMETHOD(InitializeFromBitmap)(LPSHDRAGIMAGE image, IDataObject* data) = 0;
  STDMETHOD(InitializeFromWindow)(HWND hwnd, POINT* point, IDataObject* data) = 0;
};
TW_DECLARE_INTERFACE_ID(IDragSourceHelper, "DE5BF786-477A-11D2-839D-00C04FD918D0")

class IDropTargetHelper : public IUnknown {
 public:
  STDMETHOD(DragEnter)(HWND target, IDataObject* data, POINT* point, DWORD effect) = 0;
  STDMETHOD(DragLeave)() = 0;
  STDMETHOD(DragOver)(POINT* point, DWORD effect) = 0;
  STDMETHOD(Drop)(IDataObject* data, POINT* point, DWORD effect) = 0;
  STDMETHOD(Show)(BOOL show) = 0;
};
TW_DECLARE_INTERFACE_ID(IDropTargetHelper, "4657278B-411B-11D2-839A-00C04FD918D0")

inline constexpr CLSID CLSID_DragDropHelper = tw::GuidFromText("4657278A-411B-11D2-839A-00C04FD918D0");
