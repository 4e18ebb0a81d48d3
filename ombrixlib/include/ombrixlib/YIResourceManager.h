// The host's resource-manager module ("resourcemanager.yx") and its image objects: the shared
// fonts, pens and skin pictures the library's controls draw with. The host implements them; the library calls them by position, so the order of the
// slots below is part of the interface. Handles handed out through a pointer stay the module's;
// handles returned by value belong to the caller. UI thread.
#pragma once

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIClientSettingReader.h"
#include "platform/commctrl.h"

// A picture of the host: a bitmap image or an icon image.
class YIImage : public IUnknown {
 public:
  virtual int STDMETHODCALLTYPE GetWidth() = 0;
  virtual int STDMETHODCALLTYPE GetHeight() = 0;
  virtual HBITMAP STDMETHODCALLTYPE CreateHBitmap(COLORREF background) = 0;
  virtual HICON STDMETHODCALLTYPE CreateHIcon() = 0;
  // format 0 BMP, 1 PNG.
  virtual bool STDMETHODCALLTYPE Save(int format, const WCHAR* path) = 0;
  // The module's own drawer of the image; not an interface.
  virtual void* STDMETHODCALLTYPE GetDrawer() = 0;
  virtual bool STDMETHODCALLTYPE Reserved1() = 0;
  virtual bool STDMETHODCALLTYPE Reserved2() = 0;
  virtual bool STDMETHODCALLTYPE Reserved3() = 0;
  virtual bool STDMETHODCALLTYPE Reserved4() = 0;
};
TW_DECLARE_INTERFACE_ID(YIImage, "D56498CA-AFF5-4C91-8865-07EAF563E115")

// A drawing surface over a device context or an image.
class YIImageGraphics : public IUnknown {
 public:
  virtual HDC STDMETHODCALLTYPE GetDC() = 0;
  virtual void STDMETHODCALLTYPE DrawImage(YIImage* image, int x, int y, int width, int height) = 0;
  virtual void STDMETHODCALLTYPE DrawImagePart(YIImage* image, int dstX, int dstY, int srcX, int srcY, int width,
                                               int height) = 0;
  virtual void STDMETHODCALLTYPE DrawImageStretch(YIImage* image, int dstX, int dstY, int dstWidth, int dstHeight,
                                                  int srcX, int srcY, int srcWidth, int srcHeight) = 0;
  virtual void STDMETHODCALLTYPE DrawImagePoints(YIImage* image, const POINT* points, int count) = 0;
  virtual void STDMETHODCALLTYPE DrawImageRotateFlip(YIImage* image, int x, int y, int width, int height,
                                                     int rotateFlipType) = 0;
  virtual bool STDMETHODCALLTYPE Reserved1() = 0;
  virtual bool STDMETHODCALLTYPE Reserved2() = 0;
  virtual bool STDMETHODCALLTYPE Reserved3() = 0;
  virtual bool STDMETHODCALLTYPE Reserved4() = 0;
};
TW_DECLARE_INTERFACE_ID(YIImageGraphics, "88B10B02-B2AC-4918-8B70-219E4B25B9CA")

// A strip of equal cells, the host's image list.
class YIImageListEx : public IUnknown {
 public:
  virtual bool STDMETHODCALLTYPE AddImage(YIImage* image) = 0;
  virtual bool STDMETHODCALLTYPE AddImageList(YIImageListEx* list) = 0;
  virtual bool STDMETHODCALLTYPE AddSkinImage(const WCHAR* name) = 0;
  virtual int STDMETHODCALLTYPE GetImageCount() = 0;
  virtual void STDMETHODCALLTYPE SetImageSize(int width, int height) = 0;
  virtual void STDMETHODCALLTYPE GetImageSize(int* width, int* height) = 0;
  virtual void STDMETHODCALLTYPE Draw(int index, HDC dc, int x, int y) = 0;
  virtual void STDMETHODCALLTYPE DrawToGraphics(int index, YIImageGraphics* graphics, int x, int y) = 0;
  virtual HBITMAP STDMETHODCALLTYPE CreateHBitmap(int index, COLORREF background) = 0;
  virtual HICON STDMETHODCALLTYPE CreateHIcon(int index) = 0;
  virtual void STDMETHODCALLTYPE DrawPart(int index, HDC dc, int dstX, int dstY, int srcX, int srcY, int width,
                                          int height) = 0;
  virtual void STDMETHODCALLTYPE DrawStretch(int index, HDC dc, int dstX, int dstY, int dstWidth, int dstHeight,
                                             int srcX, int srcY, int srcWidth, int srcHeight) = 0;
  virtual void STDMETHODCALLTYPE DrawPartToGraphics(int index, YIImageGraphics* graphics, int dstX, int dstY, int srcX,
                                                    int srcY, int width, int height) = 0;
  virtual void STDMETHODCALLTYPE DrawStretchToGraphics(int index, YIImageGraphics* graphics, int dstX, int dstY,
                                                       int dstWidth, int dstHeight, int srcX, int srcY, int srcWidth,
                                                       int srcHeight) = 0;
  virtual bool STDMETHODCALLTYPE Reserved1() = 0;
  virtual bool STDMETHODCALLTYPE Reserved2() = 0;
  virtual bool STDMETHODCALLTYPE Reserved3() = 0;
  virtual bool STDMETHODCALLTYPE Reserved4() = 0;
};
TW_DECLARE_INTERFACE_ID(YIImageListEx, "11659FEC-BBAC-44BF-B393-AABAEF6ECCC0")

// The resource-manager module's primary interface.
class YIResourceManager : public YIPlugin {
 public:
  // The caller destroys the icon.
  virtual HICON STDMETHODCALLTYPE LoadSkinIcon(const WCHAR* name) = 0;
  // The caller deletes the bitmap.
  virtual HBITMAP STDMETHODCALLTYPE LoadBitmapFile(const WCHAR* name) = 0;
  virtual bool STDMETHODCALLTYPE LoadBitmapStrip(const WCHAR* name, int cellWidth, int cellHeight, HBITMAP* bitmaps,
                                                 int count) = 0;
  virtual HIMAGELIST* STDMETHODCALLTYPE GetDefaultImageList() = 0;
  virtual HICON* STDMETHODCALLTYPE GetPageIcon() = 0;
  virtual void STDMETHODCALLTYPE ApplyDialogSetting(HWND dialog, const WCHAR* file, const WCHAR* section) = 0;
  virtual HFONT* STDMETHODCALLTYPE GetDialogFont(HWND dialog) = 0;
  virtual void STDMETHODCALLTYPE ReleaseDialogFont(HWND dialog) = 0;
  virtual bool STDMETHODCALLTYPE RefreshSystemResources() = 0;
  // index 0 or 1: "Marlett" at heights 9 and 12.
  virtual HFONT* STDMETHODCALLTYPE GetSymbolFont(int index) = 0;
  // index 0 black, 1 COLOR_BTNHIGHLIGHT, 2 COLOR_BTNFACE, 3 COLOR_BTNSHADOW, 4 COLOR_3DDKSHADOW.
  virtual HPEN* STDMETHODCALLTYPE GetPen(int index) = 0;
  virtual HBRUSH* STDMETHODCALLTYPE GetBrush(int index) = 0;
  virtual HFONT* STDMETHODCALLTYPE GetDefaultFont() = 0;
};
TW_DECLARE_INTERFACE_ID(YIResourceManager, "000F8F44-E5ED-40E2-9200-EF5B481D0F97")

// The resource manager's skin pictures and drawing surfaces (a second interface of the module).
class YISkinImages : public IUnknown {
 public:
  virtual YIImage* STDMETHODCALLTYPE LoadSkinImage(const WCHAR* name) = 0;
  virtual bool STDMETHODCALLTYPE SplitSkinImage(const WCHAR* name, int cellWidth, int cellHeight, YIImage** targets,
                                                int count) = 0;
  virtual YIImageListEx* STDMETHODCALLTYPE GetCommonIcons() = 0;
  virtual YIImage* STDMETHODCALLTYPE GetPageIconImage() = 0;
  virtual YIImage* STDMETHODCALLTYPE CreateImage(int width, int height) = 0;
  virtual YIImageListEx* STDMETHODCALLTYPE CreateImageList() = 0;
  // A new surface drawing on the DC, with one reference for the caller; null when it cannot.
  virtual YIImageGraphics* STDMETHODCALLTYPE CreateGraphicsForDC(HDC dc) = 0;
  virtual YIImageGraphics* STDMETHODCALLTYPE CreateGraphicsForImage(YIImage* image) = 0;
};
TW_DECLARE_INTERFACE_ID(YISkinImages, "C8C6E82C-62F3-4EE8-9D0D-9AC7C164A1A0")
