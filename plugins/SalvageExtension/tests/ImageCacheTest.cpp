/*
 * Checks the icon cache against real picture files in a temporary folder. The fixture writes three
 * bitmaps and one broken picture, and Cache builds a manager whose resolver maps addresses to
 * those files. The tests then compare holder pointers to tell a kept icon from a newly decoded
 * one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

#include "model/ImageCache.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// A 32 x 32 24-bit Windows bitmap of one colour.
std::string SolidBitmap(std::uint32_t rgb) {
  const int side = 32, row = side * 3, pixels = row * side;
  std::string file;
  // Writes the low byte first, as the format wants: 0x336699 in three bytes becomes 99 66 33,
  // which is blue, green, red. A row takes 32 * 3 = 96 bytes, already a multiple of four, so it
  // needs no padding.
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file += char((value >> (8 * i)) & 0xFF);
  };
  file += "BM";
  put(54 + pixels, 4), put(0, 4), put(54, 4);
  put(40, 4), put(side, 4), put(side, 4), put(1, 2), put(24, 2), put(0, 4), put(pixels, 4), put(2835, 4), put(2835, 4),
      put(0, 4), put(0, 4);
  for (int i = 0; i < side * side; ++i) put(rgb, 3);  // blue, green, red
  return file;
}

class ImageCache : public ::testing::Test {
 protected:
  ImageCache() {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) std::ofstream(folder.path() + "/" + name, std::ios::binary) << SolidBitmap(0x336699);
    std::ofstream(folder.path() + "/broken.png", std::ios::binary) << "not a picture";
  }
  // "skin://x" resolves to the folder's x; "favicon://a" to the same file as "skin://a.bmp".
  ComPtr<ITarnwickImageCacheManager> Cache(int limit) {
    // The resolver captures the fixture, so a cache must not be used after it; the tests keep
    // theirs in local variables.
    return ComPtr<ITarnwickImageCacheManager>(TTarnwickImageCacheManagerImpl::Make(
        [this](const std::u16string& url) -> std::u16string {
          if (url == u"favicon://a") return tw::Utf8ToUtf16(folder.path() + "/a.bmp");
          if (url.rfind(u"skin://", 0) != 0) return {};
          return tw::Utf8ToUtf16(folder.path() + "/") + url.substr(7);
        },
        limit));
  }
  tw::testing::ScopedTempDir folder;
};

TEST_F(ImageCache, AnAddressGivesItsFilesIconOnceAndTwoAddressesOfOneFileShareIt) {
  auto cache = Cache(500);
  ComPtr<INodeIconGraphicHolder> first = cache->GetImage(u"skin://a.bmp");
  ASSERT_TRUE(first && first->GetGraphic());
  EXPECT_EQ(first->GetGraphic()->Width(), ScaleForDpi(16));
  EXPECT_EQ(first->GetGraphic()->Height(), ScaleForDpi(16));
  EXPECT_EQ(cache->GetImage(u"skin://a.bmp").Get(), first.Get());
  EXPECT_EQ(cache->GetImage(u"favicon://a").Get(), first.Get());
  // Four ways to get no icon: an empty address, one the resolver has no path for, a file that does
  // not exist and a file that is no picture.
  for (const char16_t* url : {u"", u"http://elsewhere/", u"skin://missing.png", u"skin://broken.png"})
    EXPECT_FALSE(cache->GetImage(url)) << tw::Utf16ToUtf8(url);
}

TEST_F(ImageCache, TheLeastRecentlyUsedIconLeavesAFullCacheAndItsHolderShowsItWasReleased) {
  auto cache = Cache(2);
  ComPtr<INodeIconGraphicHolder> a = cache->GetImage(u"skin://a.bmp"), b = cache->GetImage(u"skin://b.bmp");
  ASSERT_TRUE(a && b);
  // With room for two, b was loaded last and would outlive a. This request makes b the oldest, so
  // loading c pushes b out. The test's own reference keeps b's holder alive, now without a bitmap.
  cache->GetImage(u"skin://a.bmp");  // a is now the most recently used
  ComPtr<INodeIconGraphicHolder> c = cache->GetImage(u"skin://c.bmp");
  ASSERT_TRUE(c);
  EXPECT_TRUE(a->GetGraphic());
  EXPECT_FALSE(b->GetGraphic()) << "the least recently used lost its bitmap";
  EXPECT_EQ(cache->GetImage(u"skin://a.bmp").Get(), a.Get());
  ComPtr<INodeIconGraphicHolder> again = cache->GetImage(u"skin://b.bmp");
  ASSERT_TRUE(again && again->GetGraphic());
  EXPECT_NE(again.Get(), b.Get()) << "asked again, b is decoded anew";
}

}  // namespace
