// The frame messages (WM_GETMINMAXINFO, WM_NCCALCSIZE) and the system's move and size loop,
// driven headless by injected input.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "platform/gdi/icon.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"

// Rectangles compare and print by their edges.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// gtest finds this printer by argument-dependent lookup on RECT, so it and the comparison stay
// outside the unnamed namespace below. A failed comparison then shows four edges instead of raw
// bytes.
void PrintTo(const RECT& r, std::ostream* out) {
  *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using tw::testing::TestWindow;
using tw::testing::TestWindowOptions;

// The rectangle is in screen coordinates, for a child window too, which is what the child checks
// further down rely on.
RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Left and top are 0 here, so right and bottom read as the client width and height.
RECT ClientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// The loop's own messages, in the order the window received them.
std::vector<UINT> LoopMessages(const TestWindow& window) {
  // Paint, size and mouse messages are dropped, so a test can compare the whole sequence exactly.
  // WM_GETMINMAXINFO also comes at window creation, so the record has to be cleared before the
  // loop is started.
  std::vector<UINT> out;
  for (const auto& m : window.messages())
    if (m.message == WM_SYSCOMMAND || m.message == WM_GETMINMAXINFO || m.message == WM_ENTERSIZEMOVE ||
        m.message == WM_MOVING || m.message == WM_SIZING || m.message == WM_CAPTURECHANGED ||
        m.message == WM_EXITSIZEMOVE)
      out.push_back(m.message);
  return out;
}

// A window at (100, 100), 300 x 200, whose drag the test scripts: `onEnter` runs when the loop
// starts (the pointer's input goes in there, so that the loop has already taken its start
// point), `extra` answers the window's other messages first.
struct DraggedWindow {
  std::function<void()> onEnter;
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> extra;
  // Filled ahead of the default handling, so an entry is what the loop proposed. An `extra` that
  // returns true for the message keeps it out of this list.
  std::vector<RECT> proposals;  // the rectangles of WM_MOVING and WM_SIZING as they came
  // The window stays the last member: its constructor already sends messages through this handler,
  // which reads the members above, and they must still exist while it is destroyed. The handler
  // holds `this`, so a DraggedWindow has to stay where it was built.
  TestWindow window{[this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                      LRESULT answer = 0;
                      // Returning true ends the handling with `answer`, which is 0 unless it was
                      // set. Returning false lets the message go on to the recording and the
                      // default procedure, even if `extra` acted on it.
                      if (extra && extra(h, m, w, l, &answer)) return answer;
                      // For both messages lParam points to the loop's own rectangle, so a copy is
                      // kept; the loop may change the original afterwards.
                      if (m == WM_MOVING || m == WM_SIZING) proposals.push_back(*reinterpret_cast<RECT*>(l));
                      if (m == WM_ENTERSIZEMOVE && onEnter) onEnter();
                      return DefWindowProcW(h, m, w, l);
                    },
                    {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200}};

  // Presses the left button at a screen point, as the press that starts a loop; the record
  // starts there.
  void PressAt(POINT p) {
    // Drops the creation messages, so that counts and first entries in the record belong to the
    // drag alone.
    window.ClearMessages();
    SetCursorPos(p.x, p.y);
    // This only puts the button down in the input state. The test still has to send or post the
    // message that starts the loop, and without a pressed button the loop ends at once.
    tw::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON, 0);
  }
};

// Queues the whole drag in advance, for the loop to take after the handler that called this
// returns. With `release` false the button stays down, and the caller has to end the loop some
// other way and let the button go later.
void DragTo(std::initializer_list<POINT> path, bool release = true) {
  for (POINT p : path) tw::InjectMouse(WM_MOUSEMOVE, p, MK_LBUTTON, 0);
  // The release is at the last point of the path, so it adds no further movement. The path must
  // hold at least one point for this.
  if (release) tw::InjectMouse(WM_LBUTTONUP, *(path.end() - 1), 0, 0);
}

// The loop runs inside SendMessageW, which returns because the queued release ends it; the checks
// then see the finished move.
TEST(UserSizeMove, ACaptionPressMovesTheWindowWithThePointerUntilTheButtonIsReleased) {
  DraggedWindow d;
  d.onEnter = [] { DragTo({{180, 130}, {200, 150}}); };
  d.PressAt({150, 110});
  SendMessageW(d.window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(150, 110));

  // The command is SC_MOVE (0xF010) with the hit code HTCAPTION (2) in its low four bits.
  EXPECT_EQ(d.window.messages(WM_SYSCOMMAND).at(0).wParam, 0xF012u);
  EXPECT_EQ(LoopMessages(d.window), (std::vector<UINT>{WM_SYSCOMMAND, WM_GETMINMAXINFO, WM_ENTERSIZEMOVE, WM_MOVING,
                                                       WM_MOVING, WM_CAPTURECHANGED, WM_EXITSIZEMOVE}));
  ASSERT_EQ(d.proposals.size(), 2u);
  // The offset is counted from the press, not from the previous point: (180, 130) less (150, 110)
  // is 30 and 20, added to the start at (100, 100). The last point (200, 150) gives 50 and 40,
  // hence the final corner (150, 140).
  EXPECT_EQ(d.proposals[0], (RECT{130, 120, 430, 320}));
  EXPECT_EQ(WindowRect(d.window), (RECT{150, 140, 450, 340}));
  EXPECT_EQ(d.window.Count(WM_SIZE), 0u);  // a move keeps the size
  EXPECT_EQ(GetCapture(), nullptr);
}

// A caption button acts on its release over the same button, as a click; a press that ends
// elsewhere does nothing.
TEST(UserSizeMove, ACaptionButtonReleasedOverItselfRunsItsCommand) {
  const struct {
    WPARAM press, release;
    bool maximised;
    WPARAM command;  // 0: none
  } cases[] = {
      {HTCLOSE, HTCLOSE, false, SC_CLOSE},         {HTMINBUTTON, HTMINBUTTON, false, SC_MINIMIZE},
      {HTMAXBUTTON, HTMAXBUTTON, false, SC_MAXIMIZE}, {HTMAXBUTTON, HTMAXBUTTON, true, SC_RESTORE},
      {HTCLOSE, HTMINBUTTON, false, 0},            {HTCAPTION, HTCLOSE, false, 0},
  };
  for (const auto& c : cases) {
    // The command is answered here without being carried out, so the window is neither closed nor
    // resized and the record shows just what was asked for.
    TestWindow window([](HWND h, UINT m, WPARAM w, LPARAM l) { return m == WM_SYSCOMMAND ? 0 : DefWindowProcW(h, m, w, l); },
                      {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200});
    if (c.maximised) ShowWindow(window, SW_MAXIMIZE);
    window.ClearMessages();
    // A press on the caption would itself ask for a move through WM_SYSCOMMAND. That case
    // therefore sends the release alone: a button let go over the close box with no press on it
    // before.
    if (c.press != HTCAPTION) SendMessageW(window, WM_NCLBUTTONDOWN, c.press, MAKELPARAM(380, 110));
    SendMessageW(window, WM_NCLBUTTONUP, c.release, MAKELPARAM(380, 110));
    const auto commands = window.messages(WM_SYSCOMMAND);
    if (c.command) {
      ASSERT_EQ(commands.size(), 1u) << c.press << "/" << c.release;
      EXPECT_EQ(commands[0].wParam, c.command);
    } else {
      EXPECT_TRUE(commands.empty()) << c.press << "/" << c.release;
    }
  }
  // Left to the default handling, the close command closes the window.
  TestWindow closed({.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200});
  SendMessageW(closed, WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(380, 110));
  SendMessageW(closed, WM_NCLBUTTONUP, HTCLOSE, MAKELPARAM(380, 110));
  EXPECT_EQ(closed.Count(WM_CLOSE), 1u);
}

// Each case drags to one point, so one WM_SIZING is expected. An edge follows the pointer along
// its own axis and a corner along both: HTLEFT from (150, 150) to (130, 170) moves the left edge
// from 100 to 80 and ignores the 20 pixels down.
TEST(UserSizeMove, ABorderPressSizesByItsEdgeWithTheOppositeEdgesFixed) {
  struct Case {
    WPARAM hit;
    WPARAM command;
    POINT to;  // from a press at (150, 150)
    RECT expected;
  };
  const Case cases[] = {
      {HTLEFT, 0xF001, {130, 170}, {80, 100, 400, 300}},
      {HTRIGHT, 0xF002, {170, 170}, {100, 100, 420, 300}},
      {HTTOP, 0xF003, {170, 120}, {100, 70, 400, 300}},
      {HTTOPLEFT, 0xF004, {160, 160}, {110, 110, 400, 300}},
      {HTBOTTOMRIGHT, 0xF008, {120, 130}, {100, 100, 370, 280}},
  };
  for (const Case& c : cases) {
    DraggedWindow d;
    d.onEnter = [&] { DragTo({c.to}); };
    d.PressAt({150, 150});
    SendMessageW(d.window, WM_NCLBUTTONDOWN, c.hit, MAKELPARAM(150, 150));
    EXPECT_EQ(d.window.messages(WM_SYSCOMMAND).at(0).wParam, c.command) << c.hit;
    ASSERT_EQ(d.window.messages(WM_SIZING).size(), 1u) << c.hit;
    // The low four bits of the command name the edge and come back as wParam of WM_SIZING: 0xF008
    // gives 8, the bottom right corner.
    EXPECT_EQ(d.window.messages(WM_SIZING)[0].wParam, c.command & 0x0F) << c.hit;
    EXPECT_EQ(WindowRect(d.window), c.expected) << c.hit;
    EXPECT_EQ(d.window.Count(WM_EXITSIZEMOVE), 1u) << c.hit;
  }
}

// A size box in the corner of the client area sizes its top-level window by the bottom right
// corner, as the frame's corner does; a maximised window is left as it is.
TEST(UserSizeMove, APressOnASizeBoxSizesTheWindowByItsBottomRightCorner) {
  for (bool maximised : {false, true}) {
    DraggedWindow d;
    RECT client = ClientRect(d.window);
    HWND grip = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                                client.right - 16, client.bottom - 16, 16, 16, d.window, nullptr, nullptr, nullptr);
    ASSERT_TRUE(grip);
    if (maximised) ShowWindow(d.window, SW_MAXIMIZE);
    const RECT before = WindowRect(d.window);
    POINT press{8, 8};
    // Converted after the window may have been maximised, since that moves the grip on the screen.
    // The point (8, 8) is the middle of the 16 x 16 grip.
    ClientToScreen(grip, &press);
    d.onEnter = [&] { DragTo({{press.x + 30, press.y + 20}}); };
    d.PressAt(press);
    // A client message of the grip itself, so its lParam is in the grip's client coordinates,
    // unlike the screen coordinates of the WM_NC messages.
    SendMessageW(grip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
    if (maximised) {
      // With no command sent the loop does not start, and the drag prepared in `onEnter` is not
      // played.
      EXPECT_EQ(d.window.Count(WM_SYSCOMMAND), 0u);
      EXPECT_EQ(WindowRect(d.window), before);
      continue;
    }
    ASSERT_EQ(d.window.messages(WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(d.window.messages(WM_SYSCOMMAND)[0].wParam, 0xF008u);
    EXPECT_EQ(WindowRect(d.window), (RECT{before.left, before.top, before.right + 30, before.bottom + 20}));
  }
}

// Both ways of breaking off must undo the moves already made. They differ in who holds the capture
// afterwards: nobody after Escape, the window that took it otherwise.
TEST(UserSizeMove, EscapeOrALostCaptureEndsTheLoopAtTheStartRectangle) {
  TestWindow other;
  for (bool byEscape : {true, false}) {
    DraggedWindow d;
    int movings = 0;
    RECT midway{};
    d.onEnter = [&] {
      // The button is left down, so that a release cannot be what ends the loop. The Escape key is
      // queued behind both moves and is taken after them.
      DragTo({{170, 130}, {190, 150}}, false);
      if (byEscape) tw::InjectKey(VK_ESCAPE, true);
    };
    d.extra = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
      // At the second WM_MOVING the window still stands where the first move put it: (170, 130)
      // less (150, 110) is 20 and 20, so its corner is at (120, 120). This shows that the window
      // had really moved before it was put back.
      if (m != WM_MOVING || ++movings != 2) return false;
      midway = WindowRect(h);
      // Another window takes the capture in the middle of the drag.
      if (!byEscape) SetCapture(other);
      return false;
    };
    d.PressAt({150, 110});
    SendMessageW(d.window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    EXPECT_EQ(midway, (RECT{120, 120, 420, 320})) << byEscape;
    EXPECT_EQ(WindowRect(d.window), (RECT{100, 100, 400, 300})) << byEscape;
    EXPECT_EQ(d.window.Count(WM_EXITSIZEMOVE), 1u) << byEscape;
    if (byEscape) {
      EXPECT_EQ(GetCapture(), nullptr);
      // The key is let go again, so that it does not count as held in the next pass.
      tw::InjectKey(VK_ESCAPE, false);
    } else {
      // The loop must leave the capture with the window that took it.
      EXPECT_EQ(GetCapture(), other.hwnd());
    }
    // The drag left the button down and the other window may hold the capture. Both are undone and
    // the queue is emptied, so the next pass starts from a clean input state.
    tw::InjectMouse(WM_LBUTTONUP, {190, 150}, 0, 0);
    ReleaseCapture();
    tw::testing::PumpMessages();
  }
}

TEST(UserSizeMove, APostedSizeCommandKeepsTheDragWithinTheTrackingSizes) {
  DraggedWindow d;
  // `extra` is set after the window was built, so these limits do not touch its creation and first
  // act when the loop asks for them.
  d.extra = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_GETMINMAXINFO) {
      auto* info = reinterpret_cast<MINMAXINFO*>(l);
      info->ptMinTrackSize = POINT{250, 150};
      info->ptMaxTrackSize = POINT{400, 260};
      return true;
    }
    return false;
  };
  // Smaller than the minimum first, then larger than the maximum.
  d.onEnter = [] { DragTo({{300, 200}, {500, 450}}); };
  d.PressAt({400, 300});
  // Posted, so the loop runs from within PumpMessages below, which comes back once the queued
  // release has ended the loop.
  PostMessageW(d.window, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, 0);
  tw::testing::PumpMessages();
  ASSERT_EQ(d.proposals.size(), 2u);
  // The proposals arrive already limited. From (400, 300) to (300, 200) the window would be 200 x
  // 100 and is raised to 250 x 150; at (500, 450) it would be 400 x 350 and its height is cut to
  // 260. The top left corner stays at (100, 100).
  EXPECT_EQ(d.proposals[0], (RECT{100, 100, 350, 250}));
  EXPECT_EQ(d.proposals[1], (RECT{100, 100, 500, 360}));
  EXPECT_EQ(WindowRect(d.window), (RECT{100, 100, 500, 360}));
}

TEST(UserSizeMove, TheRectangleTheSizingHandlerLeavesIsTheOneUsed) {
  DraggedWindow d;
  d.extra = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT* answer) {
    if (m != WM_SIZING) return false;
    auto* r = reinterpret_cast<RECT*>(l);
    // The integer division rounds down: the pointer goes 120 to the right, 300 becomes 420, and
    // 420 / 100 * 100 is 400. Writing just the right edge keeps the left one fixed.
    r->right = r->left + (r->right - r->left) / 100 * 100;  // whole hundreds of pixels wide
    *answer = TRUE;
    return true;
  };
  d.onEnter = [] { DragTo({{520, 210}}); };
  d.PressAt({400, 200});
  SendMessageW(d.window, WM_SYSCOMMAND, SC_SIZE | WMSZ_RIGHT, 0);
  EXPECT_EQ(WindowRect(d.window), (RECT{100, 100, 500, 300}));  // 420 wide becomes 400
  EXPECT_EQ(d.window.Count(WM_EXITSIZEMOVE), 1u);
}

TEST(UserSizeMove, TheWindowKeysOfAChildAskItsTopLevelWindowForTheirSystemCommands) {
  TestWindow top;
  TestWindow child(TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .parent = top});
  // Bit 29 of lParam in a key message says that Alt was held. The last case is Alt+Space without
  // that bit, and it must ask for nothing.
  constexpr LPARAM kAlt = LPARAM{1} << 29;
  constexpr WPARAM kF10 = 0x79, kF4 = 0x73;
  struct Case {
    UINT message;
    WPARAM key;
    LPARAM flags;
    WPARAM command;  // 0: none
    LPARAM argument;
  };
  for (const Case& c : std::vector<Case>{{WM_SYSKEYDOWN, kF4, kAlt, SC_CLOSE, 0},
                                         {WM_SYSCHAR, VK_SPACE, kAlt, SC_KEYMENU, VK_SPACE},
                                         {WM_SYSKEYUP, kF10, 0, SC_KEYMENU, 0},
                                         {WM_SYSKEYDOWN, kF10, 0, 0, 0},
                                         {WM_SYSCHAR, 'x', kAlt, 0, 0},
                                         {WM_SYSCHAR, VK_SPACE, 0, 0, 0}}) {
    // Called directly, as a child's procedure does with a key it does not handle. The 1 is the
    // repeat count in the low word of lParam.
    DefWindowProcW(child, c.message, c.key, c.flags | 1);
    MSG posted{};
    // The command is posted to the top-level window, so it is looked for in the queue and not in a
    // record. Removing it keeps it from being found by the next case. F10 asks on its release, so
    // its press must leave nothing here.
    const bool any = PeekMessageW(&posted, top, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE);
    EXPECT_EQ(any, c.command != 0) << std::hex << c.message << " " << c.key;
    if (!any || !c.command) continue;
    EXPECT_EQ(posted.wParam, c.command);
    EXPECT_EQ(posted.lParam, c.argument);
  }
}

// Even an empty loop is a complete one: the enter and exit messages stay paired and the capture is
// taken and given up, but no WM_MOVING comes between them.
TEST(UserSizeMove, WithoutAPressedButtonTheLoopEndsAtOnce) {
  DraggedWindow d;
  d.window.ClearMessages();
  SendMessageW(d.window, WM_SYSCOMMAND, SC_MOVE, 0);
  EXPECT_EQ(LoopMessages(d.window),
            (std::vector<UINT>{WM_SYSCOMMAND, WM_GETMINMAXINFO, WM_ENTERSIZEMOVE, WM_CAPTURECHANGED, WM_EXITSIZEMOVE}));
  EXPECT_EQ(WindowRect(d.window), (RECT{100, 100, 400, 300}));
}

TEST(UserSizeMove, TheClientAreaIsWhatNcCalcSizeAnswersAtCreationAndOnAFrameChange) {
  // The handler reads this flag by reference, so clearing it later switches the same window from
  // its own frame to the default answer.
  bool framed = true;
  std::vector<UINT> creation;
  TestWindow window(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_GETMINMAXINFO || m == WM_NCCREATE || m == WM_NCCALCSIZE || m == WM_CREATE) creation.push_back(m);
        if (m == WM_NCCALCSIZE && framed) {
          RECT* r = reinterpret_cast<RECT*>(l);  // the first rectangle of either form
          *r = RECT{r->left + 4, r->top + 20, r->right - 4, r->bottom - 4};
          return 0;
        }
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200});
  EXPECT_EQ(creation, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
  // At creation wParam is FALSE and lParam points to a plain RECT; a frame change sends TRUE with
  // a larger structure that begins with its rectangles. The handler can therefore use one cast for
  // both.
  EXPECT_EQ(window.messages(WM_NCCALCSIZE).at(0).wParam, static_cast<WPARAM>(FALSE));
  // The frame takes 4 pixels on the left, right and bottom and 20 on top: 300 - 8 is 292 and 200 -
  // 24 is 176. WM_SIZE carries this client size, not that of the window.
  EXPECT_EQ(ClientRect(window), (RECT{0, 0, 292, 176}));
  EXPECT_EQ(window.messages(WM_SIZE).at(0).lParam, MAKELPARAM(292, 176));
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, 104);
  EXPECT_EQ(origin.y, 120);

  // The frame stays through a resize; a child sits in the client area.
  SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ClientRect(window), (RECT{0, 0, 392, 276}));
  TestWindow child({.style = WS_CHILD | WS_VISIBLE, .width = 10, .height = 10, .parent = window});
  // The child is at (0, 0) of the client area, which begins at (104, 120) on the screen.
  EXPECT_EQ(WindowRect(child), (RECT{104, 120, 114, 130}));
  EXPECT_EQ(WindowFromPoint(POINT{105, 121}), child.hwnd());

  // A frame change asks again; the default keeps the client area equal to the window.
  framed = false;
  window.ClearMessages();
  // The flags make the call ignore its position, size and order arguments, so the zeros change
  // nothing and just the frame is asked for again.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_EQ(window.Count(WM_NCCALCSIZE), 1u);
  EXPECT_EQ(window.messages(WM_NCCALCSIZE)[0].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(ClientRect(window), (RECT{0, 0, 400, 300}));
  // The child keeps its place relative to the client area, so it moves on the screen when the
  // client origin goes back to the window's corner.
  EXPECT_EQ(WindowRect(child), (RECT{100, 100, 110, 110}));
  // The client area grew and moved though the window did not.
  ASSERT_EQ(window.Count(WM_SIZE), 1u);
  EXPECT_EQ(window.messages(WM_SIZE)[0].lParam, MAKELPARAM(400, 300));
  ASSERT_EQ(window.Count(WM_MOVE), 1u);
  // WM_MOVE gives the client origin on the screen, which is why it comes although the window's own
  // corner stayed at (100, 100).
  EXPECT_EQ(window.messages(WM_MOVE)[0].lParam, MAKELPARAM(100, 100));
  // A frame change that leaves the client area alone sends neither.
  window.ClearMessages();
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(window.Count(WM_SIZE) + window.Count(WM_MOVE), 0u);
}

TEST(UserSizeMove, TrackingSizesBoundTheSizeOfOverlappedAndSizableTopLevelWindowsOnly) {
  struct Case {
    DWORD style;
    bool bounded;
  };
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, true},
      {WS_POPUP | WS_THICKFRAME, true},
      {WS_POPUP, false},
  };
  for (const Case& c : cases) {
    // The handler gives the same limits for every style, so a difference in the results comes from
    // the system's choice to apply them.
    TestWindow window(
        [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          if (m == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(l);
            info->ptMinTrackSize = POINT{200, 100};
            info->ptMaxTrackSize = POINT{500, 400};
            return 0;
          }
          return DefWindowProcW(h, m, w, l);
        },
        {.style = c.style, .width = 50, .height = 50});
    // The limits already hold at creation: 50 x 50 is raised to 200 x 100, while the plain popup
    // keeps its size.
    EXPECT_EQ(WindowRect(window), c.bounded ? (RECT{0, 0, 200, 100}) : (RECT{0, 0, 50, 50})) << c.style;
    SetWindowPos(window, nullptr, 0, 0, 900, 20, SWP_NOMOVE | SWP_NOZORDER);
    // Width and height are limited separately: of 900 x 20 the width is cut to 500 and the height
    // raised to 100.
    EXPECT_EQ(WindowRect(window), c.bounded ? (RECT{0, 0, 500, 100}) : (RECT{0, 0, 900, 20})) << c.style;
  }
}

}  // namespace

namespace {

// Maximizing covers the work area with the frame outside it and says so in WM_SIZE; restoring
// gives the earlier rectangle back; a window minimized from the maximized state comes back
// maximized.
TEST(UserSizeMove, MaximizeCoversTheWorkAreaAndRestoreBringsThePlacementBack) {
  TestWindow window({.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200});
  const RECT normal = WindowRect(window);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);

  window.ClearMessages();
  ShowWindow(window, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(window));
  EXPECT_EQ(WindowRect(window), (RECT{work.left - fx, work.top - fy, work.right + fx, work.bottom + fy}));
  const auto sizes = window.messages(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  // The last WM_SIZE is the one that counts; others may come before it.
  EXPECT_EQ(sizes.back().wParam, WPARAM(SIZE_MAXIMIZED));
  EXPECT_GE(window.Count(WM_GETMINMAXINFO), 1u);
  WINDOWPLACEMENT placement{sizeof(placement)};
  GetWindowPlacement(window, &placement);
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
  // While the window is maximised the placement still holds the earlier rectangle, the one that
  // SW_RESTORE goes back to.
  EXPECT_EQ(placement.rcNormalPosition, normal);

  ShowWindow(window, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(window));
  EXPECT_EQ(WindowRect(window), normal);
  EXPECT_EQ(window.messages(WM_SIZE).back().wParam, WPARAM(SIZE_RESTORED));

  ShowWindow(window, SW_MAXIMIZE);
  ShowWindow(window, SW_MINIMIZE);
  GetWindowPlacement(window, &placement);
  // Read while the window is minimised: the flag remembers that it was maximised before.
  // SW_RESTORE follows it and maximises again, and SW_SHOWNORMAL then leads back to the normal
  // rectangle.
  EXPECT_EQ(placement.flags, UINT(WPF_RESTORETOMAXIMIZED));
  ShowWindow(window, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(window));
  ShowWindow(window, SW_SHOWNORMAL);
  EXPECT_EQ(WindowRect(window), normal);

  // A window that keeps its size smaller through WM_GETMINMAXINFO gets that size.
  TestWindow limited(
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMaxSize = POINT{400, 300};
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 10, .y = 10, .width = 100, .height = 100});
  ShowWindow(limited, SW_SHOWMAXIMIZED);
  const RECT r = WindowRect(limited);
  // The maximum size is given in terms of the whole screen, so what the work area lacks in width
  // is taken off it. With a work area as wide as the screen the result is 400; with one 60 pixels
  // narrower it would be 340.
  EXPECT_EQ(r.right - r.left, 400 - (GetSystemMetrics(SM_CXSCREEN) - (work.right - work.left)));
}

// The same message toggles between the two states, and the hit code in wParam decides whether it
// acts at all. The second point lies higher because the maximised window begins at the top of the
// work area.
TEST(UserSizeMove, ADoubleClickOnTheCaptionMaximizesAndRestores) {
  TestWindow window({.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200});
  SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(200, 110));
  EXPECT_TRUE(IsZoomed(window));
  SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(200, 10));
  EXPECT_FALSE(IsZoomed(window));
  SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCLIENT, MAKELPARAM(200, 110));  // elsewhere: nothing
  EXPECT_FALSE(IsZoomed(window));
}

}  // namespace
