// What GraphicsService's image file holder gives for the files it is handed: the failures of
// missing, empty and foreign files, icons by an extension in capitals, icons without alpha
// drawn through their mask, and half-transparent icon pixels premultiplied.
#include <gtest/gtest.h>

#include "TestImages.h"
#include "core_library/DibImage.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using test_images::PixelAt;
using test_images::WriteTestFile;

TEST(ImageFileHolderTest, MissingEmptyAndForeignFiles) {
  tw::testing::ScopedPlatformRoot root;
  const std::u16string missing = tw::Utf8ToUtf16(tw::testing::CurrentTestRoot() + "/no-such.png");
  const std::u16string empty = WriteTestFile("empty.png", {});
  const std::u16string text = WriteTestFile("words.png", {'n', 'o', 't'});
  DibImage image;
  EXPECT_EQ(image.LoadFileDirect(missing.c_str()), E_INVALIDARG);
  EXPECT_EQ(image.LoadFileDirect(empty.c_str()), E_FAIL);
  EXPECT_EQ(image.LoadFileDirect(text.c_str()), E_FAIL);
}

TEST(ImageFileHolderTest, IconsInCapitalsLoadAtSixteenPixelsPremultiplied) {
  tw::testing::ScopedPlatformRoot root;
  test_images::Picture white = test_images::Solid(32, 32, 0x80FFFFFF);
  const std::u16string icon = WriteTestFile("HALF.ICO", test_images::MakeIco({white}));
  DibImage image;
  ASSERT_EQ(image.LoadFileDirect(icon.c_str()), S_OK);
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(image.height, 16);
  EXPECT_EQ(PixelAt(image, 5, 5), 0x80808080u) << "half-transparent white is 128, 128, 128 at alpha 128";
}

TEST(ImageFileHolderTest, AnIconWithoutAlphaIsDrawnThroughItsMask) {
  tw::testing::ScopedPlatformRoot root;
  std::vector<BYTE> bytes = test_images::MakeIco({test_images::Solid(16, 16, 0x00336699)});
  // The mask's rows run bottom up, four bytes each: the last row is the top one; its first bit
  // makes the top-left pixel transparent.
  bytes[bytes.size() - 4] = 0x80;
  const std::u16string icon = WriteTestFile("plain.ico", bytes);
  DibImage image;
  ASSERT_EQ(image.LoadFileDirect(icon.c_str()), S_OK);
  ASSERT_EQ(image.width, 16);
  EXPECT_EQ(PixelAt(image, 5, 5), 0xFF336699u) << "opaque by the mask";
  EXPECT_EQ(PixelAt(image, 0, 0) >> 24, 0u) << "transparent by the mask";
}

}  // namespace
