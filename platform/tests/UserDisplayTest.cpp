// The display backend on a real X server: each test starts Xvfb, runs its windows in a child
// process of this binary on that server (test programs stay headless themselves) and looks at
// the server as a user or a window list would, with xdotool for input. And what the backend
// adds headless: the layered attributes and the window icons.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/stream.h"
#include "platform/gdi.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/module.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildOptions;
using tw::testing::ChildProcess;
using tw::testing::TestWindow;
using tw::testing::XvfbServer;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Paints the client area in one colour.
bool PaintIn(HWND hwnd, UINT message, COLORREF color) {
  if (message != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r{};
  GetClientRect(hwnd, &r);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  return true;
}

// A disc of that diameter, one rectangle a row.
HRGN DiscRegion(int diameter) {
  HRGN disc = CreateRectRgn(0, 0, 0, 0);
  const double radius = diameter / 2.0;
  for (int y = 0; y < diameter; ++y) {
    const double dy = y + 0.5 - radius;
    const double half = dy * dy < radius * radius ? std::sqrt(radius * radius - dy * dy) : 0;
    HRGN row = CreateRectRgn(int(radius - half), y, int(radius + half), y + 1);
    CombineRgn(disc, disc, row, RGN_OR);
    DeleteObject(row);
  }
  return disc;
}

std::string Text(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

std::string Edges(const std::optional<RECT>& r) {
  if (!r) return "none";
  return std::to_string(r->left) + " " + std::to_string(r->top) + " " + std::to_string(r->right) + " " +
         std::to_string(r->bottom);
}

void PutClipboardText(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  auto* out = static_cast<char16_t*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

std::string ClipboardText(HWND owner) {
  if (!OpenClipboard(owner)) return "(not open)";
  std::string text = "(none)";
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    text = Text(static_cast<const char16_t*>(GlobalLock(block)));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

void RunMessageLoop() {
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Windows painted red, blue through a round region, green at half opacity, and one whose
// caption is all of it; the red one reports its input and ends the process when it closes.
TW_CHILD_MODE(display_windows) {
  std::atomic<int> painted{0};
  // F8 puts a box with the keyboard in the red window; Escape in it holds the thread until the
  // test's line comes, then closes the box, as a popup closes on the Escape before the keys
  // typed after it.
  std::optional<TestWindow> box;
  const auto openBox = [&](HWND parent) {
    box.emplace(
        [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          if (m == WM_KEYDOWN && w == VK_ESCAPE) {
            Say("held");
            std::string line;
            std::getline(std::cin, line);
            DestroyWindow(h);
            return 0;
          }
          return DefWindowProcW(h, m, w, l);
        },
        tw::testing::TestWindowOptions{.style = WS_CHILD | WS_VISIBLE, .x = 0, .y = 0, .width = 50, .height = 50, .parent = parent});
    SetFocus(*box);
    Say("box");
  };
  TestWindow red(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(255, 0, 0))) return ++painted, 0;
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
          Say(std::string(m == WM_LBUTTONDOWN ? "WM_LBUTTONDOWN " : "WM_LBUTTONUP ") +
              std::to_string(short(LOWORD(l))) + " " + std::to_string(short(HIWORD(l))));
        if (m == WM_LBUTTONUP) SetWindowTextW(h, u"Clicked");
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN)
          Say(std::string(m == WM_KEYDOWN ? "WM_KEYDOWN " : "WM_SYSKEYDOWN ") + std::to_string(w));
        if (m == WM_CHAR) Say("WM_CHAR " + std::to_string(w));
        if (m == WM_KEYDOWN && w == 0x77 /* F8 */) openBox(h);
        // F9 holds the thread until the test's line comes: keys typed meanwhile wait for it.
        if (m == WM_KEYDOWN && w == 0x78 /* F9 */) {
          Say("held");
          std::string line;
          std::getline(std::cin, line);
        }
        if (m == WM_MOUSEWHEEL)
          Say("WM_MOUSEWHEEL " + std::to_string(short(HIWORD(w))) + " " + std::to_string(short(LOWORD(l))) + " " +
              std::to_string(short(HIWORD(l))));
        if (m == WM_CLOSE) Say("WM_CLOSE");
        if (m == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP | WS_VISIBLE, .x = 100, .y = 100, .width = 200, .height = 150, .text = u"Red"});
  TestWindow round(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(0, 0, 255))) return ++painted, 0;
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP, .x = 400, .y = 100, .width = 100, .height = 100, .text = u"Round"});
  SetWindowRgn(round, DiscRegion(100), TRUE);
  ShowWindow(round, SW_SHOW);
  TestWindow faded(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(0, 255, 0))) return ++painted, 0;
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP, .exStyle = WS_EX_LAYERED, .x = 600, .y = 100, .width = 100, .height = 100, .text = u"Faded"});
  SetLayeredWindowAttributes(faded, 0, 128, LWA_ALPHA);
  ShowWindow(faded, SW_SHOW);
  TestWindow caption(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(255, 255, 0))) return ++painted, 0;
        if (m == WM_NCHITTEST) return HTCAPTION;
        if (m == WM_ENTERSIZEMOVE) Say("WM_ENTERSIZEMOVE");
        if (m == WM_NCLBUTTONDBLCLK) Say("WM_NCLBUTTONDBLCLK " + std::to_string(w));
        if (m == WM_EXITSIZEMOVE) {
          RECT r{};
          GetWindowRect(h, &r);
          Say("WM_EXITSIZEMOVE " + std::to_string(r.left) + " " + std::to_string(r.top));
        }
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, .x = 100, .y = 400, .width = 200, .height = 100,
       .text = u"Caption"});
  TestWindow inside(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(0, 128, 0))) return ++painted, 0;
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_CHILD | WS_VISIBLE, .x = 150, .y = 50, .width = 50, .height = 50, .parent = caption});
  SendMessageW(red, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_APPLICATION)));
  // Contents of its own: opaque magenta, premultiplied, with per-pixel alpha.
  TestWindow layered({.style = WS_POPUP | WS_VISIBLE, .exStyle = WS_EX_LAYERED, .x = 800, .y = 100, .width = 50,
                      .height = 50, .text = u"Layered"});
  {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 50, -50, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::fill_n(static_cast<std::uint32_t*>(bits), 50 * 50, 0xFFFF00FFu);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, picture);
    POINT at{800, 100}, from{0, 0};
    SIZE size{50, 50};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(layered, nullptr, &at, &size, source, &from, 0, &blend, ULW_ALPHA);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(picture);
  }
  // White is its colour key: only the red square in its middle shows, over a grey window.
  TestWindow backdrop(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(128, 128, 128))) return ++painted, 0;
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP, .x = 900, .y = 100, .width = 60, .height = 60, .text = u"Backdrop"});
  ShowWindow(backdrop, SW_SHOWNA);
  TestWindow keyed(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (!PaintIn(h, m, RGB(255, 255, 255))) return DefWindowProcW(h, m, w, l);
        HDC dc = GetDC(h);
        RECT square{20, 20, 40, 40};
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &square, brush);
        DeleteObject(brush);
        ReleaseDC(h, dc);
        return ++painted, 0;
      },
      {.style = WS_POPUP, .exStyle = WS_EX_LAYERED, .x = 900, .y = 100, .width = 60, .height = 60, .text = u"Keyed"});
  SetLayeredWindowAttributes(keyed, RGB(255, 255, 255), 0, LWA_COLORKEY);
  ShowWindow(keyed, SW_SHOWNA);
  // A shadow over a blue window: its left half black at half alpha, its right half clear.
  TestWindow under(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(0, 0, 255))) return ++painted, 0;
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP | WS_VISIBLE, .x = 400, .y = 300, .width = 100, .height = 50, .text = u"Under"});
  TestWindow shadow({.style = WS_POPUP | WS_VISIBLE, .exStyle = WS_EX_LAYERED, .x = 400, .y = 300, .width = 100,
                     .height = 50, .text = u"Shadow"});
  {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 100, -50, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < 100 * 50; ++i) pixels[i] = i % 100 < 50 ? 0x80000000u : 0u;
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, picture);
    POINT at{400, 300}, from{0, 0};
    SIZE size{100, 50};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(shadow, nullptr, &at, &size, source, &from, 0, &blend, ULW_ALPHA);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(picture);
  }
  if (!tw::testing::PumpUntil([&] { return painted >= 8; })) return 2;
  // The parent paints again around its child.
  InvalidateRect(caption, nullptr, TRUE);
  UpdateWindow(caption);
  Say(tw::DisplayActive() ? "shown" : "headless");
  RunMessageLoop();
  return 0;
}

class DisplayOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()) << "Xvfb did not start"; }

  ChildProcess Start(const std::string& mode, bool writeInput = false) {
    ChildOptions options;
    options.environment = server_.ChildEnvironment();
    options.readOutput = true;
    options.readErrors = true;
    options.writeInput = writeInput;
    return ChildProcess::InMode(mode, {}, options);
  }

  // The child's lines up to and with `last`, or all it said before the bound.
  static std::vector<std::string> LinesUntil(ChildProcess& child, const std::string& last) {
    std::vector<std::string> lines;
    while (auto line = child.ReadLine()) {
      lines.push_back(*line);
      if (*line == last) break;
    }
    return lines;
  }

  XvfbServer server_;
};

TEST_F(DisplayOnXvfb, WindowsShowTheirPixelsRegionAndOpacityAndNameThemselves) {
  ChildProcess child = Start("display_windows");
  ASSERT_EQ(child.ReadLine(), "shown");
  auto red = server_.WaitForWindow(pid_t(child.id()), "Red");
  auto round = server_.WaitForWindow(pid_t(child.id()), "Round");
  auto faded = server_.WaitForWindow(pid_t(child.id()), "Faded");
  ASSERT_TRUE(red && round && faded);

  EXPECT_TRUE(server_.WaitForPixel(150, 150, 0xFF0000));
  EXPECT_TRUE(server_.WaitForPixel(450, 150, 0x0000FF));
  EXPECT_TRUE(server_.WaitForPixel(150, 450, 0xFFFF00));
  EXPECT_TRUE(server_.WaitForPixel(275, 475, 0x008000)) << "a child shows in its top-level window's pixels";
  EXPECT_TRUE(server_.WaitForPixel(825, 125, 0xFF00FF)) << "a layered window shows what UpdateLayeredWindow gave";
  EXPECT_TRUE(server_.WaitForPixel(650, 150, 0x00FF00)) << "a layered window that paints shows its painting";
  EXPECT_TRUE(server_.WaitForPixel(930, 130, 0xFF0000));
  EXPECT_TRUE(server_.WaitForPixel(905, 105, 0x808080)) << "the colour key's pixels show what lies below";
  // Without a compositing manager the program puts a layered window over its windows below.
  EXPECT_TRUE(server_.WaitForPixel(425, 325, 0x00007F)) << "a half-clear shadow darkens what lies below it";
  EXPECT_TRUE(server_.WaitForPixel(475, 325, 0x0000FF)) << "a clear part of a layered window shows what lies below";
  auto screen = server_.Capture();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->At(401, 101), 0x000000u) << "the region's corner shows the root";
  EXPECT_EQ(screen->At(498, 198), 0x000000u);
  EXPECT_EQ(Edges(server_.WindowRectangle(*red)), "100 100 300 250");

  auto opacity = server_.CardinalProperty(*faded, "_NET_WM_WINDOW_OPACITY");
  ASSERT_TRUE(opacity);
  EXPECT_EQ(std::uint32_t(opacity->at(0)), 0x80808080u);
  EXPECT_FALSE(server_.CardinalProperty(*red, "_NET_WM_WINDOW_OPACITY"));
  EXPECT_EQ(server_.TextProperty(*red, "WM_CLASS"), std::string("tarnwick\0tarnwick\0", 18));
  auto hints = server_.CardinalProperty(*red, "_MOTIF_WM_HINTS");
  ASSERT_TRUE(hints && hints->size() == 5);
  EXPECT_EQ((*hints)[2], 0) << "a window without a caption has no frame";
  auto icon = server_.CardinalProperty(*red, "_NET_WM_ICON");
  ASSERT_TRUE(icon && icon->size() >= 2);
  EXPECT_EQ(icon->size(), std::size_t(2 + (*icon)[0] * (*icon)[1]));

  const std::string shot = ::testing::TempDir() + "display-screen.png";
  const std::string oneWindow = ::testing::TempDir() + "display-red.png";
  EXPECT_TRUE(server_.SavePng(shot));
  EXPECT_TRUE(server_.SavePng(oneWindow, *red));
  std::remove(shot.c_str());
  std::remove(oneWindow.c_str());

  // The window manager's close button.
  server_.RequestClose(*red);
  EXPECT_EQ(LinesUntil(child, "WM_CLOSE").back(), "WM_CLOSE");
  EXPECT_EQ(child.Finish(), 0);
}

TEST_F(DisplayOnXvfb, ClicksKeysAndAltF4ArriveAsWindowsInput) {
  ChildProcess child = Start("display_windows");
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server_.WaitForPixel(150, 150, 0xFF0000));
  auto red = server_.WaitForWindow(pid_t(child.id()), "Red");

  ASSERT_TRUE(server_.Xdotool({"mousemove", "150", "160", "click", "1"}));
  EXPECT_EQ(child.ReadLine(), "WM_LBUTTONDOWN 50 60");
  EXPECT_EQ(child.ReadLine(), "WM_LBUTTONUP 50 60");
  EXPECT_TRUE(tw::testing::WaitUntil(
      [&] { return red && server_.TextProperty(*red, "_NET_WM_NAME") == std::string("Clicked"); }))
      << "the title follows the window text";
  ASSERT_TRUE(server_.Xdotool({"click", "4"}));
  EXPECT_EQ(child.ReadLine(), "WM_MOUSEWHEEL 120 150 160") << "a notch away from the user, at the screen point";
  ASSERT_TRUE(server_.Xdotool({"key", "a"}));
  EXPECT_EQ(child.ReadLine(), "WM_KEYDOWN 65");
  EXPECT_EQ(child.ReadLine(), "WM_CHAR 97");
  ASSERT_TRUE(server_.Xdotool({"key", "shift+1"}));
  EXPECT_EQ(child.ReadLine(), "WM_KEYDOWN 16");
  EXPECT_EQ(child.ReadLine(), "WM_KEYDOWN 49");
  EXPECT_EQ(child.ReadLine(), "WM_CHAR 33") << "the character comes from the keyboard, with its shift";

  ASSERT_TRUE(server_.Xdotool({"key", "alt+F4"}));
  const std::vector<std::string> lines = LinesUntil(child, "WM_CLOSE");
  EXPECT_EQ(lines, (std::vector<std::string>{"WM_SYSKEYDOWN 18", "WM_SYSKEYDOWN 115", "WM_CLOSE"}));
  EXPECT_EQ(child.Finish(), 0);
}

TEST_F(DisplayOnXvfb, KeysTypedWhileTheThreadIsBusyKeepEveryCharacter) {
  ChildProcess child = Start("display_windows", true);
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server_.WaitForPixel(150, 150, 0xFF0000));
  ASSERT_TRUE(server_.Xdotool({"mousemove", "150", "160", "click", "1"}));
  ASSERT_EQ(LinesUntil(child, "WM_LBUTTONUP 50 60").back(), "WM_LBUTTONUP 50 60");
  ASSERT_TRUE(server_.Xdotool({"key", "F9"}));
  ASSERT_EQ(LinesUntil(child, "held").back(), "held");
  // A long burst of characters that only the keyboard gives (no key code of their own spells
  // them), as an address typed or pasted while the program is busy.
  std::string typed;
  for (int i = 0; i < 50; ++i) typed += i % 2 ? ":/" : "/:";
  ASSERT_TRUE(server_.Xdotool({"type", "--delay", "0", typed}));
  ASSERT_TRUE(server_.Xdotool({"key", "F7"}));
  ASSERT_TRUE(child.Write("go\n"));
  std::string arrived;
  for (const std::string& line : LinesUntil(child, "WM_KEYDOWN 118"))
    if (line.rfind("WM_CHAR ", 0) == 0) arrived += char(std::stoi(line.substr(8)));
  EXPECT_EQ(arrived, typed);
  ASSERT_TRUE(server_.Xdotool({"key", "alt+F4"}));
  LinesUntil(child, "WM_CLOSE");
  EXPECT_EQ(child.Finish(), 0);
}

TEST_F(DisplayOnXvfb, KeysTypedWhileTheFocusedWindowClosesGoWhereTheKeyboardIsThen) {
  ChildProcess child = Start("display_windows", true);
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server_.WaitForPixel(150, 150, 0xFF0000));
  ASSERT_TRUE(server_.Xdotool({"mousemove", "150", "160", "click", "1"}));
  ASSERT_EQ(LinesUntil(child, "WM_LBUTTONUP 50 60").back(), "WM_LBUTTONUP 50 60");
  ASSERT_TRUE(server_.Xdotool({"key", "F8"}));
  ASSERT_EQ(LinesUntil(child, "box").back(), "box");
  ASSERT_TRUE(server_.Xdotool({"key", "Escape"}));
  ASSERT_EQ(child.ReadLine(), "held");
  // Read while the box still has the keyboard, taken once it has gone.
  ASSERT_TRUE(server_.Xdotool({"type", "--delay", "0", "ab"}));
  ASSERT_TRUE(server_.Xdotool({"key", "F7"}));
  ASSERT_TRUE(child.Write("go\n"));
  std::string arrived;
  for (const std::string& line : LinesUntil(child, "WM_KEYDOWN 118"))
    if (line.rfind("WM_CHAR ", 0) == 0) arrived += char(std::stoi(line.substr(8)));
  EXPECT_EQ(arrived, "ab") << "the keys typed as the box closed reach the window that holds the keyboard then";
  ASSERT_TRUE(server_.Xdotool({"key", "alt+F4"}));
  LinesUntil(child, "WM_CLOSE");
  EXPECT_EQ(child.Finish(), 0);
}

TEST_F(DisplayOnXvfb, ACaptionDragMovesTheWindowThroughTheSizeLoop) {
  ChildProcess child = Start("display_windows");
  ASSERT_EQ(child.ReadLine(), "shown");
  auto caption = server_.WaitForWindow(pid_t(child.id()), "Caption");
  ASSERT_TRUE(caption);
  ASSERT_TRUE(server_.Xdotool({"mousemove", "150", "420", "mousedown", "1"}));
  EXPECT_EQ(child.ReadLine(), "WM_ENTERSIZEMOVE");
  ASSERT_TRUE(server_.Xdotool({"mousemove", "200", "470"}));
  ASSERT_TRUE(server_.Xdotool({"mousemove", "250", "520", "mouseup", "1"}));
  EXPECT_EQ(child.ReadLine(), "WM_EXITSIZEMOVE 200 500");
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return Edges(server_.WindowRectangle(*caption)) == "200 500 400 600"; }));

  // The second of two quick presses is a double click: on the caption, its non-client form.
  ASSERT_TRUE(server_.Xdotool({"mousemove", "220", "510", "click", "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_EQ(LinesUntil(child, "WM_NCLBUTTONDBLCLK 2"),
            (std::vector<std::string>{"WM_ENTERSIZEMOVE", "WM_EXITSIZEMOVE 200 500", "WM_NCLBUTTONDBLCLK 2"}));

  ASSERT_TRUE(server_.Xdotool({"mousemove", "150", "160", "click", "1", "key", "alt+F4"}));
  LinesUntil(child, "WM_CLOSE");
  EXPECT_EQ(child.Finish(), 0);
}

// The first process's clipboard: its text goes on, and the other process's text comes back to
// its viewer.
TW_CHILD_MODE(clipboard_first) {
  bool put = false;
  TestWindow viewer(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Our own change is the clipboard's too: the other process's is the one after it.
        if (m == WM_DRAWCLIPBOARD && put && ClipboardText(h) != "from the first") {
          Say("WM_DRAWCLIPBOARD");
          Say("text " + ClipboardText(h));
          PostQuitMessage(0);
        }
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP});
  SetClipboardViewer(viewer);
  PutClipboardText(u"from the first");
  put = true;
  Say("put");
  RunMessageLoop();
  return 0;
}

// The second process reads the first one's text, puts its own and stays until told to end.
TW_CHILD_MODE(clipboard_second) {
  Say("text " + ClipboardText(nullptr));
  PutClipboardText(u"from the second");
  Say("put");
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    ended = true;
  });
  tw::testing::PumpUntil([&] { return ended.load(); });
  reader.join();
  return 0;
}

TEST_F(DisplayOnXvfb, ClipboardTextTravelsBetweenProcessesThroughTheSelection) {
  ChildProcess first = Start("clipboard_first");
  ASSERT_EQ(first.ReadLine(), "put");
  ChildProcess second = Start("clipboard_second", true);
  EXPECT_EQ(second.ReadLine(), "text from the first");
  EXPECT_EQ(second.ReadLine(), "put");
  EXPECT_EQ(first.ReadLine(), "WM_DRAWCLIPBOARD");
  EXPECT_EQ(first.ReadLine(), "text from the second");
  EXPECT_EQ(first.Finish(), 0);
  second.CloseInput();
  EXPECT_EQ(second.Finish(), 0);
}

// A message box with nobody scripting it waits for the user's answer.
TW_CHILD_MODE(display_box) {
  Say("answer " + std::to_string(MessageBoxW(nullptr, u"Go on?", u"Question", MB_OKCANCEL)));
  return 0;
}

TEST_F(DisplayOnXvfb, AMessageBoxWaitsForTheUsersAnswer) {
  ChildProcess child = Start("display_box");
  auto box = server_.WaitForWindow(pid_t(child.id()), "Question");
  ASSERT_TRUE(box);
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return server_.Viewable(*box); }));
  auto hints = server_.CardinalProperty(*box, "_MOTIF_WM_HINTS");
  ASSERT_TRUE(hints && hints->size() == 5);
  EXPECT_EQ((*hints)[2], 1) << "the window manager frames a window with a caption";
  // The box may be mapped before the focus reaches it, and a key before that goes nowhere: the
  // key is pressed again until the box answers.
  std::optional<std::string> answer;
  for (int attempt = 0; attempt < 10 && !answer; ++attempt) {
    ASSERT_TRUE(server_.Xdotool({"key", "Escape"}));
    answer = child.ReadLine(std::chrono::milliseconds(1000));
  }
  EXPECT_EQ(answer, "answer 2");
  EXPECT_EQ(child.Finish(), 0);
}

// A popup menu on a screen waits for the user: the keys choose the first item, then a click
// outside dismisses the second menu.
TW_CHILD_MODE(display_menu) {
  TestWindow owner({.style = WS_POPUP | WS_VISIBLE, .x = 50, .y = 50, .width = 400, .height = 300, .text = u"Owner"});
  UpdateWindow(owner);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 7, u"First");
  AppendMenuW(menu, MF_STRING, 8, u"Second");
  for (int round = 0; round < 2; ++round) {
    Say("tracking");
    Say("chosen " + std::to_string(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, owner, nullptr)));
  }
  DestroyMenu(menu);
  return 0;
}

TEST_F(DisplayOnXvfb, APopupMenuTakesTheUsersKeysAndClicks) {
  ChildProcess child = Start("display_menu");
  ASSERT_EQ(child.ReadLine(), "tracking");
  ASSERT_TRUE(server_.WaitForWindowAt(pid_t(child.id()), POINT{100, 100}));
  ASSERT_TRUE(server_.Xdotool({"key", "Down", "Return"}));
  EXPECT_EQ(child.ReadLine(), "chosen 7");
  ASSERT_EQ(child.ReadLine(), "tracking");
  ASSERT_TRUE(server_.WaitForWindowAt(pid_t(child.id()), POINT{100, 100}));
  ASSERT_TRUE(server_.Xdotool({"mousemove", "400", "300", "click", "1"}));
  EXPECT_EQ(child.ReadLine(), "chosen 0");
  EXPECT_EQ(child.Finish(), 0);
}

// A blue window and a green box it owns over it; told to, the owner takes the focus back (as the
// main window does from its page), once with the box shown and once while the box is hidden and
// shown again afterwards.
TW_CHILD_MODE(display_owned) {
  TestWindow owner([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (PaintIn(h, m, RGB(0, 0, 255))) return 0;
    return DefWindowProcW(h, m, w, l);
  }, {.style = WS_POPUP | WS_VISIBLE, .x = 600, .y = 100, .width = 300, .height = 200, .text = u"Owner"});
  TestWindow box([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (PaintIn(h, m, RGB(0, 255, 0))) return 0;
    return DefWindowProcW(h, m, w, l);
  }, {.style = WS_POPUP | WS_VISIBLE, .exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, .x = 650, .y = 150, .width = 100,
      .height = 50, .parent = owner, .text = u"Box"});
  // A magenta frame the owner owns, shown first, and then a yellow list the box owns partly over
  // it (as a drop-down's list and the frame around it).
  TestWindow frame([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (PaintIn(h, m, RGB(255, 0, 255))) return 0;
    return DefWindowProcW(h, m, w, l);
  }, {.style = WS_POPUP | WS_VISIBLE, .exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, .x = 800, .y = 260, .width = 80,
      .height = 39, .parent = owner, .text = u"Frame"});
  TestWindow list([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (PaintIn(h, m, RGB(255, 255, 0))) return 0;
    return DefWindowProcW(h, m, w, l);
  }, {.style = WS_POPUP | WS_VISIBLE, .exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, .x = 780, .y = 250, .width = 80,
      .height = 40, .parent = box, .text = u"List"});
  // The windows' messages for a moment: the server maps them and asks for their pixels.
  auto settle = [&] {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 300) {
      UpdateWindow(owner);
      UpdateWindow(box);
      UpdateWindow(frame);
      UpdateWindow(list);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  };
  TestWindow other({.style = WS_POPUP | WS_VISIBLE, .x = 10, .y = 10, .width = 50, .height = 50, .text = u"Other"});
  settle();
  Say("shown");
  std::string line;
  while (std::getline(std::cin, line)) {
    SetForegroundWindow(other);
    settle();
    if (line == "hide") ShowWindow(box, SW_HIDE);
    SetForegroundWindow(owner);
    settle();
    if (line == "hide") ShowWindow(box, SW_SHOWNA);
    settle();
    Say("done");
  }
  return 0;
}

TEST_F(DisplayOnXvfb, AnOwnedWindowStaysAboveItsOwnerWhenTheOwnerTakesTheFocusBack) {
  ChildProcess child = Start("display_owned", true);
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server_.WaitForPixel(700, 175, 0x00FF00));
  ASSERT_TRUE(server_.WaitForPixel(820, 270, 0xFFFF00));
  ASSERT_TRUE(child.Write("raise\n"));
  ASSERT_EQ(child.ReadLine(), "done");
  EXPECT_TRUE(server_.WaitForPixel(700, 175, 0x00FF00)) << "the owner was raised over its box";
  EXPECT_TRUE(server_.WaitForPixel(820, 270, 0xFFFF00)) << "a window the owner owns was raised over the box's own";
  ASSERT_TRUE(child.Write("hide\n"));
  ASSERT_EQ(child.ReadLine(), "done");
  EXPECT_TRUE(server_.WaitForPixel(700, 175, 0x00FF00)) << "the box came back below its owner";
  EXPECT_TRUE(server_.WaitForPixel(620, 120, 0x0000FF));
  child.CloseInput();
  EXPECT_EQ(child.Finish(), 0);
}

// A blue window and, over a part of it, a red topmost window nobody owns (as the docked sub-panel
// beside the main window); told to, the blue window takes the focus after another window had it,
// and told "hide", while the red one is hidden, which then shows again.
TW_CHILD_MODE(display_topmost) {
  TestWindow main([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (PaintIn(h, m, RGB(0, 0, 255))) return 0;
    return DefWindowProcW(h, m, w, l);
  }, {.style = WS_POPUP | WS_VISIBLE, .x = 600, .y = 100, .width = 300, .height = 200, .text = u"Main"});
  TestWindow topmost([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (PaintIn(h, m, RGB(255, 0, 0))) return 0;
    return DefWindowProcW(h, m, w, l);
  }, {.style = WS_POPUP | WS_VISIBLE, .exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW, .x = 650, .y = 150, .width = 100,
      .height = 50, .text = u"Topmost"});
  auto settle = [&] {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 300) {
      UpdateWindow(main);
      UpdateWindow(topmost);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  };
  TestWindow other({.style = WS_POPUP | WS_VISIBLE, .x = 10, .y = 10, .width = 50, .height = 50, .text = u"Other"});
  settle();
  Say("shown");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "hide") ShowWindow(topmost, SW_HIDE);
    SetForegroundWindow(other);
    settle();
    SetForegroundWindow(main);
    settle();
    if (line == "hide") ShowWindow(topmost, SW_SHOWNOACTIVATE);
    settle();
    Say("done");
  }
  return 0;
}

TEST_F(DisplayOnXvfb, ATopmostWindowStaysAboveAWindowThatTakesTheFocus) {
  ChildProcess child = Start("display_topmost", true);
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server_.WaitForPixel(700, 175, 0xFF0000));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(child.Write("raise\n"));
    ASSERT_EQ(child.ReadLine(), "done");
    EXPECT_TRUE(server_.WaitForPixel(700, 175, 0xFF0000)) << "the focused window was raised over the topmost one";
    EXPECT_TRUE(server_.WaitForPixel(620, 120, 0x0000FF));
  }
  // Hidden while the other window took the focus, the topmost window shows again above it.
  ASSERT_TRUE(child.Write("hide\n"));
  ASSERT_EQ(child.ReadLine(), "done");
  EXPECT_TRUE(server_.WaitForPixel(700, 175, 0xFF0000)) << "the topmost window came back below the focused one";
  child.CloseInput();
  EXPECT_EQ(child.Finish(), 0);
}

// A window whose X window another client destroyed draws and renames itself when told, with
// its standard error in its output so that the test sees the errors as they come.
TW_CHILD_MODE(display_doomed) {
  ::dup2(1, 2);
  TestWindow window({.style = WS_POPUP | WS_VISIBLE, .x = 10, .y = 10, .width = 50, .height = 50, .text = u"Doomed"});
  UpdateWindow(window);
  Say("shown");
  std::string line;
  for (const char* done : {"drawn", "again"}) {
    if (!std::getline(std::cin, line)) return 2;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    SetWindowTextW(window, u"Still doomed");
    Say(done);
  }
  while (std::getline(std::cin, line)) {
  }
  return IsWindow(window) ? 0 : 3;
}

TEST_F(DisplayOnXvfb, AnErrorOfOneRequestIsWrittenOnceAndIgnored) {
  ChildProcess child = Start("display_doomed", true);
  ASSERT_EQ(child.ReadLine(), "shown");
  auto doomed = server_.WaitForWindow(pid_t(child.id()), "Doomed");
  ASSERT_TRUE(doomed);
  server_.DestroyWindow(*doomed);
  const std::string refusedPut = "refused request 72 ";  // X_PutImage
  auto count = [&](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(refusedPut) != std::string::npos; });
  };
  ASSERT_TRUE(child.Write("go\n"));
  std::vector<std::string> lines;
  while (count(lines) == 0) {
    auto line = child.ReadLine();
    if (!line) break;
    lines.push_back(*line);
  }
  ASSERT_EQ(count(lines), 1);
  ASSERT_TRUE(child.Write("go\n"));
  std::vector<std::string> rest = LinesUntil(child, "again");
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), "again");
  child.CloseInput();
  EXPECT_EQ(child.Finish(), 0);
  rest.push_back(child.output());
  EXPECT_EQ(count(rest), 0) << "written once";
}

// What the process takes from the screen: its size, the work area and the resolution.
TW_CHILD_MODE(display_screen) {
  TestWindow window({.style = WS_POPUP | WS_VISIBLE, .width = 50, .height = 50});
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(window, dc);
  Say(std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN)) + " " +
      Edges(work) + " " + std::to_string(dpi));
  return 0;
}

TEST_F(DisplayOnXvfb, TheScreenGivesSizeWorkAreaAndResolution) {
  {
    ChildProcess child = Start("display_screen");
    EXPECT_EQ(child.ReadLine(), "1280x1024 0 0 1280 1024 96") << "no window manager, no resolution set";
    EXPECT_EQ(child.Finish(), 0);
  }
  server_.SetRootCardinals("_NET_WORKAREA", {0, 30, 1280, 970});
  server_.SetRootText("RESOURCE_MANAGER", "Xft.antialias:\t1\nXft.dpi:\t120\n");
  ChildProcess child = Start("display_screen");
  EXPECT_EQ(child.ReadLine(), "1280x1024 0 30 1280 1000 120");
  EXPECT_EQ(child.Finish(), 0);
}

// A window that outlives its X server: it is told that the session ends, as at a log-off, and
// goes on headless until its program ends.
TW_CHILD_MODE(display_survivor) {
  LPARAM ending = 0;
  TestWindow window(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_QUERYENDSESSION) return ending = l, TRUE;
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP | WS_VISIBLE, .x = 10, .y = 10, .width = 50, .height = 50, .text = u"Survivor"});
  UpdateWindow(window);
  const bool shown = tw::DisplayActive();
  Say(shown ? "shown" : "headless");
  if (!tw::testing::PumpUntil([] { return !tw::DisplayActive(); })) return 2;
  // Only a display that went away ends a session; one that never answered had none.
  if (shown) {
    if (!tw::testing::PumpUntil([&] { return ending != 0; })) return 3;
    Say(ending == LPARAM(ENDSESSION_LOGOFF) ? "asked to end at a log-off" : "asked to end");
  }
  SetWindowTextW(window, u"Still here");
  SetWindowPos(window, nullptr, 20, 20, 60, 60, SWP_NOZORDER);
  TestWindow another({.style = WS_POPUP | WS_VISIBLE, .text = u"Another"});
  UpdateWindow(another);
  Say(IsWindow(window) && IsWindow(another) ? "headless" : "lost");
  return 0;
}

TEST_F(DisplayOnXvfb, WindowsGoOnHeadlessWhenTheServerEnds) {
  ChildProcess child = Start("display_survivor");
  ASSERT_EQ(child.ReadLine(), "shown");
  ASSERT_TRUE(server_.WaitForWindow(pid_t(child.id()), "Survivor"));
  server_.Kill();
  EXPECT_EQ(child.ReadLine(), "asked to end at a log-off");
  EXPECT_EQ(child.ReadLine(), "headless");
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_NE(child.errors().find("broke; windows go on headless"), std::string::npos) << child.errors();
}

// A dialog with a caption over white, with a blue child under a green one that is transparent to
// the mouse, and a hidden child that would paint red.
TW_CHILD_MODE(display_frames) {
  std::atomic<int> painted{0};
  TestWindow dialog(
      [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (PaintIn(h, m, RGB(255, 255, 255))) return ++painted, 0;
        if (m == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(h, m, w, l);
      },
      {.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, .x = 100, .y = 100, .width = 300, .height = 200,
       .text = u"Framed"});
  auto child = [&](const char* name, COLORREF color, bool transparent) {
    return [&painted, name, color, transparent](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (PaintIn(h, m, color)) return ++painted, 0;
      if (m == WM_NCHITTEST && transparent) return HTTRANSPARENT;
      if (m == WM_LBUTTONDOWN) Say(std::string(name) + " WM_LBUTTONDOWN");
      return DefWindowProcW(h, m, w, l);
    };
  };
  TestWindow under(child("under", RGB(0, 0, 255), false),
                   {.style = WS_CHILD | WS_VISIBLE, .x = 20, .y = 20, .width = 100, .height = 100, .parent = dialog});
  TestWindow over(child("over", RGB(0, 255, 0), true),
                  {.style = WS_CHILD | WS_VISIBLE, .x = 60, .y = 20, .width = 100, .height = 100, .parent = dialog});
  SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TestWindow hidden(child("hidden", RGB(255, 0, 0), false),
                    {.style = WS_CHILD, .x = 200, .y = 20, .width = 50, .height = 50, .parent = dialog});
  InvalidateRect(hidden, nullptr, TRUE);
  if (!tw::testing::PumpUntil([&] { return painted >= 3; })) return 2;
  tw::testing::PumpMessages();
  // What is drawn on a hidden window's DC goes nowhere on the screen.
  HDC dc = GetDC(hidden);
  RECT all{0, 0, 50, 50};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  DeleteObject(red);
  ReleaseDC(hidden, dc);
  RECT client{};
  GetClientRect(dialog, &client);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  Say("client " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(client.right) +
      " " + std::to_string(client.bottom));
  Say(tw::DisplayActive() ? "shown" : "headless");
  RunMessageLoop();
  return 0;
}

TEST_F(DisplayOnXvfb, ACaptionedDialogGetsItsFrameAndHiddenOrTransparentChildrenStayOutOfTheWay) {
  ChildProcess child = Start("display_frames");
  const auto client = child.ReadLine();
  ASSERT_TRUE(client);
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(client->c_str(), "client %d %d %d %d", &left, &top, &width, &height), 4) << *client;
  ASSERT_EQ(child.ReadLine(), "shown");
  EXPECT_GT(top, 100 + 20) << "the caption takes its room above the client area";
  EXPECT_GT(left, 100);
  EXPECT_LT(width, 300);
  EXPECT_EQ(left - 100 + width + (left - 100), 300) << "the border is as wide on both sides";

  ASSERT_TRUE(server_.WaitForPixel(left + 5, top + 5, 0xFFFFFF));
  ASSERT_TRUE(server_.WaitForPixel(left + 40, top + 60, 0x0000FF));
  auto screen = server_.Capture();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->At(left + 225, top + 45), 0xFFFFFFu) << "a hidden child leaves no pixels";
  // The caption bar, in one of the caption colours, with the window's text drawn on it.
  const std::uint32_t bar = screen->At(380, 104);
  EXPECT_TRUE(bar == 0x99B4D1u || bar == 0xBFCDDBu) << std::hex << bar;
  int ink = 0;
  for (int y = 104; y < top - 2; ++y)
    for (int x = 104; x < 200; ++x) ink += screen->At(x, y) != bar;
  EXPECT_GT(ink, 20) << "the caption shows the window's text";
  const std::string shot = ::testing::TempDir() + "display-frames.png";
  EXPECT_TRUE(server_.SavePng(shot));
  std::remove(shot.c_str());

  // Where the transparent child covers the other, the click goes to the one below.
  ASSERT_TRUE(server_.Xdotool({"mousemove", std::to_string(left + 90), std::to_string(top + 50), "click", "1"}));
  EXPECT_EQ(child.ReadLine(), "under WM_LBUTTONDOWN");
  ASSERT_TRUE(server_.Xdotool({"key", "alt+F4"}));
  EXPECT_EQ(child.Finish(), 0);
}

TEST(DisplayChoice, ADisplayNobodyServesLeavesWindowsHeadlessWithOneLine) {
  ChildOptions options;
  options.environment = {{"DISPLAY", ":59999"}, {"TARNWICK_HEADLESS", "0"}};
  options.readOutput = true;
  options.readErrors = true;
  ChildProcess child = ChildProcess::InMode("display_survivor", {}, options);
  EXPECT_EQ(child.ReadLine(), "headless");
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_NE(child.errors().find("the X display :59999 does not answer"), std::string::npos) << child.errors();
}

TEST(DisplayChoice, TestProgramsAreHeadless) { EXPECT_FALSE(tw::DisplayActive()); }

// Callers bind the layered-window function by module name, as systems before it lacked it.
TEST(DisplayHeadless, TheLayeredWindowFunctionBindsByItsSystemModulesName) {
  HMODULE user = LoadLibraryW(u"user32.dll");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(LoadLibraryW(u"USER32.DLL"), user) << "the callers' spellings differ in case";
  FreeLibrary(user);
  auto* setAttributes = tw::ProcAddressAs<BOOL(HWND, COLORREF, BYTE, DWORD)>(user, "SetLayeredWindowAttributes");
  ASSERT_NE(setAttributes, nullptr);
  EXPECT_EQ(GetProcAddress(user, "RegisterTouchWindow"), nullptr) << "touch input stays absent";
  TestWindow layered({.exStyle = WS_EX_LAYERED});
  EXPECT_TRUE(setAttributes(layered, 0, 0, LWA_ALPHA));
  COLORREF key = 1;
  BYTE alpha = 1;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(flags, DWORD(LWA_ALPHA));
  FreeLibrary(user);
}

TEST(DisplayHeadless, LayeredAttributesAndIconsAreKeptPerWindow) {
  TestWindow layered({.exStyle = WS_EX_LAYERED});
  TestWindow plain;
  EXPECT_TRUE(SetLayeredWindowAttributes(layered, RGB(1, 2, 3), 128, LWA_ALPHA | LWA_COLORKEY));
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
  EXPECT_EQ(key, RGB(1, 2, 3));
  EXPECT_EQ(alpha, 128);
  EXPECT_EQ(flags, DWORD(LWA_ALPHA | LWA_COLORKEY));
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA)) << "only a layered window";
  EXPECT_FALSE(GetLayeredWindowAttributes(plain, &key, &alpha, &flags));

  HICON big = LoadIconW(nullptr, IDI_APPLICATION);
  HICON small = LoadIconW(nullptr, IDI_INFORMATION);
  EXPECT_EQ(SendMessageW(plain, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(SendMessageW(plain, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(big)) << "small falls back to big";
  EXPECT_EQ(SendMessageW(plain, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(SendMessageW(plain, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big)) << "answers the one replaced";
  EXPECT_EQ(SendMessageW(plain, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageW(plain, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(small));
}

}  // namespace
