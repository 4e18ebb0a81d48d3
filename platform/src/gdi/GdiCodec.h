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

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp, Ico };
ImageFormat SniffFormat(const std::uint8_t* data, std::size_t size);
bool DecodeImage(const std::uint8_t* data, std::size_t size, DecodedImage* out);
bool DecodeIco(const std::uint8_t* data, std::size_t size, int width, int height, DecodedImage* out);

// One entry of an icon file with its parts apart: `image` as DecodeIco gives it, `mask` one byte
// per pixel (1 where the AND mask is set: transparent) and whether the pixels carry alpha.
struct DecodedIcon {
  DecodedImage image;
  std::vector<std::uint8_t> mask;
  bool alpha = false;
};
bool DecodeIcoEntry(const std::uint8_t* data, std::size_t size, int width, int height, DecodedIcon* out);

bool EncodePng(const DecodedImage& image, std::vector<std::uint8_t>* out);
bool EncodeJpeg(const DecodedImage& image, int quality, std::vector<std::uint8_t>* out);
bool EncodeBmp(const DecodedImage& image, std::vector<std::uint8_t>* out);

}  // namespace tw::gdi
