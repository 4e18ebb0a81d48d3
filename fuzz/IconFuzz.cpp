// The icon file reader: the entry nearest to a size (BMP-style or PNG-compressed), decoded to
// pixels that must fill the size it answers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int wanted : {0, 16, 32, 48}) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!tw::DecodeIconEntry(data, size, wanted, wanted, &width, &height, &pixels)) continue;
    fuzz::Check(width > 0 && height > 0, "an icon entry of no size");
    fuzz::Check(pixels.size() == std::size_t(width) * std::size_t(height), "an icon entry's pixels do not fill it");
  }
  return 0;
}
