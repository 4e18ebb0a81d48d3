// The renderer's blending of rendered glyphs into its 32-bit surface: gamma-corrected tables
// made from the render settings when the renderer starts, and the blend of a monochrome, grey or
// LCD glyph bitmap at a point, clipped to the surface. Pure computation; any thread.
#pragma once

#include <array>
#include <cstdint>

#include "RenderSettings.h"
#include "platform/gdi.h"

namespace supplement {

// 16384-based fixed point.
struct BlendTables {
  std::array<std::int32_t, 256> coverage{};  // the text colour's weight for a coverage byte
  std::array<std::int32_t, 257> linear{};    // a colour byte in linear light
  std::array<std::uint8_t, 4097> inverse{};  // a linear value / 4 back to a colour byte
};
BlendTables ComputeBlendTables(const RenderSettings& settings);

enum class GlyphPixels { kMono, kGrey, kLcdRgb, kLcdBgr };

// A rendered glyph's pixels: rows of `pitch` bytes; `width` counts pixels (an LCD row holds three
// bytes per pixel); a mono row holds one bit per pixel, the highest first.
struct GlyphBitmap {
  const std::uint8_t* rows;
  int width;
  int height;
  int pitch;
  GlyphPixels pixels;
};

// A surface of 0x00RRGGBB pixels, `width` x `height`, rows `stride` pixels apart.
struct BlendSurface {
  std::uint32_t* pixels;
  int width;
  int height;
  int stride;
};

// Blends the glyph with its top-left pixel at (x, y) in the text colour; what lies outside the
// surface is left out.
void BlendGlyph(const BlendTables& tables, const BlendSurface& surface, const GlyphBitmap& glyph, int x, int y,
                COLORREF color);

}  // namespace supplement
