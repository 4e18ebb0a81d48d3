// A bitmap several views hold at once, with the moment it was last handed out; and the bitmap
// utilities of the bar's images. UI thread.
#pragma once

#include <memory>
#include <string>

#include "images/TabbarImageRes.h"
#include "platform/com/object.h"

class ISharedFMXBitmap : public IUnknown {
 public:
  STDMETHOD_(TBitmap*, GetBitmap)() = 0;
  // A 64-bit monotonic stamp (milliseconds), so that orders by it hold across the 32-bit wrap.
  STDMETHOD_(ULONGLONG, GetLastAccess)() = 0;
  STDMETHOD_(void, SetLastAccess)(ULONGLONG value) = 0;
  STDMETHOD_(INT, GetWidth)() = 0;
  STDMETHOD_(INT, GetHeight)() = 0;
};
TW_DECLARE_INTERFACE_ID(ISharedFMXBitmap, "E5BD181E-B7E0-4BD5-9A57-5AC2016017E5")

class TSharedFMXBitmapImpl final : public tw::ComObject<TSharedFMXBitmapImpl, ISharedFMXBitmap> {
 public:
  // Takes over the bitmap.
  explicit TSharedFMXBitmapImpl(std::unique_ptr<TBitmap> bitmap) : Bitmap_(std::move(bitmap)) {}
  STDMETHODIMP_(TBitmap*) GetBitmap() override { return Bitmap_.get(); }
  STDMETHODIMP_(ULONGLONG) GetLastAccess() override { return LastAccess_; }
  STDMETHODIMP_(void) SetLastAccess(ULONGLONG value) override { LastAccess_ = value; }
  STDMETHODIMP_(INT) GetWidth() override { return Bitmap_ ? INT(Bitmap_->GetWidth()) : 0; }
  STDMETHODIMP_(INT) GetHeight() override { return Bitmap_ ? INT(Bitmap_->GetHeight()) : 0; }

 private:
  friend ComObject;
  ~TSharedFMXBitmapImpl() override = default;
  std::unique_ptr<TBitmap> Bitmap_;
  ULONGLONG LastAccess_ = 0;
};

// A new width x height bitmap of one colour (0xAARRGGBB).
std::unique_ptr<TBitmap> CreateSolidBitmap(Gdiplus::ARGB color, int width, int height);
// The bitmap drawn stretched into a new width x height one cleared to transparent white.
std::unique_ptr<TBitmap> DrawnAt(TBitmap* source, int width, int height);
// The file drawn stretched into a new width x height bitmap cleared to transparent white; null
// when the file cannot be decoded.
std::unique_ptr<TBitmap> LoadScaledBitmap(const std::u16string& fileName, int width, int height);
// The class of the PNG encoder; false without one.
bool PngEncoder(CLSID* clsid);
