/*
 * Drives the skinned window frame through the messages a window would receive: creation, size
 * calculation, hit testing, mouse, painting, settings and timers. A fake skin supplies small known
 * part sizes, so the expected coordinates can be worked out by hand, and it logs what it was asked
 * to draw. The fixture owns one popup window and builds the manager on first use; messages go
 * through a helper that reports whether the manager handled them. Tests change the skin, window
 * style, registry or clock first and then send the message that makes the manager look again.
 */
#include "ombrixlib/YFrameSkinManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHostModules.h"
#include "IniTestSupport.h"
#include "ombrixlib/YToolTipCtrl.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/VirtualClock.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeSkinManager;

// A skin with a frame: a thin top edge under a 30-pixel caption, 4-pixel side and bottom edges,
// 8-pixel corners, and three 24 by 20 caption buttons placed from the caption's right end.
class FrameSkin : public FakeSkinManager {
 public:
  FrameSkin() {
    answers["IsFrameSkinEnabled"] = true;
    numbers["GetSystemButtonPosition"] = 2;
  }
  // Negative values count from the caption's right end: -82 in the 500-pixel window puts the
  // button's left edge at 418. It can be changed, because the minimum window width depends on it.
  LONG minimizeLeft = -82;
  struct ButtonDrawing {
    UINT command;
    DWORD state;
  };
  // Filled in drawing order and never emptied here; a test clears it before the painting it wants
  // to look at.
  std::vector<ButtonDrawing> buttonDrawings;
  bool makeRegion = false;
  bool paintClose = false;  // fills the close button red where it is drawn
  // The base call comes first so that the request is logged even when no region is made; its own
  // answer is dropped. The region is 10 pixels narrower than the window, so a test can tell it
  // from a plain full rectangle: 500 gives 490.
  bool STDMETHODCALLTYPE CreateFrameRegion(HRGN* region, const RECT* windowRect) override {
    FakeSkinManager::CreateFrameRegion(region, windowRect);
    if (!makeRegion) return false;
    *region = CreateRectRgn(0, 0, windowRect->right - 10, windowRect->bottom);
    return true;
  }
  // The state is noted before anything is painted. The red fill covers exactly the rectangle
  // handed in, which lets a test find the button again by its pixels.
  bool STDMETHODCALLTYPE DrawCaptionButton(HDC dc, const RECT* rect, UINT command, DWORD state) override {
    buttonDrawings.push_back({command, state});
    if (paintClose && command == SC_CLOSE) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, rect, red);
      DeleteObject(red);
    }
    return FakeSkinManager::DrawCaptionButton(dc, rect, command, state);
  }
  // The index selects the frame part: 0 and 4 are 4 high, 2 and 6 are 4 wide, 3 and 5 are the 8 by
  // 8 corners, and 1 and 7 are the corners 30 high that give the caption its height. An index
  // outside 0 to 7 is refused and leaves the rectangle untouched.
  bool STDMETHODCALLTYPE GetFramePartRect(RECT* rect, int part) override {
    static const SIZE sizes[8] = {{10, 4}, {8, 30}, {4, 10}, {8, 8}, {10, 4}, {8, 8}, {4, 10}, {8, 30}};
    if (part < 0 || part > 7) return false;
    *rect = RECT{0, 0, sizes[part].cx, sizes[part].cy};
    return true;
  }
  bool STDMETHODCALLTYPE GetCaptionButtonRect(RECT* rect, UINT command) override {
    LONG left;
    switch (command) {
      case SC_CLOSE: left = -30; break;
      case SC_MAXIMIZE:
      // Maximize and restore share one place, since a window shows one or the other.
      case SC_RESTORE: left = -56; break;
      case SC_MINIMIZE: left = minimizeLeft; break;
      default: return false;
    }
    *rect = RECT{left, 4, left + 24, 24};
    return true;
  }
};

// The protected state a test sets up directly.
class TestFrameSkinManager : public YFrameSkinManager {
 public:
  using YFrameSkinManager::m_bWindowArrangementActive;
  using YFrameSkinManager::m_pToolTip;
  using YFrameSkinManager::m_uAutoHideEdges;
  using YFrameSkinManager::m_uTitleTextHeight;
};

// Stands in for the window's own processing. The context carries the window handle, so the same
// function serves whichever window the message was sent to.
bool DefaultProcessing(void* context, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = DefWindowProcW(static_cast<HWND>(context), message, wParam, lParam);
  return true;
}

class YFrameSkinManagerTest : public ::testing::Test {
 protected:
  // The skin is attached before the library starts, so it is there from the first look-up. The
  // window is a popup without borders at (100, 100), 500 by 400: its client area starts at its top
  // left corner, and it covers 100 to 600 by 100 to 500 on the screen. Most expected coordinates
  // below rest on these numbers.
  void SetUp() override {
    skin_ = new FrameSkin;
    skin_->AttachTo(client_);
    YyxInit(&client_, nullptr);
    window_ = CreateWindowExW(0, u"STATIC", u"Frame", WS_POPUP | WS_VISIBLE, 100, 100, 500, 400, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  // The manager goes before the window it handles, and the window before the library shuts down.
  // The reference from new is kept until the last line, so skin_ stays valid through all of this.
  void TearDown() override {
    manager_.reset();
    DestroyWindow(window_);
    YyxTerminate();
    skin_->Release();
  }
  // A manager that took the window and placed its buttons.
  TestFrameSkinManager& Manager() {
    // Built on first use, so a test can change the skin's answers beforehand. UpdateCaption must
    // follow OnWindowCreate here, because the button rectangles are read straight afterwards.
    if (!manager_) {
      manager_ = std::make_unique<TestFrameSkinManager>();
      manager_->OnWindowCreate(window_);
      manager_->UpdateCaption();
    }
    return *manager_;
  }
  // Returns whether the manager handled the message; the message's own result goes to the optional
  // pointer. Without a window argument the fixture's window is the target, and the target also
  // serves as the context for default processing.
  bool Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr, HWND window = nullptr) {
    LRESULT ignored = 0;
    HWND target = window ? window : window_;
    return Manager().WindowProc(target, message, wParam, lParam, &DefaultProcessing, target,
                                result ? result : &ignored);
  }
  // The centre of a caption button, in screen coordinates.
  POINT ButtonCentre(UINT id) {
    // Button rectangles are relative to the window, so its origin of 100 is added. Close spans 470
    // to 494 by 4 to 24, which gives (582, 114).
    const RECT r = Manager().GetSysButton(id)->GetRect();
    return POINT{100 + (r.left + r.right) / 2, 100 + (r.top + r.bottom) / 2};
  }
  static LPARAM Packed(POINT p) { return MAKELPARAM(p.x, p.y); }
  POINT ToClient(POINT screen) {
    ScreenToClient(window_, &screen);
    return screen;
  }
  // The posted messages of the given kind, taken off the queue.
  std::vector<MSG> Posted(UINT message) {
    // Filters by window and by message, so other queued messages stay where they are.
    std::vector<MSG> found;
    MSG msg;
    while (PeekMessageW(&msg, window_, message, message, PM_REMOVE)) found.push_back(msg);
    return found;
  }

  FakeClient client_;
  FrameSkin* skin_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<TestFrameSkinManager> manager_;
};

// The first message makes the fixture's window the managed one. The second window then gets false
// for the same kinds of message, although the skin still has a frame.
TEST_F(YFrameSkinManagerTest, OnlyTheFirstWindowWithAFrameSkinIsHandled) {
  HWND second = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 700, 100, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  LRESULT result = 0;
  EXPECT_TRUE(Send(WM_ERASEBKGND, 0, 0, &result));
  EXPECT_EQ(result, 1);
  for (UINT message : {UINT(WM_ERASEBKGND), UINT(WM_NCHITTEST), UINT(WM_NCPAINT), UINT(WM_ACTIVATE),
                       UINT(WM_NCCALCSIZE), UINT(WM_SIZE)})
    EXPECT_FALSE(Send(message, 0, MAKELPARAM(750, 150), nullptr, second)) << message;
  DestroyWindow(second);

  // Without a frame in the skin nothing is handled.
  skin_->answers["IsFrameSkinEnabled"] = false;
  EXPECT_FALSE(Send(WM_ERASEBKGND, 0, 0));
  EXPECT_FALSE(Manager().IsFrameSkinEnabled());
}

TEST_F(YFrameSkinManagerTest, FrameAndCaptionGeometryComeFromTheSkinParts) {
  RECT frame{}, caption{};
  Manager().GetFrameRect(&frame);
  Manager().GetCaptionRect(&caption);
  EXPECT_EQ(frame.left, 4);
  EXPECT_EQ(frame.top, 4);
  EXPECT_EQ(frame.right, 4);
  EXPECT_EQ(frame.bottom, 4);
  EXPECT_EQ(caption.right, 500);
  EXPECT_EQ(caption.bottom, 30);
  // The buttons sit at the caption's right end, by the skin's offsets.
  const RECT close = Manager().GetSysButton(YSysButton::kClose)->GetRect();
  EXPECT_EQ(close.left, 470);
  EXPECT_EQ(close.top, 4);
  EXPECT_EQ(close.right, 494);
  // An unknown id gives null, so callers have to pass one of the button ids.
  EXPECT_EQ(Manager().GetSysButton(99), nullptr);

  // Without the standard frame metrics of a headless window, a normal window's client edges
  // move by the skin's borders and the caption; the default processing runs after.
  RECT proposed{100, 100, 600, 500};
  // Each edge moves one pixel further than the skin's part: left 100 + 4 + 1 = 105, top 100 + 30 +
  // 1 = 131, right 600 - 4 - 1 = 595, bottom 500 - 4 - 1 = 495.
  EXPECT_FALSE(Manager().OnNcCalcSize(true, &proposed));
  EXPECT_EQ(proposed.left, 105);
  EXPECT_EQ(proposed.top, 131);
  EXPECT_EQ(proposed.right, 595);
  EXPECT_EQ(proposed.bottom, 495);
}

// The points are screen coordinates in a window that starts at (100, 100). (105, 101) is 5 pixels
// in from the left: past the 4-pixel side edge but inside the 8-pixel corner, so it must count as
// top left. (300, 115) is 15 pixels down, inside the 30-pixel caption.
TEST_F(YFrameSkinManagerTest, HitTestingFindsButtonsCaptionAndBorders) {
  Manager();
  struct Case {
    POINT screen;
    LRESULT code;  // 0: left to the window
  } cases[] = {
      {ButtonCentre(YSysButton::kClose), YSysButton::kClose},
      {ButtonCentre(YSysButton::kMaximize), YSysButton::kMaximize},
      {ButtonCentre(YSysButton::kMinimize), YSysButton::kMinimize},
      {{300, 115}, HTCAPTION},
      {{300, 101}, HTTOP},
      {{105, 101}, HTTOPLEFT},
      {{595, 101}, HTTOPRIGHT},
      {{101, 300}, HTLEFT},
      {{599, 300}, HTRIGHT},
      {{300, 499}, HTBOTTOM},
      {{101, 499}, HTBOTTOMLEFT},
      {{599, 499}, HTBOTTOMRIGHT},
      {{300, 300}, 0},
  };
  for (const Case& c : cases) {
    // Starts from a value that no case expects, so an answer that was not written shows up.
    LRESULT code = -5;
    const bool handled = Send(WM_NCHITTEST, 0, Packed(c.screen), &code);
    EXPECT_EQ(handled, c.code != 0) << c.screen.x << "," << c.screen.y;
    if (handled) {
      EXPECT_EQ(code, c.code) << c.screen.x << "," << c.screen.y;
    }
  }
  // A maximized window has no borders to drag, and its caption acts as client area unless the
  // user arranges windows by dragging them.
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_MAXIMIZE);
  EXPECT_EQ(Manager().OnNcHitTest(POINT{300, 115}), HTCLIENT);
  EXPECT_EQ(Manager().OnNcHitTest(POINT{101, 300}), 0);
  Manager().m_bWindowArrangementActive = true;
  EXPECT_EQ(Manager().OnNcHitTest(POINT{300, 115}), HTCAPTION);
}

// Moving the minimize button further left asks for a wider window: an offset of -100 needs 150
// where -40 needs 123. The manager already exists in the second round and no caption update is
// sent, so the offset must be read from the skin when the size is asked for.
TEST_F(YFrameSkinManagerTest, MinimumTrackingSizeFollowsTheMinimizeButton) {
  const struct {
    LONG minimizeLeft;
    LONG width;
  } cases[] = {{-40, 123}, {-100, 150}};
  for (const auto& c : cases) {
    skin_->minimizeLeft = c.minimizeLeft;
    MINMAXINFO info{};
    Manager().OnGetMinMaxInfo(&info);
    EXPECT_EQ(info.ptMinTrackSize.x, c.width) << c.minimizeLeft;
    EXPECT_EQ(info.ptMinTrackSize.y, 30 + 4);  // the top-left corner and the bottom edge
  }
}

TEST_F(YFrameSkinManagerTest, MaximizedSizeKeepsClearOfAutoHideTaskBars) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const struct {
    UINT edges;
    RECT expected;  // position, then position plus size
  } cases[] = {
      {0, work},
      {8, {work.left, work.top, work.right, work.bottom - 2}},
      {4, {work.left, work.top + 2, work.right, work.bottom}},
      {1 | 2, {work.left + 2, work.top, work.right - 2, work.bottom}},
  };
  for (const auto& c : cases) {
    // Sets the edge bits directly, so this test covers the arithmetic alone. Each set edge gives
    // up 2 pixels: 8 takes them from the bottom and leaves the position, 4 moves the top down by 2
    // and shortens the height by 2, and 1 | 2 moves the left by 2 and narrows the width by 4.
    Manager().m_uAutoHideEdges = c.edges;
    MINMAXINFO info{};
    EXPECT_FALSE(Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)));  // the window goes on
    EXPECT_EQ(info.ptMaxPosition.x, c.expected.left) << c.edges;
    EXPECT_EQ(info.ptMaxPosition.y, c.expected.top) << c.edges;
    EXPECT_EQ(info.ptMaxSize.x, c.expected.right - c.expected.left) << c.edges;
    EXPECT_EQ(info.ptMaxSize.y, c.expected.bottom - c.expected.top) << c.edges;
  }
}

// Waits for SHAppBarMessage to answer from the platform's task-bar model.
TEST_F(YFrameSkinManagerTest, AutoHideTaskBarsAreReadWithTheSettings) {
  const struct {
    UINT edge;
    bool autoHide;
    POINT position;
    POINT lessSize;  // how much smaller than the work area
  } cases[] = {
      {ABE_BOTTOM, true, {0, 0}, {0, 2}},
      {ABE_TOP, true, {0, 2}, {0, 2}},
      {ABE_LEFT, true, {2, 0}, {2, 0}},
      {ABE_BOTTOM, false, {0, 0}, {0, 0}},  // a bar that stays leaves the work area as it is
  };
  for (const auto& c : cases) {
    tw::TaskBarModel bar;
    bar.edge = c.edge;
    bar.autoHide = c.autoHide;
    tw::SetTaskBarModel(bar);
    // The bars are read again on this message, so the model has to be in place before it is sent.
    // The last case follows one with a hiding bar at the left, so it also shows that old edge bits
    // are cleared.
    Send(WM_SETTINGCHANGE, 0, 0);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    MINMAXINFO info{};
    Manager().OnGetMinMaxInfo(&info);
    EXPECT_EQ(info.ptMaxPosition.x, work.left + c.position.x) << c.edge;
    EXPECT_EQ(info.ptMaxPosition.y, work.top + c.position.y) << c.edge;
    EXPECT_EQ(info.ptMaxSize.x, work.right - work.left - c.lessSize.x) << c.edge;
    EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top - c.lessSize.y) << c.edge;
  }
}

TEST_F(YFrameSkinManagerTest, ACaptionButtonCommandsOnlyWhenPressedAndReleasedOverIt) {
  const struct {
    UINT pressed, released;
    bool maximized;
    WPARAM command;  // 0: nothing posted
  } cases[] = {
      {YSysButton::kClose, YSysButton::kMaximize, false, 0},
      {YSysButton::kClose, YSysButton::kClose, false, SC_CLOSE},
      {YSysButton::kMaximize, YSysButton::kMaximize, false, SC_MAXIMIZE},
      {YSysButton::kMaximize, YSysButton::kMaximize, true, SC_RESTORE},
      {YSysButton::kMinimize, YSysButton::kMinimize, false, SC_MINIMIZE},
  };
  for (const auto& c : cases) {
    const LONG style = GetWindowLongW(window_, GWL_STYLE);
    SetWindowLongW(window_, GWL_STYLE, c.maximized ? (style | WS_MAXIMIZE) : (style & ~WS_MAXIMIZE));
    // Places the buttons again for the changed style before their rectangles are used for the
    // mouse points.
    Manager().UpdateCaption();
    const POINT press = ButtonCentre(c.pressed);
    // The move comes first, as with a real mouse: it makes the button hot and takes the capture
    // that the later release depends on.
    Send(WM_NCMOUSEMOVE, c.pressed, Packed(press));
    EXPECT_EQ(GetCapture(), window_);  // a hot button keeps the mouse
    Send(WM_NCLBUTTONDOWN, c.pressed, Packed(press));
    EXPECT_TRUE(Manager().GetSysButton(c.pressed)->m_bPressed);
    // With the mouse captured, the release arrives as a client message with client coordinates,
    // not as WM_NCLBUTTONUP. Pressing close and releasing over maximize must end the press, free
    // the mouse and post nothing.
    Send(WM_LBUTTONUP, 0, Packed(ToClient(ButtonCentre(c.released))));
    EXPECT_FALSE(Manager().GetSysButton(c.pressed)->m_bPressed);
    EXPECT_EQ(GetCapture(), nullptr);
    // The command is posted, not sent, so it is looked for in the queue. Taking it off also keeps
    // it from being counted in the next case.
    const std::vector<MSG> commands = Posted(WM_SYSCOMMAND);
    if (!c.command) {
      EXPECT_TRUE(commands.empty()) << c.pressed << "->" << c.released;
      continue;
    }
    ASSERT_EQ(commands.size(), 1u) << c.pressed;
    EXPECT_EQ(commands[0].wParam, c.command);
  }
}

TEST_F(YFrameSkinManagerTest, HoverMakesAButtonHotAndLeavingReleasesTheMouse) {
  // The hit code passed along is 0, so the button has to be found from the screen point.
  Send(WM_NCMOUSEMOVE, 0, Packed(ButtonCentre(YSysButton::kMinimize)));
  EXPECT_TRUE(Manager().GetSysButton(YSysButton::kMinimize)->m_bHot);
  Send(WM_NCMOUSEMOVE, 0, Packed(ButtonCentre(YSysButton::kClose)));
  EXPECT_FALSE(Manager().GetSysButton(YSysButton::kMinimize)->m_bHot);
  EXPECT_TRUE(Manager().GetSysButton(YSysButton::kClose)->m_bHot);
  // A point in the middle of the window, away from the caption: the hot button goes out and the
  // capture must end with it, or the window would keep receiving mouse input meant for others.
  Send(WM_NCMOUSEMOVE, 0, MAKELPARAM(300, 300));
  EXPECT_FALSE(Manager().GetSysButton(YSysButton::kClose)->m_bHot);
  EXPECT_EQ(GetCapture(), nullptr);
  // A disabled button does not light up.
  Manager().GetSysButton(YSysButton::kClose)->m_bEnabled = false;
  Send(WM_NCMOUSEMOVE, 0, Packed(ButtonCentre(YSysButton::kClose)));
  EXPECT_FALSE(Manager().GetSysButton(YSysButton::kClose)->m_bHot);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(YFrameSkinManagerTest, ApplyingTheSkinTakesTheCaptionAwayAndAsksForTheRegion) {
  // The popup has no caption of its own, so the style is added first to make its removal visible.
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_CAPTION);
  skin_->answers["CreateFrameRegion"] = false;
  // The message is reported as not handled although the style was changed, so the window still
  // runs its own creation.
  EXPECT_FALSE(Send(WM_NCCREATE, 0, 0));
  EXPECT_FALSE(GetWindowLongW(window_, GWL_STYLE) & WS_CAPTION);
  const auto regions = skin_->CallsOf("CreateFrameRegion");
  ASSERT_FALSE(regions.empty());
  // The window is at (100, 100), yet the right side is 500 and the bottom 400: the skin gets a
  // rectangle measured from the window's own corner.
  EXPECT_EQ(regions.back().rect.right, 500);
  EXPECT_EQ(regions.back().rect.bottom, 400);
  ASSERT_NE(Manager().GetSysButton(YSysButton::kClose), nullptr);

  // Leaving the skin puts the standard caption back and drops the buttons.
  skin_->answers["IsFrameSkinEnabled"] = false;
  // The skin's answer is changed first, because this call is what makes the manager act on it.
  Manager().OnSkinChanged();
  EXPECT_TRUE(GetWindowLongW(window_, GWL_STYLE) & WS_CAPTION);
  EXPECT_EQ(Manager().GetSysButton(YSysButton::kClose), nullptr);
  RECT place{};
  GetWindowRect(window_, &place);
  EXPECT_EQ(place.right - place.left, 500);  // the frame recomputation leaves the size as it was

  // Full screen covers the monitor; drawing the frame is then left out.
  skin_->answers["IsFrameSkinEnabled"] = true;
  EXPECT_TRUE(Manager().OnClientFullScreenStateChanged(true));
  GetWindowRect(window_, &place);
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(place.bottom, GetSystemMetrics(SM_CYSCREEN));
  skin_->calls.clear();
  // Still reported as handled, so the standard frame is not drawn over the full screen either.
  EXPECT_TRUE(Send(WM_NCPAINT, 1, 0));
  EXPECT_TRUE(skin_->CallsOf("DrawTitleBar").empty());
  LRESULT answer = 0;
  RECT proposed{0, 0, 100, 100};
  // The proposed rectangle stays as it is at the top, so the client area takes the room the
  // caption had.
  EXPECT_TRUE(Send(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&proposed), &answer));
  EXPECT_EQ(proposed.top, 0);
}

// The height is read when the skin is applied, so each step changes the folder or file and then
// sends WM_NCCREATE again. The expected values run 0 without a folder, 12 from the file, and 12
// again where the file is absent, since a failed read must not reset the height.
TEST_F(YFrameSkinManagerTest, ApplyingTheSkinReadsTheTitleTextHeightOfTheSkinsSettings) {
  tw::testing::ScopedTempDir skinFolder;
  ombrixlib_test::WriteBytes(std::filesystem::path(skinFolder.path()) / "skin.ini",
                             "[Controls]\nTitleBarTextHeight=12\n");
  Manager();
  Send(WM_NCCREATE, 0, 0);
  EXPECT_EQ(Manager().m_uTitleTextHeight, 0u);  // no skin folder from the host
  client_.folders[3] = ombrixlib_test::Wide(skinFolder.path()) + u"/";
  Send(WM_NCCREATE, 0, 0);
  EXPECT_EQ(Manager().m_uTitleTextHeight, 12u);
  // A skin without the settings file keeps the height it had.
  std::filesystem::remove(std::filesystem::path(skinFolder.path()) / "skin.ini");
  tw::testing::ScopedTempDir emptyFolder;
  client_.folders[3] = ombrixlib_test::Wide(emptyFolder.path()) + u"/";
  Send(WM_NCCREATE, 0, 0);
  EXPECT_EQ(Manager().m_uTitleTextHeight, 12u);
}

TEST_F(YFrameSkinManagerTest, TheSkinsRegionShapesANormalWindowOnly) {
  skin_->makeRegion = true;
  // GetWindowRgn copies into a region that must already exist, hence the empty probe, which the
  // caller has to delete. ERROR means the window has no region and is reported as -1, so it cannot
  // be mistaken for an empty one of width 0.
  auto regionWidth = [&] {
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window_, probe);
    RECT box{};
    if (kind != ERROR) GetRgnBox(probe, &box);
    DeleteObject(probe);
    return kind == ERROR ? -1 : static_cast<int>(box.right - box.left);
  };
  EXPECT_TRUE(Manager().OnSetWindowRegion(500, 400));
  EXPECT_EQ(regionWidth(), 490);
  // A size change with a frame change asks again for the new size.
  WINDOWPOS position{window_, nullptr, 100, 100, 300, 200, SWP_FRAMECHANGED};
  // The window itself is still 500 wide; the new region follows the size in the WINDOWPOS, so 300
  // gives 290.
  Manager().OnWindowPosChanging(&position);
  EXPECT_EQ(regionWidth(), 290);
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_MAXIMIZE);
  // A maximized window gets no region, and the one set before has to go as well, or it would go on
  // clipping the window.
  EXPECT_FALSE(Manager().OnSetWindowRegion(500, 400));
  EXPECT_EQ(regionWidth(), -1);
}

TEST_F(YFrameSkinManagerTest, PaintingDrawsCaptionPartsAndButtonsInTheirStates) {
  Manager();
  Send(WM_NCMOUSEMOVE, 0, Packed(ButtonCentre(YSysButton::kClose)));
  skin_->calls.clear();
  skin_->buttonDrawings.clear();
  EXPECT_TRUE(Send(WM_NCPAINT, 1, 0));
  EXPECT_EQ(skin_->CallsOf("DrawTitleBar").size(), 1u);
  std::vector<long> parts;
  for (const auto& call : skin_->CallsOf("DrawFramePart")) parts.push_back(call.value);
  EXPECT_EQ(parts, (std::vector<long>{0, 7, 1, 6, 2, 4, 5, 3}));
  // Returns the last state drawn for a command, or 0xFFFFFFFF if it was not drawn, so a missing
  // button cannot pass as state 0.
  auto stateOf = [&](UINT command) {
    DWORD state = 0xFFFFFFFF;
    for (const auto& d : skin_->buttonDrawings)
      if (d.command == command) state = d.state;
    return state;
  };
  EXPECT_EQ(stateOf(SC_CLOSE), 16u);
  EXPECT_EQ(stateOf(SC_MAXIMIZE), 0u);
  EXPECT_EQ(stateOf(SC_MINIMIZE), 0u);

  // Pressed and hot; then an inactive window.
  Send(WM_NCLBUTTONDOWN, YSysButton::kClose, Packed(ButtonCentre(YSysButton::kClose)));
  skin_->buttonDrawings.clear();
  Send(WM_NCPAINT, 1, 0);
  // The button is hot and pressed at once; the pressed state wins and the hot value 16 is not
  // mixed in.
  EXPECT_EQ(stateOf(SC_CLOSE), 256u);
  // Released away from the button, which ends the press without a command before the inactive
  // state is checked.
  Send(WM_LBUTTONUP, 0, Packed(ToClient(POINT{300, 300})));
  LRESULT answer = 0;
  EXPECT_TRUE(Send(WM_NCACTIVATE, FALSE, 0, &answer));
  EXPECT_FALSE(Manager().IsWindowActive());
  skin_->buttonDrawings.clear();
  Send(WM_NCPAINT, 1, 0);
  EXPECT_EQ(stateOf(SC_CLOSE), 0x200000u);
  // A maximized window's middle button restores.
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_MAXIMIZE);
  skin_->buttonDrawings.clear();
  Send(WM_NCPAINT, 1, 0);
  EXPECT_EQ(stateOf(SC_RESTORE), 0x200000u);
}

// Compares the drawn pixels with hit testing, so the two cannot drift apart. In the normal window
// close covers columns 470 to 493, so screen x 570 and 593 must hit it while 569 and 594 must not.
// The scan uses row 14, the middle of a button from 4 to 24, which is screen row 114.
TEST_F(YFrameSkinManagerTest, CaptionButtonsAnswerWhereTheyAreDrawn) {
  skin_->paintClose = true;
  for (bool maximized : {false, true}) {
    const LONG style = GetWindowLongW(window_, GWL_STYLE);
    SetWindowLongW(window_, GWL_STYLE, maximized ? (style | WS_MAXIMIZE) : (style & ~WS_MAXIMIZE));
    Manager().UpdateCaption();
    HDC dc = GetWindowDC(window_);
    RECT all{0, 0, 500, 30};
    // White covers the red left from the previous round, so only the new painting is measured.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Send(WM_NCPAINT, 1, 0);
    int first = -1, last = -1;
    for (int x = 0; x < 500; ++x)
      if (GetPixel(dc, x, 14) == RGB(255, 0, 0)) {
        if (first < 0) first = x;
        last = x;
      }
    ReleaseDC(window_, dc);
    ASSERT_GE(first, 0) << maximized;
    EXPECT_EQ(last - first + 1, 24) << maximized;
    EXPECT_EQ(Manager().OnNcHitTest(POINT{100 + first, 114}), static_cast<int>(YSysButton::kClose)) << maximized;
    EXPECT_EQ(Manager().OnNcHitTest(POINT{100 + last, 114}), static_cast<int>(YSysButton::kClose)) << maximized;
    // The rectangle's right side is exclusive: one pixel past the last red one no longer belongs
    // to the button.
    EXPECT_NE(Manager().OnNcHitTest(POINT{100 + last + 1, 114}), static_cast<int>(YSysButton::kClose)) << maximized;
    EXPECT_NE(Manager().OnNcHitTest(POINT{100 + first - 1, 114}), static_cast<int>(YSysButton::kClose)) << maximized;
  }
}

TEST_F(YFrameSkinManagerTest, ToolTipTimersArmOverAButtonAndStopAwayFromIt) {
  tw::testing::VirtualClock clock;
  client_.mainWindow = window_;  // the tool tip's owner
  Manager();
  const POINT close = ButtonCentre(YSysButton::kClose);
  tw::InjectMouse(WM_MOUSEMOVE, close, 0, 0);  // the cursor, for the timer's look-up
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  Send(WM_MOUSEMOVE, 0, Packed(ToClient(close)));
  // Takes due timer messages off the queue and passes them through the manager until the wanted id
  // turns up, then returns whether it was handled. False also covers a timer that did not come
  // due, which is how the stopped timers are checked.
  auto timerDue = [&](UINT_PTR id) {
    MSG timer;
    while (PeekMessageW(&timer, window_, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      LRESULT result = 0;
      const bool handled = Send(WM_TIMER, timer.wParam, 0, &result);
      if (timer.wParam == id) return handled;
    }
    return false;
  };
  // At 999 ms the tip must not be due yet; 2 ms more makes 1001 and it is.
  clock.Advance(999);
  EXPECT_FALSE(timerDue(79));
  clock.Advance(2);
  EXPECT_TRUE(timerDue(79));  // shown: the auto-pop timer runs now
  ASSERT_NE(Manager().m_pToolTip, nullptr);
  EXPECT_EQ(std::u16string(Manager().m_pToolTip->GetText(1)),
            std::u16string(Manager().GetSysButton(YSysButton::kClose)->GetText(false).c_str()));
  clock.Advance(4001);
  EXPECT_TRUE(timerDue(77));
  // Away from the buttons both stop, and other timers are the window's.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(200, 200));
  // Longer than both waits checked above, so a timer still running would be due by now.
  clock.Advance(5000);
  EXPECT_FALSE(timerDue(79));
  EXPECT_FALSE(Send(WM_TIMER, 5, 0));
}

void WriteArrangement(const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminating zero, as REG_SZ data requires: a
  // one-character value takes (1 + 1) * 2 = 4 bytes.
  RegSetValueExW(key, u"WindowArrangementActive", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

TEST_F(YFrameSkinManagerTest, RightClickOnAMaximizedCaptionOpensTheSystemMenuOnlyWithoutArrangement) {
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_MAXIMIZE);
  Manager();
  const POINT caption{300, 115};
  const struct {
    const char16_t* setting;
    bool opens;
  } cases[] = {{u"0", true}, {u"1", false}};
  for (const auto& c : cases) {
    WriteArrangement(c.setting);
    // The registry value is read on this message, so it must be written before.
    Send(WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(Manager().m_bWindowArrangementActive, !c.opens);
    // A client message is used because the caption of a maximized window acts as client area while
    // arrangement is off.
    Send(WM_RBUTTONUP, 0, Packed(ToClient(caption)));
    const std::vector<MSG> menus = Posted(WM_POPUPSYSTEMMENU);
    ASSERT_EQ(menus.size(), c.opens ? 1u : 0u) << std::u16string(c.setting).size();
    if (c.opens) {
      // The click came in client coordinates, but the menu message carries the screen point.
      EXPECT_EQ(menus[0].lParam, Packed(caption));
    }
  }
  // A value that cannot be read leaves the flag as it was.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegDeleteValueW(key, u"WindowArrangementActive");
  RegCloseKey(key);
  // The last case left the flag set, so a failed read that cleared it would show here.
  Manager().OnSettingChangeImpl();
  EXPECT_TRUE(Manager().m_bWindowArrangementActive);

  // A normal window's client right click is its own.
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) & ~WS_MAXIMIZE);
  // Arrangement is switched off by hand, so the normal window state is the one thing left that can
  // keep the menu closed.
  Manager().m_bWindowArrangementActive = false;
  Send(WM_RBUTTONUP, 0, Packed(ToClient(caption)));
  EXPECT_TRUE(Posted(WM_POPUPSYSTEMMENU).empty());
}

// The texts are switched once per process, so each locale runs in a fresh one.
bool ButtonTextsAre(LCID locale, const std::u16string& close, const std::u16string& maximize,
                    const std::u16string& minimize, const std::u16string& restore) {
  // The locale has to be in force before the buttons are created, as their texts depend on it. No
  // window is needed: creating the buttons is enough to read the texts. Maximize is the one button
  // whose text changes with the window state.
  tw::testing::ScopedSystemSettings settings;
  settings->systemLcid = locale;
  settings->userLcid = locale;
  settings.Apply();
  YFrameSkinManager manager;
  manager.CreateSystemButton();
  auto text = [&](UINT id, bool maximized) { return std::u16string(manager.GetSysButton(id)->GetText(maximized).c_str()); };
  return text(YSysButton::kClose, false) == close && text(YSysButton::kClose, true) == close &&
         text(YSysButton::kMaximize, false) == maximize && text(YSysButton::kMaximize, true) == restore &&
         text(YSysButton::kMinimize, false) == minimize && text(YSysButton::kMinimize, true) == minimize;
}

TEST(YFrameSkinManagerTexts, JapaneseLocaleKeepsTheJapaneseButtonTextsOthersShowEnglish) {
  // The threadsafe style starts the test program anew for the child instead of just forking, so
  // texts already switched in this process are not carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child can report only through its exit code: 0 when the texts match and 1 otherwise. _Exit
  // ends it at once, without running exit handlers or static destructors.
  EXPECT_EXIT(std::_Exit(ButtonTextsAre(1041, u"閉じる", u"最大化", u"最小化", u"元に戻す (縮小)") ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(ButtonTextsAre(1033, u"Close", u"Maximize", u"Minimize", u"Restore Down") ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
