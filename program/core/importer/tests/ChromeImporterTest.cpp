// The Chromium-family sources found where the browsers keep their profiles: the profile the
// browser starts with, its bookmarks and the history beside them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ChromeImporter.h"
#include "SourceFiles.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace importer {
namespace {

namespace fs = std::filesystem;


TEST(ChromeImporter, TakesTheProfileTheBrowserStartsWithElseDefault) {
  tw::testing::ScopedTempDir temp;
  const fs::path data = fs::path(temp.path()) / "chromium";
  const std::u16string folder = tw::Utf8ToUtf16(data.string());
  EXPECT_EQ(FindChromeBookmarksFile(folder), u"") << "no profile at all";
  Write(data / "Default" / "Bookmarks", "{}");
  EXPECT_EQ(FindChromeBookmarksFile(folder), folder + u"/Default/Bookmarks") << "no Local State";
  Write(data / "Profile 1" / "Bookmarks", "{}");
  const struct {
    const char* localState;
    const char16_t* profile;
  } cases[] = {
      {R"({"profile":{"last_used":"Profile 1","info_cache":{"Default":{},"Profile 1":{}}}})", u"Profile 1"},
      {R"({"profile":{"last_used":"Profile 2"}})", u"Default"},  // a profile without bookmarks is passed over
      {R"({"profile":{"last_used":"../chromium/Profile 1"}})", u"Default"},
      {R"({"profile":{}})", u"Default"},
      {"not json", u"Default"},
  };
  for (const auto& c : cases) {
    Write(data / "Local State", c.localState);
    EXPECT_EQ(FindChromeBookmarksFile(folder), folder + u"/" + c.profile + u"/Bookmarks") << c.localState;
  }
}

TEST(ChromeImporter, ReadsTheBookmarksAndTheHistoryBesideThemUnderTheConfigFolder) {
  tw::testing::ScopedTempDir temp;
  tw::testing::ScopedEnvironment config("XDG_CONFIG_HOME", temp.path());
  ChromeImporter chromium(u"Chromium", u"chromium");
  EXPECT_FALSE(chromium.IsAvailable());
  const fs::path profile = fs::path(temp.path()) / "chromium" / "Default";
  fs::create_directories(profile);
  fs::copy_file(fs::path(IMPORTER_TEST_DATA) / "Bookmarks", profile / "Bookmarks");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((profile / "History").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,"
                         "visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,"
                         "last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);"
                         "INSERT INTO urls (url, title, visit_count, last_visit_time) "
                         "VALUES ('https://a.example/', 'A', 3, 13344473600000000);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  ASSERT_TRUE(chromium.IsAvailable());
  EXPECT_TRUE(chromium.CanImportHistory());
  EXPECT_FALSE(chromium.NeedsSourceFile());
  const std::u16string path = chromium.GetSourcePath();
  EXPECT_EQ(path, tw::Utf8ToUtf16((profile / "Bookmarks").string()));
  const BookmarkImport bookmarks = chromium.ReadBookmarks(path);
  EXPECT_EQ(bookmarks.result, S_OK);
  EXPECT_FALSE(bookmarks.items.empty());
  EXPECT_EQ(bookmarks.barFolder, std::optional<std::size_t>(0));
  std::vector<HistoryRow> rows;
  ASSERT_EQ(chromium.ReadHistory(path, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (HistoryRow{u"https://a.example/", u"A", 3, 13344473600 - 11644473600}));
  EXPECT_FALSE(ChromeImporter(u"Google Chrome", u"google-chrome").IsAvailable());
}

}  // namespace
}  // namespace importer
