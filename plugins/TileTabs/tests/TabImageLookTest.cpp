// A tab's look as the frame draws it: dimming, the close button and badge, the slide to its
// place; animations run on the module's driver over the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "AnimationTicks.h"

#include "framework/AnimationDriver.h"
#include "framework/ResourceReleaser.h"
#include "images/TabImage.h"
#include "images/ThumbnailCache.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

class TabImageLookTest : public ::testing::Test {
 protected:
  // Runs once the members are built, so the virtual clock is in place before the driver is
  // installed. 96 DPI is 100 percent scaling, which lets the tests state plain pixel sizes such as
  // the 98 of TTabImage::size().
  TabImageLookTest() {
    SetModuleDpi(96);
    releaser->AddUse();
    InstallAnimationDriver();
  }
  ~TabImageLookTest() override {
    // Gives back the use taken in the constructor, while the clock and the root still stand:
    // members go only after this body.
    releaser->ReleaseUse();
    SetModuleDpi(0);
  }
  // Runs the driver for `millis` of virtual time, 10 ms a tick.
  void Run(int millis) { RunAnimationTicks(clock, ticks, millis); }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  tw::ComRef<IResourceReleaser> releaser = GetResourceReleaser();
  // Goes both to the TickCounter and to Run. A test that calls Run first adds a counter on it to
  // the driver, and removes that counter before it goes out of scope.
  std::uint64_t ticks = 0;
};

TEST_F(TabImageLookTest, ANewTabIsDimmedAndHoveringFadesTheDimOutAndTheCloseButtonIn) {
  TickCounter counter(&ticks);
  AnimationDriver()->AddAnimation(&counter);
  TTabImage tab;
  EXPECT_DOUBLE_EQ(tab.Dim, 0.12);
  EXPECT_EQ(tab.CloseButtonOpacity, 0);
  EXPECT_EQ(TTabImage::size().cx, 98);
  int cancelled = 0;
  tab.OnCancelOtherCloseButtonHover = [&](TTabImage&) { ++cancelled; };
  tab.ProcessMouseEnter(false);
  EXPECT_EQ(cancelled, 1);
  Run(200);
  EXPECT_EQ(tab.Dim, 0);
  EXPECT_EQ(tab.CloseButtonOpacity, 1);
  tab.StartProgress(true);  // loading dims even while hovered
  Run(250);
  EXPECT_DOUBLE_EQ(tab.Dim, 0.32);
  tab.StopProgress(false);
  Run(250);
  // No ProcessMouseLeave was called, yet the dim returns to the idle 0.12 and not to the 0 it had
  // under the hover.
  EXPECT_DOUBLE_EQ(tab.Dim, 0.12);
  tab.OnGetActive = [](const TTabImage&) { return true; };
  // The dim is read back without a Run in between, so this call has to set it in one step.
  tab.UpdateDim(false, true);
  EXPECT_EQ(tab.Dim, 0);
  AnimationDriver()->RemoveAnimation(&counter);
}

TEST_F(TabImageLookTest, ABadgeGivesWayToTheCloseButtonAtOnceAndTheLastFlagSetChoosesItsImages) {
  TTabImage tab;
  EXPECT_EQ(tab.BadgeImage(), u"");
  EXPECT_EQ(tab.CloseImages()[0], u"TabClose");
  tab.SetBookmarked(true);
  EXPECT_EQ(tab.BadgeImage(), u"TabBookmarked");
  EXPECT_EQ(tab.CloseImages()[1], u"TabBookmarkedHovered");
  tab.SetPinned(true);
  EXPECT_EQ(tab.BadgeImage(), u"TabBadgeBookmarkedProtected");
  EXPECT_EQ(tab.CloseImages()[0], u"TabProtectedReady");
  tab.ProcessMouseEnter(false);
  EXPECT_EQ(tab.CloseButtonOpacity, 1);  // no fade with a badge
  EXPECT_FALSE(tab.BadgeVisible());
  tab.ProcessMouseLeave(false);
  EXPECT_EQ(tab.CloseButtonOpacity, 0);
  EXPECT_TRUE(tab.BadgeVisible());
  // The tab is still bookmarked, but clearing the pin was the last change, and it brings back the
  // plain close images, not the bookmarked ones.
  tab.SetPinned(false);
  EXPECT_EQ(tab.CloseImages()[0], u"TabClose");
}

TEST_F(TabImageLookTest, TheFirstPlacementJumpsAndAHiddenTabStaysVisibleUntilItsSlideEnds) {
  TTabImage tab;
  // There is no earlier place to slide from, so the position is taken at once although an
  // animation is asked for.
  tab.SetHorzPosition(100, true, 0.3, TAnimationType::In);
  EXPECT_EQ(tab.TabImageLeft(), 100);
  EXPECT_TRUE(tab.Visible);
  EXPECT_FALSE(tab.HorzPositionAnimationRunning());
  tab.LayoutHidden = true;
  tab.SetHorzPosition(200, true, 0.3, TAnimationType::In);
  EXPECT_TRUE(tab.HorzPositionAnimationRunning());
  tab.SetHorzPosition(200, true, 0.3, TAnimationType::In);  // already heading there
  TickCounter counter(&ticks);
  AnimationDriver()->AddAnimation(&counter);
  // Half of the 0.3 seconds asked for, so the tab is between 100 and 200. The next 200 ms make 350
  // in all, past the end of the slide, and Visible is false by then.
  Run(150);
  EXPECT_GT(tab.TabImageLeft(), 100);
  EXPECT_LT(tab.TabImageLeft(), 200);
  EXPECT_TRUE(tab.Visible);
  Run(200);
  EXPECT_EQ(tab.TabImageLeft(), 200);
  EXPECT_FALSE(tab.Visible);
  AnimationDriver()->RemoveAnimation(&counter);
}

}  // namespace

namespace {

TEST_F(TabImageLookTest, ATabShowsTheBlankThumbnailUntilItGetsOneAndTakesTheCachedOneOnlyThen) {
  const std::string folder = std::string(root.path()) + "/skin/";
  std::filesystem::create_directories(folder);
  // Declared before the tabs, which are given its address, so that it outlives them.
  TTabbarImageRes images(tw::Utf8ToUtf16(folder));
  TTabImage tab(ComPtr<YzITab>(), u"{11111111-2222-3333-4444-555555555555}", &images);
  TBitmap* blank = tab.Thumbnail();
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->GetWidth(), 96u);
  EXPECT_EQ(blank->GetHeight(), 47u);
  TTabImage other(ComPtr<YzITab>(), u"{AAAAAAAA-2222-3333-4444-555555555555}", &images);
  EXPECT_EQ(other.Thumbnail(), blank);  // one for all

  TTabImageCacheMgr cache(tw::Utf8ToUtf16(folder));
  Gdiplus::Bitmap cached(96, 47, Gdiplus::PixelFormat32bppARGB);
  // The cache holds a 96 pixel wide picture for a tab that is about to get one of 200 pixels; the
  // width read below tells which of the two the tab shows.
  cache.UpdateCache(tab.TabId(), &cached);
  Gdiplus::Bitmap page(200, 100, Gdiplus::PixelFormat32bppARGB);
  tab.UpdateTabImage(&page, true);
  tab.LoadCacheImage(cache);  // it has its own already
  EXPECT_TRUE(tab.TabImageAssigned());
  EXPECT_EQ(tab.Thumbnail()->GetWidth(), 200u);
  cache.UpdateCache(other.TabId(), &cached);
  other.LoadCacheImage(cache);
  EXPECT_EQ(other.Thumbnail()->GetWidth(), 96u);
  EXPECT_NE(other.Thumbnail(), blank);
  // One blank bitmap serves several tabs, so it has a release call of its own. `blank` must not be
  // used after it.
  FreeBlankTabBitmap();
}

}  // namespace
