/*
 * Drives the GDI+ classes and flat functions of the platform layer end to end: pictures are
 * encoded, decoded, locked and drawn, then compared pixel by pixel. Most tests paint a small
 * bitmap with SetPixel, turn it into bytes through the encoder helpers, or write the bytes of a
 * file format by hand, and read the result back as straight ARGB. The image tests share a fixture
 * that keeps GDI+ started for the length of one test, so bitmaps are locals that are gone before
 * shutdown. The last test needs no GDI+ and checks that window composition, Direct2D and theming
 * answer as absent.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/testing/DibCanvas.h"
#include "platform/gdi.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

using namespace Gdiplus;
using tw::testing::DibCanvas;

namespace {

// Asks for the byte size first, then fills a buffer of that size. The buffer is sized in bytes
// rather than entries because the second call takes both the count and the byte size. An unknown
// type gives GUID_NULL, which the tests use as the "no such encoder" answer.
CLSID EncoderFor(const char16_t* mime) {
  UINT count = 0, size = 0;
  EXPECT_EQ(GetImageEncodersSize(&count, &size), Ok);
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  EXPECT_EQ(GetImageEncoders(count, size, codecs), Ok);
  // Wrapping MimeType in a string view makes the comparison go by text, not by pointer. The class
  // id is returned by value, so it outlives the buffer.
  for (UINT i = 0; i < count; ++i)
    if (std::u16string_view(codecs[i].MimeType) == mime) return codecs[i].Clsid;
  return GUID_NULL;
}

// Failures here are expectations, not assertions, since a fatal assertion cannot be used in a
// function that returns a value. After a failure the caller goes on with whatever bytes were
// produced.
std::vector<BYTE> Encode(Bitmap& bitmap, const char16_t* mime) {
  CLSID clsid = EncoderFor(mime);
  std::vector<BYTE> bytes;
  EXPECT_EQ(bitmap.SaveToMemory(&bytes, &clsid), Ok);
  return bytes;
}

// Gives the pixel as 0xAARRGGBB with straight colour, whatever layout the bitmap stores, so
// expected values can be written without premultiplying.
ARGB PixelOf(Bitmap& bitmap, int x, int y) {
  Color c;
  EXPECT_EQ(bitmap.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

// Writes in the byte order of the host, so the BMP and ICO fields below come out right on a
// little-endian machine. The vector must already reach past the written bytes, and memcpy copes
// with offsets that are not aligned.
void Put16(std::vector<BYTE>& v, std::size_t at, std::uint16_t x) { std::memcpy(v.data() + at, &x, 2); }
void Put32(std::vector<BYTE>& v, std::size_t at, std::uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

// Holds the GDI+ token for one test. Objects created in a test body are destroyed when the body
// returns, before TearDown runs.
class GdiImage : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
    // token_ starts at a defined zero.
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    EXPECT_NE(token_, 0u);
  }
  void TearDown() override { GdiplusShutdown(token_); }
  ULONG_PTR token_ = 0;
};

TEST_F(GdiImage, EncodersByMimeType) {
  EXPECT_NE(EncoderFor(u"image/png"), GUID_NULL);
  EXPECT_NE(EncoderFor(u"image/jpeg"), GUID_NULL);
  EXPECT_NE(EncoderFor(u"image/bmp"), GUID_NULL);
  EXPECT_EQ(EncoderFor(u"image/x-unknown"), GUID_NULL);
  UINT count = 0, size = 0;
  GetImageEncodersSize(&count, &size);
  // One byte short of the size just reported, and the call is told so: the list must be refused as
  // a whole, not cut to fit.
  std::vector<BYTE> small(size - 1);
  EXPECT_EQ(GetImageEncoders(count, size - 1, reinterpret_cast<ImageCodecInfo*>(small.data())), InvalidParameter);
  EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
}

TEST_F(GdiImage, PngSaveAndLoadRoundTripExactly) {
  Bitmap original(3, 2, PixelFormat32bppARGB);
  // The alphas cover opaque, about half, zero and the smallest step above zero.
  const ARGB pixels[6] = {0xFFFF0000u, 0x80123456u, 0x00000000u, 0x01FFFFFFu, 0xFF00FF00u, 0x7F7F7F7Fu};
  // Index i runs row by row over the three columns: i = 4 lands at x = 1, y = 1.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(original.SetPixel(i % 3, i / 3, Color(pixels[i])), Ok);
  tw::testing::ScopedTempDir dir;
  std::u16string path = tw::Utf8ToUtf16(dir.path() + "/round.png");
  CLSID png = EncoderFor(u"image/png");
  ASSERT_EQ(original.Save(path.c_str(), &png), Ok);
  Bitmap loaded(path.c_str());
  ASSERT_EQ(loaded.GetLastStatus(), Ok);
  ASSERT_EQ(loaded.GetWidth(), 3u);
  ASSERT_EQ(loaded.GetHeight(), 2u);
  EXPECT_EQ(loaded.GetPixelFormat(), PixelFormat32bppARGB);
  for (int i = 0; i < 6; ++i) {
    ARGB got = PixelOf(loaded, i % 3, i / 3);
    // Fully transparent pixels keep no colour.
    EXPECT_EQ(got, (pixels[i] >> 24) ? pixels[i] : 0u) << i;
  }
}

TEST_F(GdiImage, JpegBmpAndGifDecode) {
  // JPEG is lossy, so the picture is one flat colour and the channels are compared within 4. It
  // stores no alpha, so decoded pixels must be opaque.
  Bitmap solid(8, 8, PixelFormat32bppRGB);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) solid.SetPixel(x, y, Color(200, 100, 50));
  std::vector<BYTE> jpeg = Encode(solid, u"image/jpeg");
  std::unique_ptr<Bitmap> fromJpeg(Bitmap::FromMemory(jpeg.data(), jpeg.size()));
  ASSERT_EQ(fromJpeg->GetLastStatus(), Ok);
  ASSERT_EQ(fromJpeg->GetWidth(), 8u);
  Color c;
  fromJpeg->GetPixel(3, 3, &c);
  EXPECT_EQ(c.GetA(), 255);
  EXPECT_NEAR(c.GetR(), 200, 4);
  EXPECT_NEAR(c.GetG(), 100, 4);
  EXPECT_NEAR(c.GetB(), 50, 4);

  // The BMP encoder has to carry alpha: a half-transparent red must come back with its 0x80, not
  // as opaque.
  Bitmap alpha(2, 2, PixelFormat32bppARGB);
  alpha.SetPixel(0, 0, Color(0x80FF0000u));
  alpha.SetPixel(1, 1, Color(0xFF0000FFu));
  std::vector<BYTE> bmp = Encode(alpha, u"image/bmp");
  std::unique_ptr<Bitmap> fromBmp(Bitmap::FromMemory(bmp.data(), bmp.size()));
  ASSERT_EQ(fromBmp->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*fromBmp, 0, 0), 0x80FF0000u);
  EXPECT_EQ(PixelOf(*fromBmp, 1, 1), 0xFF0000FFu);

  // A 24-bit bottom-up BMP written by hand: rows padded to four bytes, bottom row first.
  std::vector<BYTE> rgb(14 + 40 + 16, 0);
  // The buffer is a 14-byte file header, a 40-byte info header and 16 bytes of pixels. A row is 2
  // x 3 = 6 bytes, padded to 8, and there are two rows.
  rgb[0] = 'B';
  rgb[1] = 'M';
  Put32(rgb, 2, static_cast<std::uint32_t>(rgb.size()));
  // Pixels start after both headers: 14 + 40 = 54, the same offset the rows are copied to below.
  Put32(rgb, 10, 54);
  Put32(rgb, 14, 40);
  Put32(rgb, 18, 2);
  // A positive height marks the rows as bottom-up; a negative one would mean top-down.
  Put32(rgb, 22, 2);
  Put16(rgb, 26, 1);
  Put16(rgb, 28, 24);
  // Each pixel is stored blue, green, red, so 0, 0, 255 is red. The last two bytes of each row are
  // padding.
  const BYTE rows[16] = {0, 0, 255, 0, 255, 0, 0, 0,     // bottom: red, green
                         255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white
  std::memcpy(rgb.data() + 54, rows, 16);
  std::unique_ptr<Bitmap> fromRgb(Bitmap::FromMemory(rgb.data(), rgb.size()));
  ASSERT_EQ(fromRgb->GetLastStatus(), Ok);
  // The top-left pixel comes from the second stored row, so blue here proves that the rows were
  // turned over.
  EXPECT_EQ(PixelOf(*fromRgb, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelOf(*fromRgb, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelOf(*fromRgb, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(PixelOf(*fromRgb, 1, 1), 0xFF00FF00u);

  // A 2 x 1 GIF written by hand: red, then the transparent index.
  const BYTE gif[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
                      '!', 0xF9, 4, 1, 0, 0, 1, 0, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, ';'};
  std::unique_ptr<Bitmap> fromGif(Bitmap::FromMemory(gif, sizeof(gif)));
  ASSERT_EQ(fromGif->GetLastStatus(), Ok);
  EXPECT_EQ(fromGif->GetWidth(), 2u);
  EXPECT_EQ(PixelOf(*fromGif, 0, 0), 0xFFFF0000u);
  // A transparent index gives a pixel of plain zero, without the colour its palette entry holds.
  EXPECT_EQ(PixelOf(*fromGif, 1, 0), 0u);
}

// A few bytes can claim a picture of any size; anything past 2^26 pixels (256 MiB of pixels) is
// refused from its header, before a pixel is allocated.
TEST_F(GdiImage, PicturesPastThePixelLimitAreRefusedFromTheirHeader) {
  // 9000 x 9000 one-bit grey, complete and valid: its rows compress to a few kilobytes.
  std::ifstream file(PLATFORM_TEST_DATA "/oversized_1bit.png", std::ios::binary);
  // The empty braces are the end-of-stream iterator, so the whole file is read.
  const std::vector<BYTE> png((std::istreambuf_iterator<char>(file)), {});
  // A file that could not be opened would give an empty vector, which fails to decode too. This
  // check keeps the refusal below from passing for that reason.
  ASSERT_GT(png.size(), 1000u);
  std::unique_ptr<Bitmap> fromPng(Bitmap::FromMemory(png.data(), png.size()));
  // 9000 x 9000 is 81,000,000 pixels, above the limit of 67,108,864.
  EXPECT_NE(fromPng->GetLastStatus(), Ok);

  // A real JPEG whose frame header claims 16000 x 16000: its data runs out at once, which the
  // decoder would otherwise fill in, row by row, over a gigabyte of pixels.
  Bitmap small(8, 8, PixelFormat32bppRGB);
  std::vector<BYTE> jpeg = Encode(small, u"image/jpeg");
  bool patched = false;
  // Searches past the two-byte start marker for the frame header, baseline (C0) or progressive
  // (C2). After the marker come two length bytes and one precision byte, so height sits at i + 5
  // and width at i + 7, high byte first: 16000 is 0x3E80, stored as 0x3E, 0x80. The bound i + 9
  // keeps these writes inside the data.
  for (std::size_t i = 2; i + 9 < jpeg.size() && !patched; ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = 16000 >> 8, jpeg[i + 6] = 16000 & 0xFF;  // height
      jpeg[i + 7] = 16000 >> 8, jpeg[i + 8] = 16000 & 0xFF;  // width
      patched = true;
    }
  }
  // Without a patched header the picture is still 8 x 8 and would decode, so a failure here points
  // at the search and not at the size limit.
  ASSERT_TRUE(patched);
  std::unique_ptr<Bitmap> fromJpeg(Bitmap::FromMemory(jpeg.data(), jpeg.size()));
  EXPECT_NE(fromJpeg->GetLastStatus(), Ok);

  // A GIF of one pixel on a 9000 x 9000 screen.
  const BYTE gif[] = {'G', 'I', 'F', '8', '9', 'a', 0x28, 0x23, 0x28, 0x23, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
                      ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
  // The limit has to be applied to the screen size, since the frame itself is only one pixel.
  std::unique_ptr<Bitmap> fromGif(Bitmap::FromMemory(gif, sizeof(gif)));
  EXPECT_NE(fromGif->GetLastStatus(), Ok);
  // The same frame on a screen of its own size decodes.
  BYTE fits[sizeof(gif)];
  std::memcpy(fits, gif, sizeof(gif));
  // Bytes 6 to 9 are the screen width and height, low byte first. Nothing else differs from the
  // refused data, so the screen size alone must have caused the refusal.
  fits[6] = 1, fits[7] = 0, fits[8] = 1, fits[9] = 0;
  std::unique_ptr<Bitmap> fromFits(Bitmap::FromMemory(fits, sizeof(fits)));
  EXPECT_EQ(fromFits->GetLastStatus(), Ok);
}

// An interlaced GIF's rows come in four passes; the picture keeps them in their own order.
TEST_F(GdiImage, InterlacedGifRowsLandInPictureOrder) {
  // 1 x 4, colours 0..3 by row, interlaced: rows arrive as 0, 2, 1, 3 (passes at 0, 4, 2, 1).
  // LZW with a minimum code size of 2, a clear code before each pixel so that every code stays
  // three bits wide: clear 0 clear 2 clear 1 clear 3 end, packed from the low bit.
  const BYTE gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 4, 0, 0x81, 0, 0,
                      0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                      ',', 0, 0, 0, 0, 1, 0, 4, 0, 0x40, 2, 4, 0x04, 0xC5, 0x70, 0x05, 0, ';'};
  std::unique_ptr<Bitmap> fromGif(Bitmap::FromMemory(gif, sizeof(gif)));
  ASSERT_EQ(fromGif->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*fromGif, 0, 0), 0xFFFF0000u);
  // Row 1 arrives third. A decoder that stored rows as they arrive would show blue here and green
  // in row 2.
  EXPECT_EQ(PixelOf(*fromGif, 0, 1), 0xFF00FF00u);
  EXPECT_EQ(PixelOf(*fromGif, 0, 2), 0xFF0000FFu);
  EXPECT_EQ(PixelOf(*fromGif, 0, 3), 0xFFFFFFFFu);
}

// The way the core keeps pictures: encoded into a global-memory stream, decoded from one.
TEST_F(GdiImage, StreamsCarryEncodedPicturesBothWays) {
  Bitmap original(2, 2, PixelFormat32bppARGB);
  original.SetPixel(0, 0, Color(0xFFFF0000u));
  original.SetPixel(1, 1, Color(0x80102030u));
  CLSID png = EncoderFor(u"image/png");

  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream, so the final Release frees both.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // Bytes already in the stream stay in front of the picture: saving writes at the position.
  const char prefix[] = "head";
  // Four bytes leave out the terminating zero of the array, which is five bytes long.
  ASSERT_EQ(stream->Write(prefix, 4, nullptr), S_OK);
  ASSERT_EQ(original.Save(stream, &png), Ok);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  // Encodes the same bitmap a second time to learn the picture's length, so this relies on the
  // encoder giving equally long output for equal input.
  EXPECT_EQ(stat.cbSize.QuadPart, 4 + Encode(original, u"image/png").size());

  // Decoding reads from the position on, so the reader skips what is not the picture.
  LARGE_INTEGER at{};
  at.QuadPart = 4;
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  // The flat call hands over a raw object that the test owns and must give back through
  // GdipDisposeImage.
  GpBitmap* decoded = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromStream(stream, &decoded), Ok);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(PixelOf(*decoded, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelOf(*decoded, 1, 1), 0x80102030u);
  EXPECT_EQ(GdipDisposeImage(decoded), Ok);

  // The first decode has read from the stream, so the position must be set to the picture again.
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  std::unique_ptr<Bitmap> classic(Bitmap::FromStream(stream));
  EXPECT_EQ(classic->GetLastStatus(), Ok);
  EXPECT_EQ(classic->GetWidth(), 2u);
  // Read from the start the prefix spoils the picture: no bitmap, GDI+'s answer for junk.
  LARGE_INTEGER start{};
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  // Any non-null value will do here, as it is not dereferenced: the null check after the call then
  // proves that a failed load clears the output.
  decoded = reinterpret_cast<GpBitmap*>(&original);
  EXPECT_EQ(GdipCreateBitmapFromStream(stream, &decoded), OutOfMemory);
  EXPECT_EQ(decoded, nullptr);
  stream->Release();

  IStream* empty = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &empty), S_OK);
  // A stream with no bytes gets the same answer as junk, whereas a null stream below is an invalid
  // parameter.
  EXPECT_EQ(GdipCreateBitmapFromStream(empty, &decoded), OutOfMemory);
  EXPECT_EQ(original.Save(empty, &GUID_NULL), FileNotFound);  // no encoder of that class
  EXPECT_EQ(Bitmap(static_cast<IStream*>(nullptr)).GetLastStatus(), InvalidParameter);
  EXPECT_EQ(GdipCreateBitmapFromStream(nullptr, &decoded), InvalidParameter);
  EXPECT_EQ(original.Save(static_cast<IStream*>(nullptr), &png), InvalidParameter);
  empty->Release();
}

// Callers that look GDI+ up by name use the flat entry points over the same objects.
TEST_F(GdiImage, FlatEntryPointsLoadLockDrawAndFree) {
  Bitmap original(2, 1, PixelFormat32bppARGB);
  original.SetPixel(0, 0, Color(0xFF336699u));
  original.SetPixel(1, 0, Color(0x80FFFFFFu));
  tw::testing::ScopedTempDir dir;
  std::u16string path = tw::Utf8ToUtf16(dir.path() + "/flat.png");
  CLSID png = EncoderFor(u"image/png");
  ASSERT_EQ(original.Save(path.c_str(), &png), Ok);

  GpImage* image = nullptr;
  ASSERT_EQ(GdipLoadImageFromFile(path.c_str(), &image), Ok);
  // The loader returns the base image type, while the pixel and lock calls take a bitmap, hence
  // the downcast.
  auto* bitmap = static_cast<GpBitmap*>(image);
  ARGB pixel = 0;
  EXPECT_EQ(GdipBitmapGetPixel(bitmap, 1, 0, &pixel), Ok);
  EXPECT_EQ(pixel, 0x80FFFFFFu);
  BitmapData data{};
  GpRect all(0, 0, 2, 1);
  ASSERT_EQ(GdipBitmapLockBits(bitmap, &all, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
  // Premultiplied, white at alpha 0x80 becomes 255 * 128 / 255 = 128 in each channel, so all four
  // bytes are 0x80.
  EXPECT_EQ(static_cast<const std::uint32_t*>(data.Scan0)[1], 0x80808080u);
  EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);

  Bitmap target(2, 1, PixelFormat32bppARGB);
  GpGraphics* graphics = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(&target, &graphics), Ok);
  EXPECT_EQ(GdipDrawImageI(graphics, image, 0, 0), Ok);
  EXPECT_EQ(PixelOf(target, 0, 0), 0xFF336699u);
  EXPECT_EQ(GdipDeleteGraphics(graphics), Ok);
  EXPECT_EQ(GdipDisposeImage(image), Ok);

  // As with the stream loader, the output starts non-null so that the check shows it being cleared
  // on failure.
  image = reinterpret_cast<GpImage*>(&original);
  EXPECT_NE(GdipLoadImageFromFile(u"/nonexistent/flat.png", &image), Ok);
  EXPECT_EQ(image, nullptr);
  // The variable still holds the address of the deleted graphics, so the null check proves that it
  // was overwritten.
  EXPECT_EQ(GdipCreateFromHDC(nullptr, &graphics), OutOfMemory);
  EXPECT_EQ(graphics, nullptr);
}

TEST_F(GdiImage, UndecodableInputFailsCleanly) {
  // The BMP signature is enough to pick a decoder, but the data ends inside the file header.
  const BYTE junk[] = {'B', 'M', 1, 2, 3};
  std::unique_ptr<Bitmap> bad(Bitmap::FromMemory(junk, sizeof(junk)));
  EXPECT_NE(bad->GetLastStatus(), Ok);
  // FromMemory still returns an object on failure: its status carries the error and its size reads
  // as zero.
  EXPECT_EQ(bad->GetWidth(), 0u);
  // The full PNG signature and the length of the first chunk, with nothing after it.
  const BYTE truncatedPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  std::unique_ptr<Bitmap> png(Bitmap::FromMemory(truncatedPng, sizeof(truncatedPng)));
  EXPECT_NE(png->GetLastStatus(), Ok);
  Bitmap missing(u"/nonexistent/picture.png");
  EXPECT_NE(missing.GetLastStatus(), Ok);
  BitmapData data{};
  // A null rectangle normally means the whole image, so the refusal has to come from the bitmap
  // having no pixels.
  EXPECT_EQ(missing.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

TEST_F(GdiImage, IconEntriesChosenBySizeIncludingPngEntries) {
  // Entry 1: 2 x 2, 24 bits, with an AND mask making the top-left pixel transparent.
  std::vector<BYTE> dib(40 + 2 * 8 + 2 * 4, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, 2);
  Put32(dib, 8, 4);  // doubled height: colour rows then mask rows
  Put16(dib, 12, 1);
  Put16(dib, 14, 24);
  // Colour rows are 8 bytes apart, pixels 3 bytes, and + 1 picks the green byte: i = 3 writes at
  // 40 + 8 + 3 + 1 = 52.
  for (int i = 0; i < 4; ++i) dib[40 + (i / 2) * 8 + (i % 2) * 3 + 1] = 0xFF;  // all green
  // The mask follows 16 bytes of colour and has 4 bytes per row, so the second mask row is at 40 +
  // 16 + 4 = 60. The highest bit is the leftmost pixel.
  dib[40 + 16 + 4] = 0x80;  // mask: top row (stored second), first pixel
  // Entry 2: 4 x 4, PNG-compressed.
  Bitmap big(4, 4, PixelFormat32bppARGB);
  big.SetPixel(0, 0, Color(0xFF112233u));
  std::vector<BYTE> png = Encode(big, u"image/png");
  // A 6-byte header followed by two 16-byte directory entries; the images are appended behind
  // them.
  std::vector<BYTE> ico(6 + 32, 0);
  Put16(ico, 2, 1);
  Put16(ico, 4, 2);
  const std::vector<BYTE>* entries[2] = {&dib, &png};
  const BYTE sizes[2] = {2, 4};
  for (int i = 0; i < 2; ++i) {
    std::size_t e = 6 + i * 16;
    ico[e] = ico[e + 1] = sizes[i];
    Put16(ico, e + 4, 1);
    Put16(ico, e + 6, i ? 32 : 24);
    Put32(ico, e + 8, static_cast<std::uint32_t>(entries[i]->size()));
    // The current size is the offset at which this image is about to be appended, so it must be
    // read before the insert: 38 for the first entry and 38 + 64 = 102 for the second.
    Put32(ico, e + 12, static_cast<std::uint32_t>(ico.size()));
    ico.insert(ico.end(), entries[i]->begin(), entries[i]->end());
  }
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(tw::DecodeIconEntry(ico.data(), ico.size(), 2, 2, &w, &h, &pixels));
  EXPECT_EQ(w, 2);
  // A masked pixel loses its colour as well as its alpha, although its colour bytes say green.
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], 0xFF00FF00u);
  EXPECT_EQ(pixels[3], 0xFF00FF00u);
  // No entry is as large as 16 x 16, so the largest one is chosen and returned at its own size of
  // 4 x 4.
  ASSERT_TRUE(tw::DecodeIconEntry(ico.data(), ico.size(), 16, 16, &w, &h, &pixels));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(pixels[0], 0xFF112233u);
  std::unique_ptr<Bitmap> largest(Bitmap::FromMemory(ico.data(), ico.size()));
  EXPECT_EQ(largest->GetWidth(), 4u);
  // The directory needs 6 + 32 = 38 bytes, so 30 cuts the second entry in half.
  ico.resize(30);  // cut inside the directory
  EXPECT_FALSE(tw::DecodeIconEntry(ico.data(), ico.size(), 2, 2, &w, &h, &pixels));
}

TEST_F(GdiImage, LockBitsConvertsBetweenStraightAndPremultiplied) {
  Bitmap bitmap(2, 1, PixelFormat32bppARGB);
  bitmap.SetPixel(0, 0, Color(0x80FF0000u));
  BitmapData data{};
  Rect all(0, 0, 2, 1);
  ASSERT_EQ(bitmap.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppPARGB, &data), Ok);
  // A bitmap takes one lock at a time. The refused call is given the same BitmapData, and must
  // leave it alone because the pixels of the first lock are reached through it below.
  EXPECT_EQ(bitmap.LockBits(&all, ImageLockModeRead, PixelFormat32bppPARGB, &data), WrongState);
  auto* px = static_cast<std::uint32_t*>(data.Scan0);
  EXPECT_EQ(px[0], 0x80800000u);
  px[1] = 0x80008000u;
  // Unlocking writes the buffer back and undoes the premultiplying: green 0x80 at alpha 0x80
  // becomes 128 * 255 / 128 = 255.
  ASSERT_EQ(bitmap.UnlockBits(&data), Ok);
  EXPECT_EQ(PixelOf(bitmap, 1, 0), 0x8000FF00u);
  // Columns 1 to 2 of a bitmap that ends at column 1: the rectangle is refused, not clipped.
  Rect outside(1, 0, 2, 1);
  EXPECT_EQ(bitmap.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

TEST_F(GdiImage, FractionalSourceRectanglesAreSampledWhereTheyFall) {
  Bitmap strip(4, 1, PixelFormat32bppARGB);
  const ARGB colours[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
  for (int i = 0; i < 4; ++i) strip.SetPixel(i, 0, Color(colours[i]));
  Bitmap target(2, 1, PixelFormat32bppARGB);
  Graphics graphics(&target);
  graphics.SetCompositingMode(CompositingModeSourceCopy);
  graphics.SetInterpolationMode(InterpolationModeNearestNeighbor);
  EXPECT_EQ(graphics.SetPixelOffsetMode(PixelOffsetModeHalf), Ok);
  EXPECT_EQ(graphics.GetPixelOffsetMode(), PixelOffsetModeHalf);
  EXPECT_EQ(graphics.SetPixelOffsetMode(PixelOffsetMode(9)), InvalidParameter);

  // In half mode a target pixel is sampled at its centre: 1 + 0.5 = 1.5 falls in source pixel 1,
  // and 1 + 1.5 = 2.5 in source pixel 2.
  ASSERT_EQ(graphics.DrawImage(&strip, RectF(0, 0, 2, 1), 1.0f, 0, 2, 1, UnitPixel), Ok);
  EXPECT_EQ(PixelOf(target, 0, 0), colours[1]);
  EXPECT_EQ(PixelOf(target, 1, 0), colours[2]);
  // Half a pixel further on, each target pixel's centre falls in the next source pixel.
  ASSERT_EQ(graphics.DrawImage(&strip, RectF(0, 0, 2, 1), 1.5f, 0, 2, 1, UnitPixel), Ok);
  EXPECT_EQ(PixelOf(target, 0, 0), colours[2]);
  EXPECT_EQ(PixelOf(target, 1, 0), colours[3]);
  // A fractional destination covers the pixels its rounded edges enclose.
  graphics.Clear(Color(0));
  // The destination runs from 0.6 to 1.6, which rounds to 1 and 2, so only the second pixel is
  // covered.
  ASSERT_EQ(graphics.DrawImage(&strip, 0.6f, 0.0f, 1.0f, 1.0f), Ok);
  EXPECT_EQ(PixelOf(target, 0, 0), 0u);
  EXPECT_NE(PixelOf(target, 1, 0), 0u);
  EXPECT_EQ(graphics.DrawImage(&strip, RectF(0, 0, 2, 1), 0, 0, 1, 1, UnitInch), NotImplemented);
}

TEST_F(GdiImage, RectanglesFarBeyondTheImagesDrawNothingOutsideThem) {
  Bitmap strip(4, 1, PixelFormat32bppARGB);
  for (int i = 0; i < 4; ++i) strip.SetPixel(i, 0, Color(0xFF000001u + i));
  Bitmap target(4, 1, PixelFormat32bppARGB);
  Graphics graphics(&target);
  graphics.SetCompositingMode(CompositingModeSourceCopy);
  for (InterpolationMode mode : {InterpolationModeNearestNeighbor, InterpolationModeHighQualityBilinear}) {
    graphics.SetInterpolationMode(mode);
    // The wide source rectangles at the end of the loop may leave pixels behind, so each mode
    // starts from an empty target.
    graphics.Clear(Color(0));
    EXPECT_EQ(graphics.DrawImage(&strip, RectF(0, 0, 4, 1), 1e30f, 0, 4, 1, UnitPixel), Ok);
    // The left edge plus the width is exactly 0, so the rectangle ends where the target begins.
    EXPECT_EQ(graphics.DrawImage(&strip, RectF(-1e30f, 0, 1e30f, 1), 0, 0, 4, 1, UnitPixel), Ok);
    // The right edge, INT_MAX - 1 + 10, does not fit an int; a wrapped sum would turn negative.
    EXPECT_EQ(graphics.DrawImage(&strip, Rect(INT_MAX - 1, 0, 10, 1), 0, 0, 4, 1, UnitPixel), Ok);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(target, x, 0), 0u) << x << " mode " << mode;
    // Source rectangles reaching far beyond the image on both sides.
    EXPECT_EQ(graphics.DrawImage(&strip, RectF(0, 0, 4, 1), -1e30f, 0, 2e30f, 1, UnitPixel), Ok);
    // 4e9 is past INT_MAX. For these wide sources only the status is checked, not what is drawn.
    EXPECT_EQ(graphics.DrawImage(&strip, RectF(0, 0, 4, 1), 0, 0, 4e9f, 1, UnitPixel), Ok);
  }

  // Lengths in bytes that do not fit an int are refused, not wrapped.
  std::uint32_t pixels[4] = {};
  // 0x40000000 pixels of 4 bytes make 2^32 bytes, which would wrap to 0 in 32 bits and seem to fit
  // the stride of 16.
  Bitmap wide(0x40000000, 1, 16, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels));
  EXPECT_EQ(wide.GetLastStatus(), InvalidParameter);
  // Here x + width overflows as well, so the bounds check cannot simply add the two as ints.
  Rect far(1, 0, INT_MAX, 1);
  BitmapData data{};
  EXPECT_EQ(strip.LockBits(&far, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

// Faded pictures: a colour matrix whose alpha-to-alpha element is the factor.
TEST_F(GdiImage, ColorMatrixRecolorsTheSourceBeforeItIsDrawn) {
  Bitmap picture(2, 1, PixelFormat32bppARGB);
  picture.SetPixel(0, 0, Color(0xFFFF0000u));
  picture.SetPixel(1, 0, Color(0x80204060u));
  ColorMatrix fade{};
  // Starts from the identity, which leaves colours as they are; only the alpha factor is then
  // changed.
  for (int i = 0; i < 5; ++i) fade.m[i][i] = 1;
  fade.m[3][3] = 0.5f;
  ImageAttributes attributes;
  ASSERT_EQ(attributes.SetColorMatrix(&fade), Ok);
  EXPECT_EQ(attributes.SetWrapMode(WrapModeTileFlipXY), Ok);
  // Neither refused call may disturb the matrix set above, since the drawing below still expects
  // the fade.
  EXPECT_EQ(attributes.SetColorMatrix(nullptr), InvalidParameter);
  EXPECT_EQ(attributes.SetColorMatrix(&fade, ColorMatrixFlagsSkipGrays), NotImplemented);

  Bitmap target(2, 1, PixelFormat32bppARGB);
  Graphics graphics(&target);
  ASSERT_EQ(graphics.Clear(Color(0)), Ok);
  ASSERT_EQ(graphics.DrawImage(&picture, Rect(0, 0, 2, 1), 0, 0, 2, 1, UnitPixel, &attributes), Ok);
  // 255 * 0.5 = 127.5, rounded up to 0x80, with the straight red left at full. The target was
  // cleared to zero, so nothing is blended in from below.
  EXPECT_EQ(PixelOf(target, 0, 0), 0x80FF0000u);
  Color faded;
  target.GetPixel(1, 0, &faded);
  EXPECT_EQ(faded.GetA(), 0x40);
  // Colour should stay as it was, but at alpha 0x40 a trip through premultiplied values loses
  // precision, hence the tolerance.
  EXPECT_NEAR(faded.GetR(), 0x20, 2);
  EXPECT_NEAR(faded.GetB(), 0x60, 2);

  // Without the matrix the picture is drawn as it is.
  attributes.ClearColorMatrix();
  // Drawing blends over what is there, so the faded picture has to be cleared first.
  graphics.Clear(Color(0));
  ASSERT_EQ(graphics.DrawImage(&picture, Rect(0, 0, 2, 1), 0, 0, 2, 1, UnitPixel, &attributes), Ok);
  EXPECT_EQ(PixelOf(target, 0, 0), 0xFFFF0000u);
}

TEST_F(GdiImage, GraphicsDrawsDecodedPixelsIntoADibAsPremultiplied) {
  // The DIB-image pattern: a GDI+ bitmap over a DIB section's own pixels.
  DibCanvas canvas(4, 4);
  // The stride is 4 pixels x 4 bytes = 16. The bitmap draws straight into the canvas memory, so
  // the canvas is declared first and outlives it.
  Bitmap over(4, 4, 16, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(canvas.bits));
  Bitmap picture(2, 2, PixelFormat32bppARGB);
  picture.SetPixel(0, 0, Color(0x80FF0000u));
  picture.SetPixel(1, 0, Color(0xFF00FF00u));
  picture.SetPixel(0, 1, Color(0xFF0000FFu));
  picture.SetPixel(1, 1, Color(0x00000000u));
  Graphics graphics(&over);
  graphics.SetCompositingMode(CompositingModeSourceCopy);
  graphics.SetInterpolationMode(InterpolationModeNearestNeighbor);
  ASSERT_EQ(graphics.DrawImage(&picture, 0, 0), Ok);
  EXPECT_EQ(canvas.At(0, 0), 0x80800000u);
  EXPECT_EQ(canvas.At(1, 0), 0xFF00FF00u);
  // In source-copy mode a transparent pixel replaces the target with zero; with source-over,
  // further down, it leaves the background.
  EXPECT_EQ(canvas.At(1, 1), 0u);
  ASSERT_EQ(graphics.DrawImage(&picture, Rect(0, 0, 4, 4)), Ok);
  // Each source pixel now covers a 2 x 2 block, so (2, 1) shows source pixel (1, 0), and (1, 3)
  // shows (0, 1).
  EXPECT_EQ(canvas.At(2, 1), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(1, 3), 0xFF0000FFu);
  // Source-over onto an opaque background through a DC.
  for (int i = 0; i < 16; ++i) canvas.bits[i] = 0xFFFFFFFFu;
  Graphics onDc(canvas.dc);
  ASSERT_EQ(onDc.DrawImage(&picture, 0, 0), Ok);
  // Red at alpha 128 over white: red is 128 + 127 = 255, while green and blue keep 255 * 127 / 255
  // = 127, or 0x7F.
  EXPECT_EQ(canvas.At(0, 0), 0xFFFF7F7Fu);
  EXPECT_EQ(canvas.At(1, 1), 0xFFFFFFFFu);
  // An HBITMAP becomes a bitmap without alpha.
  std::unique_ptr<Bitmap> fromGdi(Bitmap::FromHBITMAP(canvas.bitmap, nullptr));
  EXPECT_EQ(fromGdi->GetPixelFormat(), PixelFormat32bppRGB);
  EXPECT_EQ(PixelOf(*fromGdi, 0, 0), 0xFFFF7F7Fu);
}

TEST_F(GdiImage, TestControlWritesADcAsPng) {
  DibCanvas canvas(3, 3);
  SetPixel(canvas.dc, 1, 1, RGB(10, 20, 30));
  tw::testing::ScopedTempDir dir;
  std::string path = dir.path() + "/dc.png";
  ASSERT_TRUE(tw::testing::SaveDcPng(canvas.dc, path));
  Bitmap loaded(tw::Utf8ToUtf16(path).c_str());
  ASSERT_EQ(loaded.GetLastStatus(), Ok);
  // RGB puts red in the lowest byte, while ARGB has it above green and blue: 10, 20, 30 must come
  // out as 0A, 14, 1E, not reversed.
  EXPECT_EQ(PixelOf(loaded, 1, 1), 0xFF0A141Eu);
  // A pixel that was not painted is saved as opaque black, not as transparent.
  EXPECT_EQ(PixelOf(loaded, 0, 0), 0xFF000000u);
}

TEST(GdiAbsent, CompositionDirect2DAndThemesReportThemselvesAbsent) {
  // Starts as TRUE so that the check proves the call wrote FALSE.
  BOOL enabled = TRUE;
  EXPECT_EQ(DwmIsCompositionEnabled(&enabled), S_OK);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(DwmIsCompositionEnabled(nullptr), E_INVALIDARG);
  LRESULT result = 7;
  // FALSE means the message was not handled, so a window procedure goes on with its own handling.
  EXPECT_FALSE(DwmDefWindowProc(nullptr, 0, 0, 0, &result));
  MARGINS margins{};
  EXPECT_EQ(DwmExtendFrameIntoClientArea(nullptr, &margins), E_NOTIMPL);
  EXPECT_EQ(DwmSetWindowAttribute(nullptr, 2, nullptr, 0), E_NOTIMPL);
  // A non-null marker that is never dereferenced; the factory call must replace it with null even
  // though it fails.
  void* factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(D2D1CreateFactory(0, GUID_NULL, nullptr, &factory), E_NOTIMPL);
  EXPECT_EQ(factory, nullptr);
  factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(DWriteCreateFactory(0, GUID_NULL, &factory), E_NOTIMPL);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
  EXPECT_FALSE(IsThemeActive());
  EXPECT_FALSE(IsAppThemed());
  // Accepts the null handle that OpenThemeData returned, so callers can pair the two calls without
  // a check.
  EXPECT_EQ(CloseThemeData(nullptr), S_OK);
}

}  // namespace
