// The real tarnwick on an X server, as a user meets its history: the pages the user went
// through are in the profile's "lastvisited.json" with their titles after the browser closed,
// and a start after that keeps them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/testing/Wait.h"

namespace {

namespace fs = std::filesystem;

using host_testing::XvfbBrowser;

constexpr std::uint32_t kLinkColour = 0x2E8B57;
constexpr std::uint32_t kSecondColour = 0xB03060;

struct Visit {
  std::string uri, name;
  double lastvisit = 0;
};

// The entries of the history file in its order (oldest first), each object's members read as
// the writer puts them ("key":value), the addresses with their slashes unescaped; nothing when
// the text is no array.
std::optional<std::vector<Visit>> Visits(const fs::path& file) {
  const std::string text = host_testing::FileContents(file);
  if (text.empty() || text.front() != '[') return std::nullopt;
  std::vector<Visit> visits;
  const std::regex object("\\{([^{}]*)\\}");
  const std::regex uri("\"uri\":\"([^\"]*)\""), name("\"name\":\"([^\"]*)\""), lastvisit("\"lastvisit\":([0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), object); it != std::sregex_iterator(); ++it) {
    const std::string members = (*it)[1];
    std::smatch found;
    Visit visit;
    if (std::regex_search(members, found, uri)) visit.uri = std::regex_replace(found[1].str(), std::regex("\\\\/"), "/");
    if (std::regex_search(members, found, name)) visit.name = found[1];
    if (std::regex_search(members, found, lastvisit)) visit.lastvisit = std::stod(found[1]);
    visits.push_back(visit);
  }
  return visits;
}

const Visit* Find(const std::vector<Visit>& visits, const std::string& uri) {
  for (const Visit& visit : visits)
    if (visit.uri == uri) return &visit;
  return nullptr;
}

TEST(HistoryOnXvfb, ThePagesGoneThroughAreInTheHistoryAfterCloseAndAfterTheNextStart) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  // Page A is one big link to page B.
  browser.pages().AddPage("/a", "<html><head><title>Page A</title><style>body{margin:0}a{display:block;height:2000px;"
                                "background:#2E8B57}</style></head><body><a href='/b'>to B</a></body></html>");
  browser.pages().AddPage("/b", host_testing::ColouredPage("Page B", kSecondColour));
  const std::string a = browser.pages().Url("/a"), b = browser.pages().Url("/b");
  ASSERT_EQ(browser.InstallAndStart("", {a}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const std::optional<double> shown = browser.WaitForColour(*page, kLinkColour, 0.5);
  ASSERT_TRUE(shown && *shown >= 0.5) << (shown ? *shown : -1.0);

  ASSERT_TRUE(browser.Click({(page->left + page->right) / 2, (page->top + page->bottom) / 2}));
  const std::optional<double> second = browser.WaitForColour(*page, kSecondColour, 0.5);
  ASSERT_TRUE(second && *second >= 0.5) << (second ? *second : -1.0);
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& title) { return title.find("Page B") != std::string::npos; }));
  browser.SaveScreenshot(browser.folder() / "history-page-b.png");

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  ASSERT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const fs::path file = host_testing::FindFile(browser.profile(), "lastvisited.json");
  ASSERT_FALSE(file.empty()) << "no history file in the profile";
  const std::string written = host_testing::FileContents(file);
  EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
  const auto visits = Visits(file);
  ASSERT_TRUE(visits) << written;
  const Visit* first = Find(*visits, a);
  const Visit* then = Find(*visits, b);
  ASSERT_TRUE(first && then) << written;
  EXPECT_EQ(first->name, "Page A");
  EXPECT_EQ(then->name, "Page B");
  EXPECT_GE(then->lastvisit, first->lastvisit);
  EXPECT_GT(then - &visits->front(), first - &visits->front()) << "B is the newer visit";

  // A start that browses nowhere new keeps both.
  ASSERT_EQ(browser.Start(), "");
  browser.RequestClose();
  ASSERT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const auto kept = Visits(file);
  ASSERT_TRUE(kept) << host_testing::FileContents(file);
  EXPECT_TRUE(Find(*kept, a) && Find(*kept, b)) << host_testing::FileContents(file);
}

}  // namespace
