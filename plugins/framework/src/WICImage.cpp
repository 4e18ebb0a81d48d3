/*
 * Decodes a picture into one or more frames, keeps a zoom for it and renders scaled parts of it.
 * LoadImage first tries the source bytes as a GIF animation, then falls back to a single GDI+
 * bitmap, turns the frames upright and takes the original size from the first. The zoom is a power
 * of two from which the shown size follows; the fitting methods work the other way and derive the
 * zoom from a target box. The bitmap makers and DrawPart meet in PartBitmap, which maps shown
 * coordinates back to the source. Frames may share their bitmaps with copies of the picture, so
 * pixels are reached under the bitmap's lock.
 */
#include "framework/WICImage.h"

#include <cmath>
#include <cstring>

#include "framework/ThreadTimer.h"

namespace {

// Half to even, as the fitting's ratios are rounded.
int RoundEven(double value) { return int(std::nearbyint(value)); }

// GDI+ rotates clockwise first and flips afterwards. The quarter turns swap width and height,
// which is why LoadImage measures only after turning. An orientation not listed leaves the picture
// as it is.
Gdiplus::RotateFlipType TurnOf(TWICImageOrientation orientation) {
  switch (orientation) {
    case wioTopRight: return Gdiplus::RotateNoneFlipX;
    case wioBottomRight: return Gdiplus::Rotate180FlipNone;
    case wioBottomLeft: return Gdiplus::Rotate180FlipX;
    case wioLeftTop: return Gdiplus::Rotate90FlipX;
    case wioRightTop: return Gdiplus::Rotate90FlipNone;
    case wioRightBottom: return Gdiplus::Rotate270FlipX;
    case wioLeftBottom: return Gdiplus::Rotate270FlipNone;
    default: return Gdiplus::RotateNoneFlipNone;
  }
}

// Holds the shared bitmap's lock for a scope.
class Locked {
 public:
  explicit Locked(ISharedGDIPlusBitmap* share) : share_(share), bitmap_(share ? share->Lock() : nullptr) {}
  ~Locked() {
    // Unlocks whenever there is a share, even if Lock returned no bitmap, because the lock was
    // taken all the same.
    if (share_) share_->Unlock();
  }
  // A copy would unlock a second time.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  Gdiplus::Bitmap* get() const { return bitmap_; }

 private:
  ISharedGDIPlusBitmap* share_;
  Gdiplus::Bitmap* bitmap_;
};

}  // namespace

// Shares the bitmap instead of copying pixels, and leaves out the PartBitmap fields, so the new
// frame starts without a cached part.
TWICImageFrame::TWICImageFrame(const TWICImageFrame& other)
    : Bitmap(other.Bitmap), FrameDelay(other.FrameDelay), DisposalMethod(other.DisposalMethod), Left(other.Left),
      Top(other.Top), Width(other.Width), Height(other.Height) {}

TWICImageBase::~TWICImageBase() = default;

// Has to be called from the derived class's constructor: the source methods are virtual, and from
// the base constructor the derived ones wouldn't be reached yet.
void TWICImageBase::LoadImage() {
  std::string bytes;
  if (ReadSourceBytes(bytes)) {
    TGifAnimation animation;
    bool refused = false;
    if (DecodeGifAnimation(bytes, animation, refused)) {
      frames_ = std::move(animation.frames);
      screenWidth_ = animation.screenWidth;
      screenHeight_ = animation.screenHeight;
      loopCount_ = animation.loopCount;
      animated_ = animation.animated;
    } else if (refused) {
      // Going on would let GDI+ open the same data as a still picture.
      return;  // more than an animation may take: no picture
    }
  }
  // Reached with no frames when the bytes are missing or are no GIF animation.
  if (frames_.empty()) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    if (FAILED(CreateSourceGPBitmap(bitmap)) || !bitmap) return;
    TWICImageFrame frame;
    frame.Bitmap = CreateSharedGDIPlusBitmap(std::move(bitmap));
    frames_.push_back(frame);
  }
  for (TWICImageFrame& frame : frames_) {
    Locked bitmap(frame.Bitmap.Get());
    if (bitmap.get() && TurnOf(orientation_) != Gdiplus::RotateNoneFlipNone) bitmap.get()->RotateFlip(TurnOf(orientation_));
  }
  // Measured after the turn: a 400 x 300 picture with wioRightTop counts as 300 x 400 from here
  // on.
  Locked first(frames_.front().Bitmap.Get());
  originalWidth_ = first.get() ? int(first.get()->GetWidth()) : 0;
  originalHeight_ = first.get() ? int(first.get()->GetHeight()) : 0;
  ResetZoom();
}

// Zoom 0 is the original size, 1 doubles it and -1 halves it.
double TWICImageBase::GetZoomRatio() const { return std::pow(2.0, zoom_); }

void TWICImageBase::StoreZoom(double zoom) {
  // zoomSet_ forces the first calculation even if the zoom equals the stored one. Otherwise an
  // equal zoom leaves width_ and height_ alone, including a size that AdjustTo has written.
  if (zoomSet_ && zoom == zoom_) return;
  const bool changed = zoom != zoom_;
  zoom_ = zoom;
  zoomSet_ = true;
  width_ = RoundEven(originalWidth_ * GetZoomRatio());
  height_ = RoundEven(originalHeight_ * GetZoomRatio());
  partCache_.Reset();
  // Called after the new size is stored. During AdjustTo it still sees the size taken from the
  // zoom, as the fitted one is written later.
  if (changed && OnZoomChanged) OnZoomChanged();
}

void TWICImageBase::SetZoom(double zoom) { StoreZoom(zoom); }

// Finds the largest size within w x h that keeps the proportions, with ratios in ten-thousandths.
// For a 400 x 300 picture and a 200 x 200 box, qW is 5000 and qH 6667; the smaller one wins,
// giving 200 x 150 and a zoom of log2(0.5) = -1. False means that a side of the box or the picture
// is zero.
bool TWICImageBase::GetAdjustedValues(int w, int h, int& newWidth, int& newHeight, double& zoom) const {
  newWidth = newHeight = 0;
  zoom = 0;
  if (w == 0 || h == 0 || originalWidth_ == 0 || originalHeight_ == 0) return false;
  if (w == originalWidth_ && h == originalHeight_) {
    newWidth = w;
    newHeight = h;
    return true;
  }
  const int qW = RoundEven(double(w) / originalWidth_ * 10000), qH = RoundEven(double(h) / originalHeight_ * 10000);
  int ratio = 0;
  if (qH >= qW) {
    newWidth = w;
    newHeight = RoundEven(double(originalHeight_) * qW / 10000);
    ratio = qW;
  } else {
    newHeight = h;
    newWidth = RoundEven(double(originalWidth_) * qH / 10000);
    ratio = qH;
  }
  // A tiny box can round the ratio to 0, for example 1 pixel for a width of 30000, and the
  // logarithm of 0 would be minus infinity.
  zoom = ratio > 0 ? std::log2(ratio / 10000.0) : 0;
  return true;
}

void TWICImageBase::AdjustTo(int w, int h) {
  int newWidth = 0, newHeight = 0;
  double zoom = 0;
  if (!GetAdjustedValues(w, h, newWidth, newHeight, zoom)) return;
  StoreZoom(zoom);
  // Overwrites the size StoreZoom got from the rounded ratio, which can miss the box: a width of
  // 30000 fitted to 10000 has the ratio 3333 and would come out as 9999.
  width_ = newWidth;
  height_ = newHeight;
}

bool TWICImageBase::IsAdjustedSize(int w, int h) const {
  int newWidth = 0, newHeight = 0;
  double zoom = 0;
  return GetAdjustedValues(w, h, newWidth, newHeight, zoom) && newWidth == width_ && newHeight == height_;
}

// Changes the picture's zoom as a side effect. The result is w x h in full, so a box of other
// proportions stretches the picture; CreateAdjustedBitmap avoids that by passing a size already
// fitted.
std::unique_ptr<TBitmap> TWICImageBase::CreateSizedBitmap(int w, int h, bool shrink, bool expand) {
  AdjustTo(w, h);
  return PartBitmap(0, 0, w, h, shrink, expand);
}

std::unique_ptr<TBitmap> TWICImageBase::CreateAdjustedBitmap(int w, int h, bool shrink, bool expand) {
  int newWidth = 0, newHeight = 0;
  double zoom = 0;
  if (!GetAdjustedValues(w, h, newWidth, newHeight, zoom) || (newWidth == 0 && newHeight == 0)) return {};
  return CreateSizedBitmap(newWidth, newHeight, shrink, expand);
}

std::unique_ptr<TBitmap> TWICImageBase::CreateHorzAdjustedBitmap(int w, bool shrink, bool expand) {
  // For a 400 x 300 picture and w = 200 this is 300 / (400 / 200) = 150. The tests come first to
  // keep a zero out of the divisions.
  const int h = w <= 0 || originalWidth_ == 0 ? 0 : RoundEven(originalHeight_ / (double(originalWidth_) / w));
  return h <= 0 ? nullptr : CreateSizedBitmap(w, h, shrink, expand);
}

std::unique_ptr<TBitmap> TWICImageBase::CreateVertAdjustedBitmap(int h, bool shrink, bool expand) {
  const int w = h < 1 || originalHeight_ == 0 ? 0 : RoundEven(originalWidth_ / (double(originalHeight_) / h));
  return w <= 0 ? nullptr : CreateSizedBitmap(w, h, shrink, expand);
}

std::unique_ptr<TBitmap> TWICImageBase::CreatePartBitmap(const RECT& rc, bool shrink, bool expand) {
  // The right and bottom edges belong to the part, unlike in the usual RECT: 0 to 99 is 100
  // pixels.
  return PartBitmap(rc.left, rc.top, rc.right - rc.left + 1, rc.bottom - rc.top + 1, shrink, expand);
}

// Divides the shown coordinates by the zoom ratio to find the source part, cuts its size to the
// picture and then moves its start back inside. With an original width of 400 at zoom 1, left =
// 700 and w = 200 give sw = 100 and sx = 300 instead of 350.
std::unique_ptr<TBitmap> TWICImageBase::PartBitmap(int left, int top, int w, int h, bool shrink, bool expand) {
  if (frames_.empty() || frameIndex_ >= int(frames_.size())) return {};
  const double r = GetZoomRatio();
  const int sw = RoundEven(std::min(w / r, double(originalWidth_)));
  const int sh = RoundEven(std::min(h / r, double(originalHeight_)));
  const int sx = std::max(0, std::min(RoundEven(left / r), originalWidth_ - sw));
  const int sy = std::max(0, std::min(RoundEven(top / r), originalHeight_ - sh));
  return AllocatePartBitmapFromRect(frameIndex_, sx, sy, sw, sh, w, h, shrink, expand);
}

std::unique_ptr<TBitmap> TWICImageBase::AllocatePartBitmapFromRect(int frame, int sx, int sy, int sw, int sh, int w,
                                                                   int h, bool shrink, bool expand) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return {};
  Locked source(frames_[std::size_t(frame)].Bitmap.Get());
  if (!source.get()) return {};
  auto part = std::make_unique<TBitmap>(w, h);
  if (part->Empty()) return {};
  Gdiplus::Graphics graphics(part->Canvas());
  // When scaling, this lines up the pixel centres of source and target; without it GDI+ samples
  // half a pixel off.
  if (sw != w) graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  // Whether the part grows or shrinks is judged by width alone, and each flag counts only for its
  // own direction. At equal width the pixels are taken over unsmoothed.
  const bool smooth = (w > sw && expand) || (w < sw && shrink);
  graphics.SetInterpolationMode(smooth ? Gdiplus::InterpolationModeHighQualityBicubic
                                       : Gdiplus::InterpolationModeNearestNeighbor);
  Gdiplus::ImageAttributes attributes;
  if (graphics.DrawImage(source.get(), Gdiplus::Rect(0, 0, w, h), sx, sy, sw, sh, Gdiplus::UnitPixel, &attributes) !=
      Gdiplus::Ok)
    return {};
  return part;
}

// Looks first at the part drawn last, then at the one kept in the current frame, and renders only
// if neither fits. The cache in the frame lets a running animation reuse its parts on the next
// round.
void TWICImageBase::DrawPart(HDC canvas, int x, int y, int w, int h, int imageX, int imageY, bool shrink,
                             bool expand, int constantAlpha) {
  auto sameKey = [&](INT left, INT top, INT width, INT height, bool faster, bool s, bool e) {
    return left == imageX && top == imageY && width == w && height == h && faster == FasterResize && s == shrink &&
           e == expand;
  };
  if (!partCache_ || partFrame_ != frameIndex_ ||
      !sameKey(partLeft_, partTop_, partWidth_, partHeight_, partFaster_, partShrink_, partExpand_)) {
    partCache_.Reset();
    if (frames_.empty() || frameIndex_ >= int(frames_.size())) return;
    TWICImageFrame& frame = frames_[std::size_t(frameIndex_)];
    if (frame.PartBitmapCache &&
        sameKey(frame.PartBitmapLeft, frame.PartBitmapTop, frame.PartBitmapWidth, frame.PartBitmapHeight,
                frame.PartBitmapFasterResize, frame.PartBitmapShrinkImageHighQuality,
                frame.PartBitmapExpandedImageHighQuality)) {
      partCache_ = frame.PartBitmapCache;
    } else {
      std::unique_ptr<TBitmap> part = PartBitmap(imageX, imageY, w, h, shrink, expand);
      // partCache_ is empty at this point, so nothing is drawn and the next call tries again.
      if (!part) return;
      partCache_ = CreateBitmapHolder(std::move(part));
      frame.PartBitmapCache = partCache_;
      frame.PartBitmapLeft = imageX, frame.PartBitmapTop = imageY, frame.PartBitmapWidth = w, frame.PartBitmapHeight = h;
      frame.PartBitmapFasterResize = FasterResize, frame.PartBitmapShrinkImageHighQuality = shrink;
      frame.PartBitmapExpandedImageHighQuality = expand;
    }
    partLeft_ = imageX, partTop_ = imageY, partWidth_ = w, partHeight_ = h, partFrame_ = frameIndex_;
    partFaster_ = FasterResize, partShrink_ = shrink, partExpand_ = expand;
  }
  TBitmap* part = partCache_->GetBitmap();
  // Clamped before the cast, as 256 would wrap to 0 and make the part vanish.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(std::clamp(constantAlpha, 0, 255)), AC_SRC_ALPHA};
  AlphaBlend(canvas, x, y, part->Width(), part->Height(), part->Canvas(), 0, 0, part->Width(), part->Height(), blend);
}

// Delivers rows of exactly width x 4 bytes without padding, 12 bytes for a width of 3. On failure
// the vector is left empty.
bool TWICImageBase::CopyPixels(std::vector<BYTE>& pixels) const {
  pixels.clear();
  if (frames_.empty() || frameIndex_ >= int(frames_.size())) return false;
  Locked bitmap(frames_[std::size_t(frameIndex_)].Bitmap.Get());
  if (!bitmap.get()) return false;
  const int w = int(bitmap.get()->GetWidth()), h = int(bitmap.get()->GetHeight());
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData locked{};
  if (bitmap.get()->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &locked) != Gdiplus::Ok)
    return false;
  pixels.resize(std::size_t(w) * std::size_t(h) * 4);
  // Copied row by row because Stride may exceed the row's bytes or be negative; the signed offset
  // handles both.
  for (int row = 0; row < h; ++row)
    std::memcpy(pixels.data() + std::size_t(row) * std::size_t(w) * 4,
                static_cast<const BYTE*>(locked.Scan0) + std::ptrdiff_t(row) * locked.Stride, std::size_t(w) * 4);
  bitmap.get()->UnlockBits(&locked);
  return true;
}

// The copy shares the frames' bitmaps but not the running state: renderer, timer and current frame
// stay with the original.
void TWICImageBase::CopyInto(TWICImageBase& copy) const {
  copy.frames_.clear();
  for (const TWICImageFrame& frame : frames_) copy.frames_.push_back(frame);
  copy.loopCount_ = loopCount_;
  copy.animated_ = animated_;
  copy.screenWidth_ = screenWidth_;
  copy.screenHeight_ = screenHeight_;
  copy.originalWidth_ = originalWidth_;
  copy.originalHeight_ = originalHeight_;
  copy.orientation_ = orientation_;
  // StoreZoom would otherwise skip a zoom equal to the copy's present one and leave width_ and
  // height_ unrelated to the new original size.
  copy.zoomSet_ = false;
  copy.ResetZoom();
}
