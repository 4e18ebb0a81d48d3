/*
 * Exercises image lists by filling them with small coloured bitmaps, drawing them onto a DibCanvas
 * and reading single pixels back. Strip builds the source images, each with a magenta corner that
 * becomes transparent when magenta is the mask colour. The fixture creates most lists and destroys
 * them after each test, while bitmaps, icons and streams are released by the tests themselves.
 * Streams in memory carry the save and load checks, including records cut short or altered on
 * purpose.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/testing/DibCanvas.h"
#include "platform/com.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"

namespace {

using tw::testing::DibCanvas;

// Pixel values with red in bits 16 to 23, the reverse of a COLORREF. Magenta has equal red and
// blue, so it reads the same either way.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF;
constexpr COLORREF kMagentaRef = RGB(255, 0, 255);

// A strip of 4x4 images of the given colours, each with a magenta top-left corner pixel.
HBITMAP Strip(const std::vector<std::uint32_t>& colours) {
  const int w = 4 * static_cast<int>(colours.size());
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * 4);
  // Column x belongs to image x / 4, and a corner is where x % 4 and y are both 0. For three
  // colours the strip is 12 wide, with corners at x = 0, 4 and 8.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = (x % 4 == 0 && y == 0) ? kMagenta : colours[x / 4];
  return CreateBitmap(w, 4, 1, 32, pixels.data());
}

// Drops the top byte, so comparisons do not depend on the alpha value that drawing leaves behind.
std::uint32_t Rgb(std::uint32_t p) { return p & 0xFFFFFF; }

// Owns the lists its tests make: handles put in lists_ are destroyed in TearDown, even when an
// assertion ends the test early. Lists read from a stream have to be added by hand.
class ImageListTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HIMAGELIST l : lists_) ImageList_Destroy(l);
  }
  HIMAGELIST Make(UINT flags = ILC_COLOR24 | ILC_MASK) {
    HIMAGELIST l = ImageList_Create(4, 4, flags, 0, 8);
    lists_.push_back(l);
    return l;
  }
  // Returns a list with red, green and blue at indexes 0, 1 and 2. The result of 0 is the index of
  // the first image added, and the strip can be deleted at once because the list keeps its own
  // pixels.
  HIMAGELIST Filled(UINT flags = ILC_COLOR24 | ILC_MASK) {
    HIMAGELIST l = Make(flags);
    HBITMAP strip = Strip({kRed, kGreen, kBlue});
    EXPECT_EQ(ImageList_AddMasked(l, strip, kMagentaRef), 0);
    DeleteObject(strip);
    return l;
  }
  std::vector<HIMAGELIST> lists_;
};

TEST_F(ImageListTest, AddCutsTheStripIntoImagesAndDrawsTheMaskTransparent) {
  HIMAGELIST list = Filled();
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 4);
  EXPECT_EQ(cy, 4);

  DibCanvas canvas(10, 10, true, 0x123456);
  ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 2, 3, ILD_TRANSPARENT));
  EXPECT_EQ(Rgb(canvas.At(2, 3)), 0x123456u);  // the masked corner
  EXPECT_EQ(Rgb(canvas.At(3, 3)), kGreen);
  EXPECT_EQ(Rgb(canvas.At(5, 6)), kGreen);
  EXPECT_EQ(Rgb(canvas.At(6, 6)), 0x123456u);  // outside the image
  // With three images the last valid index is 2, so both 3 and -1 are refused.
  EXPECT_FALSE(ImageList_Draw(list, 3, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list, -1, canvas.dc, 0, 0, ILD_NORMAL));
}

TEST_F(ImageListTest, DrawStylesDecideWhatTheMaskedPixelsShow) {
  HIMAGELIST list = Filled();
  // Each case draws image 0 over the backdrop 0x123456, so a corner of that value means the masked
  // pixel was left alone.
  struct Case {
    UINT style;
    COLORREF background;
    std::uint32_t corner;  // the masked pixel
    std::uint32_t body;    // an image pixel
  } cases[] = {
      {ILD_NORMAL, CLR_NONE, 0x123456, kRed},
      {ILD_NORMAL, RGB(0, 0, 255), kBlue, kRed},   // the background colour fills the mask
      {ILD_TRANSPARENT, RGB(0, 0, 255), 0x123456, kRed},
      {ILD_MASK, CLR_NONE, 0xFFFFFF, 0x000000},
      {ILD_IMAGE, CLR_NONE, kMagenta, kRed},
      {ILD_BLEND50, CLR_NONE, 0x123456, 0x7F0000 | 0x007F7F},  // half way to the foreground (cyan)
  };
  for (const Case& c : cases) {
    DibCanvas canvas(4, 4, true, 0x123456);
    // The foreground is cyan and matters only to the blend: red 0xFF0000 mixed half and half with
    // 0x00FFFF gives 0x7F7F7F.
    ASSERT_TRUE(ImageList_DrawEx(list, 0, canvas.dc, 0, 0, 0, 0, c.background, RGB(0, 255, 255), c.style));
    EXPECT_EQ(Rgb(canvas.At(0, 0)), c.corner) << "style " << c.style;
    EXPECT_EQ(Rgb(canvas.At(2, 2)), c.body) << "style " << c.style;
  }
  // The list's own background colour stands in for CLR_DEFAULT.
  EXPECT_EQ(ImageList_SetBkColor(list, RGB(0, 255, 0)), CLR_NONE);
  EXPECT_EQ(ImageList_GetBkColor(list), RGB(0, 255, 0));
  DibCanvas canvas(4, 4, true, 0x123456);
  ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(Rgb(canvas.At(0, 0)), kGreen);
}

// Without ILC_MASK the magenta corner is an ordinary pixel, even when drawn with ILD_TRANSPARENT.
// A 32-bit list gets its transparency from each pixel's alpha instead.
TEST_F(ImageListTest, ListWithoutMaskDrawsEveryPixelAndAlphaImagesBlend) {
  HIMAGELIST plain = Filled(ILC_COLOR24);
  DibCanvas canvas(4, 4, true, 0x123456);
  ImageList_Draw(plain, 0, canvas.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(Rgb(canvas.At(0, 0)), kMagenta);
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(plain, 0, &info));
  EXPECT_EQ(info.hbmMask, nullptr);

  HIMAGELIST alpha = Make(ILC_COLOR32);
  std::vector<std::uint32_t> pixels(16, 0x80FF0000);  // half-transparent red
  pixels[0] = 0;
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, pixels.data());
  EXPECT_EQ(ImageList_Add(alpha, bitmap, nullptr), 0);
  DeleteObject(bitmap);
  DibCanvas target(4, 4, true, 0x000000);
  ImageList_Draw(alpha, 0, target.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(Rgb(target.At(0, 0)), 0u);
  // Alpha 0x80 is 128 of 255, so full red over black leaves about 128 in the red channel; the
  // tolerance covers rounding.
  EXPECT_NEAR(static_cast<int>((target.At(1, 1) >> 16) & 0xFF), 0x80, 2);
}

// The steps build on each other: three images, one replaced, one removed to leave two, then grown
// to five and emptied.
TEST_F(ImageListTest, ReplaceRemoveAndSetCountEditTheRow) {
  HIMAGELIST list = Filled();
  HBITMAP one = Strip({kBlue});
  EXPECT_TRUE(ImageList_Replace(list, 0, one, nullptr));
  EXPECT_FALSE(ImageList_Replace(list, 3, one, nullptr));
  DeleteObject(one);
  DibCanvas canvas(4, 4, true, 0);
  ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(Rgb(canvas.At(0, 0)), kMagenta);  // no mask given: nothing transparent
  EXPECT_EQ(Rgb(canvas.At(1, 1)), kBlue);

  EXPECT_TRUE(ImageList_Remove(list, 1));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  EXPECT_FALSE(ImageList_Remove(list, 2));
  EXPECT_TRUE(ImageList_SetImageCount(list, 5));
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  DibCanvas blank(4, 4, true, 0x123456);
  ImageList_Draw(list, 4, blank.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(Rgb(blank.At(1, 1)), 0x123456u);  // a grown image is transparent
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);

  HIMAGELIST other = Filled();
  // Changing the image size discards the existing images, so the count falls to 0.
  EXPECT_TRUE(ImageList_SetIconSize(other, 8, 8));
  EXPECT_EQ(ImageList_GetImageCount(other), 0);
}

TEST_F(ImageListTest, ImageInfoGivesTheImagesPlaceInTheListsBitmaps) {
  HIMAGELIST list = Filled();
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(list, 2, &info));
  // Images lie side by side in one bitmap, so index 2 starts at 2 * 4 = 8 and ends before 12.
  EXPECT_EQ(info.rcImage.left, 8);
  EXPECT_EQ(info.rcImage.right, 12);
  EXPECT_EQ(info.rcImage.bottom, 4);
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels, mask;
  ASSERT_TRUE(tw::ReadBitmapPixels(info.hbmImage, &w, &h, &pixels));
  EXPECT_EQ(w, 12);
  // Offset 9 is the second pixel of image 2 in the top row. Offset 8 is its corner, which the mask
  // marks white for transparent, while black marks pixels that are drawn.
  EXPECT_EQ(Rgb(pixels[9]), kBlue);
  ASSERT_TRUE(tw::ReadBitmapPixels(info.hbmMask, &w, &h, &mask));
  EXPECT_EQ(Rgb(mask[8]), 0xFFFFFFu);
  EXPECT_EQ(Rgb(mask[9]), 0u);
  EXPECT_FALSE(ImageList_GetImageInfo(list, 3, &info));
}

TEST_F(ImageListTest, DeadHandlesAndBadArgumentsFailWithoutHarm) {
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR24, 0, 8), nullptr);
  // Created directly and not through Make, because the test destroys this list itself and then
  // uses the dead handle.
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24, 0, 8);
  ASSERT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_GetImageCount(nullptr), 0);
  HBITMAP strip = Strip({kRed});
  EXPECT_EQ(ImageList_Add(list, strip, nullptr), -1);
  EXPECT_EQ(ImageList_Add(Make(), nullptr, nullptr), -1);
  DeleteObject(strip);
  EXPECT_FALSE(ImageList_Write(list, nullptr));
}

// An 8x8 icon: red with a transparent left column.
HICON RedIcon() {
  std::vector<std::uint32_t> colour(64, kRed);
  std::vector<std::uint32_t> mask(64, 0);
  // White in the mask means transparent, so this clears the first pixel of each row.
  for (int y = 0; y < 8; ++y) mask[static_cast<std::size_t>(y) * 8] = 0xFFFFFF;
  HBITMAP c = CreateBitmap(8, 8, 1, 32, colour.data());
  HBITMAP m = CreateBitmap(8, 8, 1, 32, mask.data());
  ICONINFO info{TRUE, 0, 0, m, c};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(c);
  DeleteObject(m);
  return icon;
}

// Covers icons going in and coming out. Index -1 appends, an existing index replaces, and one past
// the end fails, as does an icon already destroyed.
TEST_F(ImageListTest, IconsAreCopiedInScaledAndHandedOutAsNewIcons) {
  HIMAGELIST list = Filled();
  HICON icon = RedIcon();
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 3);  // appended
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);   // replaced
  EXPECT_EQ(ImageList_ReplaceIcon(list, 4, icon), -1);
  EXPECT_TRUE(DestroyIcon(icon));  // the list made its own copy
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 4);

  // 8x8 into 4x4: every other pixel, so the transparent column survives at column 0.
  DibCanvas canvas(4, 4, true, 0x123456);
  ImageList_Draw(list, 3, canvas.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(Rgb(canvas.At(0, 2)), 0x123456u);
  // Column 1 of the small image comes from column 2 of the icon, which is red.
  EXPECT_EQ(Rgb(canvas.At(1, 2)), kRed);

  HICON copy = ImageList_GetIcon(list, 1, ILD_TRANSPARENT);
  ASSERT_NE(copy, nullptr);
  DibCanvas drawn(4, 4, true, 0x123456);
  EXPECT_TRUE(DrawIconEx(drawn.dc, 0, 0, copy, 4, 4, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(Rgb(drawn.At(0, 0)), 0x123456u);  // the mask came along
  EXPECT_EQ(Rgb(drawn.At(2, 2)), kGreen);
  HIMAGELIST again = Make();
  EXPECT_EQ(ImageList_AddIcon(again, copy), 0);
  DestroyIcon(copy);
  EXPECT_EQ(ImageList_GetIcon(list, 4, 0), nullptr);
}

// The caller must release the stream. TRUE ties the memory block to it, so the block is freed with
// the last reference.
IStream* NewStream() {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

void Rewind(IStream* stream) {
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

std::vector<BYTE> Bytes(IStream* stream) {
  HGLOBAL block = nullptr;
  GetHGlobalFromStream(stream, &block);
  // The length comes from the stream, because a global block can be larger than the data written
  // to it.
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<BYTE> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
  std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
  GlobalUnlock(block);
  return bytes;
}

// Rewinds after writing, since the write leaves the position at the end and a reader would find
// nothing.
IStream* StreamOf(const std::vector<BYTE>& bytes) {
  IStream* stream = NewStream();
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  Rewind(stream);
  return stream;
}

TEST_F(ImageListTest, WriteAndReadRoundTripAndReadStopsAtTheRecordsEnd) {
  HIMAGELIST list = Filled();
  ImageList_SetBkColor(list, RGB(1, 2, 3));
  IStream* stream = NewStream();
  ASSERT_TRUE(ImageList_Write(list, stream));
  // This record has no mask, so its layout differs from the first. Reading it back succeeds only
  // if the first read stops exactly where the second record begins.
  ASSERT_TRUE(ImageList_Write(Filled(ILC_COLOR32), stream));  // a second record follows the first
  Rewind(stream);
  HIMAGELIST copy = ImageList_Read(stream);
  ASSERT_NE(copy, nullptr);
  lists_.push_back(copy);
  HIMAGELIST second = ImageList_Read(stream);
  ASSERT_NE(second, nullptr);
  lists_.push_back(second);
  EXPECT_EQ(ImageList_Read(stream), nullptr);  // nothing more
  stream->Release();

  EXPECT_EQ(ImageList_GetImageCount(copy), 3);
  EXPECT_EQ(ImageList_GetBkColor(copy), RGB(1, 2, 3));
  for (int i = 0; i < 3; ++i) {
    // Drawing both lists over the same backdrop compares images and masks together.
    DibCanvas a(4, 4, true, 0x123456), b(4, 4, true, 0x123456);
    ImageList_Draw(list, i, a.dc, 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(copy, i, b.dc, 0, 0, ILD_TRANSPARENT);
    for (int p = 0; p < 16; ++p) EXPECT_EQ(a.bits[p], b.bits[p]) << "image " << i << " pixel " << p;
  }
}

TEST_F(ImageListTest, ReadRefusesShortOrDamagedRecords) {
  IStream* stream = NewStream();
  ASSERT_TRUE(ImageList_Write(Filled(), stream));
  const std::vector<BYTE> good = Bytes(stream);
  stream->Release();
  // A record is 32 bytes of header, 3 * 16 * 4 = 192 of image pixels and 12 of mask, 236 in all.
  // The lengths below end inside the header, right after it, within the pixels and one byte before
  // the end.
  ASSERT_EQ(good.size(), 32u + 3 * 16 * 4 + 3 * 4);

  // Every truncation, the header's inner fields and the mask's last byte.
  for (std::size_t length : {std::size_t{0}, std::size_t{4}, std::size_t{31}, std::size_t{32}, std::size_t{100},
                             good.size() - 1}) {
    IStream* s = StreamOf(std::vector<BYTE>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
    EXPECT_EQ(ImageList_Read(s), nullptr) << "length " << length;
    s->Release();
  }
  struct Damage {
    std::size_t at;
    BYTE value;
  } damages[] = {{0, 'X'}, {4, 2}, {12, 0}, {13, 0x20}, {20, 0xFF}, {23, 0x7F}};
  // Each round alters a fresh copy of the good record, so a refusal is due to that one change.
  for (const Damage& d : damages) {
    std::vector<BYTE> bad = good;
    if (d.at == 12) std::memset(&bad[12], 0, 4);  // width 0
    else bad[d.at] = d.value;
    IStream* s = StreamOf(bad);
    EXPECT_EQ(ImageList_Read(s), nullptr) << "byte " << d.at;
    s->Release();
  }
  // The untouched bytes must still load, which shows that the refusals above come from the damage
  // and not from the way the stream is rebuilt.
  IStream* s = StreamOf(good);
  HIMAGELIST read = ImageList_Read(s);
  EXPECT_NE(read, nullptr);
  lists_.push_back(read);
  s->Release();
}

}  // namespace
