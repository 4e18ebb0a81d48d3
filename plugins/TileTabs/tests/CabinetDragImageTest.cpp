// The cabinet page's drag image: the stack composed from the dragged pages' thumbnails, its
// scale over each kind of place with the close badge over the archives, its hides that fly or
// shrink it away, the safety check that puts it away after the button came up, and the blurred
// picture of the cabinet's background with the places it may be written to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "AnimationTicks.h"

#include "cabinet/BlurImage.h"
#include "cabinet/CabinetDnDForm.h"
#include "core_library/testing/TestImageFiles.h"
#include "framework/AnimationDriver.h"
#include "framework/ResourceReleaser.h"
#include "images/SharedBitmap.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

DWORD PixelAt(TBitmap& bitmap, int x, int y) {
  Gdiplus::Color colour;
  bitmap.GetPixel(x, y, &colour);
  return colour.GetValue() & 0xFFFFFF;
}

class CabinetDragImageTest : public ::testing::Test {
 protected:
  CabinetDragImageTest() {
    SetModuleDpi(96);
    releaser->AddUse();
    InstallAnimationDriver();
    AnimationDriver()->AddAnimation(&counter);
    fs::create_directories(root.path() + "/pictures");
    WritePng(first, 208, 156, 0xFFB03030);
    WritePng(second, 208, 156, 0xFF30A030);
  }
  ~CabinetDragImageTest() override {
    AnimationDriver()->RemoveAnimation(&counter);
    releaser->ReleaseUse();
    SetModuleDpi(0);
  }
  void Run(int millis) { RunAnimationTicks(clock, ticks, millis); }
  TCabinetDragImageInfoList Infos() const {
    return {{tw::Utf8ToUtf16(first), RECT{40, 60, 40 + 208, 60 + 156}}, {tw::Utf8ToUtf16(second), RECT{40, 53, 40 + 208, 53 + 156}}};
  }
  // Where the grab point of the picture is on the screen.
  static POINT GrabPoint(const TCabinetDnDForm& form, POINT offsetInPicture) {
    const RECT image = form.ImageBounds();
    const double ratio = form.DragImageRatio();
    return POINT{LONG(std::lround(form.Left() + image.left + offsetInPicture.x * ratio)),
                 LONG(std::lround(form.Top() + image.top + offsetInPicture.y * ratio))};
  }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  tw::ComRef<IResourceReleaser> releaser = GetResourceReleaser();
  std::uint64_t ticks = 0;
  TickCounter counter{&ticks};
  const std::string first = root.path() + "/pictures/first.png", second = root.path() + "/pictures/second.png";
};

TEST_F(CabinetDragImageTest, TheFirstThumbnailLiesOnTopAndTheGrabPointMovesIntoThePicture) {
  POINT offset{30, 20};
  TComposedDragImage composed = BuildDragImage(Infos(), offset, SIZE{16, 16}, nullptr);
  ASSERT_TRUE(composed.Bitmap);
  // Both thumbnails and their 8-pixel shadow margins, the second 7 pixels higher.
  EXPECT_EQ(composed.Bitmap->GetWidth(), 208u + 16);
  EXPECT_EQ(composed.Bitmap->GetHeight(), 156u + 16 + 7);
  EXPECT_EQ(PixelAt(*composed.Bitmap, 112, 100), 0xB03030u);
  EXPECT_EQ(PixelAt(*composed.Bitmap, 112, 10), 0x30A030u) << "the second thumbnail shows above the first";
  EXPECT_EQ(offset.x, 30 + 8);
  EXPECT_EQ(offset.y, 20 + 8 + 7);
  EXPECT_EQ(composed.Center.x, 112);

  // A missing file leaves its place empty; an empty list gives no picture.
  TCabinetDragImageInfoList missing = Infos();
  missing[0].ImagePath = u"/no/such/file.png";
  POINT unchanged{30, 20};
  TComposedDragImage gap = BuildDragImage(missing, unchanged, SIZE{16, 16}, nullptr);
  ASSERT_TRUE(gap.Bitmap);
  EXPECT_EQ(unchanged.x, 30);
  POINT none{};
  EXPECT_FALSE(BuildDragImage({}, none, SIZE{16, 16}, nullptr).Bitmap);

  // Thumbnails of another width are fitted to the design's, places and grab point alike.
  TCabinetDragImageInfoList small = {{u"a", RECT{20, 30, 124, 108}}};
  POINT grab{10, 10};
  NormalizeImageInfos(small, grab);
  EXPECT_EQ(small[0].ImageRect.left, 40);
  EXPECT_EQ(small[0].ImageRect.right - small[0].ImageRect.left, 208);
  EXPECT_EQ(small[0].ImageRect.bottom - small[0].ImageRect.top, 156);
  EXPECT_EQ(grab.x, 20);
}

TEST_F(CabinetDragImageTest, OverTheArchivesThePictureShrinksWithItsBadgeAndGrowsBackOverTheOpenTabs) {
  const struct {
    TCabinetDragSourceType source, dest;
    bool cancel;
    double ratio;
  } cases[] = {{stOpenTabs, stArchives, false, 144.0 / 208}, {stOpenTabs, stUnknown, false, 1},
               {stArchives, stOpenTabs, true, 144.0 / 208}, {stTopSites, stTabGroups, false, 96.0 / 208}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DragImageRatioFor(c.source, c.dest, c.cancel), c.ratio);

  TCabinetDnDForm form(nullptr, nullptr);
  const POINT mouse{500, 400};
  form.ShowForm(stOpenTabs, stOpenTabs, Infos(), POINT{30, 20}, mouse);
  ASSERT_TRUE(form.Visible());
  const POINT grab{30 + 8, 20 + 8 + 7};
  EXPECT_EQ(GrabPoint(form, grab).x, mouse.x);
  EXPECT_EQ(GrabPoint(form, grab).y, mouse.y);

  const POINT over{520, 380};
  form.Move(stOpenTabs, stArchives, over);
  Run(200);
  EXPECT_NEAR(form.DragImageRatio(), 144.0 / 208, 1e-6);
  EXPECT_EQ(form.CloseImageOpacity(), 1);
  // The grab point stays under the pointer while the picture shrinks.
  EXPECT_NEAR(GrabPoint(form, grab).x, over.x, 1);
  EXPECT_NEAR(GrabPoint(form, grab).y, over.y, 1);
  form.Move(stOpenTabs, stOpenTabs, over);
  Run(200);
  EXPECT_NEAR(form.DragImageRatio(), 1, 1e-6);
  EXPECT_EQ(form.CloseImageOpacity(), 0);
}

TEST_F(CabinetDragImageTest, AMovingHideFliesToItsPlaceAndTellsItsEndWhileAShrinkingHideJustGoes) {
  TCabinetDnDForm form(nullptr, nullptr);
  std::vector<std::u16string> told;
  form.OnDragImageHide = [&](const std::u16string& id) { told.push_back(id); };
  form.ShowForm(stOpenTabs, stOpenTabs, Infos(), POINT{30, 20}, POINT{500, 400});
  const POINT top = form.SaveTopImagePoint();
  EXPECT_EQ(top.x, 40);
  form.HideDragImage(TCabinetDragImageHideAnimationType::atMove, POINT{100, 120}, u"tab-1", stOpenTabs, stOpenTabs, true);
  EXPECT_TRUE(form.Hiding());
  Run(300);
  ASSERT_EQ(told, std::vector<std::u16string>{u"tab-1"});
  // The top thumbnail's corner, inside its 8-pixel shadow margin, on the destination.
  const RECT image = form.ImageBounds();
  EXPECT_NEAR(form.Left() + image.left + 8 * form.DragImageRatio(), 100, 2);
  EXPECT_NEAR(form.Top() + image.top + 15 * form.DragImageRatio(), 120, 2);
  EXPECT_TRUE(form.Visible()) << "the frame puts it away";

  form.ShowForm(stOpenTabs, stOpenTabs, Infos(), POINT{30, 20}, POINT{500, 400});
  form.HideDragImage(TCabinetDragImageHideAnimationType::atShrink, POINT{300, 20}, u"tab-2", stOpenTabs, stTabGroups, false);
  Run(300);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(told.size(), 1u);

  // A listener that puts the picture away before it passes the id on, as the frame does, still
  // has the id of the flight that ended.
  form.OnDragImageHide = [&](const std::u16string& id) {
    form.HideImmediately();
    told.push_back(id);
  };
  form.ShowForm(stOpenTabs, stOpenTabs, Infos(), POINT{30, 20}, POINT{500, 400});
  form.HideDragImage(TCabinetDragImageHideAnimationType::atMove, POINT{100, 120}, u"tab-3", stOpenTabs, stOpenTabs, true);
  Run(300);
  EXPECT_EQ(told, (std::vector<std::u16string>{u"tab-1", u"tab-3"}));
}

TEST_F(CabinetDragImageTest, ThePictureGoesThreeSecondsAfterTheButtonCameUpWithoutADrop) {
  TCabinetDnDForm form(nullptr, nullptr);
  form.ShowForm(stOpenTabs, stOpenTabs, Infos(), POINT{30, 20}, POINT{500, 400});
  form.CheckHide();  // the button is up: the time is taken
  clock.Advance(2900);
  form.CheckHide();
  EXPECT_TRUE(form.Visible());
  clock.Advance(200);
  form.CheckHide();
  EXPECT_FALSE(form.Visible());
  // A hide that never ends is cut short after a second.
  form.ShowForm(stOpenTabs, stOpenTabs, Infos(), POINT{30, 20}, POINT{500, 400});
  form.HideDragImage(TCabinetDragImageHideAnimationType::atMove, POINT{0, 0}, u"tab", stOpenTabs, stOpenTabs, false);
  clock.Advance(1100);
  form.CheckHide();
  EXPECT_FALSE(form.Visible());
}

TEST_F(CabinetDragImageTest, TheBlurredBackgroundIsWrittenOnlyAsAPictureInTheCaches) {
  const std::string caches = root.path() + "/caches/";
  fs::create_directories(caches + "cabinet");
  const std::u16string folder = tw::Utf8ToUtf16(caches);
  const struct {
    std::string dest;
    bool allowed;
  } cases[] = {{caches + "blur.png", true},          {caches + "cabinet/blur.PNG", true}, {caches + "blur.jpg", false},
               {caches + "../blur.png", false},      {root.path() + "/blur.png", false},  {caches + "missing/blur.png", false},
               {caches + "cabinet/../../x.png", false}};
  for (const auto& c : cases) EXPECT_EQ(IsBlurDestination(tw::Utf8ToUtf16(c.dest), folder), c.allowed) << c.dest;

  // Half black, half white: the edge blurs into a slope, the far ends keep their colours.
  const std::string source = root.path() + "/pictures/page.png";
  {
    TBitmap page(82, 20, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 82; ++x) page.SetPixel(x, y, x < 40 ? Gdiplus::Color(255, 0, 0, 0) : Gdiplus::Color(255, 255, 255, 255));
    CLSID png{};
    std::vector<BYTE> bytes;
    ASSERT_TRUE(PngEncoder(&png));
    ASSERT_EQ(page.SaveToMemory(&bytes, &png), Gdiplus::Ok);
    std::FILE* file = std::fopen(source.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  const std::u16string dest = tw::Utf8ToUtf16(caches + "cabinet/blur.png");
  ASSERT_TRUE(CreateBlurImage(tw::Utf8ToUtf16(source), dest, folder));
  TBitmap blurred(reinterpret_cast<const WCHAR*>(dest.c_str()));
  ASSERT_EQ(blurred.GetWidth(), 80u);
  EXPECT_EQ(PixelAt(blurred, 0, 10), 0u);
  EXPECT_EQ(PixelAt(blurred, 79, 10), 0xFFFFFFu);
  const DWORD before = PixelAt(blurred, 37, 10) & 0xFF, at = PixelAt(blurred, 40, 10) & 0xFF, after = PixelAt(blurred, 43, 10) & 0xFF;
  EXPECT_LT(0u, before);
  EXPECT_LT(before, at);
  EXPECT_LT(at, after);
  EXPECT_LT(after, 255u);

  EXPECT_FALSE(CreateBlurImage(tw::Utf8ToUtf16(root.path() + "/none.png"), dest + u"x.png", folder));
  EXPECT_FALSE(CreateBlurImage(tw::Utf8ToUtf16(source), tw::Utf8ToUtf16(root.path() + "/outside.png"), folder));
  EXPECT_FALSE(fs::exists(root.path() + "/outside.png"));
}

}  // namespace
