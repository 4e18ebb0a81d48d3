// The core's pixel loops on full-HD DIB images: a same-size alpha blend and a 4x nearest-pixel
// scaling blend, against pixman compositing the same pixels in the same run (OVER on
// premultiplied a8r8g8b8, nearest filter), so that both do the same work.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <string>

#include "BenchMain.h"
#include "core_library/DibBlit.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kScale = 4;
// The int product 2,073,600 fits before the division by a double turns it into 2.0736.
constexpr double kMegaPixels = kWidth * kHeight / 1e6;

// Skin-like content: runs of opaque, clear and translucent pixels, premultiplied.
void Paint(DibImage& image) {
  for (int y = 0; y < image.height; ++y) {
    // The stride counts bytes, so the row's address is worked out on image.bits before the cast to
    // 32-bit pixels. The ptrdiff_t cast keeps the product out of int arithmetic.
    auto* row = reinterpret_cast<std::uint32_t*>(image.bits + static_cast<std::ptrdiff_t>(y) * image.stride);
    for (int x = 0; x < image.width; ++x) {
      // Cells of 24 by 16 pixels cycle through the three kinds, shifted by one kind in each next
      // row of cells: x 0 is opaque, x 24 clear and x 48 translucent at y 0, while x 0 is clear at
      // y 16.
      const int band = ((x / 24) + (y / 16)) % 3;
      std::uint32_t alpha = band == 0 ? 255 : band == 1 ? 0 : (x * 7 + y * 3) & 0xFF;
      std::uint32_t c = (x ^ y) & 0xFF;
      // The division rounds down and v is at most 255, so no colour exceeds its alpha, as
      // premultiplied pixels require. At x 48, y 0, alpha is 336 & 0xFF = 80 and c is 48, which
      // gives 0x500F4007.
      auto premultiplied = [&](std::uint32_t v) { return v * alpha / 255; };
      row[x] = (alpha << 24) | (premultiplied(c) << 16) | (premultiplied(255 - c) << 8) | premultiplied(c / 2);
    }
  }
}

struct Images {
  DibImage full, small, target;
  Images() {
    full.Create(kWidth, kHeight);
    small.Create(kWidth / kScale, kHeight / kScale);
    target.Create(kWidth, kHeight);
    Paint(full);
    Paint(small);
    // The target starts opaque and is not painted again between passes, so each pass blends over
    // what the earlier ones left.
    DibImage::FillRect(&target, 0, 0, kWidth, kHeight, 0xFF406080);
  }
};

Images& Shared() {
  static Images images;
  return images;
}

// Pixman works directly on the image's own pixels here, so the DibImage must outlive the wrapper,
// and the later unref leaves the pixels in place.
pixman_image_t* Wrap(DibImage& image) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width, image.height,
                                  reinterpret_cast<std::uint32_t*>(image.bits), image.stride);
}

// The library multiplies this value by the iterations and divides by the elapsed time: a pass of 2
// ms gives about 1037 MPixel/s. Target pixels are counted, also when the source is the small
// image.
void SetPixelRate(benchmark::State& state) {
  state.counters["MPixel/s"] = benchmark::Counter(kMegaPixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BlendFullHd(benchmark::State& state) {
  Images& images = Shared();
  const RECT whole{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    DrawImageScaled(&images.target, whole, &images.full, whole, true, false);
    benchmark::ClobberMemory();
  }
  SetPixelRate(state);
}

void PixmanBlendFullHd(benchmark::State& state) {
  Images& images = Shared();
  pixman_image_t* source = Wrap(images.full);
  pixman_image_t* target = Wrap(images.target);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(target);
  SetPixelRate(state);
}

void ScaleBlend4xToFullHd(benchmark::State& state) {
  Images& images = Shared();
  const RECT to{0, 0, kWidth, kHeight}, from{0, 0, kWidth / kScale, kHeight / kScale};
  for (auto _ : state) {
    DrawImageScaled(&images.target, to, &images.small, from, true, false);
    benchmark::ClobberMemory();
  }
  SetPixelRate(state);
}

void PixmanScaleBlend4xToFullHd(benchmark::State& state) {
  Images& images = Shared();
  pixman_image_t* source = Wrap(images.small);
  pixman_image_t* target = Wrap(images.target);
  pixman_transform_t transform;
  // Pixman's transform leads from target to source coordinates, hence 1/4 and not 4. The centre of
  // target column 1919 falls at 479.875, inside the last of the 480 source columns.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(1.0 / kScale), pixman_double_to_fixed(1.0 / kScale));
  pixman_image_set_transform(source, &transform);
  pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(target);
  SetPixelRate(state);
}

BENCHMARK(BlendFullHd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PixmanBlendFullHd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScaleBlend4xToFullHd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PixmanScaleBlend4xToFullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp =
        [] {
          Shared();  // the images are made and touched before any timing
          return true;
        },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("\nratios to pixman on %dx%d (time; below 1 is faster):\n", kWidth, kHeight);
          tw::bench::PrintTimeRatio(times, "BlendFullHd", "BlendFullHd", "PixmanBlendFullHd");
          tw::bench::PrintTimeRatio(times, "ScaleBlend4xToFullHd", "ScaleBlend4xToFullHd",
                                    "PixmanScaleBlend4xToFullHd");
        },
});

}  // namespace
