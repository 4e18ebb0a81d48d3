/*
 * Drives the window calls of platform/user.h and compares the messages and handles that come back.
 * For the painting and mouse tracking tests the fixture lends its own list to g_seen, LoggingProc
 * appends to it as messages arrive, and Take empties the queue and hands the list over. Sent
 * messages reach the list before the call under test returns, while queued ones need the pump, so
 * looking at seen_ before Take tells the two apart. A test that compares exact lists calls Take
 * once after making its windows, to drop what their creation caused. The remaining tests ask for
 * state directly, and the last three make their windows without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"

namespace {

// (window, message) as the procedure saw them.
std::vector<std::pair<HWND, UINT>>* g_seen = nullptr;

// Logs a message before it is handled, so a message sent from inside another one's handling comes
// after it in the list. Messages outside the switch go unlogged; otherwise the exact comparisons
// in the tests would have to name activation and sizing messages too.
LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_MOUSELEAVE:
    case WM_MOUSEHOVER:
    case WM_MOUSEMOVE:
    case WM_NCMOUSELEAVE:
      if (g_seen) g_seen->emplace_back(hwnd, msg);
      break;
    default: break;
  }
  // Answering 1 reports the background as erased, so no erase stays pending. WM_PAINT goes on to
  // DefWindowProcW, whose BeginPaint and EndPaint validate the window; without that it would ask
  // to be painted without end.
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_NCPAINT) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Lends seen_ to the window procedure for the length of one test. The members are destroyed after
// TearDown has run, so whatever the windows in windows_ send while they go finds g_seen null and
// is not written to a list that is about to disappear.
class UserWindowExtras : public ::testing::Test {
 protected:
  void SetUp() override { g_seen = &seen_; }
  void TearDown() override { g_seen = nullptr; }

  // WS_VISIBLE is added to every style, so a test that needs a hidden window hides it afterwards
  // with ShowWindow. With a parent the window is a WS_CHILD and x and y count from the parent's
  // corner; without one it is a WS_POPUP placed on the screen. The TestWindow stays in windows_
  // until the fixture ends.
  HWND Make(int x, int y, int w, int h, HWND parent = nullptr, DWORD style = 0) {
    windows_.push_back(std::make_unique<tw::testing::TestWindow>(
        &LoggingProc,
        tw::testing::TestWindowOptions{.style = static_cast<DWORD>(style | WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP)),
                                       .x = x,
                                       .y = y,
                                       .width = w,
                                       .height = h,
                                       .parent = parent}));
    // The ASSERT macros return without a value and so do not compile in a function that returns a
    // handle; a failure is reported here and the caller goes on with the null handle.
    EXPECT_NE(windows_.back()->hwnd(), nullptr);
    return *windows_.back();
  }
  // Dispatches everything queued, then forgets what was seen so far.
  void Pump() {
    // PeekMessageW answers WM_PAINT for as long as a window has an area to paint, so this loop
    // ends because the procedures used with it validate their window in WM_PAINT.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // The exchange leaves an empty list behind, so two calls in a row never report the same message
  // twice. Messages sent before the call are in the result as well, ahead of those the pump
  // dispatches.
  std::vector<std::pair<HWND, UINT>> Take() {
    Pump();
    return std::exchange(seen_, {});
  }

  std::vector<std::pair<HWND, UINT>> seen_;
  std::vector<std::unique_ptr<tw::testing::TestWindow>> windows_;
};

// RDW_UPDATENOW makes the call itself send everything, so seen_ is compared without pumping. A
// parent finishes its frame, background and paint before its child begins.
TEST_F(UserWindowExtras, RedrawWindowSendsFrameBackgroundAndPaintParentsFirst) {
  HWND parent = Make(0, 0, 200, 100);
  HWND child = Make(10, 10, 50, 50, parent);
  Take();
  ASSERT_TRUE(RedrawWindow(parent, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN));
  // Before returning, with nothing left for the queue.
  EXPECT_EQ(seen_, (std::vector<std::pair<HWND, UINT>>{{parent, WM_NCPAINT}, {parent, WM_ERASEBKGND}, {parent, WM_PAINT},
                                                       {child, WM_NCPAINT}, {child, WM_ERASEBKGND}, {child, WM_PAINT}}));
  // With the sent messages cleared away, an empty Take shows that the queue held no second paint.
  seen_.clear();
  EXPECT_TRUE(Take().empty());

  // The frame of the window alone, as a caption redraw asks.
  RedrawWindow(parent, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
  // RDW_ERASE was not asked for, so no WM_ERASEBKGND is expected, and RDW_NOCHILDREN keeps the
  // child out of it.
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{parent, WM_NCPAINT}, {parent, WM_PAINT}}));

  // An area away from the child leaves it alone; so does a parent that clips its children.
  RECT corner{150, 60, 190, 90};
  // The child covers 10 to 60 both ways and the corner begins at x = 150, so the two do not meet
  // and RDW_ALLCHILDREN finds no child to paint.
  RedrawWindow(parent, &corner, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{parent, WM_PAINT}}));
  SetWindowLongPtrW(parent, GWL_STYLE, GetWindowLongPtrW(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  // Neither RDW_ALLCHILDREN nor RDW_NOCHILDREN is given here, which leaves the choice to the
  // parent's WS_CLIPCHILDREN style set just above.
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{parent, WM_PAINT}}));
  DestroyWindow(parent);
}

// Whether a window paints depends on its own WS_VISIBLE and on that of each ancestor. The test
// hides first a child, then the whole parent, and follows which windows paint as they come back.
TEST_F(UserWindowExtras, HiddenWindowsAndTheChildrenOfHiddenWindowsWaitToPaintUntilTheyShow) {
  HWND parent = Make(0, 0, 200, 100);
  HWND shown = Make(10, 10, 50, 50, parent);
  HWND hidden = Make(100, 10, 50, 50, parent);
  ShowWindow(hidden, SW_HIDE);
  // Has WS_VISIBLE itself, yet stays unpainted because its parent is hidden; it must paint as soon
  // as that parent shows.
  HWND inHidden = Make(5, 5, 20, 20, hidden);
  // Pumps and keeps the windows that got WM_PAINT. Sorting by handle leaves the order among
  // windows out of the comparison, while a window painted twice would still show up as a
  // duplicate.
  auto painted = [&] {
    std::vector<HWND> out;
    for (const auto& [hwnd, msg] : Take())
      if (msg == WM_PAINT) out.push_back(hwnd);
    std::sort(out.begin(), out.end());
    return out;
  };
  auto sorted = [](std::vector<HWND> v) { return std::sort(v.begin(), v.end()), v; };
  EXPECT_EQ(painted(), sorted({parent, shown}));

  ShowWindow(parent, SW_HIDE);
  InvalidateRect(shown, nullptr, TRUE);
  // UpdateWindow normally sends the paint at once; here it must send nothing although the child's
  // own style says visible.
  UpdateWindow(shown);
  EXPECT_TRUE(painted().empty()) << "a child of a hidden window is not painted";
  ShowWindow(parent, SW_SHOWNA);
  EXPECT_EQ(painted(), sorted({parent, shown})) << "the children paint again when their parent shows";
  ShowWindow(hidden, SW_SHOWNA);
  EXPECT_EQ(painted(), sorted({hidden, inHidden}));
  // The hidden child covered x from 100 to 150 and its sibling ends at x = 60, so the uncovered
  // place belongs to the parent alone.
  ShowWindow(hidden, SW_HIDE);
  EXPECT_EQ(painted(), std::vector<HWND>{parent}) << "the parent paints over the place a hidden child left";
  DestroyWindow(parent);
}

// A window coming into view has no background of its own yet (a dialog's face stayed white).
TEST_F(UserWindowExtras, AWindowThatComesIntoViewErasesItsBackgroundBeforeItPaints) {
  HWND hwnd = Make(0, 0, 100, 100);
  // Taking after the hide uses up the paint from creation, so what follows comes from SW_SHOWNA
  // alone.
  ShowWindow(hwnd, SW_HIDE);
  Take();
  ShowWindow(hwnd, SW_SHOWNA);
  std::vector<UINT> seen;
  // Frame messages are left out, as this test is about the order of paint and erase.
  for (const auto& [window, msg] : Take())
    if (window == hwnd && msg != WM_NCPAINT) seen.push_back(msg);
  // WM_PAINT is first because LoggingProc notes it before DefWindowProcW calls BeginPaint, which
  // then sends WM_ERASEBKGND.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND})) << "BeginPaint erases inside the paint";
  DestroyWindow(hwnd);
}

// Goes through the ways a pending request can end: through the queue, partly at once with
// RDW_ERASENOW, or by validation. The windows are 100 by 100 and LoggingProc shows which of the
// three messages came, and when.
TEST_F(UserWindowExtras, PendingFrameAndBackgroundWaitForThePaintOrAreValidatedAway) {
  HWND hwnd = Make(0, 0, 100, 100);
  Take();
  // Without UPDATENOW the paint comes through the queue, and BeginPaint sends the rest.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  // Must be checked before Take, which dispatches the waiting paint and would fill the list.
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_PAINT}, {hwnd, WM_NCPAINT}, {hwnd, WM_ERASEBKGND}}));

  // ERASENOW: frame and background at once, the paint later.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
  EXPECT_EQ(seen_, (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_NCPAINT}, {hwnd, WM_ERASEBKGND}}));
  seen_.clear();
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_PAINT}}));

  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  RECT part{0, 0, 10, 10};
  // Just 10 by 10 of the 100 by 100 is validated, so a paint remains due. RDW_NOERASE and
  // RDW_NOFRAME drop the pending background and frame for the window as a whole, which is why
  // neither follows the WM_PAINT.
  RedrawWindow(hwnd, &part, nullptr, RDW_VALIDATE | RDW_NOERASE | RDW_NOFRAME);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_PAINT}}));  // the rest is still to paint
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  // This time the null rectangle validates the whole window, so not even the paint is left.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_VALIDATE | RDW_NOERASE);
  EXPECT_TRUE(Take().empty());
  // RDW_INTERNALPAINT asks for a WM_PAINT although no part of the window is invalid.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INTERNALPAINT);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_PAINT}}));
  EXPECT_FALSE(RedrawWindow(reinterpret_cast<HWND>(0x7FFE), nullptr, nullptr, RDW_INVALIDATE));
  DestroyWindow(hwnd);
}

// WM_SETREDRAW with FALSE holds back all three ways of asking for a paint, the immediate ones
// included, without hiding the window.
TEST_F(UserWindowExtras, PaintingWaitsWhileRedrawIsOffAndComesWhenItIsOnAgain) {
  HWND hwnd = Make(0, 0, 100, 100);
  Take();
  EXPECT_EQ(SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0), 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(IsWindowVisible(hwnd));  // the window itself stays shown

  // Nothing is invalidated after this switch, so the messages expected next come without a new
  // request. They arrive in the order of a queued paint: WM_PAINT first, then the frame and
  // background that BeginPaint sends.
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_PAINT}, {hwnd, WM_NCPAINT}, {hwnd, WM_ERASEBKGND}}));
  DestroyWindow(hwnd);
}

// A page whose content changes as it is drawn (its layout was redone by a call that came in
// while it painted) asks for its paint again from inside WM_PAINT, after EndPaint; that paint
// must come, however the first was asked for. The paint sent from another thread's UpdateWindow
// is the same case: the window's thread goes on as soon as it answered, before the sender
// resumes.
TEST_F(UserWindowExtras, AnInvalidationMadeWhileTheWindowPaintsIsPaintedAfterwards) {
  // Both counters are static so that the lambda below needs no capture; a lambda with captures
  // does not convert to a window procedure.
  static int againAfterPaint = 0;
  static int paints = 0;
  auto proc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ++paints;
    PAINTSTRUCT paint{};
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    if (againAfterPaint > 0) {
      // Counting down before the new invalidation limits it to one repeat; a procedure that
      // invalidated on every paint would keep Pump running for ever.
      --againAfterPaint;
      InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 0;
  };
  // Made directly and not with Make, which would give the window LoggingProc in place of this
  // procedure.
  tw::testing::TestWindow window(proc,
                                 tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 50, .height = 50});
  HWND hwnd = window;
  // Uses up the paint from creation while againAfterPaint is still 0, so it causes no repeat and
  // does not count below.
  Pump();
  const std::pair<const char*, void (*)(HWND)> ways[] = {
      {"from the queue", [](HWND h) { InvalidateRect(h, nullptr, FALSE); }},
      {"by UpdateWindow", [](HWND h) { InvalidateRect(h, nullptr, FALSE), UpdateWindow(h); }},
      {"by RedrawWindow", [](HWND h) { RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }},
  };
  for (const auto& [way, ask] : ways) {
    // Each way must give exactly 2: the first paint takes againAfterPaint from 1 to 0 and
    // invalidates, and the second finds 0 and stops. With UpdateWindow and RedrawWindow the first
    // paint falls inside ask and Pump brings the second.
    paints = 0;
    againAfterPaint = 1;
    ask(hwnd);
    Pump();
    EXPECT_EQ(paints, 2) << "asked for " << way;
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "nothing more to paint, asked for " << way;
  }
}

// SetWindowRgn takes the region over when it succeeds: from then on the caller must not delete it,
// and it ends when it is replaced, removed or its window is destroyed. A failed call takes nothing
// over. GetObjectType serves as the probe, as it answers 0 for a handle that is no longer an
// object.
TEST_F(UserWindowExtras, WindowOwnsItsRegionAndDeletesTheOneItReplaces) {
  HWND hwnd = Make(100, 100, 40, 40);
  HRGN first = CreateRectRgn(20, 0, 40, 40);  // the right half only
  ASSERT_EQ(SetWindowRgn(hwnd, first, FALSE), 1);
  EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_REGION));
  // Region coordinates count from the window's corner at 100, so 20 to 40 covers screen x from 120
  // to 140. Point 105 falls in the cut-off half and point 125 inside.
  EXPECT_EQ(WindowFromPoint(POINT{105, 110}), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{125, 110}), hwnd);

  // GetWindowRgn fills a region that exists already, so an empty one is made first. It stays the
  // test's own, outlives the window's regions and is deleted at the end.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(hwnd, copy), SIMPLEREGION);
  RECT box{};
  GetRgnBox(copy, &box);
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.right, 40);

  Take();
  HRGN second = CreateRectRgn(0, 0, 10, 10);
  ASSERT_EQ(SetWindowRgn(hwnd, second, TRUE), 1);
  EXPECT_EQ(GetObjectType(first), 0u);  // the replaced region is gone
  EXPECT_EQ(GetObjectType(copy), static_cast<DWORD>(OBJ_REGION));
  // Looks for the paint anywhere in the list, since a redraw may bring frame and background
  // messages along.
  auto redrawn = Take();
  EXPECT_NE(std::find(redrawn.begin(), redrawn.end(), std::make_pair(hwnd, static_cast<UINT>(WM_PAINT))), redrawn.end());

  ASSERT_EQ(SetWindowRgn(hwnd, nullptr, FALSE), 1);
  EXPECT_EQ(GetObjectType(second), 0u);
  // Without a region GetWindowRgn answers ERROR, and the point refused earlier belongs to the
  // window again.
  EXPECT_EQ(GetWindowRgn(hwnd, copy), ERROR);
  EXPECT_EQ(WindowFromPoint(POINT{105, 110}), hwnd);

  HRGN last = CreateRectRgn(0, 0, 5, 5);
  SetWindowRgn(hwnd, last, FALSE);
  // A stock brush is a valid GDI handle of the wrong kind, so the refusal has to come from
  // checking the type.
  EXPECT_EQ(SetWindowRgn(hwnd, reinterpret_cast<HRGN>(GetStockObject(WHITE_BRUSH)), FALSE), 0);
  EXPECT_EQ(GetObjectType(last), static_cast<DWORD>(OBJ_REGION));  // a refused region replaces nothing
  DestroyWindow(hwnd);
  EXPECT_EQ(GetObjectType(last), 0u);  // gone with its window
  DeleteObject(copy);
}

// A TME_LEAVE request is good for one WM_MOUSELEAVE and is then used up; the query form of the
// call shows whether one is still pending.
TEST_F(UserWindowExtras, MouseLeaveIsPostedOnceWhenThePointerLeaves) {
  HWND a = Make(0, 0, 100, 100);
  HWND b = Make(200, 0, 100, 100);
  // Puts the pointer over the first window before tracking starts, as a request for a window
  // without the pointer is answered at once.
  tw::InjectMouse(WM_MOUSEMOVE, POINT{50, 50}, 0, 0);
  Take();
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, a, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwFlags, static_cast<DWORD>(TME_LEAVE));
  EXPECT_EQ(query.hwndTrack, a);

  tw::InjectMouse(WM_MOUSEMOVE, POINT{60, 50}, 0, 0);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{a, WM_MOUSEMOVE}}));
  tw::InjectMouse(WM_MOUSEMOVE, POINT{250, 50}, 0, 0);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{260, 50}, 0, 0);
  // Both moves land on the second window, which covers x from 200 to 300, but the first window
  // hears of the departure once, ahead of the other window's moves.
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{a, WM_MOUSELEAVE}, {b, WM_MOUSEMOVE}, {b, WM_MOUSEMOVE}}));
  query = TRACKMOUSEEVENT{sizeof query, TME_QUERY, nullptr, 0};
  TrackMouseEvent(&query);
  EXPECT_EQ(query.hwndTrack, nullptr);

  // A window the pointer is not over has been left already.
  track.hwndTrack = a;
  // The record still carries TME_LEAVE from the first request; the pointer rests at 260, outside
  // the window named here.
  ASSERT_TRUE(TrackMouseEvent(&track));
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{a, WM_MOUSELEAVE}}));

  // A cancelled tracking posts nothing.
  track.hwndTrack = b;
  ASSERT_TRUE(TrackMouseEvent(&track));
  TRACKMOUSEEVENT cancel{sizeof cancel, TME_LEAVE | TME_CANCEL, b, 0};
  ASSERT_TRUE(TrackMouseEvent(&cancel));
  // Takes the pointer off the window whose tracking was cancelled. The empty list also expects no
  // WM_MOUSEMOVE from SetCursorPos.
  SetCursorPos(50, 50);
  EXPECT_TRUE(Take().empty());

  // A size that is off by one byte makes the call refuse the record.
  TRACKMOUSEEVENT bad{sizeof bad - 1, TME_LEAVE, a, 0};
  EXPECT_FALSE(TrackMouseEvent(&bad));
  DestroyWindow(a);
  DestroyWindow(b);
}

// The virtual clock moves by Advance alone, so the hover time can be tested to the millisecond
// without waiting.
TEST_F(UserWindowExtras, MouseHoverComesAfterTheHoverTimeOnTheClockWhileThePointerRests) {
  tw::testing::VirtualClock clock;
  HWND hwnd = Make(100, 100, 100, 100);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{150, 150}, 0, 0);
  Take();
  TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, hwnd, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  // One short of the default hover time: 399 and the later 1 make 400 ms.
  clock.Advance(399);
  tw::InjectMouse(WM_MOUSEMOVE, POINT{151, 150}, 0, 0);  // inside the hover rectangle: the time runs on
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_MOUSEMOVE}}));
  clock.Advance(1);
  MSG m{};
  // Taken from the queue by hand because the list keeps no coordinates. The pointer at 151, 150 in
  // a window at 100, 100 gives 51, 50.
  ASSERT_TRUE(PeekMessageW(&m, hwnd, WM_MOUSEHOVER, WM_MOUSEHOVER, PM_REMOVE));
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 51);  // client coordinates
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), 50);
  clock.Advance(1000);
  EXPECT_TRUE(Take().empty());  // one hover per request; leave tracking goes on

  // Moving out of the hover rectangle starts the time again.
  track.dwFlags = TME_HOVER;
  track.dwHoverTime = 100;
  ASSERT_TRUE(TrackMouseEvent(&track));
  clock.Advance(90);
  // A step of 9 pixels from x = 151 leaves the hover rectangle and restarts the 100 ms. After 90
  // more only 90 count, although 180 have passed since the request; the last 10 complete it.
  tw::InjectMouse(WM_MOUSEMOVE, POINT{160, 150}, 0, 0);
  clock.Advance(90);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_MOUSEMOVE}}));
  clock.Advance(10);
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_MOUSEHOVER}}));
  tw::InjectMouse(WM_MOUSEMOVE, POINT{10, 10}, 0, 0);
  // The second request named TME_HOVER alone, so this leave shows that TME_LEAVE from the first
  // was still in force.
  EXPECT_EQ(Take(), (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_MOUSELEAVE}}));
  DestroyWindow(hwnd);
}

// The bar exists as a model: its edge, rectangle and flags decide the app bar answers and how much
// of the screen is left as work area. Three models are tried, the default, one that hides itself
// and one on the left.
TEST_F(UserWindowExtras, TaskBarModelAnswersAppBarMessagesAndBoundsTheWorkArea) {
  APPBARDATA data{sizeof data};
  EXPECT_EQ(tw::AnswerAppBarMessage(ABM_GETSTATE, &data), static_cast<UINT_PTR>(ABS_ALWAYSONTOP));
  ASSERT_TRUE(tw::AnswerAppBarMessage(ABM_GETTASKBARPOS, &data));
  EXPECT_EQ(data.uEdge, static_cast<UINT>(ABE_BOTTOM));
  EXPECT_EQ(data.rc.top, 1040);
  // The default bar does not hide itself, so no edge has an auto-hide bar to name.
  for (UINT edge : {ABE_LEFT, ABE_TOP, ABE_RIGHT, ABE_BOTTOM}) {
    data.uEdge = edge;
    EXPECT_EQ(tw::AnswerAppBarMessage(ABM_GETAUTOHIDEBAR, &data), 0u) << edge;
  }
  MONITORINFO info{sizeof info};
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  EXPECT_EQ(info.rcWork.bottom, 1040);

  tw::TaskBarModel hidden;
  hidden.edge = ABE_TOP;
  hidden.rect = RECT{0, 0, 1920, 40};
  hidden.autoHide = true;
  hidden.alwaysOnTop = false;
  tw::SetTaskBarModel(hidden);
  for (UINT edge : {ABE_LEFT, ABE_TOP, ABE_RIGHT, ABE_BOTTOM}) {
    data.uEdge = edge;
    EXPECT_EQ(tw::AnswerAppBarMessage(ABM_GETAUTOHIDEBAR, &data),
              edge == ABE_TOP ? reinterpret_cast<UINT_PTR>(hidden.window) : 0u) << edge;
  }
  EXPECT_EQ(tw::AnswerAppBarMessage(ABM_GETSTATE, &data), static_cast<UINT_PTR>(ABS_AUTOHIDE));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // A bar that hides itself takes no room: the top stays 0, not 40, and the bottom is the full
  // 1080.
  EXPECT_EQ(work.top, 0);
  EXPECT_EQ(work.bottom, 1080);

  tw::TaskBarModel left;
  left.edge = ABE_LEFT;
  left.rect = RECT{0, 0, 60, 1080};
  tw::SetTaskBarModel(left);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The bar is 60 wide and fixed, so the work area begins at its right edge.
  EXPECT_EQ(work.left, 60);
  EXPECT_EQ(work.right, 1920);

  APPBARDATA small{sizeof small - 4};
  EXPECT_EQ(tw::AnswerAppBarMessage(ABM_GETSTATE, &small), 0u);
  EXPECT_EQ(tw::AnswerAppBarMessage(ABM_GETTASKBARPOS, nullptr), 0u);
  EXPECT_EQ(tw::AnswerAppBarMessage(ABM_NEW, &data), static_cast<UINT_PTR>(FALSE));
}

TEST_F(UserWindowExtras, BeepsAreRecordedAndFramesAddNothing) {
  // The record of beeps is shared by the process, so it is emptied first in case an earlier test
  // left something in it.
  tw::ClearMessageBeeps();
  EXPECT_TRUE(MessageBeep(MB_ICONHAND));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  EXPECT_EQ(tw::MessageBeepsPlayed(), (std::vector<UINT>{MB_ICONHAND, 0xFFFFFFFF}));
  tw::ClearMessageBeeps();
  EXPECT_TRUE(tw::MessageBeepsPlayed().empty());

  // The window rectangle that a client rectangle needs is the client rectangle itself, as
  // GetClientRect answers the whole window.
  tw::testing::TestWindow hwnd({.style = WS_OVERLAPPEDWINDOW, .exStyle = WS_EX_CLIENTEDGE, .x = 10, .y = 20});
  RECT client{}, window{};
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &window);
  RECT needed = client;
  ASSERT_TRUE(AdjustWindowRectEx(&needed, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_CLIENTEDGE));
  // Sizes are compared, not edges, since the client rectangle starts at 0, 0 and the window's at
  // 10, 20. The menu flag is TRUE, so a menu must add no height either.
  EXPECT_EQ(needed.right - needed.left, window.right - window.left);
  EXPECT_EQ(needed.bottom - needed.top, window.bottom - window.top);
  EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_OVERLAPPEDWINDOW, FALSE, 0));
  DestroyWindow(hwnd);
}

}  // namespace

TEST_F(UserWindowExtras, NonClientMetricsAnswerEitherRecordSizeWithUsableFonts) {
  NONCLIENTMETRICSW metrics{};
  // The second size leaves out iPaddedBorderWidth, the last member, which older callers do not
  // know; both must be accepted.
  for (UINT size : {UINT(sizeof metrics), UINT(sizeof metrics - sizeof metrics.iPaddedBorderWidth)}) {
    // Cleared on each pass, so answers from the first size cannot make the second one pass.
    metrics = NONCLIENTMETRICSW{};
    metrics.cbSize = size;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, size, &metrics, 0)) << size;
    EXPECT_EQ(metrics.cbSize, size);
    EXPECT_LT(metrics.lfMenuFont.lfHeight, 0);
    EXPECT_EQ(std::u16string(metrics.lfCaptionFont.lfFaceName), u"Yu Gothic UI");
  }
  HFONT menu = CreateFontIndirectW(&metrics.lfMenuFont);
  HDC screen = GetDC(nullptr);
  // The previous font is put back before the delete further down, because a font must not be
  // deleted while it is selected in a device context.
  HGDIOBJ old = SelectObject(screen, menu);
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32W(screen, u"\u958b\u304f", 2, &size));  // Japanese text measures
  EXPECT_GT(size.cx, 0);
  SelectObject(screen, old);
  DeleteObject(menu);
  ReleaseDC(nullptr, screen);

  metrics.cbSize = 100;  // a record of no known size is refused, untouched
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 100, &metrics, 0));
  EXPECT_EQ(metrics.cbSize, 100u);
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, nullptr, 0));
}

namespace {

// The popup is made without WS_VISIBLE, so the first call has something to show. The other window
// must still be active afterwards.
TEST(AnimateWindow, BlendShowsAHiddenPopupByTheEndOfTheCallWithoutActivatingIt) {
  tw::testing::TestWindow active;
  SetActiveWindow(active);
  tw::testing::TestWindow popup(tw::testing::TestWindowOptions{.style = WS_POPUP});
  ASSERT_FALSE(IsWindowVisible(popup));
  EXPECT_TRUE(AnimateWindow(popup, 20, AW_BLEND));
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_EQ(active.hwnd(), GetActiveWindow());
  // Showing what is shown already is refused.
  EXPECT_FALSE(AnimateWindow(popup, 20, AW_BLEND));
}

// The popup stays hidden throughout, so none of the refusals can be put down to a window that is
// shown already.
TEST(AnimateWindow, RefusesChildrenOtherThreadsWindowsAndOtherAnimations) {
  tw::testing::TestWindow parent;
  tw::testing::TestWindow child(tw::testing::TestWindowOptions{.style = WS_CHILD, .parent = parent});
  tw::testing::TestWindow popup(tw::testing::TestWindowOptions{.style = WS_POPUP});
  SetLastError(0);
  EXPECT_FALSE(AnimateWindow(child, 20, AW_BLEND));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_FALSE(AnimateWindow(popup, 20, AW_BLEND | 0x00040000));  // a slide
  EXPECT_FALSE(AnimateWindow(nullptr, 20, AW_BLEND));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  // Starts as TRUE so that only an actual refusal can turn it to FALSE; join finishes the thread
  // before the value is read.
  BOOL fromOtherThread = TRUE;
  std::thread([&] { fromOtherThread = AnimateWindow(popup, 20, AW_BLEND); }).join();
  EXPECT_FALSE(fromOtherThread);
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(IsWindowVisible(popup));
}

}  // namespace

// Follows the activation as one window after another drops out: first to the owner, then past a
// disabled owner and a tool window, at last to nobody.
TEST(HidingTheActiveWindow, HandsTheActivationToItsOwnerElseTheNextWindowOfTheThread) {
  tw::testing::TestWindow other;
  tw::testing::TestWindow owner;
  tw::testing::TestWindow popup(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .parent = owner});
  SetActiveWindow(popup);
  ASSERT_EQ(GetActiveWindow(), popup.hwnd());
  ShowWindow(popup, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), owner.hwnd());
  EXPECT_EQ(GetFocus(), owner.hwnd());  // keys reach the owner at once

  // A hidden or disabled owner is passed over for another window; a tool window never takes it.
  tw::testing::TestWindow tip(tw::testing::TestWindowOptions{.exStyle = WS_EX_TOOLWINDOW});
  // Puts the tool window on top of the z-order, where it would be the first choice if its style
  // did not rule it out. SWP_NOACTIVATE keeps the call from changing the activation itself.
  SetWindowPos(tip, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(popup, SW_SHOW);
  SetActiveWindow(popup);
  EnableWindow(owner, FALSE);
  ShowWindow(popup, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), other.hwnd());

  // The last window that can take it leaves none active.
  ShowWindow(other, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}
