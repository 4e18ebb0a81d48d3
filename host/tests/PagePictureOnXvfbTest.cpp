// The page's picture as a user looks at it, with the real tarnwick, the engine stand-in and
// chromium on an X server: a page at rest shows chromium's own pixels, with nothing lost to the
// screencast's compression, and every picture seen while the wheel scrolls is one whole picture
// of the page, never the top of one scroll position over the bottom of another.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/gdi.h"
#include "platform/gdi/gdiplus.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using host_testing::XvfbBrowser;
using tw::testing::ScreenPixels;

constexpr const char* kChromium = "/usr/lib/chromium/chromium";

std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", rgb & 0xFFFFFFu);
  return text;
}

// Lines one and two pixels thin in full colours, which a JPEG turns to mush: across the left
// half, a run of rows whose colours follow no period, so the picture matches only where it
// sits; down the right half, columns in turn. The title tells the view's size.
std::string ThinLinesPage() {
  static const std::uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFF00FF, 0x000000, 0xFFFF00, 0x00FFFF};
  std::string rows;
  std::uint32_t state = 12345;
  for (int row = 0; row < 1200;) {
    state = state * 1103515245u + 12345u;
    const int height = 1 + static_cast<int>((state >> 16) % 2);
    rows += "<div style='height:" + std::to_string(height) + "px;background:#" + Hex(kColours[(state >> 20) % 8]) + "'></div>";
    row += height;
  }
  return "<!DOCTYPE html><html><head><title>lines</title><style>html,body{margin:0;height:100%;overflow:hidden}"
         "#rows{position:absolute;left:0;top:0;width:50%}"
         "#columns{position:absolute;right:0;top:0;width:50%;height:100%;background:repeating-linear-gradient(90deg,"
         "#f00 0 1px,#0f0 1px 2px,#00f 2px 3px,#fff 3px 5px,#f0f 5px 6px,#000 6px 7px)}</style></head><body>"
         "<div id='rows'>" +
         rows +
         "</div><div id='columns'></div>"
         "<script>const tell = () => document.title = 'lines ' + innerWidth + 'x' + innerHeight;"
         "tell(); onresize = tell;</script></body></html>";
}

// Chromium's own lossless screenshot of the address in a view of that size, as headless
// chromium takes it alone; nullopt when it could not be taken or read.
std::optional<ScreenPixels> ChromiumScreenshot(const std::filesystem::path& folder, const std::string& address, int width,
                                               int height) {
  const std::filesystem::path file = folder / "chromium-shot.png";
  std::vector<std::string> arguments{"--headless", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
                                     "--user-data-dir=" + (folder / "chromium-shot-profile").string(),
                                     "--screenshot=" + file.string(),
                                     "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.push_back(address);
  tw::testing::ChildProcess chromium(kChromium, arguments, tw::testing::ChildOptions{.readOutput = true, .readErrors = true});
  if (!chromium.started() || chromium.Finish() != 0) return std::nullopt;
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(tw::Utf8ToUtf16(file.string()).c_str(), &bitmap) != Gdiplus::Ok || !bitmap) return std::nullopt;
  UINT shotWidth = 0, shotHeight = 0;
  GdipGetImageWidth(bitmap, &shotWidth);
  GdipGetImageHeight(bitmap, &shotHeight);
  ScreenPixels shot;
  shot.width = static_cast<int>(shotWidth);
  shot.height = static_cast<int>(shotHeight);
  shot.pixels.resize(std::size_t(shotWidth) * shotHeight);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      Gdiplus::ARGB colour = 0;
      GdipBitmapGetPixel(bitmap, x, y, &colour);
      shot.pixels[std::size_t(y) * shotWidth + x] = colour | 0xFF000000u;
    }
  GdipDisposeImage(bitmap);
  return shot;
}

int ChannelGap(std::uint32_t a, std::uint32_t b) {
  int gap = 0;
  for (int shift = 0; shift < 24; shift += 8)
    gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return gap;
}

// How the screen at `at` differs from the picture: the share of its pixels more than 8 levels
// off on a channel, and any pixel off at all.
struct Difference {
  double farOff = 1;
  bool any = true;
};
Difference Compare(const ScreenPixels& screen, POINT at, const ScreenPixels& picture) {
  if (at.x < 0 || at.y < 0 || at.x + picture.width > screen.width || at.y + picture.height > screen.height) return {};
  std::size_t far = 0, off = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const int gap = ChannelGap(screen.At(at.x + x, at.y + y), picture.At(x, y));
      far += gap > 8;
      off += gap > 0;
    }
  return {static_cast<double>(far) / (std::size_t(picture.width) * picture.height), off > 0};
}

// Where on the screen, near the page area's top left, the picture's top left corner sits:
// the place of the least difference over a corner of it.
POINT PlaceOf(const ScreenPixels& screen, POINT near, const ScreenPixels& picture) {
  constexpr int kReach = 12, kCorner = 96;
  POINT best = near;
  long long bestGap = -1;
  for (int dy = -kReach; dy <= kReach; ++dy)
    for (int dx = -kReach; dx <= kReach; ++dx) {
      const int left = near.x + dx, top = near.y + dy;
      if (left < 0 || top < 0 || left + kCorner > screen.width || top + kCorner > screen.height) continue;
      long long gap = 0;
      for (int y = 0; y < std::min(kCorner, picture.height); ++y)
        for (int x = 0; x < std::min(kCorner, picture.width); ++x) gap += ChannelGap(screen.At(left + x, top + y), picture.At(x, y));
      if (bestGap < 0 || gap < bestGap) {
        bestGap = gap;
        best = POINT{left, top};
      }
    }
  return best;
}

// The screen as it is now (a PNG), or a picture taken of it earlier (a PPM), for a person to
// look at, when TARNWICK_TEST_SCREENSHOTS names a folder.
// The pointer rests off the window while the page comes: left where an earlier test ended it,
// it may rest on the tab, whose title then shows in a bubble over the page's top rows, as it
// does for a user who points at the tab.
bool PointerOffTheWindow(XvfbBrowser& browser) {
  return browser.MoveTo(POINT{host_testing::kSavedPlacement.right + 100, host_testing::kSavedPlacement.bottom + 100});
}

void KeepScreen(const XvfbBrowser& browser, const std::string& name, const ScreenPixels* shot = nullptr) {
  const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS");
  if (!folder || !*folder) return;
  const std::filesystem::path path = std::filesystem::path(folder) / ("PagePictureOnXvfb." + name);
  if (!shot) {
    browser.SaveScreenshot(path.string() + ".png");
    return;
  }
  std::ofstream out(path.string() + ".ppm", std::ios::binary);
  out << "P6\n" << shot->width << " " << shot->height << "\n255\n";
  for (std::uint32_t pixel : shot->pixels) out << char(pixel >> 16) << char(pixel >> 8) << char(pixel);
}

TEST(PagePictureOnXvfb, APageOfThinColouredLinesAtRestShowsChromiumsOwnPixels) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  XvfbBrowser browser;
  browser.pages().AddPage("/lines", ThinLinesPage());
  const std::string address = browser.pages().Url("/lines");
  ASSERT_TRUE(PointerOffTheWindow(browser));
  ASSERT_EQ(browser.InstallAndStart("", {address}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);

  // Compared exactly: the same chromium draws both, and a lossless picture keeps every pixel.
  // The view takes the page area's size after the page first shows (the title tells it): the
  // picture to compare with is taken again at each size the title names.
  std::optional<ScreenPixels> reference;
  std::string sized;
  Difference last;
  const bool same = host_testing::WaitUntilSeen([&] {
    const std::string title = browser.Title();
    std::smatch size;
    if (!std::regex_search(title, size, std::regex("lines (\\d+)x(\\d+)"))) return false;
    if (size[0] != sized) {
      sized = size[0];
      reference = ChromiumScreenshot(browser.folder(), address, std::stoi(size[1]), std::stoi(size[2]));
    }
    const auto shot = browser.Capture();
    if (!shot || !reference) return false;
    last = Compare(*shot, PlaceOf(*shot, POINT{area->left, area->top}, *reference), *reference);
    return !last.any;
  });
  ASSERT_TRUE(reference) << "chromium took no screenshot of the page alone (" << sized << ")";
  if (!same) {
    KeepScreen(browser, "lines");
    KeepScreen(browser, "lines-by-chromium", &*reference);
  }
  EXPECT_TRUE(same) << "the page at rest is not chromium's picture of it: " << last.farOff * 100
                    << "% of its pixels are more than 8 levels off";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// Bands 24 pixels high down the page, each of a colour of its own (five levels a channel, far
// enough apart to survive the screencast's JPEG, none black or white as the window's own parts
// are): a band's colour on the screen tells which 24 pixels of the page it shows.
constexpr int kBand = 24, kLevels = 5, kBands = kLevels * kLevels * kLevels;
constexpr int kLevelStep = 44, kLowestLevel = 40;
std::uint32_t BandColour(int band) {
  const auto level = [](int l) { return static_cast<std::uint32_t>(kLowestLevel + l * kLevelStep); };
  return level(band % kLevels) << 16 | level(band / kLevels % kLevels) << 8 | level(band / kLevels / kLevels);
}
// The page's own background, which the bands cover: chromium shows it where it has not yet drawn
// the page's tiles, as in the first frame of a long step of the wheel on a busy machine, and such
// a frame is the engine's picture, handed on whole. Far from every band's colour and from the
// window's white and black.
constexpr std::uint32_t kNotYetDrawn = 0xFF00FF;
std::string BandsPage() {
  std::string bands;
  for (int band = 0; band < kBands; ++band)
    bands += "<div style='height:" + std::to_string(kBand) + "px;background:#" + Hex(BandColour(band)) + "'></div>";
  return "<!DOCTYPE html><html><head><title>bands</title><style>html{background:#" + Hex(kNotYetDrawn) +
         "}body{margin:0}</style></head><body>" + bands + "</body></html>";
}

// The band whose colour the pixel is, near enough that no other band's is nearer: -1 for none
// (the JPEG's blur over a band's edge).
int BandOf(std::uint32_t rgb) {
  int band = 0, scale = 1;
  for (int shift : {16, 8, 0}) {
    const int value = static_cast<int>((rgb >> shift) & 0xFF) - kLowestLevel;
    const int level = (value + kLevelStep / 2) / kLevelStep;
    if (value < -kLevelStep / 3 || level >= kLevels || std::abs(value - level * kLevelStep) > kLevelStep / 3) return -1;
    band += level * scale;
    scale *= kLevels;
  }
  return band;
}

// Whether the rows of the area down its middle column show the page at one scroll offset: every
// row whose band is plain (the same over five rows) allows the offsets that put it there, and a
// torn picture, one offset above and another below, leaves none that every row allows. False
// too for a picture that shows no bands in the rows that chromium had drawn.
bool OneScrollPosition(const ScreenPixels& shot, RECT area, std::string* why) {
  const int x = (area.left + area.right) / 2;
  int lowest = -1000000, highest = 1000000, plain = 0, notYetDrawn = 0;
  for (int y = area.top + 2; y < area.bottom - 2; ++y) {
    if (host_testing::NearColour(shot.At(x, y), kNotYetDrawn, host_testing::kScreencastTolerance)) {
      ++notYetDrawn;
      continue;
    }
    const int band = BandOf(shot.At(x, y));
    if (band < 0) continue;
    bool same = true;
    for (int near = y - 2; near <= y + 2 && same; ++near) same = BandOf(shot.At(x, near)) == band;
    if (!same) continue;
    ++plain;
    const int row = y - area.top;
    lowest = std::max(lowest, band * kBand - row);
    highest = std::min(highest, band * kBand + kBand - 1 - row);
    if (lowest > highest) {
      *why = "row " + std::to_string(row) + " shows band " + std::to_string(band) + ", which no offset of the rows above puts there";
      return false;
    }
  }
  const int rows = area.bottom - area.top - 4;
  if (plain < (rows - notYetDrawn) / 4) {
    *why = "the picture shows no bands";
    return false;
  }
  return true;
}

TEST(PagePictureOnXvfb, EveryPictureShownWhileTheWheelScrollsIsWhole) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  XvfbBrowser browser;
  browser.pages().AddPage("/bands", BandsPage());
  ASSERT_TRUE(PointerOffTheWindow(browser));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/bands")}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const RECT inside{area->left + 16, area->top + 16, area->right - 16, area->bottom - 16};
  std::string why;
  // Shown whole at the view's size: the bands reach the area's right edge too. The page's first
  // pictures may come at another size, smaller, with the page's white beside them; one of them
  // taken for the page at rest was then counted among the pictures of the scroll.
  const bool shown = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    const int top = shot ? BandOf(shot->At(inside.left, inside.top)) : -1;
    return top >= 0 && top <= 2 && BandOf(shot->At(inside.right - 1, inside.top)) == top &&
           BandOf(shot->At(inside.right - 1, inside.bottom - 1)) >= 0 && OneScrollPosition(*shot, inside, &why);
  });
  if (!shown) KeepScreen(browser, "bands");
  ASSERT_TRUE(shown) << "the page is not shown: " << why;
  const POINT middle{(area->left + area->right) / 2, (area->top + area->bottom) / 2};
  ASSERT_TRUE(browser.MoveTo(middle));
  // Twenty notches as a hand turns the wheel, while the screen is looked at as often as it can be.
  tw::testing::ChildProcess wheel("/usr/bin/xdotool", {"click", "--repeat", "20", "--delay", "60", "5"},
                                  tw::testing::ChildOptions{.environment = {{"DISPLAY", browser.server().display()}}});
  ASSERT_TRUE(wheel.started());
  int pictures = 0, torn = 0;
  std::string first;
  std::optional<ScreenPixels> last;
  const auto look = [&] {
    auto shot = browser.Capture();
    if (!shot) return;
    if (last && shot->pixels == last->pixels) return;
    ++pictures;
    if (!OneScrollPosition(*shot, inside, &why) && ++torn == 1) {
      first = why;
      KeepScreen(browser, "torn", &*shot);
    }
    last = std::move(shot);
  };
  while (!wheel.Wait(std::chrono::milliseconds(0))) look();
  // The last notches' pictures, until the page has come to rest lower down.
  host_testing::WaitUntilSeen([&] {
    look();
    return last && BandOf(last->At(inside.left, inside.top)) > 10 && OneScrollPosition(*last, inside, &why);
  }, std::chrono::milliseconds(10000));
  EXPECT_EQ(wheel.Wait(), 0);
  // On a busy machine the screen is looked at less often; pictures from between the ends of
  // the scroll are what the check is about.
  EXPECT_GE(pictures, 3) << "the scroll was hardly seen: " << pictures << " pictures";
  EXPECT_EQ(torn, 0) << torn << " of " << pictures << " pictures torn; the first: " << first;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
