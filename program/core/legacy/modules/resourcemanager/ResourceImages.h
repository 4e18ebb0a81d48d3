// The drawing objects the resource manager hands out: bitmap images on GDI+ (SkinImage), icon
// images (IconImage), graphics objects drawing into a DC or an image (ImageGraphics) and strip
// image lists (ImageStripList). Each is a COM object whose maker holds its first reference. UI
// thread; the counts are atomic.
#pragma once

#include <memory>
#include <vector>

#include "ombrixlib/YIResourceManager.h"
#include "platform/com/object.h"
#include "platform/gdi.h"
#include "platform/gdi/gdiplus.h"

class ImageGraphics;

// How an image kind draws itself through a graphics object. Internal: no reference count.
class ImageDrawer {
 public:
  virtual ~ImageDrawer() = default;
  virtual void DrawImage(YIImage* image, ImageGraphics* graphics, int x, int y, int w, int h) = 0;
  virtual void DrawImagePart(YIImage* image, ImageGraphics* graphics, int dstX, int dstY, int srcX, int srcY, int w,
                             int h) = 0;
  virtual void DrawImageStretch(YIImage* image, ImageGraphics* graphics, int dstX, int dstY, int dstW, int dstH,
                                int srcX, int srcY, int srcW, int srcH) = 0;
  virtual void DrawImagePoints(YIImage* image, ImageGraphics* graphics, const POINT* points, int count) = 0;
  virtual void DrawImageRotateFlip(YIImage* image, ImageGraphics* graphics, int x, int y, int w, int h,
                                   int rotateFlipType) = 0;
  virtual Gdiplus::Bitmap* GetBitmap() = 0;
};

// The older ids the library still asks the objects for.
inline constexpr IID kOldImageId = tw::GuidFromText("E7A71FD8-05C6-427A-A9A8-149A890202D4");
inline constexpr IID kOldImageListId = tw::GuidFromText("0EA70E68-ECE3-477E-A7C3-ABBC070EF30A");
inline constexpr IID kOldGraphicsIds[] = {tw::GuidFromText("9E437AF4-208B-4188-8890-4DE72B059EDF"),
                                          tw::GuidFromText("48ADBC60-2DBB-43F0-A638-CF576CB79D55")};

class SkinImage final : public tw::ComObject<SkinImage, tw::AlsoAnswers<YIImage, kOldImageId>> {
 public:
  SkinImage();
  int STDMETHODCALLTYPE GetWidth() override;
  int STDMETHODCALLTYPE GetHeight() override;
  HBITMAP STDMETHODCALLTYPE CreateHBitmap(COLORREF background) override;
  HICON STDMETHODCALLTYPE CreateHIcon() override;
  bool STDMETHODCALLTYPE Save(int format, const WCHAR* path) override;
  void* STDMETHODCALLTYPE GetDrawer() override { return drawer_.get(); }
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }

  // False while a bitmap is held or when the file does not load.
  bool LoadFromFile(const WCHAR* path);
  // An empty premultiplied 32-bit bitmap.
  bool Create(int width, int height);
  Gdiplus::Bitmap* GetBitmap() const { return bitmap_.get(); }

 private:
  ~SkinImage() override;
  bool LoadBitmapFile(const WCHAR* path);
  bool LoadIconFile(const WCHAR* path);
  bool LoadEncodedFile(const WCHAR* path);

  std::unique_ptr<Gdiplus::Bitmap> bitmap_;
  std::unique_ptr<ImageDrawer> drawer_;
  std::vector<std::uint32_t> iconPixels_;  // backs the bitmap of a 32-bit icon
};

class IconImage final : public tw::ComObject<IconImage, tw::AlsoAnswers<YIImage, kOldImageId>> {
 public:
  IconImage();
  int STDMETHODCALLTYPE GetWidth() override { return width_; }
  int STDMETHODCALLTYPE GetHeight() override { return height_; }
  HBITMAP STDMETHODCALLTYPE CreateHBitmap(COLORREF background) override;
  HICON STDMETHODCALLTYPE CreateHIcon() override { return icon_ ? CopyIcon(icon_) : nullptr; }
  bool STDMETHODCALLTYPE Save(int, const WCHAR*) override { return false; }
  void* STDMETHODCALLTYPE GetDrawer() override { return drawer_.get(); }
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }

  bool LoadIconFile(const WCHAR* path);
  // Keeps a copy of the icon in place of the one held.
  bool SetIcon(HICON icon);
  HICON Icon() const { return icon_; }

 private:
  ~IconImage() override;
  void ReadSize();

  HICON icon_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<ImageDrawer> drawer_;
};

class ImageGraphics final
    : public tw::ComObject<ImageGraphics, tw::AlsoAnswers<YIImageGraphics, kOldGraphicsIds[0], kOldGraphicsIds[1]>> {
 public:
  ImageGraphics() = default;
  // Over an image, the DC is a copy of its pixels that is written back when the graphics goes.
  HDC STDMETHODCALLTYPE GetDC() override;
  void STDMETHODCALLTYPE DrawImage(YIImage* image, int x, int y, int w, int h) override;
  void STDMETHODCALLTYPE DrawImagePart(YIImage* image, int dstX, int dstY, int srcX, int srcY, int w, int h) override;
  void STDMETHODCALLTYPE DrawImageStretch(YIImage* image, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                                          int srcW, int srcH) override;
  void STDMETHODCALLTYPE DrawImagePoints(YIImage* image, const POINT* points, int count) override;
  void STDMETHODCALLTYPE DrawImageRotateFlip(YIImage* image, int x, int y, int w, int h, int type) override;
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }

  bool AttachDC(HDC dc);
  // False for an image without a bitmap (an icon image included).
  bool AttachImage(YIImage* image);
  Gdiplus::Graphics* Native() const { return graphics_.get(); }

 private:
  ~ImageGraphics() override;

  std::unique_ptr<Gdiplus::Graphics> graphics_;
  HDC dc_ = nullptr;  // the DC handed out by GetDC
};

class ImageStripList final : public tw::ComObject<ImageStripList, tw::AlsoAnswers<YIImageListEx, kOldImageListId>> {
 public:
  // The strip comes from the resource manager's images; without them the list stays empty.
  explicit ImageStripList(YISkinImages* images);
  bool STDMETHODCALLTYPE AddImage(YIImage* image) override;
  bool STDMETHODCALLTYPE AddImageList(YIImageListEx* list) override;
  bool STDMETHODCALLTYPE AddSkinImage(const WCHAR* name) override;
  int STDMETHODCALLTYPE GetImageCount() override { return count_; }
  void STDMETHODCALLTYPE SetImageSize(int width, int height) override;
  void STDMETHODCALLTYPE GetImageSize(int* width, int* height) override;
  void STDMETHODCALLTYPE Draw(int index, HDC dc, int x, int y) override;
  void STDMETHODCALLTYPE DrawToGraphics(int index, YIImageGraphics* graphics, int x, int y) override;
  HBITMAP STDMETHODCALLTYPE CreateHBitmap(int index, COLORREF background) override;
  HICON STDMETHODCALLTYPE CreateHIcon(int index) override;
  void STDMETHODCALLTYPE DrawPart(int index, HDC dc, int dstX, int dstY, int srcX, int srcY, int w, int h) override;
  void STDMETHODCALLTYPE DrawStretch(int index, HDC dc, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                                     int srcW, int srcH) override;
  void STDMETHODCALLTYPE DrawPartToGraphics(int index, YIImageGraphics* graphics, int dstX, int dstY, int srcX,
                                            int srcY, int w, int h) override;
  void STDMETHODCALLTYPE DrawStretchToGraphics(int index, YIImageGraphics* graphics, int dstX, int dstY, int dstW,
                                               int dstH, int srcX, int srcY, int srcW, int srcH) override;
  bool STDMETHODCALLTYPE Reserved1() override { return false; }
  bool STDMETHODCALLTYPE Reserved2() override { return false; }
  bool STDMETHODCALLTYPE Reserved3() override { return false; }
  bool STDMETHODCALLTYPE Reserved4() override { return false; }

 private:
  ~ImageStripList() override;
  YIImageGraphics* GraphicsFor(HDC dc);

  YISkinImages* images_ = nullptr;  // one reference
  YIImage* strip_ = nullptr;        // one reference
  YIImageGraphics* stripGraphics_ = nullptr;  // one reference
  int count_ = 0;
  int cellWidth_ = 0;
  int cellHeight_ = 0;
};

// A new image of the kind with its first reference; null when memory runs out.
SkinImage* NewSkinImage();
IconImage* NewIconImage();
ImageGraphics* NewImageGraphics();
