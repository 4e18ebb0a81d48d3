// The module's small windows: the form base moving its window only for a new rectangle, the
// controls scaled from their 96-DPI design, labels measured in their font, and the title pop-up
// sizing itself to its text and fading.
#include <gtest/gtest.h>

#include <string>

#include "framework/AnimationDriver.h"
#include "framework/ResourceReleaser.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "tabbar/BaseForm.h"
#include "tabbar/FeedbackForms.h"
#include "tabbar/TitleForm.h"

namespace {

class CountingForm final : public TBaseFormXE7 {
 public:
  CountingForm() { CreateHandle(u"CountingForm", 0); }
  int moves = 0, resizes = 0;

 private:
  void Paint(HDC, const RECT&) override {}
  bool WindowMessage(UINT message, WPARAM, LPARAM, LRESULT*) override {
    moves += message == WM_WINDOWPOSCHANGED;
    return false;
  }
};

// The windows hold a use of the module's resources, as the bar's window does; their classes
// and the animation driver go with the last use.
class FormsTest : public ::testing::Test {
 protected:
  FormsTest() {
    SetModuleDpi(96);
    releaser->AddUse();
    InstallAnimationDriver();
  }
  ~FormsTest() override {
    releaser->ReleaseUse();
    SetModuleDpi(0);
  }
  tw::testing::ScopedPlatformRoot root;
  tw::ComRef<IResourceReleaser> releaser = GetResourceReleaser();
};

TEST_F(FormsTest, TheSameBoundsTwiceMoveTheWindowOnceAndOnlyANewSizeIsAResize) {
  CountingForm form;
  ASSERT_TRUE(form.Handle());
  form.OnResize = [&] { ++form.resizes; };
  form.SetBounds(10, 20, 100, 40);
  const int moved = form.moves;
  EXPECT_GT(moved, 0);
  form.SetBounds(10, 20, 100, 40);
  EXPECT_EQ(form.moves, moved);
  EXPECT_EQ(form.resizes, 1);
  form.SetBounds(30, 20, 100, 40);  // moved, not resized
  EXPECT_GT(form.moves, moved);
  EXPECT_EQ(form.resizes, 1);
  RECT placed{};
  GetWindowRect(form.Handle(), &placed);
  EXPECT_EQ(placed.left, 30);
  EXPECT_EQ(placed.right, 130);
}

TEST_F(FormsTest, ControlsScaleTheirDesignAndTheirMarginsOnlyWhenAsked) {
  SetModuleDpi(120);
  TControlBounds image{12.5, 4, 53, 1, 10, 10, 10, 10};
  ScaleImageControl(&image, false);
  EXPECT_EQ(image.X, 15);  // the fraction is cut
  EXPECT_EQ(image.Width, 66);
  EXPECT_EQ(image.Height, 1);
  EXPECT_EQ(image.MarginLeft, 10);
  ScaleLayoutControl(&image, true);
  EXPECT_EQ(image.MarginLeft, 12);
  ScaleImageControl(nullptr, true);  // nothing to scale
}

TEST_F(FormsTest, AnEmptyLabelMeasuresAsHighAsOneShowingALine) {
  TTextLabel empty, line;
  line.Text = u"あ";
  const int height = LabelHeightForFont(empty);
  EXPECT_EQ(height, int(LabelTextHeight(line)) + 4);
  EXPECT_GT(height, 4);
  EXPECT_TRUE(empty.Text.empty()) << "the measuring text went again";
  TTextLabel none;
  none.Bounds.Height = 17;
  EXPECT_EQ(LabelTextHeight(none), 17);
  // Without a wrapper there is no UI font: the label stays as it was.
  EXPECT_FALSE(ApplyUIFontToLabel(nullptr, true, &line, RGB(1, 2, 3), true, -1));
  EXPECT_FALSE(line.Bold);
}

TEST_F(FormsTest, TheTitleFitsItsTextBetweenTheLeastAndTheMostWidthAndFadesInAndOut) {
  TTitleForm title(nullptr, nullptr, nullptr);
  title.ShowTitle(nullptr, u"", 0, 300, 100, true, u"tab");
  ASSERT_TRUE(title.TitleShowing());
  EXPECT_EQ(title.Width(), 112);
  EXPECT_EQ(title.Height(), 39);
  EXPECT_EQ(title.Left(), 300 - 56);
  EXPECT_EQ(title.CurrentTabId(), u"tab");
  EXPECT_EQ(title.Opacity(), 1) << "at once";
  EXPECT_EQ(title.GroupIndex(), 0);

  // A long title is cut to 320 pixels; a group past the sixth keeps the colours shown.
  title.ShowTitle(nullptr, std::u16string(300, u'W'), 7, 300, 100, true, u"tab");
  EXPECT_EQ(title.TitleLabel().Bounds.Width, 320);
  EXPECT_EQ(title.Width(), 16 + 4 + 320 + 2 * 33);
  EXPECT_EQ(title.GroupIndex(), 0);

  title.HideImmediately();
  EXPECT_TRUE(title.Hiding());
  // Fading in: a hide asked meanwhile changes nothing.
  title.ShowTitle(nullptr, u"Page", 1, 300, 100, false, u"tab");
  ASSERT_TRUE(title.FadeRunning());
  EXPECT_FALSE(title.Hiding());
  title.HideAnimation(0.15);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !title.FadeRunning(); }));
  EXPECT_EQ(title.Opacity(), 1);
  EXPECT_TRUE(title.TitleShowing());
  title.HideAnimation(0.15);
  EXPECT_TRUE(title.Hiding());
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !title.TitleShowing(); }));
  EXPECT_EQ(title.Opacity(), 0);
}

TEST_F(FormsTest, TheHoldAndGoIconJumpsAtThePointerAndFadesAwayAndTheAppMessageFadesItAgain) {
  THoldAndGoFeedbackForm form(nullptr, nullptr);
  form.StartHoldAndGo(POINT{500, 300});
  // Its bottom 8 pixels below the pointer, centred on it; shown once its wait is over.
  EXPECT_EQ(form.Origin().x, 468);
  EXPECT_EQ(form.Origin().y, 244);
  EXPECT_EQ(form.Width(), 64);
  EXPECT_FALSE(form.Visible());
  form.SetYPositionOffset(40);
  EXPECT_EQ(form.Top(), 284);
  form.SetYPositionOffset(-40);
  EXPECT_EQ(form.Top(), 204);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return form.Visible(); }));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !form.Visible(); })) << "the jump and the fade end hidden";
  EXPECT_EQ(form.Top(), 244);
  EXPECT_EQ(form.ImageOpacity(), 0);
  SendMessageW(form.Handle(), THoldAndGoFeedbackForm::kRestartFadeOut, 0, 0);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return form.ImageOpacity() > 0; }));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return form.ImageOpacity() == 0; }));
}

}  // namespace
