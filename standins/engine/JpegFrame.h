// A picture as chromium sends it (Base64 text of a JPEG screencast frame, or of a JPEG or PNG
// screenshot) turned into 32-bit BGRA rows, top-down: the form of the engine window's surface
// and of the pixel blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine_standin {

struct BgraImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height
};

// False, with the image left empty, when the text or the picture cannot be read.
// Which of the two it is, its first bytes tell.
bool DecodePictureBase64(const std::string& base64, BgraImage& image);

// Every `factor`-th pixel of every `factor`-th row (at least 1 x 1).
BgraImage Shrunk(const BgraImage& image, int32_t factor);
// The image stretched to a larger size, each pixel blended from the four nearest.
BgraImage Enlarged(const BgraImage& image, int32_t width, int32_t height);

}  // namespace engine_standin
