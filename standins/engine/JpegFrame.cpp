/*
 * Turns Base64 text into 32-bit pixels and resamples such images. DecodePictureBase64 decodes the
 * text to bytes, picks a decoder by the leading bytes and has it fill the caller's image. Both
 * decoders size the pixel buffer from the picture's header before rows are written into it. Shrunk
 * and Enlarged leave their input alone and return new images, zero-filled when the input holds no
 * pixels.
 */
#include "JpegFrame.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include "platform/crypt.h"

namespace engine_standin {
namespace {

// The manager has to stay the first member: libjpeg hands back a pointer to it, and OnJpegError
// casts that pointer to the whole struct to reach the jump buffer.
struct ErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return to the library, so
// this one jumps back into DecodeJpeg.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); }

bool DecodeJpeg(const std::vector<unsigned char>& bytes, BgraImage& image) {
  jpeg_decompress_struct info;
  ErrorExit error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  // Reached a second time, with a nonzero value, when a libjpeg call below fails; rows already
  // decoded are dropped with the image.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    image = {};
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Must be set between reading the header and starting the decompression. The four-byte format
  // fills alpha with 255 and lets each row land straight in the uint32_t pixels.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  image.width = static_cast<int32_t>(info.output_width);
  image.height = static_cast<int32_t>(info.output_height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(image.pixels.data() + static_cast<std::size_t>(info.output_scanline) * image.width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodePng(const std::vector<unsigned char>& bytes, BgraImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  // Reads just the header, which gives the size; the pixels follow in png_image_finish_read,
  // converted to the format set in between.
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  png.format = PNG_FORMAT_BGRA;
  image.width = static_cast<int32_t>(png.width);
  image.height = static_cast<int32_t>(png.height);
  image.pixels.resize(static_cast<std::size_t>(png.width) * png.height);
  // A row stride of 0 means rows packed without padding, which matches the width * height buffer.
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    image = {};
    return false;
  }
  return true;
}

}  // namespace

bool DecodePictureBase64(const std::string& base64, BgraImage& image) {
  image = {};
  DWORD size = 0;
  // The first call has no buffer and yields the byte count; the second fills the buffer and sets
  // size to what was written.
  if (!CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr) || size == 0) {
    return false;
  }
  std::vector<unsigned char> bytes(size);
  if (!CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, bytes.data(), &size,
                            nullptr, nullptr)) {
    return false;
  }
  bytes.resize(size);
  static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G'};
  if (bytes.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
    return DecodePng(bytes, image);
  // Anything without the PNG signature goes here, so bytes that are no picture at all end as a
  // JPEG error and false.
  return DecodeJpeg(bytes, image);
}

BgraImage Shrunk(const BgraImage& image, int32_t factor) {
  BgraImage small;
  if (factor < 1) factor = 1;
  // Division drops the remainder: width 1001 with factor 4 gives 250 columns, the last taken from
  // source column 996.
  small.width = std::max<int32_t>(1, image.width / factor);
  small.height = std::max<int32_t>(1, image.height / factor);
  small.pixels.assign(static_cast<std::size_t>(small.width) * small.height, 0);
  if (image.pixels.empty()) return small;
  for (int32_t y = 0; y < small.height; ++y) {
    const int32_t from = std::min(image.height - 1, y * factor);
    for (int32_t x = 0; x < small.width; ++x) {
      small.pixels[static_cast<std::size_t>(y) * small.width + x] =
          image.pixels[static_cast<std::size_t>(from) * image.width + std::min(image.width - 1, x * factor)];
    }
  }
  return small;
}

BgraImage Enlarged(const BgraImage& image, int32_t width, int32_t height) {
  BgraImage large;
  large.width = std::max<int32_t>(1, width);
  large.height = std::max<int32_t>(1, height);
  large.pixels.assign(static_cast<std::size_t>(large.width) * large.height, 0);
  if (image.pixels.empty() || image.width < 1 || image.height < 1) return large;
  const auto at = [&](int32_t x, int32_t y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x]; };
  for (int32_t y = 0; y < large.height; ++y) {
    // Pixel centres of the large image in the small one's pixels.
    const double fy = std::clamp((y + 0.5) * image.height / large.height - 0.5, 0.0, image.height - 1.0);
    const int32_t y0 = static_cast<int32_t>(fy), y1 = std::min(image.height - 1, y0 + 1);
    const double wy = fy - y0;
    for (int32_t x = 0; x < large.width; ++x) {
      const double fx = std::clamp((x + 0.5) * image.width / large.width - 0.5, 0.0, image.width - 1.0);
      const int32_t x0 = static_cast<int32_t>(fx), x1 = std::min(image.width - 1, x0 + 1);
      const double wx = fx - x0;
      uint32_t pixel = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const auto channel = [&](uint32_t p) { return static_cast<double>((p >> shift) & 0xFF); };
        const double top = channel(at(x0, y0)) * (1 - wx) + channel(at(x1, y0)) * wx;
        const double bottom = channel(at(x0, y1)) * (1 - wx) + channel(at(x1, y1)) * wx;
        // The weights sum to 1, so the rounded value stays within 0 to 255 and cannot spill into
        // the next channel.
        pixel |= static_cast<uint32_t>(std::lround(top * (1 - wy) + bottom * wy)) << shift;
      }
      large.pixels[static_cast<std::size_t>(y) * large.width + x] = pixel;
    }
  }
  return large;
}

}  // namespace engine_standin
