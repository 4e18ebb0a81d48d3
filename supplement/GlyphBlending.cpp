#include "GlyphBlending.h"

#include <cmath>

namespace supplement {

namespace {

constexpr std::int32_t kOne = 16384;

double SrgbToLinear(int i) {
  const double f = i / 255.0;
  return i <= 10 ? i / 3294.6 : std::pow((f + 0.055) / 1.055, 2.4);
}

double Linear(int i, int mode, double gamma) {
  const double f = i / 255.0;
  if (mode < 0) return f;
  if (mode == 1) return SrgbToLinear(i);
  if (mode == 2) return (SrgbToLinear(i) + f) / 2;
  return std::pow(f, gamma);
}

// Settings that the reader let through as they are must not make the tables meaningless.
double Usable(double value) { return std::isfinite(value) && value > 0 ? value : 1.0; }

std::uint8_t Channel(const BlendTables& t, std::uint8_t surface, std::uint8_t text, std::uint8_t coverage) {
  const std::int32_t a = t.coverage[coverage];
  if (surface == text || a < 1) return surface;
  if (a >= kOne) return text;
  const std::int64_t mixed = static_cast<std::int64_t>(kOne - a) * t.linear[surface] + static_cast<std::int64_t>(a) * t.linear[text];
  return t.inverse[static_cast<std::size_t>(mixed / 65536)];
}

std::uint32_t Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

}  // namespace

BlendTables ComputeBlendTables(const RenderSettings& settings) {
  BlendTables t;
  const double weight = Usable(settings.renderWeight), gamma = Usable(settings.gammaValue);
  for (int i = 0; i < 256; ++i) {
    t.coverage[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(kOne * std::pow(i / 255.0, 1.0 / weight));
    t.linear[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(kOne * Linear(i, settings.gammaMode, gamma));
  }
  t.linear[256] = kOne;
  for (int j = 0; j <= 4096; ++j) {
    const std::int32_t wanted = 4 * j;
    int index = 128;
    for (int step = 64; step >= 1; step /= 2) index += wanted < t.linear[static_cast<std::size_t>(index)] ? -step : step;
    if (wanted < t.linear[static_cast<std::size_t>(index)]) --index;
    t.inverse[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(index < 0 ? 0 : index > 255 ? 255 : index);
  }
  return t;
}

void BlendGlyph(const BlendTables& tables, const BlendSurface& surface, const GlyphBitmap& glyph, int x, int y,
                COLORREF color) {
  const std::uint8_t red = GetRValue(color), green = GetGValue(color), blue = GetBValue(color);
  for (int row = 0; row < glyph.height; ++row) {
    const int sy = y + row;
    if (sy < 0 || sy >= surface.height) continue;
    const std::uint8_t* bits = glyph.rows + static_cast<std::ptrdiff_t>(row) * glyph.pitch;
    std::uint32_t* line = surface.pixels + static_cast<std::ptrdiff_t>(sy) * surface.stride;
    for (int column = 0; column < glyph.width; ++column) {
      const int sx = x + column;
      if (sx < 0 || sx >= surface.width) continue;
      std::uint32_t& pixel = line[sx];
      const auto r = static_cast<std::uint8_t>(pixel >> 16), g = static_cast<std::uint8_t>(pixel >> 8),
                 b = static_cast<std::uint8_t>(pixel);
      switch (glyph.pixels) {
        case GlyphPixels::kMono:
          if (bits[column >> 3] & (0x80 >> (column & 7))) pixel = Pixel(red, green, blue);
          break;
        case GlyphPixels::kGrey: {
          const std::uint8_t v = bits[column];
          pixel = Pixel(Channel(tables, r, red, v), Channel(tables, g, green, v), Channel(tables, b, blue, v));
          break;
        }
        case GlyphPixels::kLcdRgb:
        case GlyphPixels::kLcdBgr: {
          const std::uint8_t* sub = bits + 3 * column;
          const bool rgb = glyph.pixels == GlyphPixels::kLcdRgb;
          pixel = Pixel(Channel(tables, r, red, rgb ? sub[0] : sub[2]), Channel(tables, g, green, sub[1]),
                        Channel(tables, b, blue, rgb ? sub[2] : sub[0]));
          break;
        }
      }
    }
  }
}

}  // namespace supplement
