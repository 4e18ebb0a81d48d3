// The real tarnwick on an X server with bookmarks kept by labels and the side panel docked: the
// panel lists the store's labels, a click on a label opens the sub-panel with the label's pages,
// a click on a page opens it, and dragging a page onto another label gives it that label too in
// the store's file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <chrono>

#include "SidePanelScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;
using host_testing::FileContents;
using host_testing::RowBand;
using host_testing::RowShowsText;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2E8B57;
constexpr char kFirstLabel[] = "{A0000000-0000-0000-0000-00000000000A}";
constexpr char kSecondLabel[] = "{A0000000-0000-0000-0000-00000000000B}";

// Two labels, Work and Home, and the loopback page carrying Work.
std::string Store(const std::string& address) {
  return std::string(R"({"Items":{
  "{A0000000-0000-0000-0000-000000000001}":{"type":"item","name":"Loopback page","uri":")") +
         address + R"(","label":[")" + kFirstLabel + R"("]},
  ")" + kFirstLabel + R"(":{"type":"label","name":"Work","color":0},
  ")" + kSecondLabel + R"(":{"type":"label","name":"Home","color":12}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["{A0000000-0000-0000-0000-000000000001}"],
  "{00000000-0000-0000-2000-000000000001}":[")" + kFirstLabel + R"(",")" + kSecondLabel + R"("]}})";
}

// Whether the store's page carries both labels: its entry's label list names them.
bool CarriesBoth(const std::string& store) {
  const std::string key = "\"{A0000000-0000-0000-0000-000000000001}\":{";
  const std::size_t item = store.find(key);
  if (item == std::string::npos) return false;
  // The entry holds no object of its own: it ends where the next entry's key opens its object.
  const std::size_t from = item + key.size();
  const std::size_t end = store.find("\":{", from);
  const std::string entry = store.substr(from, end == std::string::npos ? std::string::npos : end - from);
  const std::string first = std::string(kFirstLabel), second = std::string(kSecondLabel);
  return entry.find(first) != std::string::npos && entry.find(second) != std::string::npos;
}

// The user's labels under the built-in ones in the docked panel's label tree (0 the first), and
// the first row of the sub-panel beside it.
POINT LabelRow(const RECT& window, int index) { return POINT{window.left + 60, window.top + 252 + index * 20}; }
POINT PageRow(const RECT& window) { return POINT{window.left + 288, window.top + 152}; }

TEST(LabelPanelOnXvfb, ALabelsSubPanelOpensItsPageAndADropOnAnotherLabelAddsThatLabel) {
  XvfbBrowser browser;
  std::atomic<int> pageRequests{0};
  host_testing::ServeCountedPage(browser, "/page", kPageColour, pageRequests);
  ASSERT_EQ(browser.Install("[PanelWidget]\r\nShowInDock=\"true\"\r\n[ClientSetting]\r\nBookmarkManagementMode=\"ombrixfs\"\r\n"), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  fs::create_directories(client);
  std::ofstream(client / "favorite3.json", std::ios::binary) << Store(browser.pages().Url("/page"));
  ASSERT_EQ(browser.Start({"about:blank"}), "");
  const auto window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(RowShowsText(browser, RowBand(LabelRow(*window, 1)))) << "the panel showed no labels";

  // The first label's sub-panel lists the page over the page area; a click on its row opens it.
  const std::optional<tw::testing::ScreenPixels> closed = browser.Capture();
  ASSERT_TRUE(closed);
  ASSERT_TRUE(browser.Click(LabelRow(*window, 0)));
  ASSERT_TRUE(RowShowsText(browser, RowBand(PageRow(*window)), closed)) << "the label's sub-panel did not list the page";
  const int before = pageRequests.load();
  ASSERT_TRUE(browser.Click(PageRow(*window)));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return pageRequests.load() > before; }))
      << "the row did not open the page";

  // The page's row dragged onto the second label.
  const POINT from = PageRow(*window), to = LabelRow(*window, 1);
  ASSERT_TRUE(browser.MoveTo(from));
  ASSERT_TRUE(browser.Xdotool({"mousedown", "1"}));
  for (int step = 1; step <= 10; ++step) {
    ASSERT_TRUE(browser.MoveTo(POINT{from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10}));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));
  const fs::path store = client / "favorite3.json";
  const bool saved = host_testing::WaitUntilSeen([&] { return CarriesBoth(FileContents(store)); });
  EXPECT_TRUE(saved) << FileContents(store);
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_TRUE(CarriesBoth(FileContents(store))) << FileContents(store);
}

}  // namespace
