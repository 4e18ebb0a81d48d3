// The decisions of image fitting: image addresses, the fitted style and the natural-size scroll.
#include <gtest/gtest.h>

#include "ImageFit.h"
#include "platform/utf16.h"

namespace {

TEST(ImageFitTest, APictureLargerThanTheWindowIsFittedAlongItsLargerRatio) {
  struct Case {
    int naturalWidth, naturalHeight;
    bool fitted;
    const char16_t* width;
    const char16_t* height;
  } cases[] = {
      {2000, 1000, true, u"100%", u"auto"},  // ratios 2.0 and 1.25
      {800, 1200, true, u"auto", u"100%"},   // only taller
      {1200, 600, true, u"100%", u"auto"},   // only wider
      {2000, 1600, true, u"100%", u"auto"},  // equal ratios
      {1000, 2400, true, u"auto", u"100%"},  // the height's ratio is larger
      {1000, 800, false, u"", u""},          // exactly the window's size fits
      {300, 200, false, u"", u""},
  };
  for (const Case& c : cases) {
    const ImageFitChoice choice = ChooseImageFit(1000, 800, c.naturalWidth, c.naturalHeight);
    EXPECT_EQ(c.fitted, choice.fitted) << c.naturalWidth << "x" << c.naturalHeight;
    EXPECT_EQ(std::u16string(c.width), choice.width) << c.naturalWidth << "x" << c.naturalHeight;
    EXPECT_EQ(std::u16string(c.height), choice.height) << c.naturalWidth << "x" << c.naturalHeight;
  }
}

TEST(ImageFitTest, ImageDocumentsByTheirAddressesEndAndTheClickedSpotComesToTheMiddle) {
  for (const char16_t* address : {u"http://a/x.JPG", u"http://a/x.jpeg", u"file:///p/y.PNG", u"http://a/z.Gif", u"q.bmp"})
    EXPECT_TRUE(IsImageDocumentAddress(address)) << tw::Utf16ToUtf8(address);
  for (const char16_t* address : {u"http://a/x.jpg?size=2", u"http://a/x.webp", u"http://a/jpg", u""})
    EXPECT_FALSE(IsImageDocumentAddress(address)) << tw::Utf16ToUtf8(address);
  // A 2000 x 1000 picture displayed at 1000 x 500, clicked at its centre, in a body centred at
  // (500, 400): the picture's centre (1000, 500) lands in the middle.
  const auto target = NaturalSizeScrollTarget(2000, 1000, 1000, 500, 500, 250, ImagePoint{500, 400});
  ASSERT_TRUE(target);
  EXPECT_EQ(500, target->x);
  EXPECT_EQ(100, target->y);
  EXPECT_FALSE(NaturalSizeScrollTarget(2000, 1000, 0, 500, 1, 1, ImagePoint{}));
}

}  // namespace
