// Pictures that plug-ins draw in their own windows: decoded once from a stream or a bitmap,
// turned upright by an EXIF orientation, fitted into boxes with a zoom that keeps the aspect
// ratio, cut into scaled parts (cached by their view rectangle), and GIF animations composed
// frame by frame and played on a module timer. The platform offers no imaging component, so the
// pictures decode through GDI+; GIF frames are decoded and composed here, within
// kMaxAnimationBytes. One thread uses a picture at a time; the shared holders may be used from
// any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "framework/Graphics.h"
#include "framework/ThreadTimer.h"
#include "platform/com/stream.h"
#include "platform/gdi/gdiplus.h"

enum TWICImageOrientation {
  wioNone,
  wioTopLeft,
  wioTopRight,
  wioBottomRight,
  wioBottomLeft,
  wioLeftTop,
  wioRightTop,
  wioRightBottom,
  wioLeftBottom,
};

// The composed frames of an animation together may take this many bytes (4 per pixel of the
// logical screen per frame); a GIF that needs more is refused.
inline constexpr std::size_t kMaxAnimationBytes = 256u << 20;

// A GDI+ bitmap that threads share: every use lies between Lock and Unlock.
class ISharedGDIPlusBitmap : public IUnknown {
 public:
  STDMETHOD_(Gdiplus::Bitmap*, Lock)() = 0;
  STDMETHOD_(void, Unlock)() = 0;
};
TW_DECLARE_INTERFACE_ID(ISharedGDIPlusBitmap, "87C3BA30-89E9-460A-9F14-59CC716E06E8")
ComPtr<ISharedGDIPlusBitmap> CreateSharedGDIPlusBitmap(std::unique_ptr<Gdiplus::Bitmap> bitmap);

class IBitmapHolder : public IUnknown {
 public:
  STDMETHOD_(TBitmap*, GetBitmap)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBitmapHolder, "D4CF896F-A0BB-4580-8AB1-CFC472661E43")
ComPtr<IBitmapHolder> CreateBitmapHolder(std::unique_ptr<TBitmap> bitmap);

// Called on every step of an animation (typically to repaint the current frame).
class IWICImageRenderer : public IUnknown {
 public:
  STDMETHOD_(void, Render)() = 0;
};
TW_DECLARE_INTERFACE_ID(IWICImageRenderer, "9E4854CA-E9EF-4B15-BEC0-698BA9A6E7EB")

struct TWICImageFrame {
  ComPtr<ISharedGDIPlusBitmap> Bitmap;  // the frame as shown: a whole logical screen for GIFs
  UINT FrameDelay = 0;
  UINT DisposalMethod = 0;
  UINT Left = 0, Top = 0, Width = 0, Height = 0;
  // The last part made of this frame and its key; not copied with the frame.
  ComPtr<IBitmapHolder> PartBitmapCache;
  INT PartBitmapLeft = 0, PartBitmapTop = 0, PartBitmapWidth = 0, PartBitmapHeight = 0;
  bool PartBitmapFasterResize = false, PartBitmapShrinkImageHighQuality = false,
       PartBitmapExpandedImageHighQuality = false;

  TWICImageFrame() = default;
  TWICImageFrame(const TWICImageFrame& other);
};

class TWICImageBase {
 public:
  virtual ~TWICImageBase();
  TWICImageBase(const TWICImageBase&) = delete;
  TWICImageBase& operator=(const TWICImageBase&) = delete;

  bool IsCompoundImage() const { return false; }
  int OriginalWidth() const { return originalWidth_; }
  int OriginalHeight() const { return originalHeight_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return frames_.empty(); }
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  double GetZoomRatio() const;
  std::function<void()> OnZoomChanged;
  bool FasterResize = false;
  std::u16string ImageLibraryName() const { return u"GDI+"; }
  TWICImageOrientation Orientation() const { return orientation_; }
  bool Animated() const { return animated_; }
  int FrameCount() const { return int(frames_.size()); }
  int FrameIndex() const { return frameIndex_; }
  const TWICImageFrame& Frame(int index) const { return frames_.at(std::size_t(index)); }
  USHORT LoopCount() const { return loopCount_; }

  // The fitted size of the picture in a W x H box and its zoom; false (all 0) for an empty box
  // or picture.
  bool GetAdjustedValues(int w, int h, int& newWidth, int& newHeight, double& zoom) const;
  void AdjustTo(int w, int h);
  bool IsAdjustedSize(int w, int h) const;

  // New bitmaps owned by the caller, or none.
  std::unique_ptr<TBitmap> CreateSizedBitmap(int w, int h, bool shrinkHighQuality, bool expandHighQuality);
  std::unique_ptr<TBitmap> CreateOrgBitmap() { return CreateSizedBitmap(originalWidth_, originalHeight_, true, false); }
  std::unique_ptr<TBitmap> CreateAdjustedBitmap(int w, int h, bool shrinkHighQuality, bool expandHighQuality);
  std::unique_ptr<TBitmap> CreateHorzAdjustedBitmap(int w, bool shrinkHighQuality, bool expandHighQuality);
  std::unique_ptr<TBitmap> CreateVertAdjustedBitmap(int h, bool shrinkHighQuality, bool expandHighQuality);
  // The view rectangle, right and bottom included, at the current zoom.
  std::unique_ptr<TBitmap> CreatePartBitmap(const RECT& rc, bool shrinkHighQuality, bool expandHighQuality);
  // The view rectangle (imageX, imageY, w, h) of the current frame drawn at (x, y) with the
  // constant opacity; the part is cached by its key.
  void DrawPart(HDC canvas, int x, int y, int w, int h, int imageX, int imageY, bool shrinkHighQuality,
                bool expandHighQuality, int constantAlpha);
  // The current frame's pixels, 32-bit BGRA, top row first; false (none, 0) on failure.
  bool CopyPixels(std::vector<BYTE>& pixels) const;
  // Saving needs an imaging component that encodes frames; without one nothing is written.
  bool SaveToFile(const std::u16string&) const { return false; }
  static GUID SelectEncoderFormatFromExtenion(const std::u16string& fileName);

  void StartAnimation(IWICImageRenderer* renderer);
  void StopAnimation();
  bool IsAnimationRunning() const;
  // Drops the source once decoded; the picture keeps its own frames.
  virtual void ReleaseSourceData() {}
  // A new picture of the same frames (shared), size, orientation and animation data, zoom 0.
  virtual std::unique_ptr<TWICImageBase> CreateCopy() const = 0;

 protected:
  explicit TWICImageBase(TWICImageOrientation orientation) : orientation_(orientation) {}
  // Decodes the source; an empty picture when it holds none. Called by the descendants'
  // constructors.
  void LoadImage();
  // The source's encoded bytes, when it has them (a stream).
  virtual bool ReadSourceBytes(std::string&) { return false; }
  // The source as a GDI+ bitmap; E_FAIL without one.
  virtual HRESULT CreateSourceGPBitmap(std::unique_ptr<Gdiplus::Bitmap>& bitmap) = 0;
  void CopyInto(TWICImageBase& copy) const;

 private:
  void ResetZoom() { SetZoom(0); }
  void StoreZoom(double zoom);
  bool LoadAnimation(const std::string& bytes);
  std::unique_ptr<TBitmap> PartBitmap(int left, int top, int w, int h, bool shrink, bool expand);
  std::unique_ptr<TBitmap> AllocatePartBitmapFromRect(int frame, int sx, int sy, int sw, int sh, int w, int h,
                                                      bool shrink, bool expand);
  void Step();

  TWICImageOrientation orientation_;
  std::vector<TWICImageFrame> frames_;
  int originalWidth_ = 0, originalHeight_ = 0, width_ = 0, height_ = 0;
  double zoom_ = 0;
  bool zoomSet_ = false;
  USHORT loopCount_ = 0;
  bool animated_ = false, animationStarted_ = false;
  std::unique_ptr<TThreadTimer> timer_;
  ComPtr<IWICImageRenderer> renderer_;
  int frameIndex_ = 0, loopsDone_ = 0;
  UINT screenWidth_ = 0, screenHeight_ = 0;
  ComPtr<IBitmapHolder> partCache_;
  INT partLeft_ = 0, partTop_ = 0, partWidth_ = 0, partHeight_ = 0, partFrame_ = -1;
  bool partFaster_ = false, partShrink_ = false, partExpand_ = false;
};

// A picture from an encoded stream (read whole at construction).
class TWICShellImageFromIStream final : public TWICImageBase {
 public:
  TWICShellImageFromIStream(IStream* stream, TWICImageOrientation orientation);
  std::unique_ptr<TWICImageBase> CreateCopy() const override;
  void ReleaseSourceData() override { stream_.Reset(); }

 protected:
  bool ReadSourceBytes(std::string& bytes) override;
  HRESULT CreateSourceGPBitmap(std::unique_ptr<Gdiplus::Bitmap>& bitmap) override;

 private:
  ComPtr<IStream> stream_;
};

// A picture of a bitmap; with `ownsBitmap` the picture frees it.
class TWICBitmap final : public TWICImageBase {
 public:
  TWICBitmap(TBitmap* bitmap, bool ownsBitmap, TWICImageOrientation orientation);
  ~TWICBitmap() override;
  std::unique_ptr<TWICImageBase> CreateCopy() const override;
  void ReleaseSourceData() override;

 protected:
  HRESULT CreateSourceGPBitmap(std::unique_ptr<Gdiplus::Bitmap>& bitmap) override;

 private:
  TBitmap* bitmap_;
  bool ownsBitmap_;
};

class ISharedWICImage : public IUnknown {
 public:
  // The picture, built from the source bitmap on first request.
  STDMETHOD_(TWICImageBase*, GetImage)() = 0;
  STDMETHOD_(LONGLONG, GetMemorySize)() = 0;
  STDMETHOD_(INT, GetWidth)() = 0;
  STDMETHOD_(INT, GetHeight)() = 0;
  STDMETHOD_(bool, IsEmpty)() = 0;
};
TW_DECLARE_INTERFACE_ID(ISharedWICImage, "FE8B530B-0473-43B1-872F-09C5EAE86EC0")
ComPtr<ISharedWICImage> CreateSharedWICImage(std::unique_ptr<TWICImageBase> image);
ComPtr<ISharedWICImage> CreateSharedWICImage(std::unique_ptr<TBitmap> bitmap);

// The GIF's frames, each composed on its logical screen; false when the bytes are no GIF or
// need more than kMaxAnimationBytes (`refused` then tells the second). A damaged GIF keeps the
// frames before the damage.
struct TGifAnimation {
  std::vector<TWICImageFrame> frames;
  UINT screenWidth = 0, screenHeight = 0;
  USHORT loopCount = 0;
  bool animated = false;
};
bool DecodeGifAnimation(const std::string& bytes, TGifAnimation& animation, bool& refused);
