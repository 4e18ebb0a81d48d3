// The dialogs' image lists over a skin folder of the test's: pictures drawn over white by their
// index, a blank image where a picture is missing, the label rows' colour image, and the
// account logo carried in the program.
#include <gtest/gtest.h>

#include "DialogButtons.h"
#include "SkinImages.h"
#include "account/AccountLogo.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using namespace bookmark_dialogs;

constexpr std::uint32_t kGrey = 0x808080;

class SkinImagesTest : public ::testing::Test {
 protected:
  SkinImagesTest() {
    resources.skinFolder = tw::Utf8ToUtf16(skin) + u"/";
    core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
  }
  void Picture(const std::string& relative, DWORD argb) { WritePng(skin + "/" + relative, 16, 16, argb); }
  // The colour the list's image shows over grey, at its centre.
  static std::uint32_t Shown(HIMAGELIST list, int index) {
    tw::testing::DibCanvas canvas(16, 16, true, kGrey);
    ImageList_Draw(list, index, canvas.dc, 0, 0, ILD_TRANSPARENT);
    return canvas.At(8, 8) & 0xFFFFFF;
  }

  std::string skin = tw::testing::CurrentTestRoot() + "/skin";
  core_library::testing::FakeSkinResources resources;
  TestServiceCore core;
};

// Red and blue are there, green is not: green's place holds a blank image, so blue stays the
// third, and the label colours' images are found by colour number.
TEST_F(SkinImagesTest, EveryAddressKeepsItsIndexWithABlankImageForAPictureThatIsMissing) {
  Picture("widget/module/LabelBookmark/Leftlabel_Red.png", 0xFFFF0000);
  Picture("widget/module/LabelBookmark/Leftlabel_Blue.png", 0xFF0000FF);
  Picture("widget/module/LabelBookmark/Leftlabel_Pink.png", 0x80FF0000);  // half red over white
  ImageListHolder list = MakeSkinImageList(16, 16, LabelTagAddresses());
  ASSERT_TRUE(list);
  EXPECT_EQ(ImageList_GetImageCount(list.get()), 20);
  EXPECT_EQ(Shown(list.get(), 0), 0xFF0000u);
  EXPECT_EQ(Shown(list.get(), 1), kGrey) << "a missing picture draws nothing";
  EXPECT_EQ(Shown(list.get(), 2), 0x0000FFu);
  const std::uint32_t pink = Shown(list.get(), 19);
  EXPECT_EQ(pink >> 16, 0xFFu) << "drawn over white, not over what lies below";
  EXPECT_NEAR(int(pink & 0xFF), 0x80, 2);
  EXPECT_EQ(LabelBadgeAddresses()[19], u"skin://widget/Panel/Bookmark/FaviconLabel_20Pink.png");

  // Without the resource service every picture is missing, and still each has its place.
  core.Remove("GraphicResourceService");
  EXPECT_EQ(ImageList_GetImageCount(MakeSkinImageList(16, 16, LabelTagAddresses()).get()), 20);
}

// A label row draws its colour's image between its check box and its name; a colour outside
// the twenty draws none and picks no other colour's image.
TEST_F(SkinImagesTest, ALabelRowDrawsItsColoursImageAndNoneForAColourOutsideTheTwenty) {
  Picture("widget/module/LabelBookmark/Leftlabel_Red.png", 0xFFFF0000);
  Picture("widget/module/LabelBookmark/Leftlabel_Green.png", 0xFF00FF00);
  ImageListHolder list = MakeSkinImageList(16, 16, LabelTagAddresses());
  const struct {
    long long color;
    std::uint32_t shown;
  } cases[] = {{0, 0xFF0000}, {1, 0x00FF00}, {-1, 0xFFFFFF}, {20, 0xFFFFFF}, {1LL << 40, 0xFFFFFF}};
  for (const auto& c : cases) {
    tw::testing::DibCanvas canvas(120, 16);
    DRAWITEMSTRUCT draw{};
    draw.hDC = canvas.dc;
    draw.rcItem = RECT{0, 0, 120, 16};
    DrawLabelListRow(draw, LabelRow{false, u"", c.color}, list.get(), 0);
    EXPECT_EQ(canvas.At(28, 8) & 0xFFFFFF, c.shown) << c.color;
  }
}

TEST_F(SkinImagesTest, TheAccountLogoIsCarriedInTheProgramAndShowsWithoutTheSkin) {
  core.Remove("GraphicResourceService");
  ImageListHolder logo = MakeAccountLogoList();
  ASSERT_TRUE(logo);
  int width = 0, height = 0;
  ImageList_GetIconSize(logo.get(), &width, &height);
  EXPECT_EQ(width, kAccountLogoWidth);
  EXPECT_EQ(height, kAccountLogoHeight);
  tw::testing::DibCanvas canvas(80, 30, true, kGrey);
  DrawAccountLogo(logo.get(), canvas.dc, 2, 3);
  const std::uint32_t mark = canvas.At(2 + 3, 3 + 12) & 0xFFFFFF;
  EXPECT_GT(mark & 0xFF, 0xA0u) << "the blue disc on the left";
  EXPECT_LT(mark >> 16, 0x60u);
  EXPECT_EQ(canvas.At(2 + 74, 3 + 1) & 0xFFFFFF, kGrey) << "its white corner lets the dialog show";
}

}  // namespace
