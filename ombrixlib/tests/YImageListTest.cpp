#include "ombrixlib/YImageList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeResourceManager;

HBITMAP SolidBitmap(int width, std::uint32_t pixel) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * 16, pixel);
  pixels[0] = 0xFF00FF;  // magenta: transparent
  return CreateBitmap(width, 16, 1, 32, pixels.data());
}

HICON SolidIcon() {
  std::vector<std::uint32_t> colour(256, 0x00FF00), mask(256, 0);
  HBITMAP c = CreateBitmap(16, 16, 1, 32, colour.data());
  HBITMAP m = CreateBitmap(16, 16, 1, 32, mask.data());
  ICONINFO info{TRUE, 0, 0, m, c};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(c);
  DeleteObject(m);
  return icon;
}

// The colour of image i drawn onto white at pixel (x, y).
std::uint32_t PixelOf(HIMAGELIST list, int i, int x, int y) {
  std::vector<std::uint32_t> pixels(256, 0xFFFFFF);
  HBITMAP target = CreateBitmap(16, 16, 1, 32, pixels.data());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  ImageList_Draw(list, i, dc, 0, 0, ILD_TRANSPARENT);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  return c;
}

class YImageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = new FakeResourceManager;
    resources_->AttachTo(client_);
    resources_->iconFiles[u"app.ICO"] = &SolidIcon;
    resources_->bitmapFiles[u"strip.bmp"] = [] { return SolidBitmap(32, 0x0000FF); };
    YyxInit(&client_, nullptr);
  }
  void TearDown() override {
    YyxTerminate();
    resources_->Release();
  }
  std::u16string PathIn(const char* name) { return tw::Utf8ToUtf16(dir_.path() + "/" + name); }

  FakeClient client_;
  FakeResourceManager* resources_ = nullptr;
  tw::testing::ScopedTempDir dir_;
};

TEST_F(YImageListTest, AddsWantAListAndCopyWhatTheyAreGiven) {
  YImageList images;
  HICON icon = SolidIcon();
  HBITMAP bitmap = SolidBitmap(32, 0x0000FF);
  EXPECT_FALSE(images.Add(icon));
  EXPECT_FALSE(images.Add(bitmap, RGB(255, 0, 255)));
  EXPECT_FALSE(images.Add(u"app.ico"));

  ASSERT_TRUE(images.Create(16, 16));
  HIMAGELIST first = images.GetSafeHandle();
  ASSERT_TRUE(images.Create(16, 16));  // the first list goes
  EXPECT_EQ(ImageList_GetImageCount(first), 0);
  EXPECT_FALSE(ImageList_Destroy(first));

  EXPECT_TRUE(images.Add(icon));
  EXPECT_TRUE(DestroyIcon(icon));  // the caller's icon stays the caller's
  EXPECT_TRUE(images.Add(bitmap, RGB(255, 0, 255)));
  DeleteObject(bitmap);
  EXPECT_EQ(images.GetImageCount(), 3);
  EXPECT_EQ(PixelOf(images.GetSafeHandle(), 1, 0, 0), RGB(255, 255, 255));  // magenta masked
  EXPECT_EQ(PixelOf(images.GetSafeHandle(), 2, 5, 5), RGB(0, 0, 255));

  YImageList copy;
  copy.Create(16, 16);
  EXPECT_TRUE(copy.Add(images.GetSafeHandle()));
  ASSERT_EQ(copy.GetImageCount(), 3);
  for (int i = 0; i < 3; ++i)
    for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 5}})
      EXPECT_EQ(PixelOf(copy.GetSafeHandle(), i, x, y), PixelOf(images.GetSafeHandle(), i, x, y)) << i;
  images.Destroy();
  EXPECT_EQ(images.GetSafeHandle(), nullptr);
  EXPECT_EQ(images.GetImageCount(), 0);
}

TEST_F(YImageListTest, FilesLoadAsIconsByExtensionWithAnyCaseElseAsBitmaps) {
  YImageList images;
  images.Create(16, 16);
  EXPECT_TRUE(images.Add(u"app.ICO"));
  EXPECT_EQ(resources_->loadedIcons, std::vector<std::u16string>{u"app.ICO"});
  EXPECT_TRUE(images.Add(u"strip.bmp"));
  EXPECT_EQ(resources_->loadedBitmaps, std::vector<std::u16string>{u"strip.bmp"});
  EXPECT_EQ(images.GetImageCount(), 3);
  EXPECT_EQ(PixelOf(images.GetSafeHandle(), 0, 3, 3), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(images.GetSafeHandle(), 1, 0, 0), RGB(255, 255, 255));  // magenta is transparent
  EXPECT_EQ(PixelOf(images.GetSafeHandle(), 2, 0, 0), RGB(0, 0, 255));

  EXPECT_FALSE(images.Add(u"noextension"));
  EXPECT_TRUE(images.Add(u"missing.png"));  // the module loads nothing: no image, no failure
  EXPECT_EQ(images.GetImageCount(), 3);
}

TEST_F(YImageListTest, SavedListLoadsBackIntoAnEmptyObject) {
  YImageList images;
  images.Create(16, 16);
  HBITMAP bitmap = SolidBitmap(32, 0x0000FF);
  images.Add(bitmap, RGB(255, 0, 255));
  DeleteObject(bitmap);
  const std::u16string file = PathIn("images.dat");
  ASSERT_TRUE(images.SaveToFile(file.c_str()));

  YImageList loaded;
  ASSERT_TRUE(loaded.LoadFromFile(file.c_str()));
  EXPECT_EQ(loaded.GetImageCount(), 2);
  EXPECT_EQ(PixelOf(loaded.GetSafeHandle(), 0, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(PixelOf(loaded.GetSafeHandle(), 1, 3, 3), RGB(0, 0, 255));

  // An object holding a list keeps it.
  HIMAGELIST held = loaded.GetSafeHandle();
  EXPECT_FALSE(loaded.LoadFromFile(file.c_str()));
  EXPECT_EQ(loaded.GetSafeHandle(), held);
}

TEST_F(YImageListTest, SaveAndLoadFailuresChangeNothing) {
  YImageList empty;
  const std::u16string file = PathIn("images.dat");
  EXPECT_FALSE(empty.SaveToFile(file.c_str()));  // no list
  EXPECT_FALSE(empty.LoadFromFile(file.c_str()));  // no file
  EXPECT_EQ(empty.GetSafeHandle(), nullptr);
  const std::u16string unreachable = PathIn("no/such/folder/images.dat");
  YImageList images;
  images.Create(16, 16);
  EXPECT_FALSE(images.SaveToFile(unreachable.c_str()));

  // A damaged file loads nothing.
  { std::ofstream(dir_.path() + "/bad.dat") << "TWIL but not an image list"; }
  EXPECT_FALSE(empty.LoadFromFile(PathIn("bad.dat").c_str()));
  EXPECT_EQ(empty.GetSafeHandle(), nullptr);
}

TEST_F(YImageListTest, DummyListIsOneEmptyListForTheProcess) {
  HIMAGELIST dummy = YImageList::GetDummyHandleForCustomDraw();
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(YImageList::GetDummyHandleForCustomDraw(), dummy);
  EXPECT_EQ(ImageList_GetImageCount(dummy), 0);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(dummy, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
}

}  // namespace
