// The real tarnwick on an X server, as a user meets an address that cannot be reached: chromium
// shows its error page and, a moment later, tries the address again by itself. Once that try has
// failed too, the tool bar's button is the reload button again, as it was on the page before,
// and not the stop button of a load that never ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"

namespace {

using host_testing::AddressFieldPoint;
using host_testing::kCaptionLineHeight;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kColourA = 0x2060C0;
constexpr double kMostOfTheArea = 0.6;
// Chromium's network layer repeats a failed request at once; its own new try of the error page
// comes after a pause of about a second.
constexpr std::chrono::milliseconds kOwnTryPause{700};

RECT ReloadButton(const RECT& window) { return host_testing::ReloadButtonArea(window); }

std::vector<std::uint32_t> Picture(const tw::testing::ScreenPixels& shot, const RECT& area) {
  std::vector<std::uint32_t> picture;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) picture.push_back(shot.At(x, y));
  }
  return picture;
}

bool SamePicture(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return false;
  std::size_t same = 0;
  for (std::size_t i = 0; i < a.size(); ++i) same += host_testing::NearColour(a[i], b[i], 24);
  return same >= a.size() * 97 / 100;
}

// A loaded page's tool bar may still show the stop cross for a while on a busy machine, until
// chromium's load ends, so the button at rest is told by its shape, not by its standing still.
using host_testing::ShowsTheReloadArrow;
using host_testing::ShowsTheStopCross;

void KeepScreen(XvfbBrowser& browser, const std::string& step) {
  const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS");
  if (folder && *folder) browser.SaveScreenshot(std::filesystem::path(folder) / ("ErrorPageOnXvfb-" + step + ".png"));
}

TEST(ErrorPageOnXvfb, TheReloadButtonComesBackAfterChromiumTriesAnUnreachableAddressAgain) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/a", host_testing::ColouredPage("Page A", kColourA));
  // "/gone" closes each connection without an answer: chromium shows its error page. Its own
  // try is held open until the test has seen the tool bar's button turn into the stop button.
  std::mutex lock;
  std::condition_variable released;
  bool holding = false, held = false, release = false;
  std::vector<std::chrono::steady_clock::time_point> tries;
  browser.pages().SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target != "/gone") return std::nullopt;
    std::unique_lock guard(lock);
    tries.push_back(std::chrono::steady_clock::now());
    if (!held && tries.back() - tries.front() >= kOwnTryPause) {
      held = holding = true;
      released.wait_for(guard, host_testing::kSeenBound, [&] { return release; });
      holding = false;
    }
    return std::string();
  });
  const auto letTheTryFail = [&] {
    {
      std::lock_guard guard(lock);
      release = true;
    }
    released.notify_all();
  };
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/a")}), "");
  const auto page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto shown = browser.WaitForColour(*page, kColourA, kMostOfTheArea);
  ASSERT_TRUE(shown && *shown >= kMostOfTheArea);
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("Page A") != std::string::npos; }));
  ASSERT_TRUE(browser.FocusMainWindow());
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT button = ReloadButton(*window);

  // The reload button at rest on a loaded page, the pointer away from it.
  ASSERT_TRUE(browser.MoveTo(POINT{(page->left + page->right) / 2, (page->top + page->bottom) / 2}));
  std::vector<std::uint32_t> reload;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto first = browser.Capture();
    const auto second = browser.Capture();
    if (!first || !second || !ShowsTheReloadArrow(*first, button)) return false;
    reload = Picture(*first, button);
    return SamePicture(reload, Picture(*second, button));
  })) << "the loaded page's tool bar never showed the reload button";
  KeepScreen(browser, "at-rest");

  ASSERT_TRUE(host_testing::OpenAddressField(browser, *window, [&] { return browser.Click(AddressFieldPoint(*window)); }))
      << "the address field did not open";
  ASSERT_TRUE(browser.Type(browser.pages().Url("/gone")));
  ASSERT_TRUE(browser.Keys({"Return"}));

  const bool triedAgain = host_testing::WaitUntilSeen([&] {
    std::lock_guard guard(lock);
    return holding;
  });
  if (!triedAgain) letTheTryFail();
  ASSERT_TRUE(triedAgain) << "chromium did not try the address again by itself";
  // The try's start reaches the tool bar through chromium, the stand-in and the core, while the
  // server keeps the try waiting for its answer.
  const bool stopShown = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && ShowsTheStopCross(*shot, button);
  });
  KeepScreen(browser, "during-own-try");
  letTheTryFail();
  EXPECT_TRUE(stopShown) << "the tool bar did not show the error page's own try";
  const bool reloadBack = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && ShowsTheReloadArrow(*shot, button) && SamePicture(Picture(*shot, button), reload);
  });
  KeepScreen(browser, "after-own-try");
  EXPECT_TRUE(reloadBack) << "the tool bar kept the stop button after the error page's own try";
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
