/*
 * Connects image references handed out as IUnknown with the cached images behind them. An ImageRef
 * owns one reference to a CachedImage, which Set exchanges and the destructor releases. The query
 * functions all go through GetImagePrivateData and give an empty result for a foreign object or an
 * unset reference.
 */
#include "core_library/ImageObject.h"

#include <utility>

ComPtr<CachedImage> CachedImage::Create(std::u16string key, boost::posix_time::ptime expiry) {
  return Make(std::move(key), expiry);
}

ComPtr<ImageRef> ImageRef::Create() { return Make(); }

RefHolder* ImageRef::CreateHeld() { return Create().ToHolder(); }

ImageRef::~ImageRef() {
  if (inner_) inner_->Release();
}

// Uses up the caller's holder, even when it contains no CachedImage; in that case the reference
// becomes empty.
void ImageRef::Set(RefHolder* inner, const RECT& bounds) {
  CachedImage* next = nullptr;
  if (inner && inner->Get()) inner->Get()->QueryInterface(__uuidof(CachedImage), reinterpret_cast<void**>(&next));
  // Dropped only after the query, which has given next a reference of its own.
  if (inner) inner->Drop();
  if (CachedImage* old = std::exchange(inner_, next)) old->Release();
  bounds_ = bounds;
}

namespace {

// The caller's object as the core's ImageRef, borrowed; null for any other object.
ImageRef* AsImageRef(IUnknown* image) {
  if (!image) return nullptr;
  IUnknown* found = nullptr;
  // Only an object that answers to this interface id is cast down to ImageRef.
  if (FAILED(image->QueryInterface(kImageRefInterfaceId, reinterpret_cast<void**>(&found))) || !found) return nullptr;
  found->Release();  // the caller's reference keeps the object alive
  return static_cast<ImageRef*>(static_cast<YzIImageObject*>(found));
}

}  // namespace

// Measures the bitmap itself and does not use the bounds given to Set.
RECT GetImageBounds(IUnknown* image) {
  RECT bounds{0, 0, 0, 0};
  Gdiplus::Bitmap* bitmap = GetImageBitmap(image);
  if (!bitmap) return bounds;
  UINT width = 0, height = 0;
  // A failing call leaves its value 0; GDI+ keeps the status in the bitmap.
  GdipGetImageWidth(bitmap, &width);
  GdipGetImageHeight(bitmap, &height);
  bounds.right = LONG(width);
  bounds.bottom = LONG(height);
  return bounds;
}

// The pointer is borrowed and lives no longer than the cached image that owns the bitmap.
Gdiplus::Bitmap* GetImageBitmap(IUnknown* image) {
  CachedImage* inner = GetImagePrivateData(image);
  return inner ? inner->Image().bitmap.get() : nullptr;
}

CachedImage* GetImagePrivateData(IUnknown* image) {
  ImageRef* ref = AsImageRef(image);
  return ref ? ref->Inner() : nullptr;
}

std::u16string GetImageSourceText(IUnknown* image) {
  CachedImage* inner = GetImagePrivateData(image);
  return inner ? inner->Key() : std::u16string();
}

RefHolder* GetInnerImageHolder(IUnknown* image) {
  CachedImage* inner = GetImagePrivateData(image);
  if (!inner) return nullptr;
  // This reference goes to the holder, or is released again if none could be created.
  inner->AddRef();
  RefHolder* holder = RefHolder::Create(inner);
  if (!holder) inner->Release();
  return holder;
}
