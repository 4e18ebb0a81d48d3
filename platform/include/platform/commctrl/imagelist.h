// Image lists: a row of equal-sized images, each with an optional transparency mask, drawn into
// any DC and saved to or read from a stream. Images are kept as 32-bit pixels whatever colour
// depth the list was made with; the depth only decides whether the images' alpha is honoured.
// A list may be used from any thread, one thread at a time; a handle that is not a live list
// gives the failure answer, never a crash.
//
// Stream format of ImageList_Write and ImageList_Read (all numbers little-endian):
//   offset  size  field
//   0       4     magic "TWIL"
//   4       2     format version, 1
//   6       2     reserved, 0
//   8       4     ILC_ flags the list was made with
//   12      4     image width  (1 to 4096)
//   16      4     image height (1 to 4096)
//   20      4     image count  (0 to 65535)
//   24      4     growth count
//   28      4     background colour (COLORREF, CLR_NONE for none)
//   32      ...   per image: width x height pixels, top row first, 4 bytes each (B, G, R, A);
//                 then, when the flags hold ILC_MASK, per image: height rows of
//                 (width + 7) / 8 bytes, bit 7 of the first byte the leftmost pixel, 1 where
//                 the image is transparent.
// ImageList_Read reads exactly that many bytes and no more; a short, damaged or oversized
// record gives null and no list.
#pragma once

#include "platform/com/stream.h"
#include "platform/commctrl/common.h"
#include "platform/gdi/types.h"

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILC_PALETTE 0x00000800
#define ILC_MIRROR 0x00002000
#define ILC_PERITEMMIRROR 0x00008000

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_OVERLAYMASK 0x00000F00
#define ILD_PRESERVEALPHA 0x00001000
#define ILD_SCALE 0x00002000
#define ILD_DPISCALE 0x00004000
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50

#define CLR_HILIGHT CLR_DEFAULT

struct IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
};

// A new list of width x height images; initial and growth counts only size its storage.
TW_PLATFORM_API HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
TW_PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST list);
TW_PLATFORM_API int ImageList_GetImageCount(HIMAGELIST list);
// Grows the list with blank, transparent images or drops images from its end.
TW_PLATFORM_API BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
// Cuts the bitmap into images of the list's width (as many as fit, at least one) and appends
// them; a white mask pixel is transparent. The index of the first new image, -1 on failure.
// The caller keeps both bitmaps.
TW_PLATFORM_API int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As ImageList_Add, with every pixel of the mask colour transparent (CLR_DEFAULT: the colour of
// the top-left pixel).
TW_PLATFORM_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
// Index -1 appends; the icon is copied (scaled to the list's size), the caller keeps it.
TW_PLATFORM_API int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
#define ImageList_AddIcon(list, icon) ImageList_ReplaceIcon(list, -1, icon)
TW_PLATFORM_API BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Index -1 removes every image.
TW_PLATFORM_API BOOL ImageList_Remove(HIMAGELIST list, int index);
#define ImageList_RemoveAll(list) ImageList_Remove(list, -1)
// A new icon of the image, which the caller destroys.
TW_PLATFORM_API HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
TW_PLATFORM_API BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// width and height 0 draw the whole image; a smaller size draws its top-left part, a larger one
// draws the image at its own size unless ILD_SCALE stretches it. background CLR_NONE draws the
// transparent part transparent, CLR_DEFAULT uses the list's background colour; foreground is
// the colour ILD_BLEND25 and ILD_BLEND50 blend with (CLR_DEFAULT: COLOR_HIGHLIGHT, CLR_NONE:
// the destination shows through).
TW_PLATFORM_API BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int width, int height,
                                      COLORREF background, COLORREF foreground, UINT style);
// The list's own bitmaps (images side by side in one row; no mask bitmap without ILC_MASK),
// valid until the list next changes; the caller must not delete or select them.
TW_PLATFORM_API BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
TW_PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Changes the image size and removes every image.
TW_PLATFORM_API BOOL ImageList_SetIconSize(HIMAGELIST list, int width, int height);
TW_PLATFORM_API COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
TW_PLATFORM_API COLORREF ImageList_GetBkColor(HIMAGELIST list);
TW_PLATFORM_API BOOL ImageList_Write(HIMAGELIST list, IStream* stream);
TW_PLATFORM_API HIMAGELIST ImageList_Read(IStream* stream);
