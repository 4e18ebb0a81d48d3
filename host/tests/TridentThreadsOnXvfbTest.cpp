// The Trident engine's page operations as a user meets them: after pages A, B and C in a Trident
// tab, the back button's menu lists C (the page shown), then B and A, and choosing A shows A;
// the find bar selects the word typed into it in the page, and its highlight button paints every
// hit of its word in the first word's colour; each with the pages on the UI thread and on browser
// threads of the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::AddressFieldPoint;
using host_testing::kCaptionLineHeight;
using host_testing::XvfbBrowser;

constexpr char kTridentDefault[] =
    "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n";

// Each page runs on the UI thread ("SingleThread"), or on a browser thread of the pool as it
// does by default.
class TridentThreadsOnXvfb : public ::testing::TestWithParam<bool> {
 protected:
  static std::string Settings() {
    return std::string(kTridentDefault) + (GetParam() ? "" : "[IEBrowser]\r\nRunThreadMode=\"SingleThread\"\r\n");
  }
};
INSTANTIATE_TEST_SUITE_P(Threads, TridentThreadsOnXvfb, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "PooledThreads" : "SingleThread");
});
constexpr std::uint32_t kColourA = 0x2060C0, kColourB = 0xC06020, kColourC = 0x20A040;
// The menu's rows: 3 px above the first, 21 px each.
constexpr int kMenuRowMiddle = 3 + 10, kMenuRowHeight = 21;

std::string ColouredPage(const char* title, std::uint32_t colour) {
  char page[256];
  std::snprintf(page, sizeof page,
                "<!DOCTYPE html><html><head><title>%s</title></head><body style=\"margin:0;background:#%06x\">"
                "<div style=\"height:2000px\"></div></body></html>",
                title, unsigned(colour));
  return page;
}

// Types the address into the address field, once it has opened, and confirms it.
bool OpenTypedAddress(XvfbBrowser& browser, const RECT& window, const std::string& address) {
  return host_testing::OpenAddressField(browser, window, [&] { return browser.Click(AddressFieldPoint(window)); }) &&
         browser.Type(address) && browser.Keys({"Return"});
}

constexpr int kFindBarHeight = 27;
constexpr std::uint32_t kFirstWordColour = 0xFFFF66;
// The page's selected text (the system's highlight colour).
constexpr std::uint32_t kSelectionColour = 0x000099;

// The middle of the orange pixels of the area (the highlight button's pencil stroke), if any.
std::optional<POINT> OrangeStroke(const tw::testing::ScreenPixels& shot, const RECT& area) {
  return host_testing::MiddleOfPicked(
      shot, area, [](int r, int g, int b) { return r >= 200 && g >= 120 && g <= 220 && b <= 90; }, 4);
}

bool Shows(XvfbBrowser& browser, const RECT& area, std::uint32_t colour) {
  const auto share = browser.WaitForColour(area, colour, 0.6);
  return share && *share >= 0.6;
}

TEST_P(TridentThreadsOnXvfb, TheBackButtonsMenuListsTheEarlierPagesAndChoosingOneShowsIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  auto& pages = browser.pages();
  pages.AddPage("/a", ColouredPage("Page A", kColourA));
  pages.AddPage("/b", ColouredPage("Page B", kColourB));
  pages.AddPage("/c", ColouredPage("Page C", kColourC));
  ASSERT_EQ(browser.InstallAndStart(Settings(), {pages.Url("/a")}), "");
  const std::optional<RECT> area = browser.PageArea();
  ASSERT_TRUE(area);
  ASSERT_TRUE(Shows(browser, *area, kColourA)) << "page A is not shown";

  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);

  // B and C are typed into the address field, as a user goes from page to page.
  for (const char* path : {"/b", "/c"}) {
    ASSERT_TRUE(OpenTypedAddress(browser, *window, pages.Url(path))) << "the address field did not open";
    ASSERT_TRUE(Shows(browser, *area, path[1] == 'b' ? kColourB : kColourC)) << "page " << path << " is not shown";
  }
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Page C") != std::string::npos; }, &title))
      << title;

  // The back button's menu opens at a right click on the button, first in the tool bar's row.
  const POINT back{window->left + 1 + 4 + 14, window->top + kCaptionLineHeight + 17};
  ASSERT_TRUE(browser.Click(back, 3));
  std::optional<RECT> menu, before;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    before = menu;
    menu = browser.ShownWindowNamed("^Page C\nPage B\nPage A\n?$");
    return menu && before && menu->left == before->left && menu->top == before->top && menu->bottom == before->bottom;
  })) << "no menu of C, B and A at the back button";
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(std::filesystem::path(shots) / "trident-back-menu.png");

  // A, the third row, is chosen.
  ASSERT_TRUE(browser.Click(POINT{menu->left + 40, menu->top + kMenuRowMiddle + 2 * kMenuRowHeight}));
  EXPECT_TRUE(Shows(browser, *area, kColourA)) << "choosing A did not show page A";
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Page A") != std::string::npos; }, &title))
      << title;
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// How many pixels of the area are near black: a page's text, or a selected word's ground.
int DarkPixels(const tw::testing::ScreenPixels& shot, const RECT& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) count += host_testing::NearColour(shot.At(x, y), 0x000000, 60);
  return count;
}

// The browser started on the page at `path` (its title holds `title`), the page's area, and the
// find bar opened with Ctrl+F once the page's words show in `words` (relative to the area).
std::optional<RECT> StartAndOpenFindBar(XvfbBrowser& browser, const std::string& settings, const std::string& path,
                                        const std::string& title, const RECT& words) {
  if (browser.InstallAndStart(settings, {browser.pages().Url(path)}) != "") return std::nullopt;
  if (!browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; })) return std::nullopt;
  const std::optional<RECT> area = browser.PageArea();
  if (!area) return std::nullopt;
  const RECT text{area->left + words.left, area->top + words.top, area->left + words.right, area->top + words.bottom};
  if (!host_testing::WaitUntilSeen([&] {
        const auto shot = browser.Capture();
        return shot && DarkPixels(*shot, text) > 300;
      }))
    return std::nullopt;
  if (!browser.FocusMainWindow() || !browser.Keys({"ctrl+f"})) return std::nullopt;
  const RECT band{area->left + 40, area->bottom - 20, area->right - 60, area->bottom - 6};
  if (!host_testing::WaitUntilSeen([&] {
        const auto shot = browser.Capture();
        return shot && host_testing::ShareNear(*shot, band, 0xFFFFFF, 8) < 0.5;
      }))
    return std::nullopt;
  return area;
}

TEST_P(TridentThreadsOnXvfb, TheFindBarsHighlightButtonPaintsEveryHitOfTheWord) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/fruit", "<!DOCTYPE html><html><head><title>Fruit</title></head><body style=\"font-size:40px\">"
                                    "<p>apple pear apple</p><p>plum apple</p></body></html>");
  const std::optional<RECT> area = StartAndOpenFindBar(browser, Settings(), "/fruit", "Fruit", RECT{0, 0, 400, 160});
  ASSERT_TRUE(area) << "the page's words or the find bar are not shown";
  const RECT text{area->left, area->top, area->left + 400, area->top + 160};
  ASSERT_TRUE(browser.Type("apple"));

  // The highlight button: its pencil's orange stroke in the bar over the page's bottom.
  const RECT bar{area->left, area->bottom - kFindBarHeight, area->right, area->bottom};
  std::optional<POINT> button;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (button = OrangeStroke(*shot, bar));
  })) << "no highlight button on the find bar";
  ASSERT_TRUE(browser.Click(*button));

  // Every "apple" on both lines is painted in the first word's colour; the hit that the find
  // bar's typing selected (the first) may show in the selection's colour over it.
  const RECT firstLine{text.left, text.top, text.right, text.top + 80}, secondLine{text.left, text.top + 80, text.right,
                                                                                  text.bottom};
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot &&
           host_testing::ShareNear(*shot, firstLine, kFirstWordColour, 8) +
                   host_testing::ShareNear(*shot, firstLine, kSelectionColour, 8) >
               0.15 &&
           host_testing::ShareNear(*shot, secondLine, kFirstWordColour, 8) > 0.08;
  })) << "the hits are not painted #ffff66";
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(std::filesystem::path(shots) / "trident-highlight.png");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

// Starts the browser on the page, opens the find bar and types "grape", which stands alone in
// the band `second` of the page (relative to its area): the word found shows selected there,
// light on dark.
void ExpectTheTypedWordSelected(XvfbBrowser& browser, const std::string& settings, const std::string& path,
                                const std::string& title, const RECT& second, const char* shotName) {
  int before = 0;
  const std::optional<RECT> area = StartAndOpenFindBar(browser, settings, path, title, second);
  ASSERT_TRUE(area) << "the page's words or the find bar are not shown";
  const RECT secondLine{area->left + second.left, area->top + second.top, area->left + second.right,
                        area->top + second.bottom};
  // The word as it shows on the page's white once the page stands painted under the bar: the
  // find bar's coming shrinks the page, which its thread paints again in its own time, and a
  // picture taken meanwhile counts the not yet painted part as dark.
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && (before = DarkPixels(*shot, secondLine)) > 0 && host_testing::ShareNear(*shot, secondLine, 0xFFFFFF, 8) > 0.8;
  })) << "the word is not shown on the page's white";
  ASSERT_TRUE(browser.Type("grape"));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && DarkPixels(*shot, secondLine) > 2 * before + 1000;
  })) << "the word found is not shown selected (" << before << " dark pixels before)";
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(std::filesystem::path(shots) / shotName);
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST_P(TridentThreadsOnXvfb, TheFindBarsWordIsSelectedInThePageAsItIsTyped) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/words", "<!DOCTYPE html><html><head><title>Words</title></head><body style=\"font-size:40px\">"
                                    "<p>kiwi melon</p><p>grape</p></body></html>");
  // The second line, where only "grape" stands.
  ExpectTheTypedWordSelected(browser, Settings(), "/words", "Words", RECT{0, 90, 400, 170}, "trident-find.png");
}

// The page itself does not hold the word: the search goes on into its frame, where it is found
// and selected.
TEST_P(TridentThreadsOnXvfb, AWordOnlyThePagesFrameHoldsIsFoundAndSelectedInTheFrame) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/framed", "<!DOCTYPE html><html><head><title>Framed</title></head><body style=\"font-size:40px\">"
                                     "<p>kiwi melon</p><iframe src=\"/inner\" width=\"400\" height=\"100\" "
                                     "style=\"border:0\"></iframe></body></html>");
  browser.pages().AddPage("/inner", "<!DOCTYPE html><html><head><title>Inner</title></head>"
                                    "<body style=\"margin:0;font-size:40px\"><p style=\"margin:0\">grape</p></body></html>");
  // The frame stands where a second paragraph would, its word on its first line.
  ExpectTheTypedWordSelected(browser, Settings(), "/framed", "Framed", RECT{0, 90, 400, 220}, "trident-find-frame.png");
}

}  // namespace
