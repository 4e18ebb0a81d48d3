// Glyph blending: the gamma tables from the render settings, and glyph pixels blended into the
// renderer's surface in each pixel mode, clipped to it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GlyphBlending.h"

namespace {

using supplement::BlendSurface;
using supplement::BlendTables;
using supplement::GlyphBitmap;
using supplement::GlyphPixels;

supplement::RenderSettings Settings(int gammaMode, float gammaValue, float renderWeight) {
  supplement::RenderSettings s;
  s.gammaMode = gammaMode;
  s.gammaValue = gammaValue;
  s.renderWeight = renderWeight;
  return s;
}

TEST(SupplementGlyphBlending, TheInverseTableUndoesTheLinearOneInEveryGammaMode) {
  struct Case {
    int mode;
    float gamma;
  };
  for (const Case c : {Case{-1, 1.0f}, Case{1, 1.0f}, Case{2, 1.0f}, Case{3, 2.2f}, Case{3, 0.5f}}) {
    const BlendTables t = supplement::ComputeBlendTables(Settings(c.mode, c.gamma, 1.0f));
    EXPECT_EQ(t.linear[0], 0) << c.mode;
    EXPECT_EQ(t.linear[256], 16384) << c.mode;
    for (int i = 1; i < 256; ++i) ASSERT_GE(t.linear[i], t.linear[i - 1]) << c.mode << " " << i;
    for (int j = 1; j <= 4096; ++j) ASSERT_GE(t.inverse[j], t.inverse[j - 1]) << c.mode << " " << j;
    // Dark bytes under a steep gamma share the table's steps; from 32 on each comes back.
    for (int i = 32; i < 256; ++i) {
      const int back = t.inverse[static_cast<std::size_t>(t.linear[i] / 4)];
      EXPECT_LE(std::abs(back - i), 1) << "mode " << c.mode << " gamma " << c.gamma << " byte " << i;
    }
  }
  // A render weight or gamma value the settings left unusable still gives whole tables.
  const BlendTables t = supplement::ComputeBlendTables(Settings(3, std::numeric_limits<float>::quiet_NaN(), -2.0f));
  EXPECT_EQ(t.coverage[255], 16384);
  EXPECT_EQ(t.linear[255], 16384);
}

struct Canvas {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(4 * 3, 0x00FFFFFF);
  BlendSurface surface{pixels.data(), 4, 3, 4};
};

TEST(SupplementGlyphBlending, GreyCoverageFromNoneToFullMovesThePixelFromTheSurfaceToTheText) {
  const BlendTables t = supplement::ComputeBlendTables(Settings(2, 1.0f, 1.0f));
  Canvas canvas;
  const std::uint8_t grey[] = {0, 128, 255, 255};
  supplement::BlendGlyph(t, canvas.surface, GlyphBitmap{grey, 4, 1, 4, GlyphPixels::kGrey}, 0, 1, RGB(0x20, 0x40, 0x60));
  EXPECT_EQ(canvas.pixels[4], 0x00FFFFFFu) << "no coverage keeps the pixel";
  EXPECT_EQ(canvas.pixels[6], 0x00204060u) << "full coverage writes the text colour exactly";
  const std::uint32_t half = canvas.pixels[5];
  for (int shift : {16, 8, 0}) {
    const int channel = static_cast<int>((half >> shift) & 0xFF);
    EXPECT_GT(channel, 0x60);
    EXPECT_LT(channel, 0xFF);
  }
  EXPECT_EQ(canvas.pixels[0], 0x00FFFFFFu) << "other rows untouched";
}

TEST(SupplementGlyphBlending, MonoAndLcdPixelsBlendInTheirOrderAndClipToTheSurface) {
  const BlendTables t = supplement::ComputeBlendTables(Settings(2, 1.0f, 1.0f));
  Canvas canvas;
  // Three rows of 0b1010'0000 placed one up and one left: only rows 0 and 1, columns 0 and 1 lie
  // inside, and of those the set bits at glyph columns 0 and 2 land on surface column 1.
  const std::uint8_t mono[] = {0xA0, 0xA0, 0xA0};
  supplement::BlendGlyph(t, canvas.surface, GlyphBitmap{mono, 3, 3, 1, GlyphPixels::kMono}, -1, -1, RGB(1, 2, 3));
  const std::vector<std::uint32_t> expected = {0xFFFFFF, 0x010203, 0xFFFFFF, 0xFFFFFF,  //
                                               0xFFFFFF, 0x010203, 0xFFFFFF, 0xFFFFFF,  //
                                               0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  EXPECT_EQ(canvas.pixels, expected);

  const std::uint8_t lcd[] = {255, 0, 0};
  Canvas rgb, bgr;
  supplement::BlendGlyph(t, rgb.surface, GlyphBitmap{lcd, 1, 1, 3, GlyphPixels::kLcdRgb}, 3, 2, RGB(0, 0, 0));
  supplement::BlendGlyph(t, bgr.surface, GlyphBitmap{lcd, 1, 1, 3, GlyphPixels::kLcdBgr}, 3, 2, RGB(0, 0, 0));
  EXPECT_EQ(rgb.pixels[11], 0x0000FFFFu) << "the first subpixel is red";
  EXPECT_EQ(bgr.pixels[11], 0x00FFFF00u) << "the first subpixel is blue";
}

}  // namespace
