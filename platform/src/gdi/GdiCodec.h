// Image codecs over memory: decoders sniff the format; pixels are 0xAARRGGBB words with
// straight alpha, top row first. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw::gdi {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp, Ico, Cur };
ImageFormat SniffFormat(const std::uint8_t* data, std::size_t size);
bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage* out);
// An icon or cursor file's entry nearest the size (0 asks for the largest).
bool DecodeIco(const std::uint8_t* data, std::size_t size, int width, int height, DecodedImage* out);

// One entry of an icon or cursor file with its parts apart: `image` as DecodeIco gives it, `mask`
// one byte per pixel (1 where the AND mask is set: transparent), whether the pixels carry alpha,
// and for a cursor file the entry's hot spot.
struct DecodedIcon {
  DecodedImage image;
  std::vector<std::uint8_t> mask;
  bool alpha = false;
  bool hasHotSpot = false;
  int hotX = 0;
  int hotY = 0;
};
bool DecodeIcoEntry(const std::uint8_t* data, std::size_t size, int width, int height, DecodedIcon* out);

bool EncodePng(const DecodedImage& image, std::vector<std::uint8_t>* out);
bool EncodeJpeg(const DecodedImage& image, int quality, std::vector<std::uint8_t>* out);
bool EncodeBmp(const DecodedImage& image, std::vector<std::uint8_t>* out);

}  // namespace tw::gdi
