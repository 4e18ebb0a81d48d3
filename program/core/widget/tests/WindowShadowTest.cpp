#include "WindowShadow.h"

#include <cstdint>
#include <string>

#include "RendererTestSupport.h"
#include "WidgetFrameTestSupport.h"
#include "core_library/ScreenDpi.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::PumpMessages;

constexpr char16_t kDefinitions[] =
    u"<widgets><XmlWidget factory-id='Main' mainwindow='true' weight='1,1'>"
    u"<widget id='body' weight='1,1'/></XmlWidget></widgets>";

// The colours of the fixture picture's slices (opaque, 0xAARRGGBB).
constexpr std::uint32_t kTopLeft = 0xFFFF0000, kTop = 0xFF00FF00, kTopRight = 0xFF0000FF, kLeft = 0xFFFFFF00,
                        kRight = 0xFF00FFFF, kBottomLeft = 0xFFFF00FF, kBottom = 0xFF808080,
                        kBottomRight = 0xFFFF8000;

class WindowShadowTest : public WithVirtualClock, public WidgetFrameTest {
 protected:
  void SetUp() override {
    resources_.paths[WindowShadow::kPicture] = tw::Utf8ToUtf16(CORE_WIDGET_TEST_DATA "/WindowShadow.png");
    services_.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources_));
    services_.AddDefinitions(kDefinitions);
  }
  void TearDown() override {
    WidgetFrameTest::TearDown();
    services_.core.Remove("GraphicResourceService");
    SetScreenDpiOverride(0);
    ScreenDpi::Instance() = ScreenDpi{};
  }

  // The main window, shown, with its shadow shown as the restore animation's end shows it.
  XmlWidgetWindow* MakeMainWithShadow() {
    XmlWidgetWindow* window = MakeShown(u"MainWindow", u"Main");
    if (!window) return nullptr;
    clock_.Advance(250);
    PumpMessages();
    return window;
  }
  static HWND Shadow() { return FindWindowW(u"YzWindowShadow", nullptr); }
  // How far the shadow reaches beyond the window on each side; -1 while it is hidden.
  static RECT Margins(HWND window) {
    const HWND shadow = Shadow();
    if (!shadow || !IsWindowVisible(shadow)) return RECT{-1, -1, -1, -1};
    RECT owner{}, around{};
    GetWindowRect(window, &owner);
    GetWindowRect(shadow, &around);
    return RECT{owner.left - around.left, owner.top - around.top, around.right - owner.right,
                around.bottom - owner.bottom};
  }
  static void ExpectMargins(HWND window, int margin, const char* when) {
    const RECT m = Margins(window);
    EXPECT_EQ(m.left, margin) << when;
    EXPECT_EQ(m.top, margin) << when;
    EXPECT_EQ(m.right, margin) << when;
    EXPECT_EQ(m.bottom, margin) << when;
  }

  ResourceTable resources_;
};

TEST_F(WindowShadowTest, ShadowFollowsTheMainWindowAfterAMoveAndAfterARestoreAt96And144Dpi) {
  for (int dpi : {96, 144}) {
    SetScreenDpiOverride(dpi);
    XmlWidgetWindow* window = MakeMainWithShadow();
    ASSERT_TRUE(window);
    const HWND hwnd = window->Window();
    const int margin = dpi == 96 ? 17 : 25;
    ExpectMargins(hwnd, margin, "shown");

    SetWindowPos(hwnd, nullptr, 220, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ExpectMargins(hwnd, margin, "moved");

    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsWindowVisible(Shadow()));
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    clock_.Advance(249);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(Shadow()));  // the restore animation still runs
    clock_.Advance(10);  // the task service looks at its tasks every 10 ms
    PumpMessages();
    ExpectMargins(hwnd, margin, "restored");

    DestroyWindow(hwnd);
    made_.clear();
    PumpMessages();
  }
}

TEST_F(WindowShadowTest, ShadowIsPaintedFromTheSkinPictureWithItsCornersKeptAndItsEdgesStretched) {
  XmlWidgetWindow* window = MakeMainWithShadow();
  ASSERT_TRUE(window);
  tw::LayeredWindowContents contents;
  ASSERT_TRUE(tw::GetLayeredWindowContents(Shadow(), &contents));
  const int w = contents.size.cx, h = contents.size.cy;
  RECT owner{};
  GetWindowRect(window->Window(), &owner);
  ASSERT_EQ(w, owner.right - owner.left + 34);
  ASSERT_EQ(h, owner.bottom - owner.top + 34);
  auto at = [&](int x, int y) { return contents.pixels[static_cast<size_t>(y) * w + x]; };
  struct Probe {
    int x, y;
    std::uint32_t colour;
  } probes[] = {
      {0, 0, kTopLeft},       {24, 24, kTopLeft},         {25, 0, kTop},         {w / 2, 24, kTop},
      {w - 25, 0, kTopRight}, {w - 1, 24, kTopRight},     {0, 25, kLeft},        {24, h / 2, kLeft},
      {w - 1, h / 2, kRight}, {0, h - 1, kBottomLeft},    {w / 2, h - 1, kBottom}, {w - 1, h - 1, kBottomRight},
      {w / 2, h / 2, 0},  // the middle stays clear
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(WindowShadowTest, PressJustLeftOfTheMainWindowSizesItFromItsLeftEdge) {
  XmlWidgetWindow* window = MakeMainWithShadow();
  ASSERT_TRUE(window);
  const HWND hwnd = window->Window();
  RECT before{};
  GetWindowRect(hwnd, &before);
  const int middle = (before.top + before.bottom) / 2;
  const POINT press{before.left - 3, middle}, to{before.left - 13, middle};
  ASSERT_EQ(WindowFromPoint(press), Shadow());

  // The size loop takes the pointer's moves once it runs.
  static WPARAM command = 0;
  static WNDPROC previous = nullptr;
  static POINT target{};
  command = 0;
  target = to;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_SYSCOMMAND) command = wParam;
        if (message == WM_ENTERSIZEMOVE) {
          tw::InjectMouse(WM_MOUSEMOVE, target, MK_LBUTTON, 0);
          tw::InjectMouse(WM_LBUTTONUP, target, 0, 0);
        }
        return CallWindowProcW(previous, w, message, wParam, lParam);
      })));
  tw::InjectMouse(WM_LBUTTONDOWN, press, MK_LBUTTON, 0);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return command != 0; }));
  PumpMessages();
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));

  EXPECT_EQ(command, WPARAM(0xF001));
  RECT after{};
  GetWindowRect(hwnd, &after);
  EXPECT_EQ(after.left, before.left - 10);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.bottom, before.bottom);
  ExpectMargins(hwnd, 17, "sized");
}

TEST_F(WindowShadowTest, CursorOverTheBandRoundTheMainWindowSizesTheSideUnderIt) {
  XmlWidgetWindow* window = MakeMainWithShadow();
  ASSERT_TRUE(window);
  RECT o{};
  GetWindowRect(window->Window(), &o);
  const int midX = (o.left + o.right) / 2, midY = (o.top + o.bottom) / 2;
  struct Case {
    POINT at;
    LPCWSTR cursor;
  } cases[] = {
      {{midX, o.top - 2}, IDC_SIZENS},         {{midX, o.bottom + 2}, IDC_SIZENS},
      {{o.left - 2, midY}, IDC_SIZEWE},        {{o.right + 2, midY}, IDC_SIZEWE},
      {{o.left - 2, o.top - 2}, IDC_SIZENWSE}, {{o.right + 2, o.top - 2}, IDC_SIZENESW},
      {{o.left - 12, midY}, IDC_ARROW},
  };
  for (const Case& c : cases) {
    SetCursorPos(c.at.x, c.at.y);
    EXPECT_EQ(SendMessageW(Shadow(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Shadow()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.at.x << "," << c.at.y;
  }
}

TEST_F(WindowShadowTest, ResizeSideAtTellsCornersBeforeEdges) {
  const RECT owner{100, 100, 500, 400};
  struct Case {
    POINT at;
    int side;
  } cases[] = {
      {{97, 250}, WMSZ_LEFT},        {{95, 250}, WMSZ_LEFT},       {{94, 250}, 0},
      {{503, 250}, WMSZ_RIGHT},      {{300, 97}, WMSZ_TOP},        {{300, 402}, WMSZ_BOTTOM},
      {{97, 97}, WMSZ_TOPLEFT},      {{103, 97}, WMSZ_TOPLEFT},    {{502, 97}, WMSZ_TOPRIGHT},
      {{97, 402}, WMSZ_BOTTOMLEFT},  {{502, 403}, WMSZ_BOTTOMRIGHT}, {{300, 250}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowShadow::ResizeSideAt(owner, c.at), c.side) << c.at.x << "," << c.at.y;
}

}  // namespace
