// The image objects that GraphicsService hands out and the render layer draws: a CachedImage
// is one decoded picture (its source address, its 32-bit DIB with the GDI+ bitmap over it, and
// when it goes stale), shared by every ImageRef that shows it. An ImageRef pairs one reference
// of a CachedImage with the bounds drawn from it. Counts are atomic; the pictures are used on
// the UI thread that decoded them.
#pragma once

#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "core_library/DibImage.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIImageObject.h"
#include "platform/com/object.h"
#include "platform/gdi.h"

// The core finds its own pictures behind an IUnknown by this id.
class CachedImage;
TW_DECLARE_INTERFACE_ID(CachedImage, "2A399E8E-F221-4010-B82E-3CBF99D684FB")

class CachedImage final : public tw::ComObject<CachedImage, tw::AlsoAnswers<IUnknown, __uuidof(CachedImage)>> {
 public:
  // Null when memory runs out.
  static ComPtr<CachedImage> Create(std::u16string key, boost::posix_time::ptime expiry);

  // The source address: a file path or the key the bytes were stored under.
  const std::u16string& Key() const { return key_; }
  DibImage& Image() { return image_; }
  const boost::posix_time::ptime& Expiry() const { return expiry_; }
  void SetExpiry(boost::posix_time::ptime expiry) { expiry_ = expiry; }

 private:
  friend ComObject;
  CachedImage(std::u16string key, boost::posix_time::ptime expiry) : key_(std::move(key)), expiry_(expiry) {}
  ~CachedImage() override = default;

  std::u16string key_;
  DibImage image_;
  boost::posix_time::ptime expiry_;
};

class ImageRef final : public tw::ComObject<ImageRef, tw::AlsoAnswers<YzIImageObject, kImageRefInterfaceId>> {
 public:
  // No inner image, an empty rectangle; null when memory runs out.
  static ComPtr<ImageRef> Create();
  static RefHolder* CreateHeld();

  // Replaces the inner image by the CachedImage in the holder (consumed; an empty holder or
  // another kind of object leaves none) and stores the bounds (left, top, width, height).
  void Set(RefHolder* inner, const RECT& bounds);

  CachedImage* Inner() const { return inner_; }
  const RECT& Bounds() const { return bounds_; }

 private:
  friend ComObject;
  ImageRef() = default;
  ~ImageRef() override;

  CachedImage* inner_ = nullptr;  // one reference
  RECT bounds_{0, 0, 0, 0};
};

// The accessors take any object; one that is not the core's image object reads as empty.
// {0, 0, width, height} of the inner image's bitmap; empty without an inner image.
RECT GetImageBounds(IUnknown* image);
Gdiplus::Bitmap* GetImageBitmap(IUnknown* image);
CachedImage* GetImagePrivateData(IUnknown* image);
std::u16string GetImageSourceText(IUnknown* image);
// A new holder of the inner image, or null when there is none.
RefHolder* GetInnerImageHolder(IUnknown* image);
