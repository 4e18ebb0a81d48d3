// The real tarnwick of the build on an X server, as a user sees it: the main window where the
// settings placed it, drawn from the skin's pictures, closed by a click on its close button;
// pages shown by the engine stand-in through chromium.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"
#include "platform/gdi/gdiplus.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

using host_testing::AsInSession;
using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::kCaptionLineHeight;
using host_testing::kSavedPlacement;
using host_testing::XvfbBrowser;
using tw::testing::ScreenPixels;

// A skin picture as the build drew it, 0xRRGGBB with the alpha apart.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::vector<std::uint8_t> alpha;
  std::uint32_t At(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

std::optional<Picture> LoadPicture(const std::string& name) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return std::nullopt;
  std::optional<Picture> picture;
  {
    const std::u16string path = tw::Utf8ToUtf16(std::string(SKIN_PICTURES_DIR) + "/" + name);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path.c_str()));
    if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) {
      picture.emplace();
      picture->width = int(bitmap->GetWidth());
      picture->height = int(bitmap->GetHeight());
      for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
          Gdiplus::Color colour;
          bitmap->GetPixel(x, y, &colour);
          picture->rgb.push_back(colour.GetValue() & 0xFFFFFFu);
          picture->alpha.push_back(colour.GetA());
        }
      }
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return picture;
}

// Where the cell of the picture appears in the capture, looked for in the band of rows given:
// its opaque pixels as they are, the others drawn over whatever lies below.
std::optional<POINT> FindCell(const ScreenPixels& shot, const Picture& picture, RECT cell, int bandTop, int bandBottom) {
  const int w = cell.right - cell.left, h = cell.bottom - cell.top;
  for (int y = bandTop; y + h <= std::min(bandBottom, shot.height); ++y) {
    for (int x = 0; x + w <= shot.width; ++x) {
      bool same = true;
      for (int dy = 0; same && dy < h; ++dy)
        for (int dx = 0; same && dx < w; ++dx) {
          const std::size_t i = std::size_t(cell.top + dy) * std::size_t(picture.width) + std::size_t(cell.left + dx);
          same = picture.alpha[i] != 255 || shot.At(x + dx, y + dy) == picture.rgb[i];
        }
      if (same) return POINT{x, y};
    }
  }
  return std::nullopt;
}

using host_testing::NearColour;

// The close button's cell of the caption buttons' picture.
constexpr RECT kCloseCell{138, 0, 184, 30};

// The page shown beside the docked panel.
constexpr std::uint32_t kBesideColour = 0x3060a0;

TEST(ClientOnXvfb, TheMainWindowOpensAtItsSavedPlacementDrawnFromTheSkinAndItsCloseButtonEndsTheRun) {
  XvfbBrowser browser;
  ASSERT_EQ(browser.InstallAndStart(), "");
  auto& server = browser.server();
  const fs::path user = browser.UserSettings();
  const auto rect = browser.WindowRectangle();
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->right - rect->left, kSavedPlacement.right - kSavedPlacement.left);
  EXPECT_EQ(rect->bottom - rect->top, kSavedPlacement.bottom - kSavedPlacement.top);

  const auto buttons = LoadPicture("CaptionButtons.png");
  const auto mainbar = LoadPicture("Mainbar.png");
  ASSERT_TRUE(buttons && mainbar);
  // The close button's picture at the top right of the caption places its rectangle.
  const int width = rect->right - rect->left;
  int opaque = 0;
  for (int y = kCloseCell.top; y < kCloseCell.bottom; ++y)
    for (int x = kCloseCell.left; x < kCloseCell.right; ++x) opaque += buttons->alpha[std::size_t(y) * std::size_t(buttons->width) + std::size_t(x)] == 255;
  ASSERT_GT(opaque, 10) << "the close button's glyph has too few opaque pixels to be found by";
  std::optional<ScreenPixels> shot;
  std::optional<POINT> close;
  // The caption bar's picture is a vertical gradient stretched over the whole bar: beside the
  // buttons, in the free space left of them, the rows run from its top colour to its bottom one.
  const auto column = [&] { return close->x - 3 * 46 - 10; };
  const auto barDrawn = [&] {
    const int top = close->y - 3, bottom = close->y + 29;
    return NearColour(shot->At(column(), top), mainbar->At(0, 0), 6) &&
           NearColour(shot->At(column(), bottom), mainbar->At(0, mainbar->height - 1), 6);
  };
  // The screen as the user sees it; the window shows before its first paint reaches it, and the
  // paint reaches it in parts, so it is looked at again until the button and the bar are there.
  host_testing::WaitUntilSeen([&] {
    shot = server.Capture();
    if (shot) close = FindCell(*shot, *buttons, kCloseCell, rect->top, rect->top + 60);
    return close && barDrawn();
  });
  ASSERT_TRUE(close) << "the close button's picture is not on the screen";
  // At the top right corner, inside the window's frame.
  EXPECT_NEAR(close->x + (kCloseCell.right - kCloseCell.left), rect->right, 4) << "right edge";
  EXPECT_LT(close->y - rect->top, 10);
  const int top = close->y - 3, bottom = close->y + 29;
  EXPECT_TRUE(NearColour(shot->At(column(), top), mainbar->At(0, 0), 6)) << std::hex << shot->At(column(), top);
  EXPECT_TRUE(NearColour(shot->At(column(), bottom), mainbar->At(0, mainbar->height - 1), 6))
      << std::hex << shot->At(column(), bottom);

  // A click on it ends the run: the process exits with 0 and writes its settings back.
  const POINT centre{close->x + 23, close->y + 15};
  ASSERT_TRUE(browser.Click(centre));
  const std::optional<int> status = browser.WaitForEnd();
  EXPECT_EQ(status, 0) << browser.errors();
  const std::string saved = FileContents(user);
  EXPECT_NE(saved.find("Left=\"" + std::to_string(kSavedPlacement.left) + "\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("Width=\"" + std::to_string(width) + "\""), std::string::npos) << saved;
}

TEST(ClientOnXvfb, DraggingTheDockedPanelsSplitterWidensThePanelByTheDistanceDragged) {
  XvfbBrowser browser;
  browser.pages().AddPage("/beside", ColouredPage("beside", kBesideColour));
  ASSERT_EQ(browser.InstallAndStart("[PanelWidget]\r\nShowInDock=\"true\"\r\nWidth=\"240\"\r\nHeight=\"-1\"\r\n",
                                    {browser.pages().Url("/beside")}),
            "");
  auto& server = browser.server();
  const auto rect = browser.WindowRectangle();
  ASSERT_TRUE(rect);
  // A user drags once the window has shown its page. The moves go at once after the press: the
  // window's thread may take the press late, and the moves over the page read before it took the
  // capture still go to the splitter.
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto shown = browser.WaitForColour(*area, kBesideColour, 0.5);
  ASSERT_TRUE(shown && *shown >= 0.5) << "the page was not shown";
  const auto splitter = LoadPicture("PanelSplitter.png");
  ASSERT_TRUE(splitter);
  // A row near the top of the docked band: the splitter's first
  // column is the first pixel of its background colour there.
  const int row = rect->top + kCaptionLineHeight + 60;
  const std::uint32_t background = splitter->At(0, 0);
  // The splitter's column once the screen shows it where `wanted` accepts it, up to the bound;
  // the last column seen otherwise.
  auto splitterLeft = [&](const std::function<bool(int)>& wanted) -> std::optional<int> {
    std::optional<int> seen;
    host_testing::WaitUntilSeen([&] {
      const auto shot = server.Capture();
      if (!shot) return false;
      for (int x = rect->left + 2; x < rect->right - 2; ++x)
        if (shot->At(x, row) == background && shot->At(x + 4, row) == background) {
          seen = x;
          return wanted(x);
        }
      return false;
    });
    return seen;
  };
  const auto before = splitterLeft([](int) { return true; });
  ASSERT_TRUE(before) << "the splitter is not on the screen";
  // The panel starts inside the left frame, 240 pixels wide.
  EXPECT_NEAR(*before - rect->left, 240, 4);

  const int x = *before + 2;
  for (const auto& step : std::vector<std::vector<std::string>>{
           {"mousemove", std::to_string(x), std::to_string(row + 200)},
           {"mousedown", "1"},
           {"mousemove", std::to_string(x + 4), std::to_string(row + 200)},
           {"mousemove", std::to_string(x + 30), std::to_string(row + 200)},
           {"mousemove", std::to_string(x + 60), std::to_string(row + 200)},
           {"mouseup", "1"}})
    ASSERT_TRUE(server.Xdotool(step));
  // The drag begins where the button went down, whenever the move that passes the drag
  // threshold is handled; the splitter follows the pointer from there. The screen shows the moves
  // one after another: it is looked at until it shows the last one.
  constexpr int kFollowed = 60;
  const std::optional<int> after = splitterLeft([&](int column) { return column - *before == kFollowed; });
  ASSERT_TRUE(after);
  EXPECT_EQ(*after - *before, kFollowed);

  // A quick flick: the window's thread finds the one move and the release together, and the
  // splitter still ends where the button came up.
  constexpr int kFlicked = 40;
  const int from = *after + 2;
  for (const auto& step : std::vector<std::vector<std::string>>{
           {"mousemove", std::to_string(from), std::to_string(row + 200)},
           {"mousedown", "1"},
           {"mousemove", std::to_string(from + kFlicked), std::to_string(row + 200)},
           {"mouseup", "1"}})
    ASSERT_TRUE(server.Xdotool(step));
  const std::optional<int> flicked = splitterLeft([&](int column) { return column - *after == kFlicked; });
  ASSERT_TRUE(flicked);
  EXPECT_EQ(*flicked - *after, kFlicked);

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace

namespace {

// Copies text holding the address until the engine asks the server for the page.
bool CopyUntilOpened(XvfbBrowser& browser, const std::string& address) {
  const auto& pages = browser.pages();
  const std::string failed = browser.CopyUntil("mail me at " + address + " please", [&] { return pages.requests() > 0; },
                                               std::chrono::seconds(4));
  EXPECT_EQ(failed, "");
  return failed.empty();
}

// The page's heading takes a little of the area.
constexpr double kMostOfTheArea = 0.9;

// Looks at the screen until the page's background covers most of the area.
std::optional<double> WaitForPageIn(const XvfbBrowser& browser, RECT area) {
  return browser.WaitForColour(area, tw::standins::LoopbackHttpServer::kPageBackground, kMostOfTheArea);
}

// The real program on a profile that watches the clipboard.
constexpr const char* kWatchClipboard = "[StdActions]\r\nWatchClipboard=\"true\"\r\n";

}  // namespace

TEST(ClientOnXvfb, AnAddressAnotherProgramCopiesOpensInATabOfItsOwn) {
  XvfbBrowser browser;
  ASSERT_EQ(browser.InstallAndStart(kWatchClipboard), "");
  auto& pages = browser.pages();

  const std::string address = pages.Url("/page/copied-page");
  // The engine asks the server for the page once the browser opens it.
  EXPECT_TRUE(CopyUntilOpened(browser, address)) << "the copied address was not opened";
  // Closed once the user sees the page: a tab's address is its page's once the page has come.
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("copied-page") != std::string::npos; }));

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  // A tab of its own, which the session keeps with the copied address.
  const std::string session = browser.Session();
  EXPECT_NE(session.find("\"uri\":\"" + AsInSession(address) + "\""), std::string::npos) << session;
}

TEST(ClientOnXvfb, TheActiveTabsPageFillsThePageAreaAndFollowsTheWindowsSize) {
  XvfbBrowser browser;
  ASSERT_EQ(browser.InstallAndStart(kWatchClipboard), "");
  auto& server = browser.server();
  auto& pages = browser.pages();
  ASSERT_TRUE(CopyUntilOpened(browser, pages.Url("/page/shown-page"))) << "the copied address was not opened";

  const auto rect = browser.WindowRectangle();
  ASSERT_TRUE(rect);
  const auto shown = WaitForPageIn(browser, *browser.PageArea());
  ASSERT_TRUE(shown) << "no capture of the screen";
  EXPECT_GE(*shown, kMostOfTheArea) << "the page's background covers too little of the page area";

  // The window is made larger by its size grip at the bottom right corner; the page fills the
  // larger area.
  constexpr int kGrow = 160;
  const POINT grip{rect->right - 6, rect->bottom - 8};
  for (const auto& step : std::vector<std::vector<std::string>>{
           {"mousemove", std::to_string(grip.x), std::to_string(grip.y)},
           {"mousedown", "1"},
           {"mousemove", std::to_string(grip.x + kGrow / 2), std::to_string(grip.y + kGrow / 2)},
           {"mousemove", std::to_string(grip.x + kGrow), std::to_string(grip.y + kGrow)},
           {"mouseup", "1"}})
    ASSERT_TRUE(server.Xdotool(step));
  std::optional<RECT> grown;
  host_testing::WaitUntilSeen([&] {
    grown = browser.WindowRectangle();
    return grown && grown->right - rect->right == kGrow && grown->bottom - rect->bottom == kGrow;
  });
  ASSERT_TRUE(grown);
  ASSERT_EQ(grown->right - rect->right, kGrow) << "the window did not follow the grip";
  const auto followed = WaitForPageIn(browser, *browser.PageArea());
  ASSERT_TRUE(followed);
  EXPECT_GE(*followed, kMostOfTheArea) << "the page does not fill the larger page area";

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}
