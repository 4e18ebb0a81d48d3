// The real tarnwick on an X server, as a user first meets the cabinet's store of read pages: a
// first start seeds it from the bookmark bar, a page the user read is recorded once, whether it
// stayed in front until its time was up or the user left it by its link before, and a clean
// close leaves both in the profile's cabinet.json; a page read in a private group leaves nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "CabinetScreens.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kReadColour = 0x3A7D44;
constexpr std::uint32_t kNextColour = 0x44507D;
constexpr double kCovered = 0.9;
// Longer than the five seconds a page stays in front before it counts as read.
constexpr std::chrono::seconds kKeptInFront{6};

std::string BarStore(const std::string& address) {
  return R"({"Items":{"{D0000000-0000-0000-0000-0000000000B1}":{"type":"item","name":"On the bar","uri":")" + address +
         R"("}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[)"
         R"("{D0000000-0000-0000-0000-0000000000B1}"]}]}})";
}

// A page of one colour that is one link, to /next, wherever it is clicked.
std::string LinkPage(const std::string& title, const std::string& colour) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title><style>html,body{margin:0;height:100%;background:" +
         colour + "}a{display:block;height:100%}</style></head><body><a href=\"/next\"></a></body></html>";
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The store's writer escapes "/" in its texts.
std::string Quoted(std::string text) {
  for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 2)) text.insert(at, "\\");
  return "\"" + text + "\"";
}

// A page's pixels come before the program has its load, which starts its time as a read, or the
// navigation that left the page before it: the window's title naming the page tells that the
// program has it.
bool ProgramHasThePage(const XvfbBrowser& browser, const std::string& title) {
  return browser.WaitForTitle([&](const std::string& now) { return now.find(title) != std::string::npos; });
}

// The user keeps the page in front for longer than it takes to count as read: empty when it
// stayed, else what the screen showed.
std::string KeepInFront(const XvfbBrowser& browser, RECT page, std::uint32_t rgb) {
  const auto from = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < from + kKeptInFront) {
    const auto now = browser.Capture();
    const double share = now ? host_testing::ShareNear(*now, page, rgb) : 0;
    if (share >= kCovered) continue;
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
    return (now ? "its colour covered " + std::to_string(share) + " of its area"
                : std::string("the screen could not be read")) +
           " after " + std::to_string(after.count()) + " ms";
  }
  return "";
}

enum class Reading { kLeftByItsLink, kKeptInFront };

const char* NameOf(Reading reading) {
  return reading == Reading::kLeftByItsLink ? "LeftByItsLink" : "KeptInFrontSixSeconds";
}
void PrintTo(Reading reading, std::ostream* out) { *out << NameOf(reading); }

class CabinetReadingOnXvfb : public ::testing::TestWithParam<Reading> {};

TEST_P(CabinetReadingOnXvfb, AFirstStartSeedsTheBarsPageAndThePageReadIsRecordedOnce) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/bar", ColouredPage("Bar page", 0x8B2E57));
  pages.AddPage("/read", LinkPage("Read page", "#3a7d44"));
  pages.AddPage("/next", ColouredPage("Next page", kNextColour));
  ASSERT_EQ(browser.Install(), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  std::ofstream(client / "favorite3.json", std::ios::binary | std::ios::trunc) << BarStore(pages.Url("/bar"));
  ASSERT_FALSE(fs::exists(client / "cabinet.json"));

  ASSERT_EQ(browser.Start({pages.Url("/read")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto shown = browser.WaitForColour(*page, kReadColour, kCovered);
  ASSERT_TRUE(shown);
  ASSERT_GE(*shown, kCovered) << "the page given at start-up is not shown";
  ASSERT_TRUE(ProgramHasThePage(browser, "Read page")) << browser.Title();
  if (GetParam() == Reading::kLeftByItsLink) {
    // Before its five seconds are over the user follows the page's link: the page left is read
    // at once (should the five seconds be over all the same, the wait has read it, once).
    ASSERT_TRUE(browser.Click(POINT{(page->left + page->right) / 2, (page->top + page->bottom) / 2}));
    const auto next = browser.WaitForColour(*page, kNextColour, kCovered);
    ASSERT_TRUE(next);
    ASSERT_GE(*next, kCovered) << "the link's page is not shown";
    ASSERT_TRUE(ProgramHasThePage(browser, "Next page")) << browser.Title();
  } else {
    // The user reads the page, which stays in front the whole time, and closes the program.
    ASSERT_EQ(KeepInFront(browser, *page, kReadColour), "") << "the page left the front";
  }
  ASSERT_EQ(browser.Close(), 0) << browser.errors();

  const std::string cabinet = FileContents(client / "cabinet.json");
  ASSERT_FALSE(cabinet.empty()) << "no cabinet.json after a clean close";
  EXPECT_EQ(Count(cabinet, Quoted(pages.Url("/bar"))), 16u) << cabinet;
  EXPECT_EQ(Count(cabinet, Quoted(pages.Url("/read"))), 1u) << cabinet;
  EXPECT_NE(cabinet.find("\"Read page\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(LeftOrKeptInFront, CabinetReadingOnXvfb,
                         ::testing::Values(Reading::kLeftByItsLink, Reading::kKeptInFront),
                         [](const auto& info) { return NameOf(info.param); });

constexpr std::uint32_t kStartColour = 0x7D5A3A;

// The tab groups' menu, opened by a right click on the group button and named by its entries,
// and the middle of its private-browsing entry, one row and a separator above its last row
// ("すべてのタブを閉じる"). The menu holds the default profile's six groups, then a separator and
// the group's five entries with two separators among them; its rows share its height but for a
// 3-pixel frame and the 8-pixel separators.
constexpr char kGroupMenu[] = "\nプライベートブラウズ\n-\nすべてのタブを閉じる\n?$";
std::optional<POINT> PrivateBrowsingEntry(const XvfbBrowser& browser) {
  constexpr int kFrame = 3, kSeparator = 8, kEntries = 14, kSeparators = 3;
  const std::optional<RECT> menu = browser.ShownWindowNamed(kGroupMenu);
  if (!menu) return std::nullopt;
  const LONG row = (menu->bottom - menu->top - 2 * kFrame - kSeparators * kSeparator) / (kEntries - kSeparators);
  return POINT{menu->left + 40, menu->bottom - kFrame - row - kSeparator - row / 2};
}

TEST(CabinetDataOnXvfb, APageReadInAPrivateGroupLeavesNoReading) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  pages.AddPage("/start", LinkPage("Start page", "#7d5a3a"));
  pages.AddPage("/next", ColouredPage("Read page", kReadColour));
  ASSERT_EQ(browser.InstallAndStart("", {pages.Url("/start")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const auto start = browser.WaitForColour(*page, kStartColour, kCovered);
  ASSERT_TRUE(start && *start >= kCovered) << "the page given at start-up is not shown";

  // The user makes the group private from the group button's menu.
  const std::optional<POINT> group = host_testing::GroupButton(browser);
  ASSERT_TRUE(group) << "no group button";
  const int startServed = pages.Served("/start");
  ASSERT_TRUE(browser.Click(*group, 3));
  std::optional<POINT> item;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (item = PrivateBrowsingEntry(browser)).has_value(); }))
      << "the groups' menu did not open";
  ASSERT_TRUE(browser.Click(*item));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kGroupMenu); })) << "the menu stayed open";

  // The group's tabs load again as private ones: the user follows the page's link once the page
  // has come again, and keeps the page it opens in front.
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return pages.Served("/start") > startServed; }))
      << "the group's page did not load again";
  const auto again = browser.WaitForColour(*page, kStartColour, kCovered);
  ASSERT_TRUE(again && *again >= kCovered) << "the page is not shown again";
  ASSERT_TRUE(browser.Click(POINT{(page->left + page->right) / 2, (page->top + page->bottom) / 2}));
  const std::optional<double> read = browser.WaitForColour(*page, kReadColour, kCovered);
  ASSERT_TRUE(read && *read >= kCovered) << "the link's page is not shown";
  ASSERT_TRUE(ProgramHasThePage(browser, "Read page")) << browser.Title();
  ASSERT_EQ(KeepInFront(browser, *page, kReadColour), "") << "the page left the front";
  ASSERT_EQ(browser.Close(), 0) << browser.errors();

  // The group was private: its history went with it.
  EXPECT_EQ(browser.Session().find("/next"), std::string::npos) << browser.Session();
  const std::string cabinet = FileContents(browser.UserSettings().parent_path() / "client" / "cabinet.json");
  ASSERT_FALSE(cabinet.empty()) << "no cabinet.json after a clean close";
  EXPECT_EQ(Count(cabinet, Quoted(pages.Url("/next"))), 0u) << cabinet;
  EXPECT_EQ(cabinet.find("\"Read page\""), std::string::npos) << cabinet;
}

}  // namespace
