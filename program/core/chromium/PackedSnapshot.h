// A page's snapshot as its tab keeps it ("snapshot-image"): a bitmap handle whose pixels are
// held deflated until the bitmap is asked for. Every tab left behind keeps the snapshot of its
// page, one view of 32-bit pixels each (2.9 MB at 1264 x 583), and only the cabinet, the touch
// slider and the shut-down's thumbnails ever read one; deflated, a page's picture takes a tenth
// of that or less, and comes back pixel for pixel. The bitmap made at the first GetValue stays
// with the object, as any handle's value does. Made and read on the UI thread.
#pragma once

#include <vector>

#include "core_library/DibImage.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/RefHolder.h"
#include "platform/gdi.h"

class PackedSnapshot final : public tw::ComObject<PackedSnapshot, YzIHandle> {
 public:
  // Null when the image has no pixels or its pixels cannot be packed.
  static ComPtr<PackedSnapshot> Pack(const DibImage& image);

  // The bitmap (top-down, 32-bit), unpacked at the first call; E_FAIL when it cannot be made.
  STDMETHODIMP GetValue(HANDLE* value) override;
  STDMETHODIMP GetType(DWORD* type) override;

  std::size_t PackedBytes() const { return packed_.size(); }

 private:
  friend ComObject;
  PackedSnapshot(int width, int height, std::vector<unsigned char> packed)
      : width_(width), height_(height), packed_(std::move(packed)) {}
  ~PackedSnapshot() override;

  const int width_;
  const int height_;
  const std::vector<unsigned char> packed_;  // the rows, width * 4 bytes each, deflated
  HBITMAP bitmap_ = nullptr;
};
