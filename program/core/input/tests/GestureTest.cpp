// Pointer gestures: the strokes cleaned as they come against the plain algorithm over whole
// drags, and the handler fed with pointer messages as the mouse hooks see them: a right drag
// over the page runs its gesture, a right click without one replays the page's menu, the rocker
// and wheel chords run theirs, and nothing starts before the page area is known.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "ActionTestSupport.h"
#include "GestureStrokes.h"
#include "InputHandler.h"
#include "PropertyService.h"
#include "TabModelSupport.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIPopupFrameManager.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/message_queue.h"
#include "core_library/testing/FakeWindow.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"

namespace {

using action_testing::RecordingActions;

using input::GesturePoint;
using input::GestureStrokes;
using input::Stroke;

// The cleaning as written: merge, drop the short runs, merge again, from all points each time.
std::u16string ReferenceText(const std::vector<GesturePoint>& points) {
  // Neighbouring points of one direction become one run with their lengths added, while total
  // keeps the whole travel, including the runs that are dropped later.
  std::vector<Stroke> merged;
  long long total = 0;
  for (const auto& p : points) {
    total += p.length;
    if (!merged.empty() && merged.back().direction == p.direction) merged.back().length += p.length;
    else merged.push_back({p.direction, p.length});
  }
  // No points give an empty text; without this return the average below would divide by zero.
  if (merged.empty()) return {};
  // A run must reach a third of the average run length, rounded down at both divisions, and more
  // than 100 is never asked. The average is taken over the merged runs, not the points, so a drag
  // reported in many small points gets the same threshold as one reported in a few long ones.
  long long threshold = total / static_cast<long long>(merged.size()) / 3;
  if (threshold > 100) threshold = 100;
  std::vector<Stroke> kept, again;
  for (const auto& s : merged)
    if (s.length >= threshold) kept.push_back(s);
  // Dropping a run can leave two runs of one direction side by side: D, R, D without its R would
  // read DD, so equal neighbours are joined once more.
  for (const auto& s : kept) {
    if (!again.empty() && again.back().direction == s.direction) again.back().length += s.length;
    else again.push_back(s);
  }
  return input::StrokesToText(again);
}

TEST(GestureStrokes, CleaningAsStepsComeMatchesThePlainAlgorithmOnRandomDrags) {
  // The seed is fixed, so a failing drag and step, which the assertion prints, come up again on
  // the next run.
  std::mt19937 random(7);
  for (int drag = 0; drag < 300; ++drag) {
    GestureStrokes strokes;
    std::vector<GesturePoint> points;
    const int steps = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < steps; ++i) {
      // The angles run from -3.142 to 3.141, just past minus pi at the lower end, so both ends of
      // the left direction are drawn too.
      const double angle = (static_cast<double>(random() % 6284) / 1000.0) - 3.142;
      // Every seventh step may be up to 299 long and the others up to 39, which mixes runs that
      // stay with runs that fall under the threshold; a length of 0 can occur as well. Odd drags
      // use eight directions, even ones four.
      const GesturePoint p{0, 0, static_cast<int>(random() % (i % 7 == 0 ? 300 : 40)), angle,
                           input::QuantizeDirection(angle, drag % 2 == 1)};
      points.push_back(p);
      strokes.Add(p);
      // Comparing after each step, not only at the end of the drag, matters because a run that is
      // too short now can grow past the threshold later, and a kept one can fall below it as the
      // average rises.
      ASSERT_EQ(input::StrokesToText(strokes.Normalized()), ReferenceText(points)) << drag << " " << i;
    }
  }
}

TEST(GestureStrokes, ShortZigZagsVanishAndLongStrokesStay) {
  // Feeds one point for each run. Only the direction and the length differ between points;
  // position and angle stay 0, so the result rests on the direction letter given here and not on a
  // quantized angle.
  const auto text = [](std::initializer_list<std::pair<char16_t, int>> runs) {
    GestureStrokes strokes;
    for (const auto& [direction, length] : runs) strokes.Add({0, 0, length, 0, direction});
    return input::StrokesToText(strokes.Normalized());
  };
  // The total of 183 over 3 runs averages 61, and a third of that is 20. R with 3 is dropped and
  // the two D runs join into one.
  EXPECT_EQ(text({{u'D', 90}, {u'R', 3}, {u'D', 90}}), u"D");
  // The total of 1401 over 3 runs averages 467, and a third would be 155, which would drop R with
  // 101. The cap of 100 keeps it.
  EXPECT_EQ(text({{u'D', 400}, {u'R', 101}, {u'U', 900}}), u"DRU");
  EXPECT_EQ(text({}), u"");
  // The 7 gives the arrow up and to the left; the x, which is no direction, adds nothing to the
  // text.
  EXPECT_EQ(input::FormatGestureArrows(u"DR7x"), u"↓→↖");
}

TEST(GestureStrokes, DirectionsSplitAtTheirBoundaries) {
  const double pi = 3.141592653589793;
  // The angles are in radians with y growing downwards, so pi / 2 is down. Both pi and -pi must
  // give left. With four directions the diagonal itself, pi / 4, still counts as right and 0.79,
  // just past it, is down. With eight, the diagonals are digits placed as on a numeric keypad: 7
  // is up and left, 3 is down and right.
  const struct {
    double angle;
    bool eight;
    char16_t direction;
  } cases[] = {{0, false, u'R'}, {pi / 2, false, u'D'}, {-pi / 2, false, u'U'}, {pi, false, u'L'},
               {-pi, false, u'L'}, {0.7853981633974483, false, u'R'}, {0.79, false, u'D'},
               {-3 * pi / 4, true, u'7'}, {-pi / 4, true, u'9'}, {pi / 4, true, u'3'}, {3 * pi / 4, true, u'1'}};
  for (const auto& c : cases) EXPECT_EQ(input::QuantizeDirection(c.angle, c.eight), c.direction) << c.angle;
}

// Feeds an InputHandler directly, without real hooks, against a recording action manager and a
// plain test window. The services, the main window's widget and the three shortcut bindings are in
// place before the handler is made. Actions that run end up in actions.ran by name, which is what
// most tests compare.
class PointerTest : public ::testing::Test {
 protected:
  PointerTest() {
    model.core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    model.plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions));
    model.widgets->Register(u"MainWindow", static_cast<YzIWindow*>(&mainWidget));
    properties->SetValue2(u"client.ShortcutAction2-DR", u"Close");
    properties->SetValue2(u"client.ShortcutAction1-LClk + RClk", u"NextTab");
    properties->SetValue2(u"client.ShortcutAction1-RClk + WheelMinus", u"PreviousTab");
    handler = ComPtr<input::InputHandler>(input::InputHandler::Make());
  }
  ~PointerTest() override {
    // The handler goes first, while what it was made with is still registered. The widget and the
    // action manager are members declared after the model, so they die before it and must be taken
    // out of its lists here.
    handler.Reset();
    model.widgets->Unregister(u"MainWindow");
    model.plugins.Remove("ActionManager");
  }
  // Until this is called the handler has no page area. The points the tests drag through, such as
  // {40, 30} and {140, 140}, lie inside these 250 by 150 pixels.
  void LayOut() { handler->SetPageRect(RECT{0, 0, 250, 150}); }
  // Touch paging on, over a page of its own in front.
  ComPtr<YzITab> TouchPagingPage() {
    // The result is null when the tab could not be opened, so callers assert on it before they go
    // on.
    LayOut();
    properties->SetValue(u"client.ClientSetting-TouchPaging", u"true");
    ComPtr<YzITab> tab = model.Open(u"http://one.example/");
    if (tab) model.manager->ActivateTab(tab.Get());
    return tab;
  }
  // Takes a point in the main window's client area, hands it to the handler in screen coordinates
  // and returns whether the handler swallowed the message. The right button's key state is changed
  // before the call, so a look at the key during the handling agrees with the message. The left
  // button's state is not touched: a test that needs it held injects it itself.
  bool Mouse(UINT message, POINT client) {
    POINT screen = client;
    ClientToScreen(main, &screen);
    if (message == WM_RBUTTONDOWN) tw::InjectKey(VK_RBUTTON, true);
    if (message == WM_RBUTTONUP) tw::InjectKey(VK_RBUTTON, false);
    bool handled = false;
    handler->OnMouseMessage(message, screen, main, &handled);
    return handled;
  }

  // The order of these members counts: model refers into actionsModel, and mainWidget takes its
  // window handle from main, so each must follow the one it is built from.
  tw::testing::ScopedPlatformRoot root;
  action_testing::ActionModel actionsModel;
  tab_testing::TabModel& model = actionsModel.model;
  ComPtr<PropertyService> properties = PropertyService::Create();
  RecordingActions actions;
  tw::testing::TestWindow main;
  core_library::testing::FakeWindow mainWidget{main.hwnd(), kYzHandleWindow};
  ComPtr<input::InputHandler> handler;
};

TEST_F(PointerTest, ARightDragOverThePageRunsItsGestureOnlyOnceThePageAreaIsKnown) {
  // 70 pixels down and then 100 to the right: two runs well over the threshold of 28, so the drag
  // reads DR. The result is true only if both the press and the release were swallowed; the
  // release stands first in the && so that it is sent in either case.
  const auto drag = [&] {
    bool swallowed = Mouse(WM_RBUTTONDOWN, {40, 30});
    Mouse(WM_MOUSEMOVE, {40, 100});
    Mouse(WM_MOUSEMOVE, {140, 100});
    swallowed = Mouse(WM_RBUTTONUP, {140, 100}) && swallowed;
    return swallowed;
  };
  // Without a page area the messages pass through unswallowed; the same drag runs Close once the
  // area is set.
  EXPECT_FALSE(drag());
  EXPECT_TRUE(actions.ran.empty());
  LayOut();
  EXPECT_TRUE(drag());
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Close"});
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PointerTest, ARightClickWithoutAGestureStillShowsThePagesMenu) {
  LayOut();
  properties->SetValue(u"client.MouseExtension-RecognizedRange", u"10");
  // Mouse calls the handler and sends nothing to the window itself, so the button messages counted
  // from here on are those the handler replays.
  main.ClearMessages();
  Mouse(WM_RBUTTONDOWN, {60, 60});
  Mouse(WM_MOUSEMOVE, {62, 61});  // less than the recognized range: still a click
  const bool swallowed = Mouse(WM_RBUTTONUP, {62, 61});
  EXPECT_TRUE(swallowed);
  EXPECT_EQ(main.Count(WM_RBUTTONDOWN), 1u);
  EXPECT_EQ(main.Count(WM_RBUTTONUP), 1u);
  EXPECT_TRUE(actions.ran.empty());
}

TEST_F(PointerTest, RockerAndWheelChordsRunTheirActionsAndEndThePress) {
  LayOut();
  SetActiveWindow(main);
  // The chord needs the left button held while the right one goes down, and Mouse keeps only the
  // right button's state.
  tw::InjectKey(VK_LBUTTON, true);
  Mouse(WM_LBUTTONDOWN, {50, 50});
  EXPECT_TRUE(Mouse(WM_RBUTTONDOWN, {50, 50}));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"NextTab"});
  // The release after a chord that ran opens no menu and runs no gesture.
  main.ClearMessages();
  // The release comes 40 pixels from the press, so the pointer did move, yet the chord has already
  // used up this press.
  EXPECT_TRUE(Mouse(WM_RBUTTONUP, {90, 50}));
  tw::InjectKey(VK_LBUTTON, false);
  Mouse(WM_LBUTTONUP, {90, 50});
  EXPECT_EQ(main.Count(WM_RBUTTONDOWN), 0u);

  actions.ran.clear();
  Mouse(WM_RBUTTONDOWN, {50, 50});
  POINT screen{50, 50};
  ClientToScreen(main, &screen);
  // The high word of wParam is -120, one notch towards the user, and lParam holds screen
  // coordinates as Windows sends them. The low word, which could name held buttons, is 0, so the
  // right button has to be known from the press before.
  MSG wheel{main.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(screen.x, screen.y), 0, screen};
  bool handled = false;
  ASSERT_TRUE(handler->Touch() && handler->Touch()->Slider());
  // Checked after the press and before the wheel turn, so that the request seen at the end can
  // only come from the chord.
  EXPECT_FALSE(handler->Touch()->Slider()->AbortRequested());
  handler->OnMouseWheel(wheel, &handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(Mouse(WM_RBUTTONUP, {50, 50}));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"PreviousTab"});
  EXPECT_TRUE(handler->Touch()->Slider()->AbortRequested()) << "a touch slide under way gives way to the chord";
}

TEST_F(PointerTest, TheTrailOfAMouseGestureIsDrawnInItsColourAndGoesWithTheRelease) {
  LayOut();
  properties->SetValue(u"client.ClientSetting-MouseGestureTrace", u"true");
  properties->SetValue(u"client.MouseExtension-TraceColor", u"0xFF0000");
  Mouse(WM_RBUTTONDOWN, {40, 30});
  Mouse(WM_MOUSEMOVE, {40, 100});
  Mouse(WM_MOUSEMOVE, {140, 100});
  Mouse(WM_MOUSEMOVE, {140, 140});
  // The trail is a window of its own, found by its class name. At the release it is hidden and not
  // destroyed: its styles are still read afterwards.
  HWND trail = FindWindowW(u"MouseTraceWindow", nullptr);
  ASSERT_TRUE(trail);
  EXPECT_TRUE(IsWindowVisible(trail));
  // Paints whatever is pending at once; otherwise the pixels could be read before the line is
  // drawn.
  UpdateWindow(trail);
  HDC dc = GetDC(trail);
  // The first point lies on the last stroke, which runs from {140, 100} to {140, 140}; the second
  // is 20 pixels or more from each stroke. Both go through screen coordinates, since the trail
  // window need not share the main window's origin.
  POINT onLine{140, 120}, offLine{60, 60};
  ClientToScreen(main, &onLine);
  ClientToScreen(main, &offLine);
  ScreenToClient(trail, &onLine);
  ScreenToClient(trail, &offLine);
  // The colour is read as 0x00BBGGRR: 0xFF0000 is blue.
  EXPECT_EQ(GetPixel(dc, onLine.x, onLine.y), COLORREF(0xFF0000));
  EXPECT_EQ(GetPixel(dc, offLine.x, offLine.y), COLORREF(0xFFFFFF));
  ReleaseDC(trail, dc);
  Mouse(WM_RBUTTONUP, {140, 140});
  EXPECT_FALSE(IsWindowVisible(trail));
  // Comparing with the mask, not with zero, requires both style bits and not just one of them.
  EXPECT_EQ(GetWindowLongW(trail, GWL_EXSTYLE) & 0x80080, 0x80080);
}

// A cabinet that is always shown.
class ShownCabinet final : public tw::UncountedComObject<YzICabinetManager> {
 public:
  STDMETHODIMP IsTopSiteTab(YzITab*) override { return S_FALSE; }
  STDMETHODIMP GetTabHost(YzITab*, YzIString**) override { return E_FAIL; }
  STDMETHODIMP GetTabSiteTitle(YzITab*, YzIString**) override { return E_NOTIMPL; }
  // S_OK is the yes here. S_FALSE, the no of the other questions, is also a success code, so a
  // caller has to compare with S_OK and not use SUCCEEDED.
  STDMETHODIMP IsCabinetActive() override { return S_OK; }
  STDMETHODIMP IsFrequentPage(LPCWSTR) override { return S_FALSE; }
};

// One popup frame, the window given.
class OneFrame final : public tw::UncountedComObject<YzIPopupFrameManager> {
 public:
  explicit OneFrame(HWND window) : window_(window) {}
  STDMETHODIMP CreateFromTab(YzITab*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateFromUri(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameCount(INT* count) override {
    *count = 1;
    return S_OK;
  }
  // Only index 0 exists, to match the count of 1; any other index clears the handle and fails.
  STDMETHODIMP GetFrameWindowAt(UINT index, HWND* window) override {
    *window = index == 0 ? window_ : nullptr;
    return index == 0 ? S_OK : E_INVALIDARG;
  }
  STDMETHODIMP GetFrameNoOfWindow(HWND, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameTab(INT, YzITab**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFrameNumbers(YzIArray**) override { return E_NOTIMPL; }

 private:
  HWND window_;
};

TEST_F(PointerTest, APressInAPopupFrameOutsideThePageActivatesTheFrame) {
  LayOut();
  tw::testing::TestWindow frame({.style = WS_POPUP | WS_VISIBLE, .x = 600, .y = 400, .width = 200, .height = 150});
  OneFrame frames(frame.hwnd());
  model.plugins.Add("PopupFrameManager", static_cast<YzIPopupFrameManager*>(&frames));
  // With the main window active beforehand, the frame can only be the active window later because
  // of the press.
  SetActiveWindow(main);
  bool handled = false;
  // Called without Mouse, which would map the point from the main window and pass that window.
  // {650, 450} is already a screen point, inside the frame that starts at {600, 400}.
  handler->OnMouseMessage(WM_LBUTTONDOWN, POINT{650, 450}, frame.hwnd(), &handled);
  // The frame manager is a local object, so it is taken out before the test ends. The checks that
  // follow do not need it.
  model.plugins.Remove("PopupFrameManager");
  EXPECT_EQ(GetActiveWindow(), frame.hwnd());
  EXPECT_FALSE(handled);
}

TEST_F(PointerTest, ATouchPagingDragShowsItsActionsPictureAndRunsItAtTheRelease) {
  LayOut();
  properties->SetValue(u"client.ClientSetting-TouchPaging", u"true");
  std::vector<std::map<std::u16string, std::u16string>> shown, hidden;
  // Each event that is fired adds its parameters to the list, as a map from name to value.
  model.Record(u"TouchPaging.ShowActionIndicator", &shown);
  model.Record(u"TouchPaging.HideActionIndicator", &hidden);
  Mouse(WM_RBUTTONDOWN, {40, 30});
  Mouse(WM_MOUSEMOVE, {40, 100});
  Mouse(WM_MOUSEMOVE, {140, 100});
  EXPECT_TRUE(Mouse(WM_RBUTTONUP, {140, 100}));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Close"});
  // The hide event arrives through the message loop, so the loop is pumped until it is there, and
  // only then are both lists read.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !hidden.empty(); }));
  ASSERT_EQ(shown.size(), 1u);
  // The picture is named after the action, Close, not after the strokes drawn.
  EXPECT_EQ(shown[0][u"image"], u"skin://widget/module/Gesture/Close.png");
  EXPECT_EQ(shown[0][u"interval"], u"150");
  EXPECT_EQ(hidden.back()[u"interval"], u"500");
  EXPECT_EQ(hidden.back()[u"smallen-image"], u"true");
  // The gesture-bound "DR" of the mouse gestures did not run: touch paging has its own shapes.
  EXPECT_EQ(actions.ran.size(), 1u);
}

TEST_F(PointerTest, AGestureWhoseCaptureIsTakenWhileTheButtonIsHeldTakesItBack) {
  LayOut();
  Mouse(WM_RBUTTONDOWN, {40, 30});
  ASSERT_EQ(GetCapture(), main.hwnd());
  // Takes the capture away as another window could, then tells the handler by hand. The right
  // button still counts as held, because Mouse injected its press and no release has followed.
  ReleaseCapture();
  handler->OnCaptureChanged();
  EXPECT_EQ(GetCapture(), main.hwnd());
  Mouse(WM_MOUSEMOVE, {40, 100});
  Mouse(WM_MOUSEMOVE, {140, 100});
  Mouse(WM_RBUTTONUP, {140, 100});
  // The strokes drawn after the interruption still make DR, so retaking the capture did not end
  // the gesture.
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Close"});
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PointerTest, PressesDuringTheFirstStartMarkTheFrontTabAsTheFirst) {
  LayOut();
  ComPtr<YzITab> tab = model.Open(u"http://one.example/");
  ASSERT_TRUE(tab);
  model.manager->ActivateTab(tab.Get());
  // A known value is set first, so that an untouched text can be told from one the handler
  // changed.
  tab::SetTabText(tab.Get(), u"first-tab", u"no");
  properties->SetValue(u"app.status.firstboot", u"false");
  Mouse(WM_LBUTTONDOWN, {40, 30});
  EXPECT_EQ(tab::TabText(tab.Get(), u"first-tab"), u"no");
  properties->SetValue(u"app.status.firstboot", u"true");
  Mouse(WM_LBUTTONDOWN, {40, 30});
  EXPECT_EQ(tab::TabText(tab.Get(), u"first-tab"), u"");
}

TEST_F(PointerTest, WhileTheCabinetIsShownADragRecordsNothingAndTheClickReachesThePage) {
  LayOut();
  ShownCabinet cabinet;
  model.plugins.Add("CabinetManager", static_cast<YzICabinetManager*>(&cabinet));
  main.ClearMessages();
  Mouse(WM_RBUTTONDOWN, {40, 30});
  Mouse(WM_MOUSEMOVE, {40, 100});
  Mouse(WM_MOUSEMOVE, {140, 100});
  // The release is 2 pixels from the press although the pointer went as far as {140, 100} in
  // between. The one replayed press shows that this detour was not recorded.
  Mouse(WM_RBUTTONUP, {42, 31});
  model.plugins.Remove("CabinetManager");
  EXPECT_TRUE(actions.ran.empty());
  EXPECT_EQ(main.Count(WM_RBUTTONDOWN), 1u);
}

TEST_F(PointerTest, WheelTurnsDownThenRightCloseTheTabWithTheWheelGestureOn) {
  LayOut();
  // Eight notches down and then four to the right, which is a positive amount for the sideways
  // wheel. The first swipe is made with the setting off and must leave nothing behind that the
  // second would add to.
  const auto swipe = [&] {
    POINT screen{50, 50};
    ClientToScreen(main, &screen);
    for (int i = 0; i < 8; ++i) {
      MSG wheel{main.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(screen.x, screen.y), 0, screen};
      bool handled = false;
      handler->OnMouseWheel(wheel, &handled);
    }
    for (int i = 0; i < 4; ++i)
      handler->OnMouseHWheel(MSG{main.hwnd(), WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(screen.x, screen.y), 0, screen});
    // The sideways turns are handled by tasks the handler posts to this thread.
    tw::testing::PumpMessages();
  };
  swipe();
  EXPECT_TRUE(actions.ran.empty());
  properties->SetValue(u"client.ClientSetting-TouchPagingWheelGesture", u"true");
  swipe();
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Close"});
}

TEST_F(PointerTest, PagesOnOtherThreadsShowTheBusyCursorWhileTheBookmarksMerge) {
  properties->SetValue(u"Bookmark.Marging", u"true");
  handler->PollHelperChannel();  // the UI thread's look at the setting, every 10 ms
  bool handled = false;
  handler->OnSetCursor(&handled);
  EXPECT_FALSE(handled);  // the main window's own thread
  // The thread is joined before handled is read, as the thread writes to that same variable.
  std::thread([&] { handler->OnSetCursor(&handled); }).join();
  EXPECT_TRUE(handled);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_APPSTARTING));
  properties->SetValue(u"Bookmark.Marging", u"false");
  handler->PollHelperChannel();
  // Cleared because it is still true from the call before; a handler that leaves it alone would
  // otherwise seem to have handled the message.
  handled = false;
  std::thread([&] { handler->OnSetCursor(&handled); }).join();
  EXPECT_FALSE(handled);
}

// The page engines' hooks relay touches as lines: one finger draws a gesture as the right button
// does; two fingers that keep their distance hold the pointer side off until one lifts.
TEST_F(PointerTest, TouchLinesFromThePagesDrawGesturesAndTwoFingersHoldThePointerOff) {
  LayOut();
  // The queue's name is built from this process's id, so the lines sent here reach the handler of
  // this very test.
  auto receive = tw::NamedMessageQueue::Open(input::HelperChannel::BaseName(GetCurrentProcessId()) + u"Recv");
  ASSERT_TRUE(receive);
  const auto send = [&](const std::string& text) {
    const std::u16string line = tw::Utf8ToUtf16(text);
    // The size is given in bytes, two for each UTF-16 unit. A failed assertion in a lambda leaves
    // only the lambda, not the test.
    ASSERT_TRUE(receive->TrySend(line.data(), line.size() * 2));
  };
  const auto at = [&](int x, int y) {
    POINT screen{x, y};
    ClientToScreen(main, &screen);
    return std::to_string(screen.x) + " " + std::to_string(screen.y);
  };
  // Every line is told to the plug-ins after it was handled.
  std::vector<std::map<std::u16string, std::u16string>> handled;
  model.Record(u"YzInputHandler.IPC", &handled);
  // The lines are handled while the message loop runs, so a drag must wait until the count of
  // handled lines shows that the fingers' state is up to date.
  const auto handledAll = [&](std::size_t lines) {
    return tw::testing::PumpUntil([&] { return handled.size() >= lines; });
  };
  send("#MT down 0 0 down 30 40");
  send("#MT move 0 0 move 30 50");  // about 58 pixels apart: still the same two fingers
  ASSERT_TRUE(handledAll(2));
  // The same drag is made before and after the pinch, so the fingers are all that differs between
  // no action and Close.
  const auto drag = [&] {
    Mouse(WM_RBUTTONDOWN, {40, 30});
    Mouse(WM_MOUSEMOVE, {40, 100});
    Mouse(WM_MOUSEMOVE, {140, 100});
    Mouse(WM_RBUTTONUP, {140, 100});
  };
  drag();
  EXPECT_TRUE(actions.ran.empty());
  send("#MT move 0 0 move 30 60");  // 67 pixels: a pinch, which lets go
  ASSERT_TRUE(handledAll(3));
  drag();
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Close"});

  actions.ran.clear();
  // One finger draws the same DR shape, with its points in screen coordinates. No button is
  // pressed here, so the action can only come from the lines.
  for (const std::string& line : {"#ST down " + at(40, 30), "#ST move " + at(40, 100), "#ST move " + at(140, 100),
                                  "#ST up " + at(140, 100)})
    send(line);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !actions.ran.empty(); }));
  EXPECT_EQ(actions.ran, std::vector<std::u16string>{u"Close"});
}

// Touch paging's vertical drag moves the page with the pointer, at half the pointer's travel a
// tick; a page that does not move loses its glide, so the scroll ends after the release.
TEST_F(PointerTest, ATouchPagingDragScrollsThePageWithThePointer) {
  ComPtr<YzITab> tab = TouchPagingPage();
  ASSERT_TRUE(tab);
  ComPtr<YzIBrowser> browser;
  ASSERT_EQ(tab->GetBrowser(browser.Put()), S_OK);
  // The cast is not checked at run time; it relies on the test model giving its tabs a
  // FakeBrowser.
  auto* page = static_cast<tab_testing::FakeBrowser*>(browser.Get());
  // Moves the real cursor along with the message, so a timer tick that asks for the cursor's
  // position finds the same point as the handler was told.
  const auto moveTo = [&](POINT client) {
    POINT screen = client;
    ClientToScreen(main, &screen);
    SetCursorPos(screen.x, screen.y);
    Mouse(WM_MOUSEMOVE, client);
  };
  const auto scrolls = [&] {
    std::vector<std::u16string> found;
    for (const auto& entry : page->log)
      if (entry.rfind(u"scrollby", 0) == 0) found.push_back(entry);
    return found;
  };
  // The first 40 pixels, from 120 to 80, only start the scroll and are not part of the distance.
  // The next 40, from 80 to 40, give the first tick its 20.
  Mouse(WM_RBUTTONDOWN, {40, 120});
  moveTo({40, 80});
  ASSERT_TRUE(handler->Touch()->IsScrolling());
  moveTo({40, 40});  // 40 pixels up since the scroll began: the page goes 20 down
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !scrolls().empty(); }));
  EXPECT_EQ(scrolls().front(), u"scrollby x=0 y=20");
  Mouse(WM_RBUTTONUP, {40, 40});
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return !handler->Touch()->IsScrolling(); }));
  EXPECT_TRUE(actions.ran.empty());  // 80 pixels up is no shape
}

// A scroll under way belongs to the page that was in front: a tab brought to the front or another
// group made current calms it at once, also when the handler cannot find the tab named.
TEST_F(PointerTest, ATabOrGroupChangeCalmsATouchScrollUnderWay) {
  ASSERT_TRUE(TouchPagingPage());
  // Presses and moves 40 pixels up, the cursor with it, and tells whether that started a scroll.
  const auto startScroll = [&] {
    Mouse(WM_RBUTTONDOWN, {40, 120});
    POINT screen{40, 80};
    ClientToScreen(main, &screen);
    SetCursorPos(screen.x, screen.y);
    Mouse(WM_MOUSEMOVE, {40, 80});
    return handler->Touch()->IsScrolling();
  };
  struct Change {
    const char16_t* event;
    tab::TextPairs parameters;
  } changes[] = {
      {u"Tab.Changed", {{u"timing", u"after"}, {u"key", u"z-order"}, {u"tab-id", u"{no such tab}"}}},
      {u"TabManager.Changed", {{u"event", u"SetCurrentGroup"}, {u"timing", u"before"}}},
  };
  // Each change needs a scroll of its own, as the one before has been ended. The message loop is
  // not run between the event and the check, so the scroll must stop while the event is being
  // handled. The release then clears the press for the next round.
  for (const Change& change : changes) {
    ASSERT_TRUE(startScroll()) << tw::Utf16ToUtf8(change.event);
    model.events->FireEventNow(change.event, tab::MakeParameters(change.parameters).Get(), nullptr);
    EXPECT_FALSE(handler->Touch()->IsScrolling()) << tw::Utf16ToUtf8(change.event);
    Mouse(WM_RBUTTONUP, {40, 80});
  }
}

// A left press held still on a link (the hand cursor) for 350 ms starts hold-and-go; a release
// before that, or the arrow cursor, starts nothing.
TEST_F(PointerTest, AStillPressOnALinkStartsHoldAndGoUnlessReleasedFirst) {
  LayOut();
  properties->SetValue(u"client.ClientSetting-EnableHoldAndGo", u"true");
  ComPtr<YzITab> tab = model.Open(u"http://one.example/");
  ASSERT_TRUE(tab);
  model.manager->ActivateTab(tab.Get());
  ComPtr<YzITabController> controller;
  ASSERT_EQ(model.manager->GetTabController(controller.Put()), S_OK);
  const auto mode = [&] {
    INT value = 0;
    controller->GetControllerMode(&value);
    return value;
  };
  std::vector<std::map<std::u16string, std::u16string>> started;
  model.Record(u"HoldAndGo.Start", &started);
  POINT screen{60, 60};
  ClientToScreen(main, &screen);
  SetCursorPos(screen.x, screen.y);
  // The cursor shape stands for what lies under the pointer. The left button's state is injected
  // here because Mouse does not do it, and without release the button stays down after the call.
  const auto press = [&](LPCWSTR cursor, bool release) {
    SetCursor(LoadCursorW(nullptr, cursor));
    tw::InjectKey(VK_LBUTTON, true);
    Mouse(WM_LBUTTONDOWN, {60, 60});
    if (release) {
      tw::InjectKey(VK_LBUTTON, false);
      Mouse(WM_LBUTTONUP, {60, 60});
    }
  };
  press(IDC_HAND, true);
  press(IDC_ARROW, false);
  // Nothing is left to start one later.
  tw::testing::PumpMessages();
  // Starts as true, so a query that fails without writing an answer would fail the test.
  bool pending = true;
  model.tasks->IsTaskPending(u"YzInputHandler.StartHoldAndGo", &pending);
  EXPECT_FALSE(pending);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(mode(), 1);
  // Ends the arrow press, so that the hand press that follows is a new one.
  tw::InjectKey(VK_LBUTTON, false);
  Mouse(WM_LBUTTONUP, {60, 60});
  press(IDC_HAND, false);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !started.empty(); }));
  // The event carries the point in screen coordinates, not in those of the client area.
  EXPECT_EQ(started[0][u"mouse-x"], tw::Utf8ToUtf16(std::to_string(screen.x)));
  EXPECT_EQ(started[0][u"mouse-y"], tw::Utf8ToUtf16(std::to_string(screen.y)));
  EXPECT_EQ(mode(), 2) << "the tab the link opens is to stay in the background";
  tw::InjectKey(VK_LBUTTON, false);
}

}  // namespace
