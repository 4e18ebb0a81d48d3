// The real tarnwick's first start on a fresh profile, as every new user meets it: the import
// wizard stands before the main window and, with "始める", takes over the bookmarks and history
// of the Chromium it finds in the user's folder, whose bar becomes the bookmark bar; the source
// is only read. And where the build's own site is on a name nobody can reach, no page of it is
// opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "XvfbBrowser.h"
#include "core_library/Contract.h"

namespace {

namespace fs = std::filesystem;
using host_testing::kSavedPlacement;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr char kWizard[] = "^ブックマークや履歴の読み込み$";
constexpr int kMainButtonAboveBottom = 53;
constexpr std::uint32_t kBarColour = 0x3C8D2F;
constexpr std::uint32_t kVisitedColour = 0x8D2F3C;
// A caption of text, wider than the bar's own icons.
constexpr int kCaptionWidthAtLeast = 30;
// The bar shown, as a user who turned it on leaves the settings.
constexpr char kSettings[] = "ShowBookmarkBarWidget=\"true\"\r\n";

// The tabs the saved session names.
int TabsIn(const std::string& session) {
  int count = 0;
  for (std::size_t at = session.find("\"uri\""); at != std::string::npos; at = session.find("\"uri\"", at + 1)) ++count;
  return count;
}

// Every file under the folder with its size, time and, for the two files the import reads, its
// bytes: what a source that was only read keeps.
std::string Snapshot(const fs::path& folder) {
  std::string out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    out += entry.path().lexically_relative(folder).string();
    if (entry.is_regular_file()) {
      out += " " + std::to_string(entry.file_size()) + " " +
             std::to_string(entry.last_write_time().time_since_epoch().count());
      const std::string name = entry.path().filename().string();
      if (name == "Bookmarks" || name == "History") out += " " + host_testing::FileContents(entry.path());
    }
    out += "\n";
  }
  return out;
}

// A Chromium profile as the browser leaves it in the user's folder: its history written by
// Debian's chromium itself after a visit to the page, and a bookmark on its bar.
std::string MakeChromiumProfile(const fs::path& data, const std::string& visited, const std::string& barPage) {
  std::vector<std::string> arguments{"--headless", "--no-first-run", "--disable-gpu", "--user-data-dir=" + data.string()};
  // Chromium refuses to run as root with its sandbox on.
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.insert(arguments.end(), {"--dump-dom", visited});
  tw::testing::ChildProcess chromium("/usr/bin/chromium", arguments, {.readOutput = true, .readErrors = true});
  if (!chromium.started()) return "chromium did not start";
  if (chromium.Finish() != 0) return "chromium did not visit the page: " + chromium.errors();
  if (host_testing::FileContents(data / "Default" / "History").find("Visited page") == std::string::npos)
    return "chromium kept no history of the visit";
  std::ofstream(data / "Default" / "Bookmarks", std::ios::binary)
      << R"({"checksum":"","roots":{"bookmark_bar":{"children":[{"date_added":"13340000000000000","id":"4",)"
         R"("name":"Bar page","type":"url","url":")"
      << barPage
      << R"("}],"date_added":"13340000000000000","date_modified":"0","id":"1","name":"Bookmarks bar","type":"folder"},)"
         R"("other":{"children":[],"date_added":"13340000000000000","date_modified":"0","id":"2",)"
         R"("name":"Other bookmarks","type":"folder"}},"version":1})";
  return "";
}

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

TEST(FirstStartOnXvfb, TheWizardTakesOverTheChromiumFoundHereBeforeTheMainWindowAndOpensNoPageOfTheBuildsSite) {
  const std::string domain = kContractDomain;
  const bool reserved = domain.ends_with(".example") || domain.ends_with(".invalid") || domain.ends_with(".test") ||
                        domain.ends_with(".localhost");
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  auto& pages = browser.pages();
  pages.AddPage("/bar", host_testing::ColouredPage("Bar page", kBarColour));
  pages.AddPage("/visited", host_testing::ColouredPage("Visited page", kVisitedColour));
  ASSERT_EQ(browser.Install(kSettings, XvfbBrowser::FirstStart::Due), "");
  // The test's own desktop folders (the test main gives each test a home).
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(config && *config == '/');
  const fs::path source = fs::path(config) / "chromium";
  ASSERT_EQ(MakeChromiumProfile(source, pages.Url("/visited"), pages.Url("/bar")), "");
  const std::string before = Snapshot(source);

  ASSERT_EQ(browser.Launch(), "");
  std::optional<RECT> wizard;
  ASSERT_TRUE(WaitUntilSeen([&] { return bool(wizard = browser.ShownWindowNamed(kWizard)); })) << "no import wizard";
  // Before the main window: nothing stands at its placement yet.
  for (const auto& shown : browser.server().ShownWindows())
    EXPECT_FALSE(shown.rect.left == kSavedPlacement.left && shown.rect.top == kSavedPlacement.top) << shown.name;
  // Its main button drawn: the wizard no longer shows the screen's black.
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *wizard, 0x000000, 8) < 0.2;
  }));
  Shot(browser, "first-start-wizard.png");
  // The source found here is the one offered first; "始める" takes it over.
  ASSERT_TRUE(browser.Click(POINT{(wizard->left + wizard->right) / 2, wizard->bottom - kMainButtonAboveBottom}));
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser.ShownWindowNamed(kWizard); })) << "the wizard stays";
  ASSERT_EQ(browser.WaitForMainWindow(), "");

  // No page of the build's site (the first-run pages, a home page on it) is opened, so none
  // names itself in the title.
  std::string title;
  ASSERT_TRUE(WaitUntilSeen([&] { return !(title = browser.Title()).empty(); }));
  if (reserved) {
    EXPECT_EQ(title.find(kContractDomain), std::string::npos) << title;
  }

  // The source's bar bookmark is the bookmark bar's first button after the bar's own icons,
  // before the source's other bookmarks as a folder; a click opens its page.
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const RECT row = host_testing::BookmarkBarRow(*window);
  std::optional<std::pair<int, int>> caption;
  const bool shown = WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    // Painted: the bar's row no longer shows the screen's black, whose dark is no caption.
    if (!shot || host_testing::ShareNear(*shot, row, 0x000000, 8) > 0.05) return false;
    for (const auto& run : host_testing::TextColumnRuns(*shot, row, 12))
      if (run.second - run.first >= kCaptionWidthAtLeast) return bool(caption = run);
    return false;
  });
  Shot(browser, "first-start-bar.png");
  ASSERT_TRUE(shown) << "the bookmark bar shows no button";
  // Its icon and the start of "Bar page", which the next button's caption may follow closely.
  const POINT button{caption->first + 20, (row.top + row.bottom) / 2};
  ASSERT_TRUE(browser.Click(button));
  const RECT middle{window->left + 200, window->top + 250, window->right - 200, window->bottom - 150};
  const auto covered = browser.WaitForColour(middle, kBarColour, 0.9);
  ASSERT_TRUE(covered);
  EXPECT_GE(*covered, 0.9) << "the imported bar bookmark did not open its page";

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  EXPECT_NE(host_testing::FileContents(host_testing::FindFile(browser.profile(), "favorite3.json")).find("Bar page"),
            std::string::npos);
  const std::string history = host_testing::FileContents(host_testing::FindFile(browser.profile(), "lastvisited.json"));
  // The file may keep its slashes escaped.
  EXPECT_TRUE(history.find(pages.Url("/visited")) != std::string::npos ||
              history.find(host_testing::AsInSession(pages.Url("/visited"))) != std::string::npos)
      << history;
  EXPECT_EQ(Snapshot(source), before) << "the source changed";
  const std::string session = browser.Session();
  if (reserved) {
    EXPECT_EQ(session.find(kContractDomain), std::string::npos) << session;
  }
  EXPECT_LE(TabsIn(session), 1) << session;
}

}  // namespace
