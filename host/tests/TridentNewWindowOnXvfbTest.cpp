// Pages a Trident page opens in a window of their own, as a user meets them, with Trident the
// default engine: a link chosen with the control's "Open in new window" and a link with target
// "_blank" each open a tab behind the page, and that tab, picked, shows the linked page. With the
// page on the UI thread and on a browser thread of the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr char kTridentDefault[] =
    "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n";
constexpr std::uint32_t kLinksColour = 0xF0E8D0, kOpenedColour = 0x2E8B57;
constexpr int kBand = 120;

std::string Colour(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", unsigned(rgb));
  return text;
}

// Two bands of kBand pixels: a plain link, then one with target "_blank".
std::string LinksPage() {
  return "<!DOCTYPE html><html><head><title>Links page</title><style>body{margin:0;background:" + Colour(kLinksColour) +
         "}a{display:block;height:" + std::to_string(kBand) + "px;font-size:40px}</style></head><body>"
         "<a href=\"/opened/menu\">by the menu</a><a href=\"/opened/blank\" target=\"_blank\">blank</a></body></html>";
}

std::string OpenedPage(const std::string& title) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body style=\"margin:0;background:" +
         Colour(kOpenedColour) + "\"><p>opened</p></body></html>";
}

class TridentNewWindowOnXvfb : public ::testing::TestWithParam<bool> {
 protected:
  static std::string Settings() {
    return std::string(kTridentDefault) + (GetParam() ? "" : "[IEBrowser]\r\nRunThreadMode=\"SingleThread\"\r\n");
  }

  // Starts on the links page and waits until it shows; false with the reason in `failure`.
  bool StartOnLinks(XvfbBrowser& browser, RECT& area) {
    browser.pages().AddPage("/links", LinksPage());
    browser.pages().AddPage("/opened/menu", OpenedPage("Opened by the menu"));
    browser.pages().AddPage("/opened/blank", OpenedPage("Opened blank"));
    if (const std::string failed = browser.InstallAndStart(Settings(), {browser.pages().Url("/links")}); !failed.empty()) {
      failure = failed;
      return false;
    }
    std::string title;
    if (!browser.WaitForTitle([](const std::string& t) { return t.find("Links page") != std::string::npos; }, &title)) {
      failure = "the links page never showed its title: " + title;
      return false;
    }
    const std::optional<RECT> page = browser.PageArea();
    const auto shown = page ? browser.WaitForColour(*page, kLinksColour, 0.5) : std::nullopt;
    if (!shown || *shown < 0.5) {
      failure = "the links page is not shown";
      return false;
    }
    area = *page;
    return true;
  }

  // The page opened behind stays there until the user picks its tab, which then shows it.
  void ExpectOpenedBehindAndShownWhenPicked(XvfbBrowser& browser, const RECT& area, const std::string& path,
                                            const std::string& title) {
    EXPECT_TRUE(WaitUntilSeen([&] { return browser.pages().Served(path) >= 1; }))
        << "the server was not asked for " << path;
    EXPECT_NE(browser.Title().find("Links page"), std::string::npos) << "the opening page left the front";
    ASSERT_TRUE(browser.Keys({"ctrl+Tab"}));
    std::string shownTitle;
    EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; }, &shownTitle))
        << shownTitle;
    const auto shown = browser.WaitForColour(area, kOpenedColour, 0.5);
    browser.SaveScreenshot(browser.folder() / "trident-new-window.png");
    EXPECT_TRUE(shown && *shown >= 0.5) << "the second tab does not show the linked page";
  }

  std::string failure;
};
INSTANTIATE_TEST_SUITE_P(Threads, TridentNewWindowOnXvfb, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PooledThreads" : "SingleThread");
                         });

TEST_P(TridentNewWindowOnXvfb, OpenInNewWindowFromTheLinksMenuOpensTheLinkInASecondTab) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  RECT area{};
  ASSERT_TRUE(StartOnLinks(browser, area)) << failure;
  const POINT link{area.left + 60, area.top + kBand / 3};
  ASSERT_TRUE(browser.Click(link, 3));
  std::optional<RECT> menu;
  ASSERT_TRUE(WaitUntilSeen([&] { return (menu = browser.MenuAt(POINT{link.x + 2, link.y + 2})).has_value(); }))
      << "no menu at the pointer";
  // The link's menu begins with the control's "Open" and "Open in new window", rows of about 18
  // pixels below a narrow border: the user clicks the second.
  const POINT item{menu->left + 40, menu->top + 30};
  ASSERT_TRUE(browser.MoveTo(item));
  ASSERT_TRUE(browser.Click(item));
  ExpectOpenedBehindAndShownWhenPicked(browser, area, "/opened/menu", "Opened by the menu");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

TEST_P(TridentNewWindowOnXvfb, ALinkWithTargetBlankOpensItsPageInASecondTab) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  RECT area{};
  ASSERT_TRUE(StartOnLinks(browser, area)) << failure;
  ASSERT_TRUE(browser.Click(POINT{area.left + 60, area.top + kBand + kBand / 3}));
  ExpectOpenedBehindAndShownWhenPicked(browser, area, "/opened/blank", "Opened blank");
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
