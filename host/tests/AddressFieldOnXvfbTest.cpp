// The real tarnwick on an X server, as a user meets its address field: a click on the field in
// the tool bar (or Ctrl+L) opens it, an address typed there and confirmed with Enter fills the
// page area with its page, and after the browser closed the profile's user settings hold that
// address as the newest typed one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "LoopbackHttpServer.h"

namespace {

using host_testing::AddressFieldPoint;
using host_testing::UnderTheOpenAddressField;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x6A5ACD;
constexpr std::uint32_t kFieldColour = 0xFCFCFC;  // the open field's face
constexpr double kMostOfTheArea = 0.6;

// Opens the field the way the test asks, types the address and confirms it; the server is then
// asked for it and its page fills the page area.
void OpenTypedAddress(XvfbBrowser& browser, bool byClick, const std::string& address) {
  const int before = browser.pages().requests();
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  // The user types once the field has opened, and opens it again when the page that was still
  // settling took the keyboard back at once.
  std::optional<double> open;
  for (int attempt = 0; attempt < 3 && !(open && *open >= 0.9); ++attempt) {
    if (byClick) {
      ASSERT_TRUE(browser.Click(AddressFieldPoint(*window)));
    } else {
      ASSERT_TRUE(browser.Keys({"ctrl+l"}));
    }
    open = browser.WaitForColour(UnderTheOpenAddressField(*window), kFieldColour, 0.9, std::chrono::milliseconds(5000));
  }
  ASSERT_TRUE(open && *open >= 0.9) << "the field did not open: " << (open ? *open : -1.0);
  ASSERT_TRUE(browser.Type(address));
  browser.SaveScreenshot(browser.folder() / (byClick ? "field-clicked.png" : "field-ctrl-l.png"));
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return browser.pages().requests() > before; }))
      << "the server was not asked for the typed address";
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto shown =
      browser.WaitForColour(*page, tw::standins::LoopbackHttpServer::kPageBackground, kMostOfTheArea);
  ASSERT_TRUE(shown) << "no capture of the screen";
  EXPECT_GE(*shown, kMostOfTheArea) << "the typed address's page does not fill the page area";
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("typed") != std::string::npos; }));
}

void ExpectKeptAsTheNewestTypedAddress(XvfbBrowser& browser, const std::string& address) {
  ASSERT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_NE(settings.find("SD0=\"" + address + "\""), std::string::npos) << settings;
}

class AddressFieldOnXvfb : public ::testing::TestWithParam<bool> {};

TEST_P(AddressFieldOnXvfb, AnAddressTypedIntoTheFieldShowsItsPageAndIsKept) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/start", host_testing::ColouredPage("Start", kStartColour));
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/start")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto start = browser.WaitForColour(*page, kStartColour, kMostOfTheArea);
  ASSERT_TRUE(start && *start >= kMostOfTheArea) << (start ? *start : -1.0);

  const std::string typed = browser.pages().Url("/page/typed");
  OpenTypedAddress(browser, GetParam(), typed);
  browser.SaveScreenshot(browser.folder() / "typed-page.png");
  ExpectKeptAsTheNewestTypedAddress(browser, typed);
}

// Ctrl+L reaches the field through the key chords of the input handler.
INSTANTIATE_TEST_SUITE_P(ByClickAndByCtrlL, AddressFieldOnXvfb, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "AfterAClick" : "AfterCtrlL"; });

}  // namespace
