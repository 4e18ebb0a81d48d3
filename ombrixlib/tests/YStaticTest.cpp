/*
 * Tests the text label control: alignment, underline, and the commands it sends when clicked. The
 * drawing tests let OnPaint draw into a memory bitmap and read the pixels, comparing them with
 * text sizes measured in the same font that the fake resource manager hands out as the default.
 * The click test injects mouse input and reads the WM_COMMAND messages that the parent window
 * collects in g_commands.
 */
#include "ombrixlib/YStatic.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FakeClient.h"
#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/GdiTesting.h"
#include "platform/testing/TestWindow.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeResourceManager;

struct Command {
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Command> g_commands;

// Collects the commands of the labels and paints a white background, so labels are shown on a
// known colour.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_commands.push_back(Command{wParam, lParam});
  if (msg == WM_ERASEBKGND) {
    // Larger than the parent window is wide, so the fill does not depend on its exact size. The
    // return value 1 tells the system that the background is done.
    RECT r{0, 0, 1000, 1000};
    FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class YStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    YyxInit(&client_, nullptr);
    auto* resources = new FakeResourceManager;
    // A negative height asks for characters of 12 pixels without the extra leading of the line.
    // The same font serves TextSize, so measured and drawn text agree.
    font_ = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    resources->defaultFont = font_;
    resources->AttachTo(client_);
    // Drops the test's own reference. From here on the client's keeps the resource manager alive.
    resources->Release();
    parentWindow_.emplace(
        &ParentProc, tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 400});
    parent_ = *parentWindow_;
  }
  void TearDown() override {
    DestroyWindow(parent_);
    YyxTerminate();
    // The font goes last, after the window and the library that may still be using it.
    DeleteObject(font_);
  }
  // Measures without the terminator and puts the old font back before the DC is released.
  SIZE TextSize(const char16_t* text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE s{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return s;
  }
  // The bounds of what OnPaint drew in black on white.
  RECT InkOf(YStatic& label, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC, because a new memory DC holds a monochrome bitmap and
    // would yield a monochrome one.
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, width, height};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    label.OnPaint(mem);
    // Starts inside out, so the first inked pixel sets all four sides. Right and bottom lie one
    // past the last pixel, and a label that draws nothing returns these start values.
    RECT ink{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (GetPixel(mem, x, y) != RGB(255, 255, 255)) {
          ink.left = std::min<LONG>(ink.left, x);
          ink.top = std::min<LONG>(ink.top, y);
          ink.right = std::max<LONG>(ink.right, x + 1);
          ink.bottom = std::max<LONG>(ink.bottom, y + 1);
        }
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ink;
  }

  tw::testing::ScopedTestFont testFont_;
  FakeClient client_;
  HFONT font_ = nullptr;
  HWND parent_ = nullptr;
  std::optional<tw::testing::TestWindow> parentWindow_;  // owns parent_
};

TEST_F(YStaticTest, DrawStateAlignsTheTextAndCentringIgnoresTheMargin) {
  const SIZE text = TextSize(u"Label");
  struct Case {
    unsigned state;
    // The margin of 30 moves only text that is aligned left. Centred and right-aligned text is
    // placed in the full width of 200, as if no margin were set.
    int margin;
    int left;  // where the text box starts
    int top;
  } cases[] = {
      {YStatic::DS_NORMAL, 30, 30, 0},
      {YStatic::DS_CENTER | YStatic::DS_VCENTER, 30, (200 - text.cx) / 2, (60 - text.cy) / 2},
      {YStatic::DS_RIGHT | YStatic::DS_BOTTOM, 30, 200 - text.cx, 60 - text.cy},
      // Without composited painting a glowing label still shows its text, plainly.
      {YStatic::DS_GLOW, 30, 30, 0},
  };
  for (const Case& c : cases) {
    YStatic label;
    RECT place{0, 0, 200, 60};
    ASSERT_TRUE(label.Create(u"Label", WS_CHILD | WS_VISIBLE, &place, parent_, 5,
                             static_cast<YStatic::EDrawState>(c.state)));
    label.SetMargin(c.margin);
    const RECT ink = InkOf(label, 200, 60);
    EXPECT_GE(ink.left, c.left) << c.state;
    // Allows 3 pixels because the first letter's ink may begin a little inside its text box.
    EXPECT_LE(ink.left, c.left + 3) << c.state;
    EXPECT_GE(ink.top, c.top) << c.state;
    EXPECT_LE(ink.bottom, c.top + text.cy) << c.state;
    label.DestroyWindow();
  }
}

TEST_F(YStaticTest, UnderlineRunsUnderTheTextInItsColour) {
  YStatic label;
  RECT place{0, 0, 200, 40};
  ASSERT_TRUE(label.Create(u"Link", WS_CHILD | WS_VISIBLE, &place, parent_, 5, YStatic::DS_NORMAL));
  label.SetStaticColor(RGB(0, 0, 200));
  label.SetUnderline(true);
  const SIZE text = TextSize(u"Link");
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 40);
  HGDIOBJ old = SelectObject(mem, bmp);
  label.OnPaint(mem);
  // The line lies just below the text box and is as wide as the text: it covers column 0 and the
  // last column of the text, but has ended 2 columns past it. No margin is set, so the text starts
  // at 0.
  EXPECT_EQ(GetPixel(mem, 0, text.cy + 1), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(mem, text.cx - 1, text.cy + 1), RGB(0, 0, 200));
  EXPECT_NE(GetPixel(mem, text.cx + 2, text.cy + 1), RGB(0, 0, 200));
  EXPECT_EQ(GetTextColor(mem), RGB(0, 0, 0));  // the DC is left as it was
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

TEST_F(YStaticTest, ClicksNearTheTextAreReportedAsOnIt) {
  YStatic label;
  RECT place{10, 10, 310, 40};
  ASSERT_TRUE(label.Create(u"Open the page", WS_CHILD | WS_VISIBLE | 0x0100 /* SS_NOTIFY */, &place, parent_, 5,
                           YStatic::DS_NORMAL));
  const SIZE text = TextSize(u"Open the page");
  // Takes x in the window's own coordinates and turns it into a screen position, as injected input
  // needs. Height 15 lies inside the label, which is 30 high.
  auto click = [&](HWND window, int x) {
    POINT screen{x, 15};
    ClientToScreen(window, &screen);
    tw::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON, 0);
    tw::InjectMouse(WM_LBUTTONUP, screen, 0, 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  };
  click(label.GetHwnd(), text.cx + 10);
  click(label.GetHwnd(), text.cx + 25);
  ASSERT_EQ(g_commands.size(), 2u);
  // The high word tells whether the click counts as on the text: 10 past its end still does, 25
  // past it does not. The low word is 0 in both commands although the label was created with the
  // id 5.
  EXPECT_EQ(g_commands[0].wParam, 0x10000u);
  EXPECT_EQ(g_commands[0].lParam, reinterpret_cast<LPARAM>(label.GetHwnd()));
  EXPECT_EQ(g_commands[1].wParam, 0u);

  // The second label uses the same place, so the first has to go or the two would overlap under
  // the pointer.
  label.DestroyWindow();
  YStatic quiet;
  ASSERT_TRUE(quiet.Create(u"Quiet", WS_CHILD | WS_VISIBLE, &place, parent_, 6, YStatic::DS_NORMAL));
  click(quiet.GetHwnd(), 5);
  EXPECT_EQ(g_commands.size(), 2u);  // without the notify style nothing is reported
}

}  // namespace
