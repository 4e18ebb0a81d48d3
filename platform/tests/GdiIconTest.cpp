/*
 * Exercises icons, cursors and bitmaps through the Win32 calls, first from bitmaps built in memory
 * and then from .ico, .cur and .bmp files written byte by byte. CreateIconIndirect or LoadImageW
 * makes a handle, DrawIconEx paints it on a DibCanvas, and single pixels are compared with colours
 * worked out beforehand. GetIconInfo gives the other view of a handle; the bitmaps it returns
 * belong to the test, which has to delete them. The current cursor, the pointer position and the
 * display count are shared state and not part of a handle, so they carry over from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/DibCanvas.h"
#include "platform/gdi.h"
#include "platform/root.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/user.h"
#include "platform/utf16.h"

using tw::testing::DibCanvas;

namespace {

// A 32-bit bitmap of the given words (0xAARRGGBB, top row first).
HBITMAP Bitmap32(int w, int h, const std::vector<std::uint32_t>& words) {
  // CreateBitmap copies the words, so the vector may be a temporary; the caller owns the bitmap
  // and deletes it.
  HBITMAP b = CreateBitmap(w, h, 1, 32, words.data());
  EXPECT_NE(b, nullptr);
  return b;
}

// A one-bit mask from rows of '#' (set: transparent) and '.'.
HBITMAP Mask(int w, const std::vector<const char*>& rows) {
  // CreateBitmap wants each row padded to 16 bits: a width of 2 takes 2 bytes a row, a width of 17
  // takes 4. The leftmost pixel is the highest bit, so x = 1 sets 0x40.
  std::vector<BYTE> bits(((w + 15) / 16) * 2 * rows.size(), 0);
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (int x = 0; x < w; ++x)
      if (rows[y][x] == '#') bits[y * ((w + 15) / 16) * 2 + x / 8] |= 0x80 >> (x % 8);
  return CreateBitmap(w, static_cast<int>(rows.size()), 1, 1, bits.data());
}

// Measures an icon through the bitmaps GetIconInfo creates. With a non-null color the caller
// receives the colour bitmap, which may be null, and must delete it; otherwise both bitmaps are
// freed here.
SIZE IconSize(HICON icon, HBITMAP* color = nullptr) {
  ICONINFO info{};
  EXPECT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  // An icon without a colour bitmap stacks its AND and XOR halves in one mask, so the picture is
  // half as high as that mask.
  SIZE size{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
  if (color)
    *color = info.hbmColor;
  else
    DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return size;
}

TEST(GdiIcon, AlphaIconBlendsByItsAlphaAndSurvivesItsSourceBitmaps) {
  // Opaque red and half-transparent white above; a fully transparent pixel and black at alpha 0x40
  // below.
  HBITMAP color = Bitmap32(2, 2, {0xFFFF0000u, 0x80FFFFFFu, 0x00000000u, 0x40000000u});
  // No mask bit is set, so any transparency seen on the canvas comes from the alpha bytes.
  HBITMAP mask = Mask(2, {"..", ".."});
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  // The icon keeps copies: the caller's bitmaps may go at once.
  DeleteObject(color);
  DeleteObject(mask);

  DibCanvas canvas(4, 4, true, 0xFF0000FFu);
  ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(canvas.At(0, 0), 0xFFFF0000u);  // opaque red, each source pixel covering 2 x 2
  EXPECT_EQ(canvas.At(1, 1), 0xFFFF0000u);
  // Alpha 0x80 takes 128/255 of white: red and green rise from 0 to 0x80, while blue is 0xFF in
  // both colours and stays.
  EXPECT_EQ(canvas.At(2, 0) & 0xFFFFFF, 0x8080FFu);  // half white over blue
  EXPECT_EQ(canvas.At(0, 2), 0xFF0000FFu);           // alpha 0 leaves the blue alone
  // Alpha 0x40 is 64 of 255, which leaves 255 - 64 = 191 = 0xBF of the blue.
  EXPECT_EQ(canvas.At(3, 3) & 0xFFFFFF, 0x0000BFu);  // a quarter black

  // GetIconInfo hands out new bitmaps holding the straight colours.
  HBITMAP copy = nullptr;
  // Passing &copy moves ownership of the colour bitmap here, so it is deleted below.
  SIZE size = IconSize(icon, &copy);
  EXPECT_EQ(size.cx, 2);
  EXPECT_EQ(size.cy, 2);
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(tw::ReadBitmapPixels(copy, &w, &h, &pixels));
  // Straight means not multiplied by alpha: the half white reads back as 0x80FFFFFF, not
  // 0x80808080.
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0x80FFFFFFu, 0x00000000u, 0x40000000u}));
  EXPECT_TRUE(DeleteObject(copy));
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST(GdiIcon, MaskIconDrawsThroughItsAndMaskInEachMode) {
  // Red and green above; below, a transparent pixel with black and one with white (which
  // inverts what lies below).
  HBITMAP color = Bitmap32(2, 2, {0x00FF0000u, 0x0000FF00u, 0x00000000u, 0x00FFFFFFu});
  // All four colour words have an alpha byte of 0, yet red and green must come out solid: with no
  // alpha in the picture, the mask decides what is drawn.
  HBITMAP mask = Mask(2, {"..", "##"});
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  ASSERT_NE(icon, nullptr);
  // DI_NORMAL first ANDs the canvas with the mask, then XORs the colour in. Where the mask is set,
  // black leaves 0x123456 and white gives 0x123456 ^ 0xFFFFFF = 0xEDCBA9. DI_MASK shows the mask
  // alone as black and white, DI_IMAGE the colours alone.
  struct Case {
    UINT flags;
    std::uint32_t expected[4];
  } cases[] = {
      {DI_NORMAL, {0xFF0000u, 0x00FF00u, 0x123456u, 0xEDCBA9u}},
      {DI_MASK, {0x000000u, 0x000000u, 0xFFFFFFu, 0xFFFFFFu}},
      {DI_IMAGE, {0xFF0000u, 0x00FF00u, 0x000000u, 0xFFFFFFu}},
  };
  for (const Case& c : cases) {
    DibCanvas canvas(2, 2, false, 0xFF123456u);
    // A width and height of 0 without DI_DEFAULTSIZE draw the icon at its own 2 x 2 size.
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, c.flags));
    // The expected colours run row by row: i = 2 is the pixel at (0, 1).
    for (int i = 0; i < 4; ++i) EXPECT_EQ(canvas.At(i % 2, i / 2) & 0xFFFFFF, c.expected[i]) << c.flags << " " << i;
    if (c.flags == DI_NORMAL) {
      EXPECT_EQ(canvas.At(0, 1), 0xFF123456u);  // untouched, alpha too
    }
  }
  DestroyIcon(icon);
}

TEST(GdiIcon, MonochromeIconKeepsBothHalvesInOneMask) {
  // AND rows above, XOR rows below.
  HBITMAP mask = Mask(2, {".#", ".#", "#.", ".."});
  ICONINFO info{TRUE, 0, 0, mask, nullptr};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  ASSERT_NE(icon, nullptr);
  DibCanvas canvas(2, 2, true, 0x00808080u);
  DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  // AND clear with XOR set gives white. To its right, AND set with XOR clear keeps the grey
  // canvas; below it, both clear give black.
  EXPECT_EQ(canvas.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(canvas.At(1, 0) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(canvas.At(0, 1) & 0xFFFFFF, 0x000000u);
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  EXPECT_EQ(back.hbmColor, nullptr);
  BITMAP bm{};
  GetObjectW(back.hbmMask, sizeof bm, &bm);
  // The mask comes back with both halves, 2 + 2 rows, for an icon 2 pixels high.
  EXPECT_EQ(bm.bmHeight, 4);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(back.xHotspot, 1u);  // an icon's hot spot is its centre
  DeleteObject(back.hbmMask);
  DestroyIcon(icon);
}

TEST(GdiIcon, IconAndGdiHandlesRefuseTheOtherKindsDestroyer) {
  HBITMAP color = Bitmap32(1, 1, {0xFF00FF00u});
  HBITMAP mask = Mask(1, {"."});
  // FALSE makes a cursor, which keeps the hot spot given here; for an icon the centre would
  // replace it.
  ICONINFO info{FALSE, 3, 4, mask, color};
  HICON cursor = CreateIconIndirect(&info);
  ASSERT_NE(cursor, nullptr);
  // A cursor handle is no GDI object: DeleteObject refuses it and GetObjectType finds no type for
  // it.
  EXPECT_FALSE(DeleteObject(cursor));
  EXPECT_EQ(GetObjectType(cursor), 0u);
  // Clearing the last error first shows that the code read below was set by DestroyIcon and is not
  // left over.
  SetLastError(0);
  EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(color)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
  // The refused call must leave the bitmap alive, and it is still deleted at the end.
  EXPECT_EQ(GetObjectType(color), static_cast<DWORD>(OBJ_BITMAP));
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(cursor, &back));  // still alive
  EXPECT_FALSE(back.fIcon);
  EXPECT_EQ(back.xHotspot, 3u);
  EXPECT_EQ(back.yHotspot, 4u);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);
  EXPECT_TRUE(DestroyIcon(cursor));
  // The handle died with the first call, so destroying it again fails.
  EXPECT_FALSE(DestroyIcon(cursor));
  EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, cursor, 0, 0, 0, nullptr, DI_NORMAL));
  DeleteObject(color);
  DeleteObject(mask);
}

TEST(GdiIcon, CopiesAreIndependentAndCopyImageScales) {
  HICON shared = LoadIconW(nullptr, IDI_HAND);
  ASSERT_NE(shared, nullptr);
  HICON copy = CopyIcon(shared);
  HICON duplicate = DuplicateIcon(nullptr, shared);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, shared);
  EXPECT_NE(duplicate, copy);
  // Width and height scale separately, so the copy need not keep the proportions of its source.
  auto big = static_cast<HICON>(CopyImage(copy, IMAGE_ICON, 16, 24, 0));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(IconSize(big).cx, 16);
  EXPECT_EQ(IconSize(big).cy, 24);
  // The size already matches, so LR_COPYRETURNORG gives back the same handle; there is no second
  // icon to destroy.
  EXPECT_EQ(CopyImage(big, IMAGE_ICON, 16, 24, LR_COPYRETURNORG), big);
  // With LR_DEFAULTSIZE a size of 0 means the system's icon size, 32 here, and LR_COPYDELETEORG
  // destroys big once the copy exists.
  auto moved = static_cast<HICON>(CopyImage(big, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_COPYDELETEORG));
  EXPECT_EQ(IconSize(moved).cx, 32);
  EXPECT_FALSE(DestroyIcon(big));  // gone with the copy
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_TRUE(DestroyIcon(duplicate));
  EXPECT_TRUE(DestroyIcon(moved));
  // A standard icon outlives DestroyIcon: everybody who loaded it shares it.
  EXPECT_TRUE(DestroyIcon(shared));
  EXPECT_EQ(IconSize(shared).cx, 32);

  HBITMAP bitmap = Bitmap32(2, 1, {0x11223344u, 0x55667788u});
  // Doubling both sides makes each source pixel cover 2 x 2: of the eight results, index 0 comes
  // from the left pixel and index 7 from the right one.
  auto dib = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 4, 2, LR_CREATEDIBSECTION));
  DIBSECTION ds{};
  // Only a DIB section fills the whole DIBSECTION; for a plain bitmap GetObjectW would return the
  // size of a BITMAP.
  ASSERT_EQ(GetObjectW(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 4);
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  tw::ReadBitmapPixels(dib, &w, &h, &pixels);
  EXPECT_EQ(pixels[0], 0x11223344u);
  EXPECT_EQ(pixels[7], 0x55667788u);
  EXPECT_EQ(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG), bitmap);
  DeleteObject(dib);
  DeleteObject(bitmap);
}

TEST(GdiIcon, StandardIconsAndCursorsAreSharedAndDistinct) {
  const LPCWSTR icons[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
  const LPCWSTR cursors[] = {IDC_APPSTARTING, IDC_ARROW,  IDC_CROSS,    IDC_HAND,     IDC_HELP,   IDC_IBEAM,
                             IDC_ICON,        IDC_NO,     IDC_SIZE,     IDC_SIZEALL,  IDC_SIZENESW, IDC_SIZENS,
                             IDC_SIZENWSE,    IDC_SIZEWE, IDC_UPARROW,  IDC_WAIT};
  // Holds every picture checked so far, across both loops, so a cursor must differ from the icons
  // as well as from the other cursors.
  std::vector<std::vector<std::uint32_t>> seen;
  // An ASSERT in here leaves only the lambda; the loops go on with the next picture.
  auto check = [&](HICON handle, bool isIcon) {
    ASSERT_NE(handle, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(handle, &info));
    EXPECT_EQ(info.fIcon != FALSE, isIcon);
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    tw::ReadBitmapPixels(info.hbmColor, &w, &h, &pixels);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    for (const auto& other : seen) EXPECT_NE(pixels, other);
    seen.push_back(pixels);
    // Only the bitmaps made by GetIconInfo are freed. The handle is shared and is not destroyed.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  };
  for (LPCWSTR id : icons) {
    // Equal handles from two loads show that the icon is shared and not made anew.
    EXPECT_EQ(LoadIconW(nullptr, id), LoadIconW(nullptr, id));
    check(LoadIconW(nullptr, id), true);
  }
  for (LPCWSTR id : cursors) {
    EXPECT_EQ(LoadCursorW(nullptr, id), LoadCursorW(nullptr, id));
    check(LoadCursorW(nullptr, id), false);
  }
  EXPECT_EQ(LoadImageW(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED), LoadCursorW(nullptr, IDC_ARROW));
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // Standard icons belong to the null instance; the same identifier asked of another module is not
  // found.
  EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(0x400000), IDI_HAND), nullptr);

  // The arrow's hot spot is its tip, which is drawn.
  ICONINFO arrow{};
  GetIconInfo(LoadCursorW(nullptr, IDC_ARROW), &arrow);
  DibCanvas canvas(32, 32, true, 0x00FFFFFFu);
  DrawIconEx(canvas.dc, 0, 0, LoadCursorW(nullptr, IDC_ARROW), 0, 0, 0, nullptr, DI_NORMAL);
  // The canvas starts out white, so any other colour at the hot spot was painted by the arrow,
  // while the top right corner must stay white.
  EXPECT_NE(canvas.At(arrow.xHotspot, arrow.yHotspot) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(canvas.At(31, 0) & 0xFFFFFF, 0xFFFFFFu);
  DeleteObject(arrow.hbmColor);
  DeleteObject(arrow.hbmMask);
}

TEST(GdiIcon, CursorAndPointerPositionAreKept) {
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  // The previous cursor is kept and put back below, so this test does not leave the wait cursor
  // set.
  HCURSOR before = GetCursor();
  EXPECT_EQ(SetCursor(wait), before);
  EXPECT_EQ(GetCursor(), wait);
  SetCursor(before);
  // A negative coordinate must come back as it was set, not clamped to 0.
  ASSERT_TRUE(SetCursorPos(120, -5));
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, -5);
}

TEST(GdiIcon, CursorShowsWhileItsDisplayCountIsNotNegative) {
  tw::testing::ScopedPlatformRoot root;
  CURSORINFO info{};
  EXPECT_FALSE(GetCursorInfo(&info));  // cbSize left 0
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // GetCursorInfo checks cbSize before it fills anything in, so it has to be set before the first
  // real query.
  info.cbSize = sizeof info;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  SetCursorPos(7, 9);
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, static_cast<DWORD>(CURSOR_SHOWING));
  EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(info.ptScreenPos.x, 7);
  EXPECT_EQ(info.ptScreenPos.y, 9);

  // The count starts at 0 and ShowCursor returns its new value: two hides give -1 and -2, two
  // shows lead back through -1 to 0, where the cursor is visible again.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);  // a hide needs its own show
  EXPECT_EQ(ShowCursor(TRUE), 0);
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, static_cast<DWORD>(CURSOR_SHOWING));
  // This hide is left without its show on purpose: the count is -1 when the state is reset, and
  // the reset has to bring the cursor back.
  ShowCursor(FALSE);
  tw::ResetPlatformState();
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, static_cast<DWORD>(CURSOR_SHOWING));
}

// --- files ---

void Put16(std::vector<BYTE>& v, unsigned x) {
  // The low byte goes first, as the icon and bitmap formats require on every host.
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
// Low half first, so the colour 0x00FF0000 becomes the bytes 00 00 FF 00: blue, green, red,
// reserved.
void Put32(std::vector<BYTE>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
// Builds the 40-byte bitmap header: three 32-bit fields, two 16-bit ones and six zeros, 12 + 4 +
// 24 bytes. The zeros mean uncompressed pixels and a full palette. In an icon entry h counts the
// colour and mask rows together, twice the picture's height.
std::vector<BYTE> InfoHeader(int w, int h, int bpp) {
  std::vector<BYTE> v;
  Put32(v, 40);
  Put32(v, w);
  Put32(v, h);
  Put16(v, 1);
  Put16(v, bpp);
  for (int i = 0; i < 6; ++i) Put32(v, 0);
  return v;
}

// Two entries: 16 x 16 at 32 bits (an opaque green corner, the rest half-transparent white)
// and 32 x 32 at 4 bits (red, its right half transparent through the AND mask).
// 32 x 32 at 4 bits: red, its right half transparent through the AND mask.
std::vector<BYTE> LowDepthEntry() {
  std::vector<BYTE> low = InfoHeader(32, 64, 4);
  Put32(low, 0);           // palette 0: black
  Put32(low, 0x00FF0000);  // palette 1: red
  // A 4-bit picture has 16 palette entries; the 14 unused ones must still be there, or the pixels
  // would be read from the wrong place.
  low.insert(low.end(), 14 * 4, 0);
  // Each byte holds two pixels, so 16 bytes make a row of 32: eight of 0x11 give 16 red pixels,
  // the rest are black. All rows are equal, so their bottom-up order does not show.
  for (int row = 0; row < 32; ++row)
    for (int b = 0; b < 16; ++b) low.push_back(b < 8 ? 0x11 : 0x00);
  // One bit a pixel, 4 bytes a row: the two 0xFF bytes make the right 16 pixels transparent.
  for (int row = 0; row < 32; ++row) {
    const BYTE mask[4] = {0x00, 0x00, 0xFF, 0xFF};
    low.insert(low.end(), mask, mask + 4);
  }
  return low;
}

std::vector<BYTE> TwoEntryIco() {
  std::vector<BYTE> deep = InfoHeader(16, 32, 32);
  // Rows are stored bottom first, so row 0 is written last and the green pixel lands in the top
  // left corner.
  for (int row = 15; row >= 0; --row)
    for (int x = 0; x < 16; ++x) Put32(deep, row == 0 && x == 0 ? 0xFF00FF00u : 0x80FFFFFFu);
  // A mask row of 16 bits is padded to 4 bytes; all bits are clear, which leaves transparency to
  // the alpha.
  deep.insert(deep.end(), 16 * 4, 0);
  std::vector<BYTE> low = LowDepthEntry();
  std::vector<BYTE> file;
  // The file header: a reserved 0, type 1 for icons, and the number of entries.
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, 2);
  // The pictures start after the 6-byte header and two 16-byte entries, at 38. The first takes 40
  // + 1024 + 64 = 1128 bytes, so the second starts at 1166.
  std::uint32_t offset = 6 + 32;
  // The entries must be listed in the order in which the pictures are appended below, since each
  // offset is the sum of the sizes before it.
  for (auto* e : {&deep, &low}) {
    int size = e == &deep ? 16 : 32;
    file.push_back(static_cast<BYTE>(size));
    file.push_back(static_cast<BYTE>(size));
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, e == &deep ? 32 : 4);
    Put32(file, static_cast<std::uint32_t>(e->size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(e->size());
  }
  file.insert(file.end(), deep.begin(), deep.end());
  file.insert(file.end(), low.begin(), low.end());
  return file;
}

std::u16string WriteFile(const std::string& folder, const char* name, const std::vector<BYTE>& bytes) {
  std::string path = folder + "/" + name;
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return tw::Utf8ToUtf16(path);
}

TEST(GdiIconFile, LoadsTheEntryOfTheAskedSizeWithAlphaOrMask) {
  tw::testing::ScopedTempDir dir;
  std::u16string path = WriteFile(dir.path(), "two.ico", TwoEntryIco());

  auto small = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(small, nullptr);
  DibCanvas a(16, 16, true, 0xFF000000u);
  DrawIconEx(a.dc, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(a.At(0, 0) & 0xFFFFFF, 0x00FF00u);
  // White at alpha 0x80 over black gives 128 = 0x80 in each channel.
  EXPECT_EQ(a.At(5, 5) & 0xFFFFFF, 0x808080u);

  // Without a size the entry nearest the standard size loads at its own size; the low-depth
  // entry is drawn through its mask.
  auto large = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(IconSize(large).cx, 32);
  DibCanvas b(32, 32, true, 0x000000FFu);
  DrawIconEx(b.dc, 0, 0, large, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(b.At(3, 3) & 0xFFFFFF, 0xFF0000u);
  // The whole word is compared: where the mask is set, the canvas keeps its alpha byte too.
  EXPECT_EQ(b.At(20, 3), 0x000000FFu);

  // A size between the entries: the nearest one, stretched to the asked size.
  auto mid = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 20, 20, LR_LOADFROMFILE));
  EXPECT_EQ(IconSize(mid).cx, 20);
  for (HICON i : {small, large, mid}) DestroyIcon(i);

  SetLastError(0);
  std::u16string missing = tw::Utf8ToUtf16(dir.path() + "/missing.ico");
  EXPECT_EQ(LoadImageW(nullptr, missing.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The header announces nine entries, which need 144 bytes, but only three bytes follow.
  std::u16string junk = WriteFile(dir.path(), "junk.ico", {0, 0, 1, 0, 9, 0, 1, 2, 3});
  EXPECT_EQ(LoadImageW(nullptr, junk.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
}

// A cursor file: the low-depth picture as its one entry, with its hot spot at (5, 7).
std::vector<BYTE> CursorFile() {
  std::vector<BYTE> low = LowDepthEntry();
  std::vector<BYTE> file;
  Put16(file, 0);
  // Type 2 marks a cursor file, where an icon file has 1.
  Put16(file, 2);
  Put16(file, 1);
  for (BYTE b : {32, 32, 0, 0}) file.push_back(b);
  // A cursor entry stores its hot spot, x then y, in the two words where an icon entry has its
  // planes and bit depth.
  Put16(file, 5);
  Put16(file, 7);
  Put32(file, static_cast<std::uint32_t>(low.size()));
  // The picture follows the 6-byte header and the single 16-byte entry.
  Put32(file, 6 + 16);
  file.insert(file.end(), low.begin(), low.end());
  return file;
}

TEST(GdiIconFile, ACursorFilePointsFromItsHotSpotAtEverySize) {
  tw::testing::ScopedTempDir dir;
  const std::u16string path = WriteFile(dir.path(), "zoom.cur", CursorFile());
  // The hot spot shrinks with the picture and is rounded down: at half size 5 becomes 2 and 7
  // becomes 3. Size 0 keeps the file's 32 pixels, and loading as an icon keeps (5, 7) instead of
  // moving it to the centre.
  struct Case {
    UINT type;
    int size;
    DWORD hotX, hotY;
  };
  for (const Case& c : {Case{IMAGE_CURSOR, 32, 5, 7}, Case{IMAGE_CURSOR, 16, 2, 3}, Case{IMAGE_ICON, 0, 5, 7}}) {
    auto loaded = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), c.type, c.size, c.size, LR_LOADFROMFILE));
    ASSERT_NE(loaded, nullptr) << c.size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(loaded, &info));
    EXPECT_EQ(info.fIcon, c.type == IMAGE_ICON ? TRUE : FALSE);
    EXPECT_EQ(info.xHotspot, c.hotX) << c.size;
    EXPECT_EQ(info.yHotspot, c.hotY) << c.size;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    // Drawing at 32 x 32 whatever the loaded size lets the same two points test the red and the
    // transparent half.
    DibCanvas canvas(32, 32, true, 0x000000FFu);
    DrawIconEx(canvas.dc, 0, 0, loaded, 32, 32, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(canvas.At(3, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(canvas.At(20, 3), 0x000000FFu);
    DestroyIcon(loaded);
  }
}

TEST(GdiIconFile, SizesBeyondAnyBitmapAreRefusedAndKeepTheOriginal) {
  tw::testing::ScopedTempDir dir;
  std::u16string path = WriteFile(dir.path(), "two.ico", TwoEntryIco());
  // At 1048576 pixels a side, 32-bit pixels would need 2^42 bytes, far beyond what a 32-bit size
  // can hold.
  constexpr int kHuge = 1 << 20;
  SetLastError(0);
  EXPECT_EQ(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, kHuge, kHuge, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  auto icon = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  // LR_COPYDELETEORG may destroy the original only after the copy has succeeded; a failed copy
  // leaves the caller's handle valid.
  EXPECT_EQ(CopyImage(icon, IMAGE_ICON, kHuge, kHuge, LR_COPYDELETEORG), nullptr);
  EXPECT_EQ(IconSize(icon).cx, 16);  // still there
  DestroyIcon(icon);

  // The pixels are left unset, as only the handle's survival is tested.
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  EXPECT_EQ(CopyImage(bitmap, IMAGE_BITMAP, kHuge, kHuge, LR_COPYDELETEORG), nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  DeleteObject(bitmap);
}

TEST(GdiIconFile, LoadsBitmapFiles) {
  tw::testing::ScopedTempDir dir;
  std::vector<BYTE> bmp = {'B', 'M'};
  // The file header holds the total size, 14 + 40 + 16 = 70 bytes, a reserved 0, and the offset of
  // the pixels, 14 + 40 = 54.
  Put32(bmp, 14 + 40 + 16);
  Put32(bmp, 0);
  Put32(bmp, 54);
  std::vector<BYTE> header = InfoHeader(2, 2, 24);
  bmp.insert(bmp.end(), header.begin(), header.end());
  // Bottom row first, rows padded to four bytes: blue, green / red, white.
  const BYTE rows[] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  bmp.insert(bmp.end(), rows, rows + sizeof rows);
  std::u16string path = WriteFile(dir.path(), "small.bmp", bmp);
  auto bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION ds{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(tw::ReadBitmapPixels(bitmap, &w, &h, &pixels));
  // Pixels read back top row first, so the file's second row leads. A 24-bit file has no alpha,
  // hence the zero top bytes.
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0x00FF0000u, 0x00FFFFFFu, 0x000000FFu, 0x0000FF00u}));
  DeleteObject(bitmap);
  auto scaled = static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 4, 4, LR_LOADFROMFILE));
  BITMAP bm{};
  GetObjectW(scaled, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 4);
  DeleteObject(scaled);
}

}  // namespace
