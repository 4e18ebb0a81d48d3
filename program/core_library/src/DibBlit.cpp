#include "core_library/DibBlit.h"

#include <cpuid.h>
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/kernel.h"

namespace {

// --- the Direct2D binding ---

// Direct2D draws text through DirectWrite, so both must be there.
tw::OptionalLibrary g_d2d1{u"d2d1.dll"};
tw::OptionalLibrary g_dwrite{u"dwrite.dll"};

// --- pixels ---

constexpr int kSplitAt = 512;

inline std::uint32_t BlendPixel(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t inverse257 = (255 - (s >> 24)) * 257;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    const std::uint32_t t = ((dc * 257) * inverse257) >> 24;
    out |= std::min<std::uint32_t>(255, sc + t) << shift;
  }
  return out;
}

// Four pixels of premultiplied source-over, the same arithmetic as BlendPixel: t is the high
// half of the 16-bit product (d * 257) * ((255 - alpha) * 257), shifted by 8 more bits. A byte
// unpacked with itself is already that byte times 257, and 65535 - alpha * 257 is
// (255 - alpha) * 257.
inline __m128i BlendFour(__m128i s, __m128i d) {
  const __m128i allOnes = _mm_set1_epi16(-1);
  auto half = [&](__m128i s257, __m128i d257) {
    __m128i alpha257 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s257, 0xFF), 0xFF);
    __m128i inverse257 = _mm_xor_si128(alpha257, allOnes);
    return _mm_srli_epi16(_mm_mulhi_epu16(d257, inverse257), 8);
  };
  __m128i low = half(_mm_unpacklo_epi8(s, s), _mm_unpacklo_epi8(d, d));
  __m128i high = half(_mm_unpackhi_epi8(s, s), _mm_unpackhi_epi8(d, d));
  return _mm_adds_epu8(s, _mm_packus_epi16(low, high));
}

constexpr int kAlphaBytes = 0x8888;

// Blends four source pixels onto an aligned destination group, copying an opaque group and
// leaving the destination alone under a transparent one.
inline void BlendGroup(__m128i s, std::uint32_t* d) {
  const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(s, _mm_set1_epi8(static_cast<char>(0xFF)))) & kAlphaBytes;
  if (opaque == kAlphaBytes) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d), s);
    return;
  }
  const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(s, _mm_setzero_si128())) & kAlphaBytes;
  if (clear == kAlphaBytes) return;
  __m128i* at = reinterpret_cast<__m128i*>(d);
  _mm_store_si128(at, BlendFour(s, _mm_load_si128(at)));
}

inline bool Aligned(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

// One row of `count` destination pixels; `sourceAt(i)` gives the source pixel of pixel i.
template <bool kBlend, typename SourceAt>
void RunRow(std::uint32_t* d, int count, SourceAt sourceAt) {
  int i = 0;
  for (; i < count && !Aligned(d + i); ++i) d[i] = kBlend ? BlendPixel(sourceAt(i), d[i]) : sourceAt(i);
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_set_epi32(static_cast<int>(sourceAt(i + 3)), static_cast<int>(sourceAt(i + 2)),
                              static_cast<int>(sourceAt(i + 1)), static_cast<int>(sourceAt(i)));
    if (kBlend)
      BlendGroup(s, d + i);
    else
      _mm_store_si128(reinterpret_cast<__m128i*>(d + i), s);
  }
  for (; i < count; ++i) d[i] = kBlend ? BlendPixel(sourceAt(i), d[i]) : sourceAt(i);
}

// A row of equal size: the source pixels follow one another.
template <bool kBlend>
void RunContiguousRow(std::uint32_t* d, const std::uint32_t* s, int count) {
  if (!kBlend) {
    std::memcpy(d, s, static_cast<std::size_t>(count) * 4);
    return;
  }
  int i = 0;
  for (; i < count && !Aligned(d + i); ++i) d[i] = BlendPixel(s[i], d[i]);
  for (; i + 4 <= count; i += 4) BlendGroup(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), d + i);
  for (; i < count; ++i) d[i] = BlendPixel(s[i], d[i]);
}

template <bool kBlend, bool kScale>
void RunPartRow(const PixelScaleSetup& setup, const PixelBlitPart& p, int row) {
  const std::int64_t y = setup.startY + row * setup.stepY;
  const auto* sourceLine = reinterpret_cast<const std::uint32_t*>(
      setup.sourceBits + (setup.sourceY + (y >> PixelScaleSetup::kShift)) * setup.sourceStride);
  auto* d = reinterpret_cast<std::uint32_t*>(setup.destinationPixel +
                                             static_cast<std::ptrdiff_t>(row) * setup.destinationStride);
  if (!kScale && p.dw == p.sw && p.dh == p.sh) {
    // Within one part the positions stay far below 2^18 pixels, where a step of one pixel
    // plus one unit still lands on consecutive pixels.
    RunContiguousRow<kBlend>(d, sourceLine + setup.sourceX + (setup.startX >> PixelScaleSetup::kShift),
                             setup.columns);
    return;
  }
  const std::int64_t startX = setup.startX, stepX = setup.stepX;
  const int sourceX = setup.sourceX;
  RunRow<kBlend>(d, setup.columns,
                 [&](int i) { return sourceLine[sourceX + ((startX + i * stepX) >> PixelScaleSetup::kShift)]; });
}

// The sides of a rectangle, when both fit an int.
inline bool SidesOf(const RECT& r, int* width, int* height) {
  const std::int64_t w = std::int64_t{r.right} - r.left, h = std::int64_t{r.bottom} - r.top;
  if (w > INT_MAX || w < INT_MIN || h > INT_MAX || h < INT_MIN) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

template <bool kBlend, bool kScale>
void RunLoop(DibImage* destination, const RECT& d, DibImage* source, const RECT& s) {
  int dw = 0, dh = 0, sw = 0, sh = 0;
  if (!SidesOf(d, &dw, &dh) || !SidesOf(s, &sw, &sh)) return;
  std::vector<PixelBlitPart> parts;
  SplitPixelBlit(PixelBlitPart{d.left, d.top, dw, dh, s.left, s.top, sw, sh}, &parts);
  struct Active {
    PixelScaleSetup setup;
    PixelBlitPart part;
  };
  std::vector<Active> active;
  int top = 0, bottom = 0;
  for (const PixelBlitPart& part : parts) {
    Active a{PixelScaleSetup{}, part};
    if (!a.setup.Set(destination, part.dx, part.dy, part.dw, part.dh, source, part.sx, part.sy, part.sw, part.sh))
      continue;
    top = active.empty() ? a.setup.destinationY : std::min(top, a.setup.destinationY);
    bottom = std::max(bottom, a.setup.destinationY + a.setup.rows);
    active.push_back(a);
  }
  // The parts do not overlap, so they are drawn a whole destination row at a time, which
  // reads and writes memory in the order the processor fetches it best.
  for (int y = top; y < bottom; ++y)
    for (const Active& a : active) {
      const int row = y - a.setup.destinationY;
      if (row >= 0 && row < a.setup.rows) RunPartRow<kBlend, kScale>(a.setup, a.part, row);
    }
}

inline std::int64_t CeilDiv(std::int64_t value, std::int64_t divisor) { return (value + divisor - 1) / divisor; }

// A step of a huge source over a tiny destination times a far offset leaves the 64-bit range;
// the product only bounds a range, so the extreme value stands for it.
inline std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) == (b < 0) ? INT64_MAX : INT64_MIN;
}


}  // namespace

HRESULT CreateD2DFactoryDynamic(int factoryType, REFIID riid, const void* options, void** factory) {
  using Signature = HRESULT(int, REFIID, const void*, void**);
  static tw::OptionalFunction<Signature> slot;
  // A caller that tests the pointer instead of the result must not take what it held before
  // for a factory.
  if (factory) *factory = nullptr;
  return slot.Get({&g_d2d1, &g_dwrite}, "D2D1CreateFactory", &tw::AbsentFunction<Signature>::Answer<E_NOTIMPL>)(
      factoryType, riid, options, factory);
}

bool HasSse2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || eax == 0) return false;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx >> 26) & 1;
}

bool PixelScaleSetup::Set(DibImage* destination, int dx, int dy, int dw, int dh, DibImage* source, int sx, int sy,
                          int sw, int sh) {
  if (!destination || !source || !destination->bits || !source->bits) return false;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return false;
  const std::int64_t one = std::int64_t{1} << kShift;
  stepX = (sw * one) / dw + 1;
  stepY = (sh * one) / dh + 1;
  startX = std::max({std::int64_t{0}, SaturatingMul(-std::int64_t{dx}, stepX), -std::int64_t{sx} * one});
  startY = std::max({std::int64_t{0}, SaturatingMul(-std::int64_t{dy}, stepY), -std::int64_t{sy} * one});
  endX = std::min({sw * one, SaturatingMul(std::int64_t{destination->width} - dx, stepX),
                   (std::int64_t{source->width} - sx) * one});
  endY = std::min({sh * one, SaturatingMul(std::int64_t{destination->height} - dy, stepY),
                   (std::int64_t{source->height} - sy) * one});
  if (startX >= endX || startY >= endY) return false;
  // The first pixel written is the first whose position lies in the range, and reading starts
  // at that pixel's own position, so a clipped source edge does not shift the picture.
  const std::int64_t firstColumn = CeilDiv(startX, stepX), firstRow = CeilDiv(startY, stepY);
  startX = firstColumn * stepX;
  startY = firstRow * stepY;
  if (startX >= endX || startY >= endY) return false;
  columns = static_cast<int>(CeilDiv(endX - startX, stepX));
  rows = static_cast<int>(CeilDiv(endY - startY, stepY));
  sourceStride = source->stride;
  destinationStride = destination->stride;
  sourceBits = source->bits;
  sourceX = sx;
  sourceY = sy;
  destinationY = static_cast<int>(dy + firstRow);
  destinationPixel = destination->bits + (dy + firstRow) * destinationStride + (dx + firstColumn) * 4;
  return true;
}

void SplitPixelBlit(const PixelBlitPart& p, std::vector<PixelBlitPart>* parts) {
  if (p.dw >= kSplitAt && p.sw >= 2) {
    const int dLeft = p.dw / 2, sLeft = p.sw / 2;
    SplitPixelBlit(PixelBlitPart{p.dx, p.dy, dLeft, p.dh, p.sx, p.sy, sLeft, p.sh}, parts);
    SplitPixelBlit(PixelBlitPart{p.dx + dLeft, p.dy, p.dw - dLeft, p.dh, p.sx + sLeft, p.sy, p.sw - sLeft, p.sh}, parts);
    return;
  }
  if (p.dh >= kSplitAt && p.sh >= 2) {
    const int dTop = p.dh / 2, sTop = p.sh / 2;
    SplitPixelBlit(PixelBlitPart{p.dx, p.dy, p.dw, dTop, p.sx, p.sy, p.sw, sTop}, parts);
    SplitPixelBlit(PixelBlitPart{p.dx, p.dy + dTop, p.dw, p.dh - dTop, p.sx, p.sy + sTop, p.sw, p.sh - sTop}, parts);
    return;
  }
  parts->push_back(p);
}

void CopyPixelsSse2(DibImage* destination, const RECT& d, DibImage* source, const RECT& s) {
  RunLoop<false, false>(destination, d, source, s);
}
void ScalePixelsSse2(DibImage* destination, const RECT& d, DibImage* source, const RECT& s) {
  RunLoop<false, true>(destination, d, source, s);
}
void BlendPixelsSse2(DibImage* destination, const RECT& d, DibImage* source, const RECT& s) {
  RunLoop<true, false>(destination, d, source, s);
}
void ScaleBlendPixelsSse2(DibImage* destination, const RECT& d, DibImage* source, const RECT& s) {
  RunLoop<true, true>(destination, d, source, s);
}

namespace {

// Edges are moved in 64 bits: the products of two sides of int rectangles leave the int range.
// An edge further out than any image is held at a distance that keeps later products exact.
struct Edges {
  std::int64_t left, top, right, bottom;
};

inline std::int64_t MoveBy(std::int64_t a, std::int64_t b, std::int64_t divisor) {
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  const __int128 quotient = static_cast<__int128>(a) * b / divisor;
  return static_cast<std::int64_t>(std::clamp<__int128>(quotient, -kFar, kFar));
}

}  // namespace

int DrawImageScaledGdi(DibImage* destination, const RECT& destinationRect, DibImage* source, const RECT& sourceRect,
                       bool alpha) {
  if (!destination || !source) return 0;
  if (!alpha) {
    const RECT& d = destinationRect;
    const RECT& s = sourceRect;
    int dw = 0, dh = 0, sw = 0, sh = 0;
    if (!SidesOf(d, &dw, &dh) || !SidesOf(s, &sw, &sh)) return 0;
    if (dw == sw && dh == sh) return BitBlt(destination->dc, d.left, d.top, dw, dh, source->dc, s.left, s.top, SRCCOPY);
    return StretchBlt(destination->dc, d.left, d.top, dw, dh, source->dc, s.left, s.top, sw, sh, SRCCOPY);
  }
  Edges d{destinationRect.left, destinationRect.top, destinationRect.right, destinationRect.bottom};
  Edges s{sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom};
  // AlphaBlend refuses a source outside its bitmap, so both rectangles are cut to their
  // images first, each edge moving the opposite rectangle in proportion. A rectangle that
  // becomes empty on the way has nothing left to draw.
  auto empty = [&] { return s.right <= s.left || s.bottom <= s.top || d.right <= d.left || d.bottom <= d.top; };
  if (empty()) return 0;
  if (s.left < 0) {
    d.left -= MoveBy(d.right - d.left, s.left, s.right - s.left);
    s.left = 0;
  }
  if (s.top < 0) {
    d.top -= MoveBy(s.top, d.bottom - d.top, s.bottom - s.top);
    s.top = 0;
  }
  if (empty()) return 0;
  if (s.right > source->width) {
    d.right += MoveBy(source->width - s.right, d.right - d.left, s.right - s.left);
    s.right = source->width;
  }
  if (s.bottom > source->height) {
    d.bottom += MoveBy(source->height - s.bottom, d.bottom - d.top, s.bottom - s.top);
    s.bottom = source->height;
  }
  if (empty()) return 0;
  if (d.left < 0) {
    s.left -= MoveBy(s.right - s.left, d.left, d.right - d.left);
    d.left = 0;
  }
  if (d.top < 0) {
    s.top -= MoveBy(s.bottom - s.top, d.top, d.bottom - d.top);
    d.top = 0;
  }
  if (empty()) return 0;
  if (d.right > destination->width) {
    s.right += MoveBy(destination->width - d.right, s.right - s.left, d.right - d.left);
    d.right = destination->width;
  }
  if (d.bottom > destination->height) {
    s.bottom += MoveBy(destination->height - d.bottom, s.bottom - s.top, d.bottom - d.top);
    d.bottom = destination->height;
  }
  // What is left lies inside both images, so it fits an int again.
  if (empty() || s.left < 0 || s.top < 0 || s.right > source->width || s.bottom > source->height) return 0;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return AlphaBlend(destination->dc, static_cast<int>(d.left), static_cast<int>(d.top),
                    static_cast<int>(d.right - d.left), static_cast<int>(d.bottom - d.top), source->dc,
                    static_cast<int>(s.left), static_cast<int>(s.top), static_cast<int>(s.right - s.left),
                    static_cast<int>(s.bottom - s.top), blend);
}

int DrawImageScaled(DibImage* destination, const RECT& destinationRect, DibImage* source, const RECT& sourceRect,
                    bool alpha, bool) {
  if (!destination || !source) return 0;
  if (!HasSse2()) return DrawImageScaledGdi(destination, destinationRect, source, sourceRect, alpha);
  int dw = 0, dh = 0, sw = 0, sh = 0;
  if (!SidesOf(destinationRect, &dw, &dh) || !SidesOf(sourceRect, &sw, &sh)) return 1;
  const bool sameSize = dw == sw && dh == sh;
  if (sameSize) {
    if (alpha)
      BlendPixelsSse2(destination, destinationRect, source, sourceRect);
    else
      CopyPixelsSse2(destination, destinationRect, source, sourceRect);
  } else {
    if (alpha)
      ScaleBlendPixelsSse2(destination, destinationRect, source, sourceRect);
    else
      ScalePixelsSse2(destination, destinationRect, source, sourceRect);
  }
  return 1;
}

bool AlphaBlendImagePart(DibImage* destination, int x, int y, int width, int height, DibImage* source, int sourceX,
                         int sourceY, int sourceWidth, int sourceHeight) {
  // Parts whose far edges lie beyond the int range have no rectangle to draw.
  int right = 0, bottom = 0, sourceRight = 0, sourceBottom = 0;
  if (destination && width > 0 && height > 0 && sourceWidth > 0 && sourceHeight > 0 && x <= destination->width &&
      y <= destination->height && !__builtin_add_overflow(x, width, &right) &&
      !__builtin_add_overflow(y, height, &bottom) && !__builtin_add_overflow(sourceX, sourceWidth, &sourceRight) &&
      !__builtin_add_overflow(sourceY, sourceHeight, &sourceBottom))
    DrawImageScaled(destination, RECT{x, y, right, bottom}, source, RECT{sourceX, sourceY, sourceRight, sourceBottom},
                    true, false);
  return true;
}
