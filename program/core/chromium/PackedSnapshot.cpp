#include "PackedSnapshot.h"

#include <zlib.h>


namespace {

// The fastest level: a snapshot is packed on the UI thread as its tab is left, and a page's
// large runs of one colour pack well at any level.
constexpr int kPackLevel = 1;

}  // namespace

ComPtr<PackedSnapshot> PackedSnapshot::Pack(const DibImage& image) {
  if (!image.bits || image.width < 1 || image.height < 1 || image.stride < image.width * 4) return nullptr;
  const uLong rowBytes = uLong(image.width) * 4;
  z_stream stream{};
  if (deflateInit(&stream, kPackLevel) != Z_OK) return nullptr;
  std::vector<unsigned char> packed(deflateBound(&stream, rowBytes * uLong(image.height)));
  stream.next_out = packed.data();
  stream.avail_out = uInt(packed.size());
  int result = Z_OK;
  for (int row = 0; row < image.height && result == Z_OK; ++row) {
    stream.next_in = image.bits + std::size_t(row) * std::size_t(image.stride);
    stream.avail_in = uInt(rowBytes);
    result = deflate(&stream, row + 1 == image.height ? Z_FINISH : Z_NO_FLUSH);
  }
  const uLong size = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return nullptr;
  packed.resize(size);
  packed.shrink_to_fit();
  return Make(image.width, image.height, std::move(packed));
}

PackedSnapshot::~PackedSnapshot() {
  if (bitmap_) DeleteObject(bitmap_);
}

STDMETHODIMP PackedSnapshot::GetValue(HANDLE* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!bitmap_) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down, as the snapshot was
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const uLong expected = uLong(width_) * 4 * uLong(height_);
    uLongf unpacked = expected;
    if (!made || !bits || uncompress(static_cast<Bytef*>(bits), &unpacked, packed_.data(), uLong(packed_.size())) != Z_OK ||
        unpacked != expected) {
      if (made) DeleteObject(made);
      return E_FAIL;
    }
    bitmap_ = made;
  }
  *value = bitmap_;
  return S_OK;
}

STDMETHODIMP PackedSnapshot::GetType(DWORD* type) {
  if (!type) return E_POINTER;
  *type = kYzHandleBitmap;
  return S_OK;
}
