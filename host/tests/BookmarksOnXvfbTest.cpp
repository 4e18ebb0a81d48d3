// The real tarnwick on an X server with a bookmark file that was cut in the middle: at start-up
// the recovery offer asks, and after the user declines and closes the browser, the damaged file
// is kept in ".bak" while the dated backups are as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr char kStore[] = R"({"Items":{"{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{D0000000-0000-0000-0000-000000000001}"]}]}})";
// The recovery offer's caption: the product's display name.
constexpr char kOfferCaption[] = "Tarnwick";

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bookmark backups in the folder (the tab session keeps its own there too).
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("favorite3", 0) == 0) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Offer {
  unsigned long window = 0;
  RECT rect{};
};

// A window of the program other than its main window with the caption, up to the bound.
std::optional<Offer> WaitForOffer(XvfbBrowser& browser) {
  std::optional<Offer> offer;
  host_testing::WaitUntilSeen([&] {
    const std::optional<unsigned long> window = browser.server().WaitForWindow(browser.pid(), kOfferCaption);
    if (window && *window != browser.window() && browser.server().Viewable(*window))
      if (std::optional<RECT> rect = browser.server().WindowRectangle(*window)) offer = Offer{*window, *rect};
    return offer.has_value();
  });
  return offer;
}

// The share of the rectangle's pixels that are not its most common colour: text and button faces
// show as such; a box not painted yet has none.
double Drawn(const tw::testing::ScreenPixels& shot, RECT area) {
  std::map<std::uint32_t, int> seen;
  int all = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x, ++all) ++seen[shot.At(x, y)];
  int most = 0;
  for (const auto& [colour, count] : seen) most = std::max(most, count);
  return all ? 1.0 - double(most) / all : 0;
}

bool WaitUntilPainted(const XvfbBrowser& browser, RECT box) {
  return host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && Drawn(*shot, box) > 0.02;
  });
}

TEST(BookmarksOnXvfb, ADamagedStoreIsOfferedForRecoveryAndKeptWhileTheBackupsStayAsTheyWere) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  ASSERT_EQ(browser.Install(), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  const std::string good = kStore;
  const std::string damaged = good.substr(0, good.size() / 2);
  Write(client / "favorite3.json", damaged);
  Write(client / "backup" / "favorite3_20240101.json", good);
  Write(client / "backup" / "favorite3_20240102.json", good);
  const std::vector<std::string> backups = Names(client / "backup");

  ASSERT_EQ(browser.Start(), "");
  const std::optional<Offer> offer = WaitForOffer(browser);
  ASSERT_TRUE(offer) << "no recovery offer";
  ASSERT_TRUE(WaitUntilPainted(browser, offer->rect)) << "the offer shows no text";
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(fs::path(shots) / "bookmark-recovery-offer.png");
  // "No", the right one of the box's two buttons.
  const RECT& box = offer->rect;
  ASSERT_TRUE(browser.MoveTo(POINT{box.right - 96 - 8 + 44, box.bottom - 36 + 13}));
  ASSERT_TRUE(browser.Click(POINT{box.right - 96 - 8 + 44, box.bottom - 36 + 13}));
  // The box's window goes (asked of another client, whom a window that is gone does not stop),
  // and the browser runs on.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.Xdotool({"getwindowgeometry", std::to_string(offer->window)}); }))
      << "the offer is still open";
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(fs::path(shots) / "bookmark-after-answer.png");
  EXPECT_TRUE(browser.running());
  EXPECT_EQ(browser.Close(), 0) << browser.errors();

  EXPECT_EQ(host_testing::FileContents(client / "favorite3.json.bak"), damaged);
  EXPECT_EQ(Names(client / "backup"), backups) << "no backup of today was added";
  for (const std::string& name : backups) EXPECT_EQ(host_testing::FileContents(client / "backup" / name), good) << name;
  // The store was saved whole at the end.
  const std::string saved = host_testing::FileContents(client / "favorite3.json");
  EXPECT_NE(saved.find("\"TreeStructures\""), std::string::npos) << saved;
}

}  // namespace
