// The Trident engine's travel log as a user meets it: after pages A, B and C in a Trident tab,
// the back button's menu lists C (the page shown), then B and A, and choosing A shows A.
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
using host_testing::UnderTheOpenAddressField;
using host_testing::XvfbBrowser;

constexpr char kTridentSettings[] =
    "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n"
    "[IEBrowser]\r\nRunThreadMode=\"SingleThread\"\r\n";
constexpr std::uint32_t kColourA = 0x2060C0, kColourB = 0xC06020, kColourC = 0x20A040;
// The menu's rows: 3 px above the first, 21 px each.
constexpr int kMenuRowMiddle = 3 + 10, kMenuRowHeight = 21;
constexpr std::uint32_t kFieldColour = 0xFCFCFC;  // the open address field's face

std::string ColouredPage(const char* title, std::uint32_t colour) {
  char page[256];
  std::snprintf(page, sizeof page,
                "<!DOCTYPE html><html><head><title>%s</title></head><body style=\"margin:0;background:#%06x\">"
                "<div style=\"height:2000px\"></div></body></html>",
                title, unsigned(colour));
  return page;
}

// Types the address into the address field and confirms it; the field is opened again when the
// page still settling took the keyboard back at once.
bool OpenTypedAddress(XvfbBrowser& browser, const RECT& window, const std::string& address) {
  std::optional<double> open;
  for (int attempt = 0; attempt < 3 && !(open && *open >= 0.9); ++attempt) {
    if (!browser.Click(AddressFieldPoint(window))) return false;
    open = browser.WaitForColour(UnderTheOpenAddressField(window), kFieldColour, 0.9, std::chrono::milliseconds(5000));
  }
  return open && *open >= 0.9 && browser.Type(address) && browser.Keys({"Return"});
}

bool Shows(XvfbBrowser& browser, const RECT& area, std::uint32_t colour) {
  const auto share = browser.WaitForColour(area, colour, 0.6);
  return share && *share >= 0.6;
}

TEST(TridentThreadsOnXvfb, TheBackButtonsMenuListsTheEarlierPagesAndChoosingOneShowsIt) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  auto& pages = browser.pages();
  pages.AddPage("/a", ColouredPage("Page A", kColourA));
  pages.AddPage("/b", ColouredPage("Page B", kColourB));
  pages.AddPage("/c", ColouredPage("Page C", kColourC));
  ASSERT_EQ(browser.InstallAndStart(kTridentSettings, {pages.Url("/a")}), "");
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

}  // namespace
