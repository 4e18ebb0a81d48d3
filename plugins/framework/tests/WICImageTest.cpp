// Pictures fitted, cut into parts, turned upright, and GIF animations composed and played.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "framework/WICImage.h"
#include "platform/com/object.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

// One frame is a rectangle filled with a single colour. The tests build it with braces, so the
// order of the fields matters: {3, 0, 1, 2, 5, 1, 2} is a 1 x 2 blue block at x = 3, shown for 50
// ms with disposal code 1.
struct GifFrame {
  int left, top, width, height;
  int delay;     // hundredths of a second
  int disposal;  // the GIF's disposal code
  int colour;    // index into red, green, blue, white; 4 is transparent
};

// giflib calls this for its output; UserData is the string given to EGifOpen. Returning fewer
// bytes than asked would count as a failed write, so the full size is returned after the append.
int WriteBytes(GifFileType* gif, const GifByteType* bytes, int size) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), std::size_t(size));
  return size;
}

// A GIF of the frames on a logical screen, with the looping block when `loops` is set.
std::string MakeGif(int width, int height, const std::vector<GifFrame>& frames, std::optional<int> loops) {
  // The encoder holds a pointer to this string until EGifCloseFile, so it must stay in place while
  // frames are being written.
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteBytes, &error);
  // A GIF colour table needs a power of two as its size, and GifMakeMapObject gives null
  // otherwise. Five entries are named and the other three stay black.
  GifColorType colours[8] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(8, colours);
  // The version goes out in the header together with the screen descriptor, so it has to be chosen
  // before EGifPutScreenDesc. The extension blocks written later belong to the 89a format.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  if (loops) {
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    // The loop count follows the sub-block number 1 as two bytes, low byte first: 3 loops give {1,
    // 3, 0} and 300 would give {1, 44, 1}.
    const GifByteType data[3] = {1, GifByteType(*loops & 0xFF), GifByteType(*loops >> 8)};
    EGifPutExtensionBlock(gif, 3, data);
    EGifPutExtensionTrailer(gif);
  }
  for (const GifFrame& frame : frames) {
    // A graphics control block applies to the image that follows it, so each frame gets its own,
    // written before its descriptor. Index 4 is declared transparent here; in the colour table
    // itself it is plain black.
    GraphicsControlBlock control{frame.disposal, false, frame.delay, 4};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, nullptr);
    // The frame has one colour, so a single row serves for all its lines. With no local colour map
    // in the descriptor, the index refers to the global table.
    std::vector<GifPixelType> row(std::size_t(frame.width), GifPixelType(frame.colour));
    for (int y = 0; y < frame.height; ++y) EGifPutLine(gif, row.data(), frame.width);
  }
  // Closing writes the GIF's trailer and frees the encoder, so the string is complete only after
  // this. The map is freed separately because the encoder works with its own copy.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// Puts the bytes into a memory stream that frees its memory on the last release. Writing leaves
// the position at the end, so it is moved back to the start; otherwise a reader would find
// nothing.
ComPtr<IStream> StreamOf(const std::string& bytes) {
  ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
  stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Reads one pixel as 0xAARRGGBB from a copy of the whole picture, with four bytes a pixel and no
// padding between rows. At width 4, pixel (1, 1) lies at byte (1 * 4 + 1) * 4 = 20. The caller
// must keep x and y inside the picture. A failed copy gives 0xDEADBEEF, which no test expects.
DWORD PixelOf(const TWICImageBase& image, int x, int y) {
  std::vector<BYTE> pixels;
  if (!image.CopyPixels(pixels)) return 0xDEADBEEF;
  DWORD pixel = 0;
  std::memcpy(&pixel, pixels.data() + (std::size_t(y) * std::size_t(image.OriginalWidth()) + std::size_t(x)) * 4, 4);
  return pixel;
}

TEST(WICImage, PicturesFitIntoBoxesByQuantisedRatios) {
  tw::testing::ScopedPlatformRoot root;
  TWICBitmap image(new TBitmap(100, 50), true, wioNone);
  ASSERT_FALSE(image.Empty());
  EXPECT_EQ(image.ImageLibraryName(), u"GDI+");
  // The smaller of the two ratios decides the size, and zoom is its base-2 logarithm. For the 100
  // x 50 picture in a 50 x 10 box the ratios are 0.5 and 0.2, so the result is 20 x 10.
  struct Case {
    int w, h;
    bool fits;
    int width, height;
    double zoom;
  } cases[] = {
      {1, 1, true, 1, 0, std::log2(0.01)},  // Round(0.5) is 0: half to even
      {300, 300, true, 300, 150, std::log2(3.0)},
      {100, 50, true, 100, 50, 0},
      {50, 10, true, 20, 10, std::log2(0.2)},
      {0, 10, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the refused 0 x 10 box really sets all three results to zero
    // instead of leaving them alone.
    int width = -1, height = -1;
    double zoom = -1;
    EXPECT_EQ(image.GetAdjustedValues(c.w, c.h, width, height, zoom), c.fits) << c.w << "x" << c.h;
    EXPECT_EQ(width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(height, c.height) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(zoom, c.zoom) << c.w << "x" << c.h;
  }

  int zoomChanges = 0;
  image.OnZoomChanged = [&] { ++zoomChanges; };
  image.AdjustTo(300, 300);
  EXPECT_TRUE(image.IsAdjustedSize(300, 300));
  EXPECT_EQ(image.Width(), 300);
  // Adjusting to the same box again must not report another change of zoom, so the count stays at
  // 1 after both calls.
  image.AdjustTo(300, 300);
  EXPECT_EQ(zoomChanges, 1);
  // Zoom is an exponent of two: -1 means half size, 100 x 50 becoming 50 x 25.
  image.SetZoom(-1);
  EXPECT_EQ(image.Width(), 50);
  EXPECT_EQ(image.Height(), 25);
}

TEST(WICImage, PartsAreScaledFromTheSourceRectangle) {
  tw::testing::ScopedPlatformRoot root;
  // The raw pointer is used once more for the turned picture at the end, so the bitmap has to stay
  // alive until then.
  auto* source = new TBitmap(20, 10);
  // Left half red, right half blue: the colour of a result pixel tells which half of the source it
  // came from.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) source->ScanLine(y)[x] = x < 10 ? 0xFFFF0000u : 0xFF0000FFu;
  TWICBitmap image(source, true, wioNone);
  // The rectangle's right and bottom edges are included, so 0 to 9 makes 10 pixels each way.
  std::unique_ptr<TBitmap> part = image.CreatePartBitmap(RECT{0, 0, 9, 9}, false, false);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->Width(), 10);
  EXPECT_EQ(part->Height(), 10);
  EXPECT_EQ(part->ScanLine(5)[5] & 0xFFFFFF, 0xFF0000u);

  std::unique_ptr<TBitmap> sized = image.CreateSizedBitmap(40, 20, false, false);
  ASSERT_TRUE(sized);
  // The picture is doubled, so x = 5 comes from about column 2 and x = 35 from about column 17.
  // Both lie well away from the colour border at x = 20, where scaling may blend the halves.
  EXPECT_EQ(sized->ScanLine(10)[5] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(sized->ScanLine(10)[35] & 0xFFFFFF, 0x0000FFu);
  EXPECT_FALSE(image.CreateHorzAdjustedBitmap(0, false, false));
  // Height 5 is half of 10, so the width follows from 20 to 10.
  EXPECT_EQ(image.CreateVertAdjustedBitmap(5, false, false)->Width(), 10);

  // A quarter turn exchanges the sides; the copy shares the frames.
  TWICBitmap turned(source->Copy().release(), true, wioRightTop);
  EXPECT_EQ(turned.OriginalWidth(), 10);
  EXPECT_EQ(turned.OriginalHeight(), 20);
  std::unique_ptr<TWICImageBase> copy = turned.CreateCopy();
  EXPECT_EQ(copy->OriginalWidth(), 10);
  EXPECT_FALSE(copy->Empty());
}

TEST(WICImage, EncoderFormatsByExtension) {
  // The extension is compared without regard to case and taken from a path with a directory. An
  // extension without an encoder, or no extension, gives GUID_NULL.
  EXPECT_EQ(TWICImageBase::SelectEncoderFormatFromExtenion(u"a/photo.JPG"),
            tw::GuidFromText("19E4A5AA-5662-4FC5-A0C0-1758028E1057"));
  EXPECT_EQ(TWICImageBase::SelectEncoderFormatFromExtenion(u"x.tif"), tw::GuidFromText("163BCC30-E2E9-4F0B-961D-A3E9FDB788A3"));
  EXPECT_EQ(TWICImageBase::SelectEncoderFormatFromExtenion(u"x.webp"), GUID_NULL);
  EXPECT_EQ(TWICImageBase::SelectEncoderFormatFromExtenion(u"noextension"), GUID_NULL);
}

TEST(WICImage, GifFramesAreComposedByTheirDisposalCodes) {
  tw::testing::ScopedPlatformRoot root;
  // Red over the whole screen, kept; green on the left half, restored to the background after;
  // blue on the right quarter.
  const std::string gif = MakeGif(4, 2,
                                  {{0, 0, 4, 2, 0, 1, 0}, {0, 0, 2, 2, 1, 2, 1}, {3, 0, 1, 2, 5, 1, 2}}, 0);
  TWICShellImageFromIStream image(StreamOf(gif).Get(), wioNone);
  ASSERT_EQ(image.FrameCount(), 3);
  EXPECT_TRUE(image.Animated());
  EXPECT_EQ(image.LoopCount(), 0);
  EXPECT_EQ(image.Frame(0).FrameDelay, 90u);  // a delay of 0 plays at 90 ms
  // GIF delays are in hundredths of a second, so 1 becomes 10 ms and 5 becomes 50 ms.
  EXPECT_EQ(image.Frame(1).FrameDelay, 10u);
  EXPECT_EQ(image.Frame(2).FrameDelay, 50u);
  EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFF0000u);

  // Frame 1 is green over the left half of the red picture. Its disposal code 2 clears that half
  // before frame 2 is drawn, so there x = 0 is fully transparent, x = 2 is still red from frame 0,
  // and x = 3 is the new blue.
  struct Expected {
    int frame, x;
    DWORD pixel;
  } expected[] = {{1, 0, 0xFF00FF00u}, {1, 3, 0xFFFF0000u}, {2, 0, 0u}, {2, 2, 0xFFFF0000u}, {2, 3, 0xFF0000FFu}};
  // The frames' own pixels through a copy per frame index: the copy shares the frames.
  for (const Expected& e : expected) {
    std::vector<BYTE> pixels;
    ISharedGDIPlusBitmap* share = image.Frame(e.frame).Bitmap.Get();
    Gdiplus::Color colour;
    // Lock hands out the GDI+ bitmap, and each Lock needs its Unlock once the pixel is read.
    share->Lock()->GetPixel(e.x, 1, &colour);
    share->Unlock();
    EXPECT_EQ(colour.GetValue(), e.pixel) << "frame " << e.frame << " x " << e.x;
  }
}

TEST(WICImage, GifsThatAreNoAnimationOrTooLarge) {
  tw::testing::ScopedPlatformRoot root;
  const std::vector<GifFrame> two = {{0, 0, 2, 2, 0, 1, 0}, {0, 0, 2, 2, 0, 1, 1}};
  TWICShellImageFromIStream withoutLoopBlock(StreamOf(MakeGif(2, 2, two, std::nullopt)).Get(), wioNone);
  // Both frames are kept, but without the looping block the picture does not count as an
  // animation.
  EXPECT_EQ(withoutLoopBlock.FrameCount(), 2);
  EXPECT_FALSE(withoutLoopBlock.Animated());

  // An unknown disposal code on a frame before the last leaves the first frame as a still picture.
  TWICShellImageFromIStream unknownDisposal(
      StreamOf(MakeGif(2, 2, {{0, 0, 2, 2, 0, 5, 0}, {0, 0, 2, 2, 0, 1, 1}}, 3)).Get(), wioNone);
  // This file does carry a looping block, so the missing animation comes from disposal code 5
  // alone.
  EXPECT_EQ(unknownDisposal.FrameCount(), 1);
  EXPECT_FALSE(unknownDisposal.Animated());
  EXPECT_EQ(PixelOf(unknownDisposal, 1, 1), 0xFFFF0000u);

  // 20 000 x 20 000 pixels take 1.6 GB a frame: refused before anything is composed.
  TWICShellImageFromIStream huge(StreamOf(MakeGif(20000, 20000, {{0, 0, 1, 1, 0, 1, 0}}, 0)).Get(), wioNone);
  // Only the logical screen is large; the single frame measures 1 x 1. The refusal therefore
  // depends on the screen's size.
  EXPECT_TRUE(huge.Empty());
  TWICShellImageFromIStream notAPicture(StreamOf("GIF89a and then nothing").Get(), wioNone);
  EXPECT_TRUE(notAPicture.Empty());
}

// Counts the animation's steps. The object is not reference counted, so it must outlive the
// animation that draws through it.
class CountingRenderer final : public tw::UncountedComObject<IWICImageRenderer> {
 public:
  STDMETHODIMP_(void) Render() override { ++steps; }
  int steps = 0;
};

TEST(WICImage, AnimationsStepByTheirDelaysUntilTheirLoopsAreDone) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TWICShellImageFromIStream image(
      StreamOf(MakeGif(2, 2, {{0, 0, 2, 2, 2, 1, 0}, {0, 0, 2, 2, 3, 1, 1}}, 1)).Get(), wioNone);
  ASSERT_TRUE(image.Animated());
  CountingRenderer renderer;
  image.StartAnimation(&renderer);
  ASSERT_TRUE(image.IsAnimationRunning());
  // The clock may move only once the animation is asleep, or the advance could come before the
  // wait it is meant to end. Messages are pumped while waiting for the step to arrive. The
  // condition holds from the first Render on, so this waits for one step. A failed ASSERT leaves
  // just the lambda, not the test.
  auto step = [&](DWORD ms) {
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(ms);
    ASSERT_TRUE(tw::testing::WaitUntil([&] {
      tw::testing::PumpMessages();
      return renderer.steps > 0;
    }));
  };
  // Frame 0 has a delay of 2 hundredths, so 20 ms is just enough to reach frame 1.
  step(20);
  EXPECT_EQ(renderer.steps, 1);
  EXPECT_EQ(image.FrameIndex(), 1);
  EXPECT_FALSE(image.IsAnimationRunning());  // one loop, and the last frame is reached

  // Stopping an animation that has already run out is allowed. The renderer is declared after the
  // image and so is destroyed first; nothing may be left running that could still call it.
  image.StopAnimation();
  EXPECT_FALSE(image.IsAnimationRunning());
}

}  // namespace
