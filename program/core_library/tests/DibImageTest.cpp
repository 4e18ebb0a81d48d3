/*
 * Creates, loads, draws into and saves images whose pixels are 32-bit premultiplied words with the
 * top row first. Test pictures are built with straight alpha, encoded and loaded back, so expected
 * values with partial alpha are premultiplied before they are compared. The Direct loaders report
 * a decoding failure, whereas LoadFile answers S_OK for content it can't decode and leaves a
 * single clear pixel. Saving is checked by loading the result again, which ties the save tests to
 * the loaders.
 */
#include "core_library/DibImage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TestImages.h"

namespace {

using test_images::PixelAt;
using test_images::Picture;
using test_images::Premultiplied;
using test_images::WriteTestFile;

bool AllZero(const DibImage& image) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (PixelAt(image, x, y) != 0) return false;
  return true;
}

Picture Pattern() {
  // Opaque, half-transparent, clear and faint pixels in one picture.
  Picture p{3, 2, {0xFFFF0000, 0x8000FF00, 0x00000000, 0x400A141E, 0xFF0000FF, 0xC8C86432}};
  return p;
}

TEST(DibImage, CreateMakesZeroedTopDownPixelsOfAtLeastOnePixel) {
  DibImage image;
  EXPECT_EQ(image.bits, nullptr);
  EXPECT_EQ(image.bitmap, nullptr);

  // Both sides are raised to 1, so an image that has been created always has a pixel to draw on.
  image.Create(0, 0);
  EXPECT_EQ(image.width, 1);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.stride, 4);
  EXPECT_TRUE(AllZero(image));

  image.Create(5, 3);
  ASSERT_NE(image.bits, nullptr);
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.stride, 20);
  EXPECT_TRUE(AllZero(image));
  ASSERT_NE(image.bitmap, nullptr);
  EXPECT_EQ(image.bitmap->GetPixelFormat(), Gdiplus::PixelFormat32bppPARGB);
  // The section stays selected in the image's own device context, so GDI calls on dc reach the
  // pixels without any setup.
  EXPECT_EQ(tw::SelectedBitmap(image.dc), image.image);

  // GDI, GDI+ and the pixel words are one buffer, top row first.
  SetPixelV(image.dc, 1, 0, RGB(1, 2, 3));
  // GDI writes no alpha: the top byte stays 0 although the colour was drawn.
  EXPECT_EQ(PixelAt(image, 1, 0), 0x00010203u);
  test_images::SetPixelAt(image, 4, 2, 0x80402010);
  // Reading through GDI+ divides by alpha 0x80: 0x40 becomes 0x80, 0x20 becomes 0x40 and 0x10
  // becomes 0x20, each rounded.
  Gdiplus::Color color;
  image.bitmap->GetPixel(4, 2, &color);
  EXPECT_EQ(color.GetValue(), 0x80804020u);  // straight alpha when read through GDI+

  image.Reset();
  EXPECT_EQ(image.bits, nullptr);
  EXPECT_EQ(image.dc, nullptr);
  EXPECT_EQ(image.width, 0);
}

TEST(DibImage, AttachDcDrawsIntoTheCallersBitmapAndLeavesItToTheCaller) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, section);
  {
    DibImage image;
    image.AttachDc(memory);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bits, pixels);
    EXPECT_EQ(image.image, nullptr);
    ASSERT_NE(image.graphics, nullptr);
    image.graphics->Clear(Gdiplus::Color(0xFF102030));
  }
  // Word 7 is the last of the 4 x 2 pixels, so the clear reached the end of the buffer, and the
  // buffer outlives the image object.
  EXPECT_EQ(static_cast<std::uint32_t*>(pixels)[7], 0xFF102030u);
  EXPECT_EQ(tw::SelectedBitmap(memory), section);
  // The context goes first, because a bitmap can't be deleted while it is selected into one.
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(DeleteObject(section));
}

TEST(DibImage, CopyToBitmapGivesABitmapOfItsOwnWithTheSamePixelsTopRowFirst) {
  DibImage empty;
  EXPECT_EQ(empty.CopyToBitmap(), nullptr);

  DibImage image;
  image.Create(3, 2);
  DibImage::FillRect(&image, 0, 0, 3, 1, 0xFF0000FFu);  // the top row
  DibImage::FillRect(&image, 0, 1, 3, 1, 0x80008000u);
  HBITMAP copy = image.CopyToBitmap();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, image.image);
  DIBSECTION section{};
  // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section, so the returned
  // size also proves the kind of bitmap; bmBits then gives direct access to its pixels.
  ASSERT_EQ(GetObjectW(copy, sizeof section, &section), static_cast<int>(sizeof section));
  EXPECT_EQ(section.dsBm.bmWidth, 3);
  EXPECT_EQ(section.dsBm.bmHeight, 2);
  const auto* pixels = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
  EXPECT_EQ(pixels[0], 0xFF0000FFu);
  EXPECT_EQ(pixels[5], 0x80008000u);
  // The copy stays as it was when the image draws on.
  DibImage::FillRect(&image, 0, 0, 3, 2, 0u);
  EXPECT_EQ(pixels[0], 0xFF0000FFu);
  EXPECT_TRUE(DeleteObject(copy));
}

TEST(DibImage, LoadFileOfPngKeepsItsAlphaPremultiplied) {
  const Picture picture = Pattern();
  const std::u16string path = WriteTestFile("pattern.png", test_images::Encode(picture, u"image/png"));
  DibImage image;
  ASSERT_EQ(image.LoadFile(path.c_str()), S_OK);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  // PNG stores straight alpha, the image premultiplied: 0x8000FF00 in the file becomes 0x80008000
  // in memory.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(image, x, y), Premultiplied(picture.At(x, y))) << x << "," << y;
}

TEST(DibImage, LoadResultsForMissingEmptyAndDamagedFiles) {
  const std::u16string missing = tw::Utf8ToUtf16(tw::testing::CurrentTestRoot() + "/missing.png");
  const std::u16string empty = WriteTestFile("empty.png", {});
  std::vector<BYTE> damagedBytes = test_images::Encode(Pattern(), u"image/png");
  // Half the bytes keep the beginning of the PNG but not its end, so the file has content but
  // can't be decoded.
  damagedBytes.resize(damagedBytes.size() / 2);
  const std::u16string damaged = WriteTestFile("damaged.png", damagedBytes);
  const std::u16string notAnImage = WriteTestFile("text.png", {'h', 'e', 'l', 'l', 'o'});

  // The two loaders agree while there is nothing to decode: no file gives E_INVALIDARG, an empty
  // one E_FAIL. They part on content that won't decode, where LoadFile answers S_OK, so its result
  // alone doesn't show that a picture was read.
  const struct {
    const std::u16string* path;
    HRESULT load, direct;
  } cases[] = {
      {&missing, E_INVALIDARG, E_INVALIDARG},
      {&empty, E_FAIL, E_FAIL},
      {&damaged, S_OK, E_FAIL},
      {&notAnImage, S_OK, E_FAIL},
  };
  for (const auto& c : cases) {
    DibImage image;
    EXPECT_EQ(image.LoadFile(c.path->c_str()), c.load) << tw::Utf16ToUtf8(*c.path);
    DibImage direct;
    EXPECT_EQ(direct.LoadFileDirect(c.path->c_str()), c.direct) << tw::Utf16ToUtf8(*c.path);
    if (c.load == S_OK) {
      // What does not decode still leaves one transparent pixel to draw with.
      EXPECT_EQ(image.width, 1);
      EXPECT_EQ(image.height, 1);
      EXPECT_TRUE(AllZero(image));
    }
  }
}

TEST(DibImage, ReadsJpegGifAndBmpFiles) {
  const Picture bmpPicture{2, 1, {0xFF112233, 0x80FF0000}};
  const std::u16string bmp = WriteTestFile("two.bmp", test_images::Encode(bmpPicture, u"image/bmp"));
  DibImage fromBmp;
  ASSERT_EQ(fromBmp.LoadFileDirect(bmp.c_str()), S_OK);
  ASSERT_EQ(fromBmp.width, 2);
  EXPECT_EQ(PixelAt(fromBmp, 0, 0), 0xFF112233u);
  EXPECT_EQ(PixelAt(fromBmp, 1, 0), Premultiplied(0x80FF0000));

  const std::uint32_t palette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  // The last argument makes palette entry 3 transparent: the fourth pixel uses it and must read as
  // 0, not white.
  const std::u16string gif = WriteTestFile("four.gif", test_images::MakeGif(3, 2, palette, {0, 1, 2, 3, 2, 1}, 3));
  DibImage fromGif;
  ASSERT_EQ(fromGif.LoadFileDirect(gif.c_str()), S_OK);
  ASSERT_EQ(fromGif.width, 3);
  ASSERT_EQ(fromGif.height, 2);
  const std::uint32_t gifExpected[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0, 0xFF0000FF, 0xFF00FF00};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelAt(fromGif, i % 3, i / 3), gifExpected[i]) << i;

  const std::u16string jpeg = WriteTestFile("grey.jpg", test_images::Encode(test_images::Solid(16, 8, 0xFF808080), u"image/jpeg"));
  DibImage fromJpeg;
  ASSERT_EQ(fromJpeg.LoadFileDirect(jpeg.c_str()), S_OK);
  ASSERT_EQ(fromJpeg.width, 16);
  ASSERT_EQ(fromJpeg.height, 8);
  const std::uint32_t p = PixelAt(fromJpeg, 5, 5);
  EXPECT_EQ(p >> 24, 0xFFu);
  // JPEG is lossy, so the colour channels may be off by up to 3, but alpha must be exactly opaque.
  for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 0x80, 3);
}

TEST(DibImage, IconFilesLoadAsSixteenPixelIconsPremultipliedByTruncation) {
  // 200 * 127 / 255 is 99.6: the icon loader truncates where GDI+ would round.
  Picture small = test_images::Solid(16, 16, 0x7FC86432);
  small.pixels[0] = 0xFF010203;
  Picture large = test_images::Solid(32, 32, 0xFF00FF00);
  // The larger picture comes first in the file, so taking the first entry would give green pixels.
  const std::u16string both = WriteTestFile("both.ico", test_images::MakeIco({large, small}));
  DibImage image;
  ASSERT_EQ(image.LoadFile(both.c_str()), S_OK);
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 16);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF010203u);
  // The other channels are cut off likewise: 100 * 127 / 255 is 49.8 and gives 0x31, 50 gives 24.9
  // and 0x18.
  EXPECT_EQ(PixelAt(image, 7, 9), 0x7F633118u);

  // Only larger pictures in the file: the nearest is stretched to 16 x 16.
  Picture quarters = test_images::Solid(32, 32, 0xFF0000FF);
  // Splitting at column 16 puts the edge between columns 7 and 8 after halving, so neither checked
  // pixel mixes the two colours.
  for (int y = 0; y < 32; ++y)
    for (int x = 16; x < 32; ++x) quarters.pixels[y * 32 + x] = 0x80FF0000;
  const std::u16string big = WriteTestFile("BIG.ICO", test_images::MakeIco({quarters}));
  DibImage stretched;
  ASSERT_EQ(stretched.LoadFile(big.c_str()), S_OK);
  ASSERT_EQ(stretched.width, 16);
  ASSERT_EQ(stretched.height, 16);
  EXPECT_EQ(PixelAt(stretched, 7, 3), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(stretched, 8, 3), 0x80800000u);

  // A file named .ico that holds another format is decoded as that format.
  const std::u16string png = WriteTestFile("really-png.ico", test_images::Encode(Pattern(), u"image/png"));
  DibImage fromPng;
  EXPECT_EQ(fromPng.LoadFile(png.c_str()), S_OK);
  EXPECT_EQ(fromPng.width, 3);
  // LoadIconFile alone doesn't turn to other formats; that step belongs to LoadFile.
  EXPECT_EQ(fromPng.LoadIconFile(png.c_str()), E_FAIL);
}

TEST(DibImage, LoadsFromMemoryAndStreams) {
  const std::vector<BYTE> png = test_images::Encode(Pattern(), u"image/png");
  DibImage image;
  image.LoadMemory(png.data(), png.size());
  ASSERT_EQ(image.width, 3);
  EXPECT_EQ(PixelAt(image, 1, 1), 0xFF0000FFu);

  image.LoadMemory(nullptr, 0);
  EXPECT_EQ(image.width, 1);
  EXPECT_TRUE(AllZero(image));

  EXPECT_EQ(image.LoadStreamDirect(nullptr), E_INVALIDARG);
  image.LoadStream(nullptr);  // nothing to do, nothing changes
  EXPECT_EQ(image.width, 1);

  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  const BYTE junk[3] = {1, 2, 3};
  stream->Write(junk, 3, nullptr);
  stream->Write(png.data(), static_cast<ULONG>(png.size()), nullptr);
  LARGE_INTEGER at{};
  // Decoding starts at the stream's current position, not at its beginning: from offset 3 the PNG
  // is found, from 0 the three junk bytes make it fail and the earlier picture is replaced by one
  // pixel.
  at.QuadPart = 3;
  stream->Seek(at, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(image.LoadStreamDirect(stream), S_OK);
  EXPECT_EQ(image.width, 3);
  at.QuadPart = 0;
  stream->Seek(at, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(image.LoadStreamDirect(stream), E_FAIL);
  EXPECT_EQ(image.width, 1);
  stream->Release();
}

TEST(DibImage, EncodersAreFoundByExactMimeType) {
  CLSID clsid{};
  for (const char16_t* mime : {u"image/png", u"image/jpeg", u"image/bmp"}) EXPECT_TRUE(GetImageEncoderClsid(mime, &clsid));
  // The comparison is case-sensitive and takes no short names. GIF is refused although GIF files
  // can be read.
  for (const char16_t* mime : {u"image/PNG", u"image/gif", u"png", u""}) EXPECT_FALSE(GetImageEncoderClsid(mime, &clsid));
}

TEST(DibImage, SaveFileWritesTheImageOrAResampledCopy) {
  DibImage image;
  image.Create(4, 2);
  DibImage::FillRect(&image, 0, 0, 2, 2, 0xFF0000FF);
  DibImage::FillRect(&image, 2, 0, 2, 2, 0xFFFF0000);
  const std::string root = tw::testing::CurrentTestRoot();

  const std::u16string same = tw::Utf8ToUtf16(root + "/same.png");
  ASSERT_EQ(image.SaveFile(same.c_str(), u"image/png", 0, 0), S_OK);
  DibImage back;
  ASSERT_EQ(back.LoadFileDirect(same.c_str()), S_OK);
  ASSERT_EQ(back.width, 4);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(back, x, 1), x < 2 ? 0xFF0000FFu : 0xFFFF0000u);

  const std::u16string wide = tw::Utf8ToUtf16(root + "/wide.png");
  // Asking for a size resamples to exactly that size; a height of 0 beside a width becomes 1 and
  // isn't worked out from the proportions, which would give 50.
  ASSERT_EQ(image.SaveFile(wide.c_str(), u"image/png", 100, 0), S_OK);
  ASSERT_EQ(back.LoadFileDirect(wide.c_str()), S_OK);
  EXPECT_EQ(back.width, 100);
  EXPECT_EQ(back.height, 1);

  const std::u16string half = tw::Utf8ToUtf16(root + "/half.bmp");
  // Each target pixel covers one solid 2 x 2 block, so the colours come out exact in spite of
  // resampling.
  ASSERT_EQ(image.SaveFile(half.c_str(), u"image/bmp", 2, 1), S_OK);
  ASSERT_EQ(back.LoadFileDirect(half.c_str()), S_OK);
  ASSERT_EQ(back.width, 2);
  EXPECT_EQ(PixelAt(back, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(back, 1, 0), 0xFFFF0000u);

  const std::u16string gif = tw::Utf8ToUtf16(root + "/no.gif");
  EXPECT_EQ(image.SaveFile(gif.c_str(), u"image/gif", 0, 0), E_FAIL);
  EXPECT_EQ(image.SaveFile(gif.c_str(), u"image/gif", 10, 10), E_FAIL);
  std::vector<BYTE> bytes;
  EXPECT_EQ(image.SaveStream(&bytes, u"image/gif", 0, 0, false, 0), E_FAIL);
  DibImage empty;
  EXPECT_EQ(empty.SaveStream(&bytes, u"image/png", 0, 0, false, 0), E_FAIL);
  EXPECT_EQ(empty.SaveFile(same.c_str(), u"image/png", 0, 0), E_FAIL);
}

TEST(DibImage, SaveStreamGeometryCropsToTheTargetShapeOrKeepsTheSourceShape) {
  // With the inset, 1000 x 600 counts as 995 x 595. Cropping to 160 x 120 takes 595 * 160 / 120 =
  // 793.33 of the width, starting at (995 - 793.33) / 2 = 100.83. Without cropping the height
  // follows the width, 160 * 595 / 995 = 95.68, and is cut to 95.
  const struct {
    int imageWidth, imageHeight, width, height;
    bool crop;
    int inset;
    double x, y, w, h;
    int destinationHeight;
  } cases[] = {
      // A wide snapshot less its 5-pixel inset: full height, the middle part of the width.
      {1000, 600, 160, 120, true, 5, (995 - 595 * 160.0 / 120) / 2, 0, 595 * 160.0 / 120, 595, 120},
      // A tall one: full width, the height cut from the top.
      {600, 1000, 160, 120, true, 0, 0, 0, 600, 450, 120},
      {400, 300, 160, 120, true, 0, 0, 0, 400, 300, 120},
      // Without cropping the whole area is drawn at the target width, in its own shape.
      {1000, 600, 160, 120, false, 5, 0, 0, 995, 595, 95},
  };
  for (const auto& c : cases) {
    ImageResampleGeometry g = ComputeSaveStreamGeometry(c.imageWidth, c.imageHeight, c.width, c.height, c.crop, c.inset);
    EXPECT_NEAR(g.sourceX, c.x, 1e-9);
    EXPECT_NEAR(g.sourceY, c.y, 1e-9);
    EXPECT_NEAR(g.sourceWidth, c.w, 1e-9);
    EXPECT_NEAR(g.sourceHeight, c.h, 1e-9);
    EXPECT_EQ(g.destinationWidth, c.width);
    EXPECT_EQ(g.destinationHeight, c.destinationHeight);
  }
  const ImageResampleGeometry snapshot = ComputeSaveStreamGeometry(1000, 600, 160, 120, true, 5);
  EXPECT_NEAR(snapshot.sourceX, 100.83, 0.01);
  EXPECT_NEAR(snapshot.sourceWidth, 793.33, 0.01);
}

TEST(DibImage, SaveStreamEncodesTheCroppedOrScaledSnapshot) {
  // Red and blue bands at the sides, which cropping to 4:3 cuts away; grey at the bottom
  // right, inside the inset.
  DibImage image;
  image.Create(1000, 600);
  DibImage::FillRect(&image, 0, 0, 1000, 600, 0xFF00FF00);
  // Drawn over the green. The crop spans x 100.83 to 894.17, just inside the bands at 0..100 and
  // 900..1000, so any red or blue in the result means a shifted crop.
  DibImage::FillRect(&image, 0, 0, 100, 600, 0xFFFF0000);
  DibImage::FillRect(&image, 900, 0, 100, 600, 0xFF0000FF);

  std::vector<BYTE> bytes;
  ASSERT_EQ(image.SaveStream(&bytes, u"image/png", 160, 120, true, 5), S_OK);
  DibImage cropped;
  cropped.LoadMemory(bytes.data(), bytes.size());
  ASSERT_EQ(cropped.width, 160);
  ASSERT_EQ(cropped.height, 120);
  for (int y : {0, 60, 119})
    for (int x : {0, 80, 159}) EXPECT_EQ(PixelAt(cropped, x, y), 0xFF00FF00u) << x << "," << y;

  // The output keeps the requested 160 x 120 although only 95 rows are drawn into it.
  ASSERT_EQ(image.SaveStream(&bytes, u"image/png", 160, 120, false, 5), S_OK);
  DibImage scaled;
  scaled.LoadMemory(bytes.data(), bytes.size());
  ASSERT_EQ(scaled.width, 160);
  ASSERT_EQ(scaled.height, 120);
  EXPECT_EQ(PixelAt(scaled, 0, 10), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(scaled, 80, 10), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(scaled, 159, 10), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(scaled, 80, 94) >> 24, 0xFFu);
  EXPECT_EQ(PixelAt(scaled, 80, 95), 0u);  // below the drawn area stays transparent

  ASSERT_EQ(image.SaveStream(&bytes, u"image/jpeg", 0, 0, false, 0), S_OK);
  DibImage whole;
  whole.LoadMemory(bytes.data(), bytes.size());
  EXPECT_EQ(whole.width, 1000);
  EXPECT_EQ(whole.height, 600);
}

TEST(DibImage, FillRectCutsTheRectangleToTheImage) {
  // An index is y * 4 + x. A rectangle from -1, -1 of size 2 x 2 keeps just pixel 0, and one from
  // 3, 2 keeps 2 * 4 + 3 = 11. Empty or negative sizes fill nothing and still return true.
  const struct {
    int x, y, w, h;
    std::vector<int> filled;  // indices in a 4 x 3 image
  } cases[] = {
      {1, 1, 2, 1, {5, 6}},
      {-1, -1, 2, 2, {0}},
      {3, 2, 5, 5, {11}},
      {0, 0, 0, 3, {}},
      {0, 0, 3, -1, {}},
      {4, 0, 2, 2, {}},
  };
  for (const auto& c : cases) {
    DibImage image;
    image.Create(4, 3);
    // The colour is stored as given, without premultiplying: its channels exceed the alpha 0xAA
    // here and come back unchanged.
    EXPECT_TRUE(DibImage::FillRect(&image, c.x, c.y, c.w, c.h, 0xAABBCCDD));
    for (int i = 0; i < 12; ++i) {
      const bool expected = std::find(c.filled.begin(), c.filled.end(), i) != c.filled.end();
      EXPECT_EQ(PixelAt(image, i % 4, i / 4), expected ? 0xAABBCCDDu : 0u) << c.x << "," << c.y << " #" << i;
    }
  }
  DibImage empty;
  EXPECT_TRUE(DibImage::FillRect(&empty, 0, 0, 5, 5, 1));
}

}  // namespace
