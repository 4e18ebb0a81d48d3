#include "JpegFrame.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/crypt.h"

namespace engine_standin {
namespace {

struct ErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1); }

}  // namespace

bool DecodeJpegBase64(const std::string& base64, BgraImage& image) {
  image = {};
  DWORD size = 0;
  if (!CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr) || size == 0) {
    return false;
  }
  std::vector<unsigned char> bytes(size);
  if (!CryptStringToBinaryA(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, bytes.data(), &size,
                            nullptr, nullptr)) {
    return false;
  }
  jpeg_decompress_struct info;
  ErrorExit error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    image = {};
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), size);
  jpeg_read_header(&info, TRUE);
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

BgraImage Shrunk(const BgraImage& image, int32_t factor) {
  BgraImage small;
  if (factor < 1) factor = 1;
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

}  // namespace engine_standin
