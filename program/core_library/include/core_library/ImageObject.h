// The image objects that GraphicsService hands out and the render layer draws: a CachedImage
// is one decoded picture (its source address, its 32-bit DIB with the GDI+ bitmap over it, and
// when it goes stale), shared by every ImageRef that shows it. An ImageRef pairs one reference
// of a CachedImage with the bounds drawn from it. Counts are atomic; the pictures are used on
// the UI thread that decoded them.
#pragma once

#include <atomic>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "core_library/DibImage.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIImageObject.h"
#include "platform/com/unknown.h"
#include "platform/gdi.h"

class CachedImage final : public IUnknown {
 public:
  // One reference, for the caller.
  static CachedImage* Create(std::u16string key, boost::posix_time::ptime expiry);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;

  // The source address: a file path or the key the bytes were stored under.
  const std::u16string& Key() const { return key_; }
  DibImage& Image() { return image_; }
  const boost::posix_time::ptime& Expiry() const { return expiry_; }
  void SetExpiry(boost::posix_time::ptime expiry) { expiry_ = expiry; }

 private:
  CachedImage(std::u16string key, boost::posix_time::ptime expiry) : key_(std::move(key)), expiry_(expiry) {}
  ~CachedImage() = default;

  std::u16string key_;
  DibImage image_;
  boost::posix_time::ptime expiry_;
  std::atomic<ULONG> refs_{1};
};
TW_DECLARE_INTERFACE_ID(CachedImage, "2A399E8E-F221-4010-B82E-3CBF99D684FB")

class ImageRef final : public YzIImageObject {
 public:
  // No inner image, an empty rectangle, one reference for the caller.
  static ImageRef* Create();
  static RefHolder* CreateHeld();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;

  // Replaces the inner image by the CachedImage in the holder (consumed; an empty holder or
  // another kind of object leaves none) and stores the bounds (left, top, width, height).
  void Set(RefHolder* inner, const RECT& bounds);

  CachedImage* Inner() const { return inner_; }
  const RECT& Bounds() const { return bounds_; }

 private:
  ImageRef() = default;
  ~ImageRef();

  CachedImage* inner_ = nullptr;  // one reference
  RECT bounds_{0, 0, 0, 0};
  std::atomic<ULONG> refs_{1};
};

// The accessors take any object; one that is not the core's image object reads as empty.
// {0, 0, width, height} of the inner image's bitmap; empty without an inner image.
RECT GetImageBounds(IUnknown* image);
Gdiplus::Bitmap* GetImageBitmap(IUnknown* image);
CachedImage* GetImagePrivateData(IUnknown* image);
std::u16string GetImageSourceText(IUnknown* image);
// A new holder of the inner image, or null when there is none.
RefHolder* GetInnerImageHolder(IUnknown* image);
