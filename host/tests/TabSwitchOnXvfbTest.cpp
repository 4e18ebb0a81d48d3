// Switching tabs as a user does, with the real tarnwick, the engine stand-in and chromium on an
// X server: the page of the tab brought forward fills the page area, without the main window
// being resized first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::ColouredPage;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kFirstColour = 0x2E8B57;
constexpr std::uint32_t kSecondColour = 0x8B2E57;
// A page that is one coloured field covers the page area but for its edges.
constexpr double kCovered = 0.95;

// Both tabs open at start-up and share one engine window, the last one shown: the page of the
// tab switched to fills the page area, and the other's again after switching back.
TEST(TabSwitchOnXvfb, CtrlTabShowsThePageOfTheTabSwitchedToAndBack) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  auto& pages = browser.pages();
  pages.AddPage("/first", ColouredPage("first", kFirstColour));
  pages.AddPage("/second", ColouredPage("second", kSecondColour));
  ASSERT_EQ(browser.InstallAndStart("", {pages.Url("/first"), pages.Url("/second")}), "");
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  auto shown = browser.WaitForColour(*area, kSecondColour, kCovered);
  ASSERT_TRUE(shown) << "no capture of the screen";
  ASSERT_GE(*shown, kCovered) << "the second page is not in the page area";
  // Each switch is known by the title it brings; the one to start from is the second's.
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("[second]") != std::string::npos; }, &title))
      << title;

  // A first start puts the maker's first-run page after the tabs of the start: the first is the
  // second's previous tab.
  struct Switch {
    const char* key;
    const char* name;
    std::uint32_t colour;
  };
  for (const Switch& step : {Switch{"ctrl+shift+Tab", "first", kFirstColour}, Switch{"ctrl+Tab", "second", kSecondColour},
                             Switch{"ctrl+shift+Tab", "first", kFirstColour}}) {
    ASSERT_TRUE(browser.Keys({step.key}));
    const std::string wanted = std::string("[") + step.name + "]";
    ASSERT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(wanted) != std::string::npos; }, &title))
        << step.key << " did not bring the tab of " << step.name << ": " << title;
    shown = browser.WaitForColour(*area, step.colour, kCovered);
    ASSERT_TRUE(shown);
    EXPECT_GE(*shown, kCovered) << "the page of the tab switched to by " << step.key << " is not shown: " << step.name;
  }
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace
