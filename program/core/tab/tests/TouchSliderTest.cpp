// The touch slider: the strip's motion frame by frame on a clock of the test's own, the scroll
// accumulator, the slider's UI-thread side (pages, the tick that activates tabs, pictures) run
// against the slide loop's frames on another thread, and the strip's pixels at known positions.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "TouchSliderDrawing.h"
#include "TouchSliderWindow.h"
#include "TabTestSupport.h"
#include "core_library/testing/FakeMainWindow.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestImageFiles.h"
#include "platform/testing/DibCanvas.h"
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
    input.fps = fps;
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
  int fps = 40;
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

TEST(TouchSlideMotion, AStripDrawnAtAFewFramesASecondStillSettles) {
  for (int fps : {5, 6, 12, 40}) {
    for (int dx : {-150, -60, 40}) {
      Slide slide(1, 1);
      slide.fps = fps;
      slide.Frame(true, 0);
      slide.Drag(dx, 5);
      ASSERT_TRUE(slide.Settle(dx)) << fps << " frames a second, a drag of " << dx;
      EXPECT_NEAR(slide.motion.position, 1.0 * kStep, 1.0);
    }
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

// The input handler's state as the slide thread reads it while the test writes it.
class FakeInputHandler final : public tab::TouchSliderOwner {
 public:
  POINT LastTouchPoint() override { return POINT{touchX.load(), 0}; }
  DWORD InputStateWord(int index) override {
    slideThread = GetCurrentThreadId();
    return words[index].load();
  }
  void ClearTouchBit() override { words[2] &= ~DWORD(0x10000); }
  std::atomic<LONG> touchX{0};
  std::atomic<DWORD> words[3] = {};
  std::atomic<DWORD> slideThread{0};  // the last thread that read the state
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

// The state of a thread of this process as the kernel sees it ('R' running, 'S' asleep on a lock
// or a wait); '?' when it cannot be read.
char ThreadState(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// An owner whose touch point is read while the test holds the read open.
class HeldInputHandler final : public tab::TouchSliderOwner {
 public:
  POINT LastTouchPoint() override {
    entered = true;
    while (!release) std::this_thread::yield();
    readDone = true;
    return POINT{};
  }
  DWORD InputStateWord(int) override { return 0; }
  void ClearTouchBit() override {}
  std::atomic<bool> entered{false}, release{false}, readDone{false};
};

TEST_F(TouchSliderTest, AnOwnerThatGoesWaitsForTheReadUnderWayOnAnotherThread) {
  auto owner = std::make_unique<HeldInputHandler>();
  auto held = ComPtr<tab::TouchSliderWindow>::Adopt(new tab::TouchSliderWindow(owner.get()));
  std::thread reader([&] { held->TakeStartPointFromTouch(); });
  while (!owner->entered) std::this_thread::yield();
  // The owner goes as the input handler goes at shut-down, while the other thread still reads it.
  std::atomic<pid_t> detacher{0};
  std::atomic<bool> detached{false};
  bool readDoneWhenDetached = false;
  std::thread detach([&] {
    detacher = pid_t(::syscall(SYS_gettid));
    held->DetachOwner();
    readDoneWhenDetached = owner->readDone;
    detached = true;
  });
  // Released once the detach waits, or has come back without waiting.
  while (!detached && (detacher == 0 || ThreadState(detacher) != 'S')) std::this_thread::yield();
  owner->release = true;
  detach.join();
  reader.join();
  EXPECT_TRUE(readDoneWhenDetached) << "the owner was let go while its read still ran";
  owner.reset();
  held->TakeStartPointFromTouch();  // reads nothing of the owner that went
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

// --- the strip's drawing ---

// Premultiplied B, G, R, A words as DibImage holds them.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

std::uint32_t PixelAt(const DibImage& image, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(image.bits + std::ptrdiff_t(y) * image.stride)[x];
}

// A picture of columns (or, with rows, of rows) in the given colours, one colour a pixel band.
void Paint(DibImage& image, int width, int height, std::initializer_list<std::pair<RECT, std::uint32_t>> parts) {
  image.Create(width, height);
  for (const auto& [rect, pixel] : parts)
    DibImage::FillRect(&image, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, pixel);
}

TEST(TouchSliderDrawing, TilesRepeatFromTheTopLeftAndAreCutAtTheEdges) {
  DibImage source, target;
  Paint(source, 3, 2, {{{0, 0, 1, 2}, kRed}, {{1, 0, 2, 2}, kGreen}, {{2, 0, 3, 2}, kBlue}, {{0, 1, 3, 2}, kYellow}});
  target.Create(10, 5);
  tab::DrawTiled(target, RECT{1, 1, 9, 4}, source, RECT{0, 0, 3, 2});
  EXPECT_EQ(PixelAt(target, 0, 1), 0u);
  EXPECT_EQ(PixelAt(target, 1, 1), kRed);
  EXPECT_EQ(PixelAt(target, 3, 1), kBlue);
  EXPECT_EQ(PixelAt(target, 4, 1), kRed);
  EXPECT_EQ(PixelAt(target, 8, 1), kGreen) << "the last column is cut";
  EXPECT_EQ(PixelAt(target, 9, 1), 0u);
  EXPECT_EQ(PixelAt(target, 1, 2), kYellow);
  EXPECT_EQ(PixelAt(target, 1, 3), kRed) << "the second row starts again at the source's top";
  EXPECT_EQ(PixelAt(target, 1, 4), 0u);
  // A destination reaching out of the image keeps its tiles in place.
  DibImage shifted;
  shifted.Create(4, 1);
  tab::DrawTiled(shifted, RECT{-4, 0, 4, 1}, source, RECT{0, 0, 3, 1});
  EXPECT_EQ(PixelAt(shifted, 0, 0), kGreen);
  EXPECT_EQ(PixelAt(shifted, 2, 0), kRed);
}

TEST(TouchSliderDrawing, TheNineSliceKeepsCornersAndStretchesTheRest) {
  DibImage source, target;
  // Corners red, edges green, centre blue, cut at 2 and 4.
  Paint(source, 6, 6, {{{0, 0, 6, 6}, kRed}, {{2, 0, 4, 6}, kGreen}, {{0, 2, 6, 4}, kGreen}, {{2, 2, 4, 4}, kBlue}});
  target.Create(20, 10);
  tab::DrawNineSlice(target, RECT{0, 0, 20, 10}, source, RECT{2, 2, 4, 4});
  struct Case {
    int x, y;
    std::uint32_t pixel;
  } cases[] = {{1, 1, kRed},    {2, 1, kGreen}, {17, 1, kGreen}, {18, 1, kRed},  {1, 2, kGreen},
               {1, 7, kGreen},  {1, 8, kRed},   {19, 9, kRed},   {2, 2, kBlue},  {17, 7, kBlue},
               {10, 9, kGreen}, {18, 5, kGreen}};
  for (const Case& c : cases) EXPECT_EQ(PixelAt(target, c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST(TouchSliderDrawing, TheFiveByFiveCutCentresItsMiddleAndRepeatsOrStretchesTheBands) {
  // A 10 x 10 source cut at 2 and 4: a red ring, bands of green and yellow columns, a blue
  // centre of 2 x 2.
  DibImage source;
  Paint(source, 10, 10,
        {{{0, 0, 10, 10}, kRed},
         {{2, 2, 8, 8}, kGreen},
         {{3, 2, 4, 8}, kYellow},
         {{7, 2, 8, 8}, kYellow},
         {{4, 4, 6, 6}, kBlue}});
  DibImage tiled, blended;
  tiled.Create(20, 10);
  blended.Create(20, 10);
  tab::DrawTwentyFiveSlice(tiled, RECT{0, 0, 20, 10}, source, 2, 4);
  tab::DrawTwentyFiveSliceBlended(blended, RECT{0, 0, 20, 10}, source, 2, 4);
  for (DibImage* image : {&tiled, &blended}) {
    EXPECT_EQ(PixelAt(*image, 1, 5), kRed);
    EXPECT_EQ(PixelAt(*image, 18, 5), kRed);
    EXPECT_NE(PixelAt(*image, 8, 5), kBlue);
    EXPECT_EQ(PixelAt(*image, 9, 5), kBlue) << "the centre keeps its width in the middle";
    EXPECT_EQ(PixelAt(*image, 10, 5), kBlue);
    EXPECT_NE(PixelAt(*image, 11, 5), kBlue);
  }
  // Between the ring and the centre: repeated (green, yellow, green...) or stretched.
  EXPECT_EQ(PixelAt(tiled, 2, 5), kGreen);
  EXPECT_EQ(PixelAt(tiled, 3, 5), kYellow);
  EXPECT_EQ(PixelAt(tiled, 4, 5), kGreen);
  EXPECT_EQ(PixelAt(blended, 2, 5), kGreen);
  EXPECT_EQ(PixelAt(blended, 3, 5), kGreen);
  EXPECT_EQ(PixelAt(blended, 8, 5), kYellow);
}

// Straight ARGB in the files, premultiplied in the strip.
constexpr DWORD kBackground = 0xFF102030, kGap = 0xFF204060, kNoPreview = 0xFFC0C0C0;
constexpr DWORD kAddPage = 0x80FFFFFF;
constexpr DWORD kPages[] = {0xFF0000A0, 0xFF00A000, 0xFFA00000};
constexpr int kWindowWidth = 400, kWindowHeight = 300, kGapWidth = 48;
constexpr int kPageStep = kWindowWidth + kGapWidth - 18;

class TouchSliderStripTest : public TouchSliderTest {
 protected:
  void SetUp() override {
    const std::string folder = root.path() + "/skin/";
    resources.skinFolder = tw::Utf8ToUtf16(folder);
    WritePng(folder + "widget/common/ActionPageBackground.png", 16, 16, kBackground);
    WritePng(folder + "widget/common/SliderGap.png", kGapWidth, 120, kGap);
    WritePng(folder + "widget/common/NoPreview.png", 64, 64, kNoPreview);
    WritePng(folder + "widget/common/PagingAdd.png", 260, 260, kAddPage);
    model.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
    slider->LoadImages();
  }
  void TearDown() override { model.core.Remove("GraphicResourceService"); }
  // Three pages; the first `pictured` of them with a snapshot of their colour.
  void MakePages(int pictured) {
    std::vector<std::u16string> ids;
    for (int i = 0; i < 3; ++i) {
      auto tab = Open(u"http://strip" + std::u16string(1, char16_t(u'0' + i)) + u".example/");
      if (i < pictured) SetSnapshot(tab.Get(), kPages[i]);
      ids.push_back(tab::IdOf(tab.Get()));
    }
    slider->BuildSlides(false);
    std::vector<std::u16string> slideIds;
    for (const auto& slide : slider->Slides()) slideIds.push_back(slide.tabId);
    ASSERT_EQ(slideIds, ids) << "the strip's pages are the group's tabs in order";
    slider->SetRunningForTesting(true);
    slider->SetWantPictures(true);
    for (int i = 0; i < 4; ++i) slider->CreateNextSlideImage();
    slider->SetRunningForTesting(false);
  }
  // A snapshot as GDI draws it: the colour with an alpha byte of 0. The canvas keeps the
  // bitmap, out of its DC so that the slider can select it.
  void SetSnapshot(YzITab* tab, DWORD argb) {
    auto& canvas = *snapshots.emplace_back(
        std::make_unique<tw::testing::DibCanvas>(kWindowWidth, kWindowHeight, true, argb & 0xFFFFFF));
    SelectObject(canvas.dc, canvas.previous);
    auto handle = ComPtr<YzIHandle>::Adopt(YziHandle::CreateBitmap(canvas.bitmap, false));
    auto value = YziVariant::Create(YziVariant::Value(static_cast<IUnknown*>(handle.Get())));
    tab->SetProperty(u"snapshot-image", value.Get());
  }
  // The strip with the strip at `position`, moving to `target`.
  void Draw(double position, int target) {
    TouchSlideMotion motion = slider->Motion();
    motion.pageStep = kPageStep;
    motion.position = position;
    motion.targetIndex = target;
    slider->SetMotionForTesting(motion);
    buffer.Create(slider->PageStep(kWindowWidth), kWindowHeight);
    slider->DrawStrip(buffer, kWindowWidth, kWindowHeight);
  }
  std::uint32_t At(int x) { return PixelAt(buffer, x, kWindowHeight / 2); }

  core_library::testing::FakeSkinResources resources;
  std::vector<std::unique_ptr<tw::testing::DibCanvas>> snapshots;
  DibImage buffer;
};

// Colour channels within 2 of each other, for blends.
testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > 2) return testing::AssertionFailure() << std::hex << actual << " is not " << expected;
  }
  return testing::AssertionSuccess();
}

TEST_F(TouchSliderStripTest, APageAtRestShowsItsEdgeAndAMovingStripFadesIt) {
  MakePages(3);
  EXPECT_EQ(slider->PageStep(kWindowWidth), kPageStep);
  Draw(1.0 * kPageStep, 1);
  EXPECT_EQ(At(10), kPages[1]);
  EXPECT_EQ(At(kWindowWidth - 10), kPages[1]) << "the edge is opaque at rest";
  EXPECT_EQ(At(kWindowWidth + 10), kGap);

  Draw(kPageStep + 50.0, 1);  // 50 pixels off its page: the edge has faded out
  EXPECT_EQ(At(100), kPages[1]);
  EXPECT_EQ(At(kWindowWidth - 18 - 50 + 5), kGap);
  EXPECT_EQ(At(kPageStep - 50 + 5), kPages[2]) << "the next page follows the gap";
}

TEST_F(TouchSliderStripTest, AFirstPagePulledRightMovesAtHalfSpeedAndAPageWithoutPictureShowsNoPreview) {
  MakePages(1);
  Draw(-60.0, 0);
  EXPECT_EQ(At(10), kGap);
  EXPECT_EQ(At(35), kPages[0]);
  Draw(1.5 * kPageStep, 2);
  EXPECT_EQ(At(kPageStep / 2 + 20), kNoPreview);
}

// The pictures a shut-down leaves are what the next run's pages show: the strip asks each
// restored tab for its "snapshot-image" and gets the stored file's picture.
TEST_F(TouchSliderStripTest, AfterARestartEachPageShowsThePictureItsTabLeft) {
  const std::string profile = root.path() + "/profile";
  std::filesystem::create_directories(profile);
  model.directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(profile);
  model.directories.paths[u"file.tab.json"] = tw::Utf8ToUtf16(profile + "/tab.json");
  model.RemakeManager();
  MakePages(3);
  model.manager->Shutdown();

  model.RemakeManager();
  ASSERT_EQ(model.manager->LoadSession(), S_OK);
  slider->BuildSlides(false);
  ASSERT_EQ(slider->Slides().size(), 3u);
  slider->SetRunningForTesting(true);
  slider->SetWantPictures(true);
  for (int i = 0; i < 4; ++i) slider->CreateNextSlideImage();
  slider->SetRunningForTesting(false);
  for (int page = 0; page < 3; ++page) {
    Draw(double(page) * kPageStep, page);
    EXPECT_EQ(At(10), kPages[page]) << "page " << page;
    EXPECT_EQ(At(kWindowWidth / 2), kPages[page]) << "page " << page;
  }
}

TEST_F(TouchSliderStripTest, TheLastPagePulledLeftShowsTheAddPageAndArmsTheNewTab) {
  MakePages(3);
  Draw(2.0 * kPageStep + 100, 2);  // displayed 50 pixels left: short of a quarter step
  EXPECT_EQ(At(10), kPages[2]);
  EXPECT_EQ(At(kWindowWidth - 50 - 2 + 4), kGap);
  // Half-white premultiplied over the opaque gap.
  const std::uint32_t blend = 0xFF000000u | (0x80 + 0x20 * 127 / 255) << 16 | (0x80 + 0x40 * 127 / 255) << 8 |
                              (0x80 + 0x60 * 127 / 255);
  EXPECT_TRUE(Near(At(kPageStep - 50 + 30), blend));
  EXPECT_FALSE(slider->Motion().PullsNewTab());
  Draw(2.0 * kPageStep + 2 * (kPageStep / 4 + 2), 2);
  EXPECT_TRUE(slider->Motion().PullsNewTab());
}

TEST_F(TouchSliderStripTest, TheSiteUpdatesPageLeavesTheBarsBandAboveItWhenTheBarIsOff) {
  const std::string page = root.path() + "/siteupdates.html";
  model.directories.paths[u"file.siteupdats.html"] = tw::Utf8ToUtf16(page);
  // The address is the page's file URL, as the engine reports it.
  auto tab = Open(u"file://" + tw::Utf8ToUtf16(page));
  SetSnapshot(tab.Get(), kPages[0]);
  slider->BuildSlides(false);
  slider->SetRunningForTesting(true);
  slider->SetWantPictures(true);
  slider->CreateNextSlideImage();
  slider->SetRunningForTesting(false);
  auto slides = slider->Slides();
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_TRUE(slides[0].siteUpdatesPage);
  Draw(0, 0);
  EXPECT_EQ(PixelAt(buffer, 10, 23), kBackground);
  EXPECT_EQ(PixelAt(buffer, 10, 24), kPages[0]);
  slider->SetBarLayoutForTesting(true, false);
  Draw(0, 0);
  EXPECT_EQ(PixelAt(buffer, 10, 0), kPages[0]) << "with the bar's setting on the page is drawn at the top";
}

using core_library::testing::FakeMainWindow;

// The dock manager with the search dock shown, recording what the slide asks of it.
class ShownSearchDock final : public tw::UncountedComObject<core_library::testing::NullDockManager> {
 public:
  STDMETHODIMP IsDockVisible(LPCWSTR id) override { return id == std::u16string_view(kSearchDock) && shown ? S_OK : S_FALSE; }
  STDMETHODIMP SetDockVisible(LPCWSTR id, UINT visible) override {
    if (id == std::u16string_view(kSearchDock)) shown = visible != 0;
    return S_OK;
  }
  static constexpr char16_t kSearchDock[] = u"{ECDD7DCE-E7D9-4612-8D43-BEF3C9D7D98B}";
  bool shown = true;
};

// The main window's widgets, the bookmark bar hidden.
class HiddenBookmarkBar final : public tw::UncountedComObject<YzIClientWidgetFactory> {
 public:
  STDMETHODIMP GetMainWindowName(YzIString**) override { return E_FAIL; }
  STDMETHODIMP UpdateMainWindow() override { return S_OK; }
  STDMETHODIMP IsWidgetVisible(LPCWSTR) override { return S_FALSE; }
  STDMETHODIMP SetWidgetVisible(LPCWSTR, bool) override { return S_OK; }
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetWidgetAttribute(LPCWSTR, LPCWSTR, bool, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetWidgetAttribute(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
};

TEST_F(TouchSliderStripTest, AFlickRunsASlideOnItsWorkerAndTheTickActivatesTheNextTab) {
  MakePages(3);
  ComPtr<YzITab> first, second;
  Active()->GetTab(0, first.Put());
  Active()->GetTab(1, second.Put());
  Active()->SetActiveTab(first.Get());
  auto window = ComPtr<FakeMainWindow>(FakeMainWindow::Make());
  ASSERT_EQ(model.xml->CreateDocument(u"<window><area id=\"BrowserAreaWidget\"/></window>", window->tree.Put()), S_OK);
  ComPtr<YzIXmlElement> area;
  ASSERT_EQ(window->tree->FindElementById(u"BrowserAreaWidget", area.Put()), S_OK);
  area->SetRectByName(u"rect", 0, 0, kWindowWidth, kWindowHeight);
  model.widgets->Register(u"MainWindow", static_cast<YzIWidget*>(window.Get()));

  // The search dock is shown: the slide hides it and takes its room for the top band.
  ShownSearchDock docks;
  HiddenBookmarkBar widgets;
  model.plugins.Add("DockManager", static_cast<YzIDockManager*>(&docks));
  model.plugins.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(&widgets));
  struct Unplug {
    tab_testing::TabModel& model;
    ~Unplug() {
      model.plugins.Remove("DockManager");
      model.plugins.Remove("ClientWidgetFactory");
    }
  } unplug{model};

  // A finger on the glass moves 150 pixels to the left, then leaves it.
  input.words[2] = 0x10000;
  input.touchX = kStartX - 150;
  ASSERT_TRUE(slider->Start(kStartX, 0, false));
  ASSERT_TRUE(slider->IsSliding());
  EXPECT_FALSE(docks.shown) << "the slide hides the search dock";
  // The clock moves once the slide thread has begun its frames and waits on it, so that its
  // frames keep their pace; the real time each step may take is bounded generously for a
  // loaded machine.
  auto pump = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      const DWORD worker = input.slideThread.load();
      while (worker && slider->IsSliding() && clock.Sleepers(worker) == 0 &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      if (worker || !slider->IsSliding()) clock.Advance(2);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::this_thread::yield();
    }
    return done();
  };
  // Whatever fails, the finger leaves and the slide ends before the model goes.
  struct Lift {
    std::function<void()> run;
    ~Lift() { run(); }
  } lift{[&] {
    input.words[2] = 0;
    pump([&] { return !slider->IsSliding(); });
  }};
  ASSERT_TRUE(pump([&] { return slider->Motion().targetIndex == 1; }));
  input.words[2] = 0;
  ASSERT_TRUE(pump([&] { return !slider->IsSliding(); })) << "the slide settles and ends";
  ASSERT_TRUE(pump([&] { return slider->Slides().empty(); })) << "the pages go once the slide has ended";
  EXPECT_EQ(ActiveId(), tab::IdOf(second.Get()));
  EXPECT_EQ(FindWindowW(u"TouchSliderWindow", nullptr), nullptr);
  EXPECT_FALSE(slider->EndPending());
  model.widgets->Unregister(u"MainWindow");
}

TEST_F(TouchSliderStripTest, WithoutPagesOnlyTheTopBandIsPainted) {
  Draw(0, 0);
  EXPECT_EQ(PixelAt(buffer, 5, 5), kBackground);
  EXPECT_EQ(PixelAt(buffer, 5, 23), kBackground);
  EXPECT_EQ(PixelAt(buffer, 5, 24), 0u);
  slider->SetBarLayoutForTesting(false, true);
  Draw(0, 0);
  EXPECT_EQ(PixelAt(buffer, 5, 50), kBackground) << "a search dock hidden for the slide adds its 27 pixels";
  EXPECT_EQ(PixelAt(buffer, 5, 51), 0u);
  slider->SetBarLayoutForTesting(true, false);
  Draw(0, 0);
  EXPECT_EQ(PixelAt(buffer, 5, 5), 0u) << "the bookmark bar setting leaves no band";
}

}  // namespace
