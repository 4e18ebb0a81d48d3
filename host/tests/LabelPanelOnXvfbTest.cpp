// The real tarnwick on an X server with bookmarks kept by labels and the side panel docked: the
// panel lists the store's labels, a click on a label opens the sub-panel with the label's pages,
// a click on a page opens it, switching labels shows the list of the one clicked last in front of
// the main window, dragging a page onto another label gives it that label too in the
// store's file, and that label's "Open all" opens its pages as new tabs.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "SidePanelScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;
using host_testing::FileContents;
using host_testing::RowBand;
using host_testing::RowShowsText;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2E8B57;
constexpr std::uint32_t kOtherColour = 0x2060C0;
constexpr char kFirstLabel[] = "{A0000000-0000-0000-0000-00000000000A}";
constexpr char kSecondLabel[] = "{A0000000-0000-0000-0000-00000000000B}";

// Two labels, Work and Home, the loopback page carrying Work and another page carrying Home.
std::string Store(const std::string& address, const std::string& other) {
  return std::string(R"({"Items":{
  "{A0000000-0000-0000-0000-000000000001}":{"type":"item","name":"Loopback page","uri":")") +
         address + R"(","label":[")" + kFirstLabel + R"("]},
  "{A0000000-0000-0000-0000-000000000002}":{"type":"item","name":"Other page","uri":")" + other +
         R"(","label":[")" + kSecondLabel + R"("]},
  ")" + kFirstLabel + R"(":{"type":"label","name":"Work","color":0},
  ")" + kSecondLabel + R"(":{"type":"label","name":"Home","color":12}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["{A0000000-0000-0000-0000-000000000001}",
    "{A0000000-0000-0000-0000-000000000002}"],
  "{00000000-0000-0000-2000-000000000001}":[")" + kFirstLabel + R"(",")" + kSecondLabel + R"("]}})";
}

// How often the session file names the address: once for each tab that shows it.
int TabsShowing(const XvfbBrowser& browser, const std::string& address) {
  const std::string session = browser.Session(), quoted = "\"" + host_testing::AsInSession(address) + "\"";
  int tabs = 0;
  for (auto at = session.find(quoted); at != std::string::npos; at = session.find(quoted, at + 1)) ++tabs;
  return tabs;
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
// The text of the sub-panel's second row, past the label chips before it.
POINT SecondRowText(const RECT& window) { return POINT{window.left + 380, window.top + 170}; }
// "Open all" at the head of the sub-panel.
POINT OpenAllButton(const RECT& window) { return POINT{window.left + 282, window.top + 126}; }

TEST(LabelPanelOnXvfb, ALabelsSubPanelOpensItsPageADropOnAnotherLabelAddsThatLabelAndItsOpenAllOpensItsPages) {
  XvfbBrowser browser;
  std::atomic<int> pageRequests{0}, otherRequests{0};
  browser.pages().AddPage("/other", host_testing::ColouredPage("other", kOtherColour));
  host_testing::ServeCountedPage(browser, "/page", kPageColour, pageRequests, {{"/other", &otherRequests}});
  ASSERT_EQ(browser.Install("[PanelWidget]\r\nShowInDock=\"true\"\r\n[ClientSetting]\r\nBookmarkManagementMode=\"ombrixfs\"\r\n"), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  fs::create_directories(client);
  const std::string other = browser.pages().Url("/other");
  std::ofstream(client / "favorite3.json", std::ios::binary) << Store(browser.pages().Url("/page"), other);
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

  // Switching labels twice, with the main window raised by the page meanwhile: the sub-panel stays
  // in front of it and lists the label clicked last each time.
  const RECT firstRow = RowBand(PageRow(*window), 20, 80);
  for (int label : {1, 0}) {
    const std::optional<tw::testing::ScreenPixels> shown = browser.Capture();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(browser.Click(LabelRow(*window, label)));
    ASSERT_TRUE(RowShowsText(browser, firstRow, shown)) << "the sub-panel did not list label " << label << "'s page";
  }

  // The page's row dragged onto the second label in steps, as a hand moves, and let go there:
  // the drop is seen in the store's file.
  const POINT from = PageRow(*window), to = LabelRow(*window, 1);
  ASSERT_TRUE(browser.MoveTo(from));
  ASSERT_TRUE(browser.Xdotool({"mousedown", "1"}));
  for (int step = 1; step <= 10; ++step)
    ASSERT_TRUE(browser.MoveTo(POINT{from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10}));
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));
  const fs::path store = client / "favorite3.json";
  const bool saved = host_testing::WaitUntilSeen([&] { return CarriesBoth(FileContents(store)); });
  EXPECT_TRUE(saved) << FileContents(store);

  // The sub-panel now lists the second label's two pages, the dropped one with them (the first
  // label's list had one row). A click on that label closes it and the next opens it again, in
  // front of the main window, which the clicks and the page have raised meanwhile.
  const RECT secondRow = RowBand(SecondRowText(*window));
  ASSERT_TRUE(RowShowsText(browser, secondRow)) << "the second label's sub-panel missed a page";
  ASSERT_TRUE(browser.Click(LabelRow(*window, 1)));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && !host_testing::ShowsText(*shot, secondRow);
  })) << "a click on the label the sub-panel showed did not close it";
  ASSERT_TRUE(browser.Click(LabelRow(*window, 1)));
  ASSERT_TRUE(RowShowsText(browser, secondRow)) << "the second label's sub-panel did not open again";
  // Its "Open all" appends both as tabs of the current group; the first tab shows the page since
  // its row was clicked.
  ASSERT_TRUE(browser.Click(OpenAllButton(*window)));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    return TabsShowing(browser, other) == 1 && TabsShowing(browser, browser.pages().Url("/page")) == 2;
  })) << "the label's pages were not opened as tabs: " << browser.Session();
  bool shown = false;
  for (int tab = 0; tab < 5 && !shown; ++tab) {
    ASSERT_TRUE(browser.Keys({"ctrl+Tab"}));
    shown = browser.WaitForTitle([](const std::string& title) { return title.find("other") != std::string::npos; },
                                 nullptr, std::chrono::seconds(3));
  }
  EXPECT_TRUE(shown) << "no tab showed the other page: " << browser.Title();
  // The page area beside the docked panel.
  const RECT beside{window->left + 300, window->top + 120, window->right - 8, window->bottom - 40};
  const std::optional<double> drawn = browser.WaitForColour(beside, kOtherColour, 0.9);
  EXPECT_TRUE(drawn && *drawn >= 0.9) << "the other page was not drawn: " << (drawn ? *drawn : -1.0);
  EXPECT_GT(otherRequests.load(), 0) << "the engine never asked for the other page";
  ASSERT_TRUE(browser.Keys({"Escape"}));
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_TRUE(CarriesBoth(FileContents(store))) << FileContents(store);
}

}  // namespace
