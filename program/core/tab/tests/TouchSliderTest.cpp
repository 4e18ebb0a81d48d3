// The touch slider: the strip's motion frame by frame on a clock of the test's own, the scroll
// accumulator, and the slider's UI-thread side (pages, the tick that activates tabs, pictures)
// run against the slide loop's frames on another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "TouchSliderWindow.h"
#include "TabTestSupport.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"

namespace {

using namespace tab_testing;
using tab::TouchSlideFrameInput;
using tab::TouchSlideMotion;

constexpr int kStep = 500;  // W
constexpr int kStartX = 1000;

struct Slide {
  Slide(int current, int last, int scrollTotal = 0) {
    motion.Begin(current, last, kStep, kStartX, now, &scrollTotal);
  }
  // One frame 16 ms after the last, with the pointer at startX + dx.
  bool Frame(bool pressed, int dx) {
    now += 16;
    TouchSlideFrameInput input;
    input.pressed = pressed;
    input.pointerX = kStartX + dx;
    input.now = now;
    input.fps = 40;
    input.pullNewTab = motion.PullsNewTab();
    const bool pulled = motion.Frame(input, &scrollTotal);
    pulledAny = pulledAny || pulled;
    return pulled;
  }
  // Released frames until the strip rests; false when it never does.
  bool Settle(int dx) {
    for (int i = 0; i < 1000; ++i) {
      Frame(false, dx);
      if (motion.Settled(false)) return true;
    }
    return false;
  }
  // A drag that moves the pointer by `dx` over `frames` frames, the button held.
  void Drag(int dx, int frames) {
    for (int i = 1; i <= frames; ++i) Frame(true, dx * i / frames);
  }

  TouchSlideMotion motion;
  DWORD now = 5000;
  int scrollTotal = 0;
  bool pulledAny = false;
};

TEST(TouchSlideMotion, AQuickFlickTurnsOnePageAndSettlesOnIt) {
  Slide slide(1, 3);
  slide.Frame(true, -2);  // within the first 100 ms of the press a small move is a flick
  EXPECT_EQ(slide.motion.targetIndex, 2);
  ASSERT_TRUE(slide.Settle(-2));
  EXPECT_EQ(slide.motion.currentIndex, 2);
  EXPECT_NEAR(slide.motion.position, 2.0 * kStep, 1.0);
}

TEST(TouchSlideMotion, TheMouseNeedsALongerMoveAfterThePressWindow) {
  Slide slide(1, 3);
  slide.Frame(false, 0);
  for (int i = 0; i < 10; ++i) slide.Frame(false, 0);  // 160 ms released, still on page 1
  slide.Frame(true, 0);                                  // pressed again: a new press window
  for (int i = 0; i < 8; ++i) slide.Frame(true, -2);    // past 100 ms: 2 pixels are no flick
  EXPECT_EQ(slide.motion.targetIndex, 1);
  slide.Frame(true, -60);
  EXPECT_EQ(slide.motion.targetIndex, 2);
}

TEST(TouchSlideMotion, ALongDragSettlesOnTheNearestPage) {
  Slide slide(0, 4);
  slide.Frame(true, 0);
  for (int i = 0; i < 100; ++i) slide.Frame(true, -int(1.4 * kStep) * i / 100);  // 1.6 s of dragging
  EXPECT_EQ(slide.motion.targetIndex, 1);
  ASSERT_TRUE(slide.Settle(-int(1.4 * kStep)));
  EXPECT_EQ(slide.motion.currentIndex, 1);
  EXPECT_NEAR(slide.motion.position, 1.0 * kStep, 1.0);
}

TEST(TouchSlideMotion, PullingPastTheLastPageOpensANewPage) {
  Slide slide(2, 2);
  slide.Frame(true, 0);
  slide.Drag(-int(0.7 * kStep) * 2, 60);  // the drawing halves the pull: more than a quarter step
  EXPECT_TRUE(slide.motion.PullsNewTab());
  ASSERT_TRUE(slide.Settle(-int(0.7 * kStep) * 2));
  EXPECT_TRUE(slide.pulledAny);
  EXPECT_EQ(slide.motion.lastIndex, 3);
  EXPECT_EQ(slide.motion.currentIndex, 3);
  EXPECT_NEAR(slide.motion.position, 3.0 * kStep, 1.0);
}

TEST(TouchSlideMotion, ASingleTabRubberBandsBackFromBothEnds) {
  for (int dx : {-200, 200}) {
    Slide slide(0, 0);
    slide.Frame(true, 0);
    slide.Drag(dx, 10);
    EXPECT_NE(slide.motion.position, 0.0);
    ASSERT_TRUE(slide.Settle(dx));
    EXPECT_FALSE(slide.pulledAny) << "a short pull opens nothing";
    EXPECT_EQ(slide.motion.currentIndex, 0);
    EXPECT_NEAR(slide.motion.position, 0.0, 1.0);
  }
}

TEST(TouchSlideMotion, AScrollLeftFromStartingGivesTheFirstStep) {
  Slide toNext(1, 3, 400);
  EXPECT_EQ(toNext.motion.velocity, 30.0);
  EXPECT_EQ(toNext.motion.targetIndex, 2);
  // On the last page the target stays, and the strip rests on it.
  Slide atLast(3, 3, 400);
  EXPECT_EQ(atLast.motion.targetIndex, 3);
  ASSERT_TRUE(atLast.Settle(0));
  EXPECT_EQ(atLast.motion.currentIndex, 3);
  EXPECT_NEAR(atLast.motion.position, 3.0 * kStep, 1.0);
  EXPECT_EQ(tab::RoundHalfAwayFromZero(-2.5), -3.0);
  EXPECT_EQ(tab::RoundHalfAwayFromZero(2.4), 2.0);
}

// --- the slider window over the tab model ---

class FakeInputHandler final : public tab::TouchSliderOwner {
 public:
  POINT LastTouchPoint() override { return touch; }
  DWORD InputStateWord(int index) override { return words[index]; }
  void ClearTouchBit() override { words[2] &= ~DWORD(0x10000); }
  POINT touch{};
  DWORD words[3] = {};
};

class TouchSliderTest : public ::testing::Test {
 protected:
  ComPtr<YzITabGroup> Active() {
    ComPtr<YzITabGroup> group;
    model.manager->GetActiveGroup(group.Put());
    return group;
  }
  ComPtr<YzITab> Open(const std::u16string& uri) {
    INT index = 0;
    model.manager->GetGroupIndex(Active().Get(), &index);
    return model.Open(uri, {{u"new", u"true"}, {u"activate", u"true"}, {u"reuseblank", u"false"}},
                      model.Group(index).Get());
  }
  std::u16string ActiveId() {
    ComPtr<YzITab> tab;
    Active()->GetActiveTab(tab.Put());
    return tab::IdOf(tab.Get());
  }

  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  TabModel model;
  FakeInputHandler input;
  ComPtr<tab::TouchSliderWindow> slider =
      ComPtr<tab::TouchSliderWindow>::Adopt(new tab::TouchSliderWindow(&input));
};

TEST_F(TouchSliderTest, TheScrollTotalRestartsAfterAPause) {
  slider->AddScrollDelta(200);
  clock.Advance(200);
  slider->AddScrollDelta(160);
  EXPECT_EQ(slider->GetScrollDelta(), 360);
  clock.Advance(301);
  EXPECT_EQ(slider->GetScrollDelta(), 0);
}

TEST_F(TouchSliderTest, NothingStartsWithoutAPageAreaOrWhileTheIndicatorShows) {
  EXPECT_FALSE(slider->Start(10, 10, false));
  EXPECT_FALSE(slider->IsSliding());
  slider->SetIndicatorShown(true);
  EXPECT_TRUE(slider->Start(10, 10, false));
  EXPECT_FALSE(slider->IsSliding());
}

TEST_F(TouchSliderTest, TheTickActivatesTheTargetPageAndPicturesGoNearestFirst) {
  std::vector<std::u16string> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(tab::IdOf(Open(u"http://page" + std::u16string(1, char16_t(u'0' + i)) + u".example/").Get()));
  Active()->SetActiveTab(Open(u"http://dummy.example/").Get());
  ComPtr<YzITab> second;
  model.manager->FindTab(ids[1].c_str(), second.Put());
  Active()->SetActiveTab(second.Get());
  slider->BuildSlides(false);
  auto slides = slider->Slides();
  INT count = 0;
  Active()->GetTabCount(&count);
  ASSERT_EQ(int(slides.size()), count);
  const int current = slider->Motion().currentIndex;
  EXPECT_EQ(slides[std::size_t(current)].tabId, ids[1]);

  // Pictures: the start page first, then its neighbours, the lower one first.
  slider->SetRunningForTesting(true);
  slider->SetWantPictures(true);
  std::vector<int> order;
  for (int n = 0; n < 3; ++n) {
    slider->CreateNextSlideImage();
    auto now = slider->Slides();
    for (int i = 0; i < int(now.size()); ++i)
      if (now[std::size_t(i)].pictureReady && std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
  }
  EXPECT_EQ(order, (std::vector<int>{current, current - 1, current + 1}));

  // A flick to the next page: the tick activates it, and acknowledges an ended slide.
  slider->BeginMotion(kStartX, kStep, 5000);
  TouchSlideFrameInput frame;
  frame.pressed = true;
  frame.pointerX = kStartX - 5;
  frame.now = 5016;
  slider->SlideFrame(frame);
  slider->SetEndPendingForTesting();
  slider->OnMainThreadTick();
  EXPECT_EQ(ActiveId(), slides[std::size_t(current + 1)].tabId);
  EXPECT_FALSE(slider->EndPending());
  slider->SetRunningForTesting(false);
}

TEST_F(TouchSliderTest, ThePulledPageOpensTheHomeAddress) {
  model.properties.values[u"app.tab.home-url"] = u"http://home.example/";
  INT before = 0;
  Active()->GetTabCount(&before);
  slider->OpenPulledNewTab();
  INT after = 0;
  Active()->GetTabCount(&after);
  ASSERT_EQ(after, before + 1);
  ComPtr<YzITab> tab;
  Active()->GetActiveTab(tab.Put());
  EXPECT_EQ(tab::TabText(tab.Get(), u"uri"), u"http://home.example/");
}

TEST_F(TouchSliderTest, TheUiSideRunsAgainstTheSlideLoopWithoutTornState) {
  for (int i = 0; i < 6; ++i) Open(u"http://race" + std::u16string(1, char16_t(u'0' + i)) + u".example/");
  slider->BuildSlides(true);
  slider->BeginMotion(kStartX, kStep, 1000);
  slider->SetRunningForTesting(true);
  std::atomic<bool> stop{false};
  std::atomic<int> badFrames{0};
  std::thread loop([&] {
    DWORD now = 1000;
    for (int i = 0; !stop; ++i) {
      TouchSlideFrameInput frame;
      frame.pressed = (i / 40) % 2 == 0;
      frame.pointerX = kStartX - (i % 40) * 40;
      frame.now = now += 16;
      frame.fps = 40;
      slider->SlideFrame(frame);
      const TouchSlideMotion motion = slider->Motion();
      if (motion.targetIndex < 0 || motion.targetIndex > motion.lastIndex) ++badFrames;
      slider->AddScrollDelta(i % 2 ? 7 : -7);
    }
  });
  for (int round = 0; round < 300; ++round) {
    slider->SetWantPictures(true);
    slider->OnMainThreadTick();
    slider->CreateNextSlideImage();
    if (round % 50 == 0) slider->BuildSlides(round % 100 == 0);
  }
  stop = true;
  loop.join();
  slider->SetRunningForTesting(false);
  EXPECT_EQ(badFrames.load(), 0);
  EXPECT_FALSE(ActiveId().empty());
}

}  // namespace
