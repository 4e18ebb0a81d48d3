/*
 * Draws small images onto one another through the pixel loops, the GDI path and the part-wise
 * blend, then compares the destination pixels with worked-out rows. Fill and Read turn a flat list
 * of pixels into an image and back, and ReferenceBlend recomputes the expected blend one channel
 * at a time. The letter constants are opaque, so copying and blending them must agree, and a
 * marker colour shows which destination pixels stayed untouched.
 */
#include "core_library/DibBlit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "TestImages.h"
#include "platform/kernel/module.h"

namespace {

using test_images::PixelAt;
using test_images::SetPixelAt;
using Pixels = std::vector<std::uint32_t>;

// Pixels run row by row from the top left: in an image 3 wide, entry 4 lands at x 1, y 1. The list
// must hold at least width times height entries.
void Fill(DibImage& image, const Pixels& pixels) {
  for (int i = 0; i < image.width * image.height; ++i) SetPixelAt(image, i % image.width, i / image.width, pixels[i]);
}

Pixels Read(const DibImage& image) {
  Pixels out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.push_back(PixelAt(image, x, y));
  return out;
}

// Premultiplied source-over with 8-bit fixed-point weights.
std::uint32_t ReferenceBlend(std::uint32_t s, std::uint32_t d) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Multiplying by 257 widens 0..255 to 0..65535, so the product still fits 32 bits and the
    // shift by 24 brings it back to 8. For source 0x80404040 over white the remaining weight is
    // 127: 65535 * 32639 >> 24 is 127, and 0x40 + 0x7F gives 0xBF.
    const std::uint32_t t = (((d >> shift) & 0xFF) * 257 * ((255 - (s >> 24)) * 257)) >> 24;
    // The sum passes 255 only if a colour channel is larger than the source alpha; the limit keeps
    // that from carrying into the next channel.
    out |= std::min<std::uint32_t>(255, ((s >> shift) & 0xFF) + t) << shift;
  }
  return out;
}

constexpr std::uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, D = 0xFF0000DD, _ = 0x11111111;

TEST(DibBlit, BlendsPremultipliedSourceOverForEveryPixelPosition) {
  EXPECT_EQ(ReferenceBlend(0x80404040, 0xFFFFFFFF), 0xFFBFBFBFu);
  EXPECT_EQ(ReferenceBlend(0x00000000, 0x12345678), 0x12345678u);
  EXPECT_EQ(ReferenceBlend(0xFF102030, 0x12345678), 0xFF102030u);

  // Groups of four opaque, four clear and mixed sources, at every alignment of the row.
  const Pixels source = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0, 0, 0, 0, 0x80404040,
                         0x40102030, 0xFF000000, 0x00000000, 0x7F7F0000, 0x01010101, 0xFEFEFEFE, 0x80800000,
                         0x20000020, 0xC0C0C0C0, 0x10080808};
  const int n = static_cast<int>(source.size());
  // The 19 sources make four groups of four and a tail of three; offsets 0 to 3 shift them through
  // each position within a group. The destination is four pixels wider, so at least one pixel on
  // the right must stay as it was.
  for (int offset = 0; offset < 4; ++offset) {
    DibImage from, to;
    from.Create(n, 1);
    to.Create(n + 4, 1);
    Fill(from, source);
    Pixels before;
    for (int i = 0; i < n + 4; ++i) before.push_back(0xFF000000u | (i * 0x0B0D07u));
    Fill(to, before);
    ASSERT_EQ(DrawImageScaled(&to, RECT{offset, 0, offset + n, 1}, &from, RECT{0, 0, n, 1}, true, false), 1);
    Pixels expected = before;
    for (int i = 0; i < n; ++i) expected[offset + i] = ReferenceBlend(source[i], before[offset + i]);
    EXPECT_EQ(Read(to), expected) << "offset " << offset;

    // The scaling loop blends with the same arithmetic.
    Fill(to, before);
    DrawImageScaled(&to, RECT{offset, 0, offset + 2 * n, 1}, &from, RECT{0, 0, n, 1}, true, false);
    for (int i = 0; i < n + 4 - offset; ++i)
      EXPECT_EQ(PixelAt(to, offset + i, 0), ReferenceBlend(source[i / 2], before[offset + i])) << offset << ":" << i;
  }
}

TEST(DibBlit, CopiesAndScalesByTheNearestPixelWithinBothImages) {
  // Destination offset i takes source pixel i * source width / destination width, rounded down,
  // counted from the uncut rectangle. With two pixels drawn over -2..2, x 0 is offset 2, and 2 * 2
  // / 4 is 1, so B comes first.
  const struct {
    int sourceWidth;
    Pixels source;
    RECT from, to;
    Pixels expected;  // a 6 x 1 destination that starts as _
  } cases[] = {
      {4, {A, B, C, D}, {0, 0, 4, 1}, {0, 0, 4, 1}, {A, B, C, D, _, _}},
      // A destination that starts left of the image shows the source from the matching offset.
      {4, {A, B, C, D}, {0, 0, 4, 1}, {-2, 0, 2, 1}, {C, D, _, _, _, _}},
      {4, {A, B, C, D}, {0, 0, 4, 1}, {4, 0, 8, 1}, {_, _, _, _, A, B}},
      // A source rectangle partly outside its image reads only the pixels that are there.
      {4, {A, B, C, D}, {-1, 0, 3, 1}, {0, 0, 4, 1}, {_, A, B, C, _, _}},
      {4, {A, B, C, D}, {2, 0, 6, 1}, {0, 0, 4, 1}, {C, D, _, _, _, _}},
      {2, {A, B}, {0, 0, 2, 1}, {0, 0, 4, 1}, {A, A, B, B, _, _}},
      {2, {A, B}, {0, 0, 2, 1}, {-2, 0, 2, 1}, {B, B, _, _, _, _}},
      {4, {A, B, C, D}, {0, 0, 4, 1}, {1, 0, 3, 1}, {_, A, C, _, _, _}},
      {2, {A, B}, {0, 0, 2, 1}, {0, 0, 6, 1}, {A, A, A, B, B, B}},
      {4, {A, B, C, D}, {0, 0, 4, 1}, {3, 0, 3, 1}, {_, _, _, _, _, _}},
  };
  for (const auto& c : cases) {
    for (bool alpha : {false, true}) {
      DibImage from, to;
      from.Create(c.sourceWidth, 1);
      Fill(from, c.source);
      to.Create(6, 1);
      Fill(to, Pixels(6, _));
      DrawImageScaled(&to, c.to, &from, c.from, alpha, false);
      EXPECT_EQ(Read(to), c.expected) << c.to.left << ".." << c.to.right << " from " << c.from.left << ".."
                                      << c.from.right << (alpha ? " blended" : " copied");
    }
  }

  // Rows map the same way as columns.
  DibImage from, to;
  from.Create(2, 2);
  Fill(from, {A, B, C, D});
  to.Create(3, 4);
  // Starting at row -1, rows 0, 1 and 2 take source rows 0, 1 and 1, since (y + 1) * 2 / 4 rounds
  // down. Row 3 isn't covered and keeps the zeros from Create.
  DrawImageScaled(&to, RECT{0, -1, 3, 3}, &from, RECT{0, 0, 2, 2}, false, false);
  EXPECT_EQ(Read(to), (Pixels{A, A, B, C, C, D, C, C, D, 0, 0, 0}));
}

// Copying replaces all 32 bits, so a clear source pixel clears the destination, whereas blending
// leaves what was there.
TEST(DibBlit, CopyKeepsTheSourceAlphaWhereBlendingSkipsClearPixels) {
  DibImage from, to;
  from.Create(5, 1);
  Fill(from, {0, 0x80402010, 0, 0, 0});
  to.Create(5, 1);
  Fill(to, Pixels(5, 0xFF808080));
  DrawImageScaled(&to, RECT{0, 0, 5, 1}, &from, RECT{0, 0, 5, 1}, false, false);
  EXPECT_EQ(Read(to), (Pixels{0, 0x80402010, 0, 0, 0}));
  Fill(to, Pixels(5, 0xFF808080));
  DrawImageScaled(&to, RECT{0, 0, 5, 1}, &from, RECT{0, 0, 5, 1}, true, false);
  EXPECT_EQ(Read(to), (Pixels{0xFF808080, ReferenceBlend(0x80402010, 0xFF808080), 0xFF808080, 0xFF808080, 0xFF808080}));
}

TEST(DibBlit, LargeBlitsAreSplitIntoPartsBelow512Pixels) {
  auto parts = [](int dw, int sw, int dh = 10, int sh = 10) {
    std::vector<PixelBlitPart> out;
    // Halves a side until it is below 512: 1200 becomes 600, then 300, with the source side halved
    // alongside, 300 to 75. An odd side gives the extra pixel to the second half, so 1001 splits
    // into 500 and 501 with no gap.
    SplitPixelBlit(PixelBlitPart{0, 0, dw, dh, 0, 0, sw, sh}, &out);
    return out;
  };
  EXPECT_EQ(parts(500, 300).size(), 1u);
  const auto quarters = parts(1200, 300);
  ASSERT_EQ(quarters.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(quarters[i].dw, 300);
    EXPECT_EQ(quarters[i].sw, 75);
    EXPECT_EQ(quarters[i].dx, static_cast<int>(300 * i));
    EXPECT_EQ(quarters[i].sx, static_cast<int>(75 * i));
  }
  const auto odd = parts(1001, 1001);
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[0].dw, 500);
  EXPECT_EQ(odd[1].dx, 500);
  EXPECT_EQ(odd[1].dw, 501);
  EXPECT_EQ(odd[1].sw, 501);
  EXPECT_EQ(parts(2000, 1).size(), 1u);  // one source pixel is not split
  EXPECT_EQ(parts(1024, 1024, 1080, 1080).size(), 16u);  // 512 is split again

  // Splitting leaves the picture whole: a 1-to-4 scale of a gradient lands each source pixel
  // on four destination pixels.
  DibImage from, to;
  from.Create(300, 1);
  for (int x = 0; x < 300; ++x) SetPixelAt(from, x, 0, 0xFF000000u | x);
  to.Create(1200, 1);
  DrawImageScaled(&to, RECT{0, 0, 1200, 1}, &from, RECT{0, 0, 300, 1}, false, false);
  // Source 75 begins at x 300, where the second part starts, so a part with a wrong source offset
  // shows up here.
  for (int x = 0; x < 1200; ++x) ASSERT_EQ(PixelAt(to, x, 0), 0xFF000000u | (x / 4)) << x;
}

TEST(DibBlit, GdiFallbackClipsBothRectanglesLikeThePixelLoops) {
  const struct {
    Pixels source;
    RECT from, to;
    Pixels expected;  // a 4 x 1 destination that starts as _
  } cases[] = {
      {{A, B, C}, {0, 0, 3, 1}, {-1, 0, 2, 1}, {B, C, _, _}},
      {{A, B}, {-2, 0, 2, 1}, {0, 0, 4, 1}, {_, _, A, B}},
      {{A, B}, {1, 0, 3, 1}, {0, 0, 4, 1}, {B, B, _, _}},
      {{A, B, C, D}, {0, 0, 4, 1}, {2, 0, 6, 1}, {_, _, A, B}},
      {{A, B, C, D}, {0, 0, 4, 1}, {0, 0, 4, 1}, {A, B, C, D}},
      {{A, 0, C, 0}, {0, 0, 4, 1}, {0, 0, 4, 1}, {A, _, C, _}},
  };
  for (const auto& c : cases) {
    DibImage from, to;
    from.Create(static_cast<int>(c.source.size()), 1);
    Fill(from, c.source);
    to.Create(4, 1);
    Fill(to, Pixels(4, _));
    EXPECT_TRUE(DrawImageScaledGdi(&to, c.to, &from, c.from, true));
    EXPECT_EQ(Read(to), c.expected) << "GDI " << c.to.left << " from " << c.from.left;
    Fill(to, Pixels(4, _));
    DrawImageScaled(&to, c.to, &from, c.from, true, false);
    EXPECT_EQ(Read(to), c.expected) << "loops " << c.to.left << " from " << c.from.left;
  }

  DibImage from, to;
  from.Create(2, 1);
  Fill(from, {A, 0x80402010});
  to.Create(4, 1);
  Fill(to, Pixels(4, _));
  EXPECT_TRUE(DrawImageScaledGdi(&to, RECT{1, 0, 3, 1}, &from, RECT{0, 0, 2, 1}, false));
  EXPECT_EQ(Read(to), (Pixels{_, A, 0x80402010, _}));
  EXPECT_TRUE(DrawImageScaledGdi(&to, RECT{0, 0, 4, 1}, &from, RECT{0, 0, 2, 1}, false));
  EXPECT_EQ(Read(to), (Pixels{A, A, 0x80402010, 0x80402010}));
  // Rectangles that clip away to nothing draw nothing.
  EXPECT_FALSE(DrawImageScaledGdi(&to, RECT{-5, 0, -1, 1}, &from, RECT{0, 0, 2, 1}, true));
  EXPECT_FALSE(DrawImageScaledGdi(&to, RECT{0, 0, 4, 1}, &from, RECT{3, 0, 3, 1}, true));
}

TEST(DibBlit, RectanglesFarOutsideTheImagesDrawOnlyTheirVisiblePart) {
  DibImage from, to;
  from.Create(4, 1);
  Fill(from, {A, B, C, D});
  to.Create(4, 1);
  // With the destination from INT_MIN to INT_MAX, x 0 lies half way along, so each visible pixel
  // shows source index 2 of 4, which is C. The width 4294967295 is beyond an int, which is where
  // the two paths differ.
  const struct {
    RECT to, from;
    Pixels gdi, loops;  // _ where untouched
  } cases[] = {
      // Steps that overflow when multiplied by far offsets.
      {{INT_MIN, 0, INT_MIN + 1, 1}, {0, 0, INT_MAX, 1}, {_, _, _, _}, {_, _, _, _}},
      {{-100000, 0, 4, 1}, {-100000, 0, 4, 1}, {A, B, C, D}, {A, B, C, D}},
      // Sides longer than an int holds: the GDI path clips them, the pixel loops leave them.
      {{INT_MIN, 0, INT_MAX, 1}, {0, 0, 4, 1}, {C, C, C, C}, {_, _, _, _}},
      {{0, 0, 4, 1}, {INT_MIN, 0, INT_MAX, 1}, {_, _, C, _}, {_, _, _, _}},
  };
  for (const auto& c : cases) {
    Fill(to, Pixels(4, _));
    DrawImageScaledGdi(&to, c.to, &from, c.from, true);
    EXPECT_EQ(Read(to), c.gdi) << "GDI " << c.to.left << " from " << c.from.left;
    for (bool alpha : {true, false}) {
      Fill(to, Pixels(4, _));
      DrawImageScaled(&to, c.to, &from, c.from, alpha, false);
      EXPECT_EQ(Read(to), c.loops) << "loops " << c.to.left << " from " << c.from.left << " alpha " << alpha;
    }
  }
  Fill(to, Pixels(4, _));
  // x plus width passes INT_MAX here, and the source starts outside its image; the call still
  // returns true and draws nothing.
  EXPECT_TRUE(AlphaBlendImagePart(&to, 2, 0, INT_MAX, 1, &from, INT_MAX - 1, 0, INT_MAX, 1));
  EXPECT_EQ(Read(to), Pixels(4, _));
}

TEST(DibBlit, AlphaBlendImagePartDrawsOnlyPositiveRectanglesThatStartInside) {
  DibImage from, to;
  from.Create(2, 2);
  Fill(from, {A, B, C, D});
  const struct {
    int x, y, w, h, sw, sh;
    bool drawn;
  } cases[] = {
      {0, 0, 2, 2, 2, 2, true},  {1, 1, 2, 2, 2, 2, true},  {3, 0, 2, 2, 2, 2, false}, {0, 0, 0, 2, 2, 2, false},
      {0, 0, 2, 2, 2, -1, false}, {-1, 0, 2, 2, 2, 2, true}, {2, 2, 2, 2, 2, 2, false},
  };
  for (const auto& c : cases) {
    to.Create(2, 2);
    // The call answers true whether or not it draws, so the pixels have to tell. A start at -1
    // still draws the part that reaches in, while a start past the right edge or at the far corner
    // draws nothing.
    EXPECT_TRUE(AlphaBlendImagePart(&to, c.x, c.y, c.w, c.h, &from, 0, 0, c.sw, c.sh));
    const Pixels after = Read(to);
    EXPECT_EQ(after != Pixels(4, 0), c.drawn) << c.x << "," << c.y;
  }
}

TEST(DibBlit, ProcessorAndDirect2DBindings) {
  EXPECT_TRUE(HasSse2());
  // A non-null marker, never dereferenced, shows that the failing call clears the output; the last
  // error is reset to 0 first for the same reason.
  void* factory = reinterpret_cast<void*>(0x1);
  SetLastError(0);
  EXPECT_EQ(CreateD2DFactoryDynamic(0, IID_IUnknown, nullptr, &factory), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  EXPECT_EQ(factory, nullptr);
}

}  // namespace
