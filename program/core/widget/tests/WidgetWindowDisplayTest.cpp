// A widget window on a real X server: each test starts Xvfb and runs the window in a child
// process of this binary on that server (the display is chosen once per process, and test
// programs stay headless themselves), then looks at the server as a user would, with xdotool
// for the pointer.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FixtureDefinitions.h"
#include "WidgetWindowTestSupport.h"
#include "XmlWidgetWindow.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Wait.h"
#include "platform/testing/XvfbServer.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

using tw::testing::ChildOptions;
using tw::testing::ChildProcess;
using tw::testing::XvfbServer;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Edges(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

RECT ElementRect(XmlWidgetWindow* window, const char16_t* id) {
  ComPtr<YzIXmlElement> element;
  RECT r{-1, -1, -1, -1};
  if (SUCCEEDED(window->Layout()->FindElementById(id, element.Put()))) element->GetOwnRect(34, &r, -1, -1, -1, -1);
  return r;
}

// Reports the edges of the system's move loop, with where the window is when it ends.
WNDPROC previousProcedure = nullptr;
LRESULT ReportingMoveLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcW(previousProcedure, window, message, wParam, lParam);
  if (message == WM_ENTERSIZEMOVE) Say("WM_ENTERSIZEMOVE");
  if (message == WM_EXITSIZEMOVE) {
    RECT r{};
    GetWindowRect(window, &r);
    Say("WM_EXITSIZEMOVE " + Edges(r));
  }
  return result;
}

// The fixture's window made through the "XmlWidgetWindow" factory, shown and laid out; says
// where it and its elements are, reports its move loop and ends when its input ends.
TW_CHILD_MODE(widget_window_on_display) {
  WidgetWindowServices services;
  ComPtr<YzIXmlDocument> document;
  if (FAILED(services.xml->CreateDocument(DataDefinition("display-window.xml").c_str(), document.Put())) ||
      FAILED(services.manager->AddDefinitions(u"display-window.xml", document.Get()))) {
    Say("no definition");
    return 2;
  }
  UnknownPtr found;
  services.widgets->Find2(u"XmlWidgetWindow", found.Put());
  ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
  ComPtr<YzIWidget> widget;
  if (!factory || FAILED(factory->CreateWidget(u"DisplayWindow", u"DisplayLayout", widget.Put()))) {
    Say("no window");
    return 2;
  }
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
  if (!window) {
    Say("no window");
    return 2;
  }
  HWND hwnd = window->Window();
  ShowWindow(hwnd, SW_SHOW);
  window->RequestLayout(u"");
  if (!tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); })) return 2;
  UpdateWindow(hwnd);
  previousProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReportingMoveLoop)));

  Say(tw::DisplayActive() ? "shown" : "headless");
  RECT r{};
  GetWindowRect(hwnd, &r);
  Say("window " + Edges(r));
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  GetClientRect(hwnd, &r);
  Say("client " + Edges(RECT{origin.x, origin.y, origin.x + r.right, origin.y + r.bottom}));
  Say("caption " + Edges(ElementRect(window, u"caption")));
  Say("body " + Edges(ElementRect(window, u"body")));

  std::atomic<bool> ended{false};
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    ended = true;
  });
  while (!ended) tw::testing::PumpUntil([&] { return ended.load(); });
  reader.join();
  // The window goes while the services it uses are there.
  DestroyWindow(hwnd);
  widget.Reset();
  tw::testing::PumpMessages();
  return 0;
}

// What the child said about its window, in screen coordinates but for the elements' rectangles,
// which are the layout's own (client coordinates).
struct ShownWindow {
  RECT window{};
  RECT client{};
  RECT caption{};
  RECT body{};
};

std::optional<RECT> ParseEdges(const std::optional<std::string>& line, const std::string& name) {
  RECT r{};
  if (!line || line->rfind(name + " ", 0) != 0 ||
      std::sscanf(line->c_str() + name.size(), "%d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) != 4)
    return std::nullopt;
  return r;
}

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
RECT Offset(const RECT& r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

constexpr std::uint32_t kCaptionColour = 0xD04020;     // display-caption.png
constexpr std::uint32_t kBodyColour = 0x2080C0;        // display-body.png
constexpr std::uint32_t kBackgroundColour = 0x303030;  // the layout root's "background-color"

class WidgetWindowOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << "Xvfb did not start";
    ChildOptions options;
    options.environment = server_.ChildEnvironment();
    options.readOutput = true;
    options.readErrors = true;
    options.writeInput = true;
    child_.emplace(ChildProcess::InMode("widget_window_on_display", {}, options));
    ASSERT_EQ(child_->ReadLine(), "shown");
    auto window = ParseEdges(child_->ReadLine(), "window");
    auto client = ParseEdges(child_->ReadLine(), "client");
    auto caption = ParseEdges(child_->ReadLine(), "caption");
    auto body = ParseEdges(child_->ReadLine(), "body");
    ASSERT_TRUE(window && client && caption && body);
    shown_ = ShownWindow{*window, *client, *caption, *body};
    ASSERT_GT(shown_.caption.bottom - shown_.caption.top, 4);
    ASSERT_GT(shown_.body.bottom - shown_.body.top, 4);
    xwindow_ = server_.WaitForWindow(pid_t(child_->id()), "XmlWidgetWindow");
    ASSERT_TRUE(xwindow_);
  }
  void TearDown() override {
    if (!child_) return;
    child_->CloseInput();
    EXPECT_EQ(child_->Finish(), 0) << child_->errors();
  }

  // The element's rectangle on the screen while the client area's origin is there.
  static RECT OnScreen(const RECT& element, const RECT& client) { return Offset(element, {client.left, client.top}); }

  // The colour of the screen at the middle of the rectangle and two pixels inside its corners.
  void ExpectFilled(const RECT& r, std::uint32_t colour, const char* what) {
    const POINT middle = Middle(r);
    ASSERT_TRUE(server_.WaitForPixel(middle.x, middle.y, colour)) << what;
    auto screen = server_.Capture();
    ASSERT_TRUE(screen);
    const POINT corners[] = {{r.left + 2, r.top + 2}, {r.right - 3, r.top + 2},
                             {r.left + 2, r.bottom - 3}, {r.right - 3, r.bottom - 3}};
    for (POINT p : corners) EXPECT_EQ(screen->At(p.x, p.y), colour) << what << " at " << p.x << "," << p.y;
  }

  XvfbServer server_;
  std::optional<ChildProcess> child_;
  ShownWindow shown_;
  std::optional<unsigned long> xwindow_;
};

TEST_F(WidgetWindowOnXvfb, ScreenShowsTheRenderedElementsAtTheirLayoutRectangles) {
  // The X window is the window rectangle; the client area lies inside it, within the caption and
  // border that the platform draws where no window manager does.
  EXPECT_EQ(Edges(server_.WindowRectangle(*xwindow_).value_or(RECT{})), Edges(shown_.window));
  const RECT& client = shown_.client;
  const RECT& window = shown_.window;
  EXPECT_TRUE(client.left >= window.left && client.top >= window.top && client.right <= window.right &&
              client.bottom <= window.bottom && client.left < client.right && client.top < client.bottom)
      << Edges(client) << " in " << Edges(window);

  ExpectFilled(OnScreen(shown_.caption, shown_.client), kCaptionColour, "caption");
  ExpectFilled(OnScreen(shown_.body, shown_.client), kBodyColour, "body");
  // Beside the box, below the caption: the window's own background.
  const POINT beside{shown_.client.right - 5, shown_.client.bottom - 5};
  ASSERT_FALSE(Inside(OnScreen(shown_.body, shown_.client), beside));
  ASSERT_FALSE(Inside(OnScreen(shown_.caption, shown_.client), beside));
  EXPECT_TRUE(server_.WaitForPixel(beside.x, beside.y, kBackgroundColour));
  auto screen = server_.Capture();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->At(shown_.window.left - 1, shown_.window.top - 1), 0x000000u) << "the root shows round the window";

  const std::string shot = ::testing::TempDir() + "widget-window.png";
  EXPECT_TRUE(server_.SavePng(shot, *xwindow_));
  std::remove(shot.c_str());
}

TEST_F(WidgetWindowOnXvfb, DraggingTheCaptionMovesTheWindowThroughTheMoveLoop) {
  const RECT caption = OnScreen(shown_.caption, shown_.client);
  ASSERT_TRUE(server_.WaitForPixel(Middle(caption).x, Middle(caption).y, kCaptionColour));
  const POINT from = Middle(caption), by{120, 80};
  ASSERT_TRUE(server_.Xdotool({"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"}));
  ASSERT_EQ(child_->ReadLine(), "WM_ENTERSIZEMOVE") << "the press on the caption starts the move loop";
  ASSERT_TRUE(server_.Xdotool({"mousemove", std::to_string(from.x + by.x / 2), std::to_string(from.y + by.y / 2)}));
  ASSERT_TRUE(server_.Xdotool(
      {"mousemove", std::to_string(from.x + by.x), std::to_string(from.y + by.y), "mouseup", "1"}));

  const RECT moved = Offset(shown_.window, by);
  EXPECT_EQ(child_->ReadLine(), "WM_EXITSIZEMOVE " + Edges(moved));
  EXPECT_TRUE(tw::testing::WaitUntil(
      [&] { return Edges(server_.WindowRectangle(*xwindow_).value_or(RECT{})) == Edges(moved); }))
      << Edges(server_.WindowRectangle(*xwindow_).value_or(RECT{}));
  const POINT shownAt = Middle(Offset(caption, by));
  EXPECT_TRUE(server_.WaitForPixel(shownAt.x, shownAt.y, kCaptionColour)) << "the caption shows at the new place";
}

}  // namespace
