// The places reader over databases built here in the shapes today's Firefox writes (guid roots,
// WAL, the owner's connection held open in exclusive locking mode), and over broken trees.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "DescribeImport.h"
#include "FirefoxPlaces.h"
#include "FolderSnapshot.h"
#include "HistoryDatabase.h"
#include "platform/kernel/file.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace importer {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchema = R"(
CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, frecency INTEGER NOT NULL, UNIQUE (prefix, host));
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1);
CREATE UNIQUE INDEX moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid);
CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_items_annos (id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);
INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES
  (1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________'), (3, 2, 1, 1, 'toolbar', 'toolbar_____'),
  (4, 2, 1, 2, 'tags', 'tags________'), (5, 2, 1, 3, 'unfiled', 'unfiled_____'), (6, 2, 1, 4, 'mobile', 'mobile______');
INSERT INTO moz_places (id, url, title, visit_count) VALUES
  (1, 'https://www.mozilla.org/firefox/central/', 'Getting Started', 3), (2, 'https://dev.example/', 'Page title', 2),
  (3, 'place:parent=toolbar_____&sort=8', 'Recent', 0), (4, 'https://ja.example/', '日本語のページ', 0),
  (5, 'https://u.example/', 'U', 0), (6, 'https://phone.example/', 'Phone', 0), (7, 'https://item.example/', 'Item', 0);
-- The description's attribute is not id 2: id 2 is another annotation, which must not be read.
INSERT INTO moz_anno_attributes (id, name) VALUES (2, 'other/annotation'), (5, 'bookmarkProperties/description'), (6, 'livemark/feedURI');
-- Positions out of id order: the tree is read in position order.
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES
  (20, 1, 2, 10, 0, NULL, 'dev-page____'),
  (10, 2, NULL, 3, 2, 'Dev', 'dev-folder__'),
  (11, 1, 1, 3, 0, 'Getting Started', 'start_______'),
  (12, 3, NULL, 3, 1, NULL, 'separator___'),
  (13, 1, 3, 3, 3, 'Recent', 'recent______'),
  (14, 2, NULL, 3, 4, 'News', 'livemark____'),
  (15, 1, 7, 14, 0, 'Item', 'feed-item___'),
  (16, 1, 4, 2, 0, '日本語', 'menu-page___'),
  (17, 1, 5, 5, 0, 'Unfiled', 'unfiled-page'),
  (18, 1, 6, 6, 0, 'Phone', 'mobile-page_');
-- Three visits of one page, one of another, and a page seen only as a redirect (type 6).
INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES
  (1, 1700000000000000, 1), (1, 1700000300000000, 2), (1, 1700000100000000, 1), (2, 1690000000000000, 1),
  (5, 1710000000000000, 6);
INSERT INTO moz_items_annos (item_id, anno_attribute_id, content, type) VALUES
  (11, 5, 'The start page', 3), (11, 2, 'wrong', 3), (14, 6, 'https://news.example/feed.xml', 3);
)";

constexpr const char* kTree =
    "folder toolbar\n"
    "  bookmark Getting Started <https://www.mozilla.org/firefox/central/> // The start page\n"
    "  folder Dev\n"
    "    bookmark Page title <https://dev.example/>\n"
    "  bookmark News <> feed <https://news.example/feed.xml>\n"
    "folder menu\n"
    "  bookmark 日本語 <https://ja.example/>\n"
    "folder unfiled\n"
    "  bookmark Unfiled <https://u.example/>\n"
    "bar 0\n";

class Database {
 public:
  explicit Database(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
  ~Database() { sqlite3_close(db_); }
  void Run(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
  }

 private:
  sqlite3* db_ = nullptr;
};

std::vector<std::string> TemporaryEntries() {
  char16_t temp[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(tw::Utf16ToUtf8(std::u16string_view(temp, length)), error))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(FirefoxPlaces, ReadsTheRootsFromTheWalOfADatabaseItsOwnerHoldsExclusively) {
  tw::testing::ScopedTempDir profile;
  const std::string places = profile.path() + "/places.sqlite";
  Database owner(places);
  owner.Run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA locking_mode=EXCLUSIVE;");
  owner.Run(kSchema);
  ASSERT_TRUE(fs::exists(places + "-wal"));
  const auto before = SnapshotFolder(profile.path());
  const auto temporaryBefore = TemporaryEntries();

  const BookmarkImport import = ReadFirefoxPlaces(tw::Utf8ToUtf16(places));
  EXPECT_EQ(import.result, S_OK);
  EXPECT_EQ(Describe(import), kTree);
  EXPECT_EQ(SnapshotFolder(profile.path()), before);
  EXPECT_EQ(TemporaryEntries(), temporaryBefore);  // the private copy is gone

  // Its history: one row per page, the visits of types past 3 left out, newest first.
  std::vector<HistoryRow> rows;
  EXPECT_EQ(ReadFirefoxHistory(tw::Utf8ToUtf16(places), rows), S_OK);
  EXPECT_EQ(rows, (std::vector<HistoryRow>{{u"https://www.mozilla.org/firefox/central/", u"Getting Started", 3, 1700000300},
                                           {u"https://dev.example/", u"Page title", 2, 1690000000}}));
  EXPECT_EQ(SnapshotFolder(profile.path()), before);
}

TEST(FirefoxPlaces, FailsWholeOnAMissingDatabaseNoRootsACycleOrTooDeepATreeAndReadsEachFolderOnce) {
  std::string deep = "INSERT INTO moz_bookmarks (id, type, parent, position, title) VALUES (1000, 2, 3, 9, 'd0')";
  for (int i = 1; i < 10000; ++i)
    deep += ", (" + std::to_string(1000 + i) + ", 2, " + std::to_string(999 + i) + ", 0, 'd')";
  const struct {
    const char* what;
    std::string sql;
    HRESULT result;
    std::string tree;
  } cases[] = {
      {"no database", "", E_FAIL, ""},
      {"no roots", "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, parent INTEGER, guid TEXT);", E_FAIL, ""},
      // The toolbar filed under its own folder Dev.
      {"a cycle", std::string(kSchema) + "UPDATE moz_bookmarks SET parent = 10 WHERE id = 3;", E_FAIL, ""},
      {"ten thousand folders deep", std::string(kSchema) + deep + ";", E_FAIL, ""},
      // The menu filed inside the toolbar is read there, and once only.
      {"a root inside another", std::string(kSchema) + "UPDATE moz_bookmarks SET parent = 10, position = 9 WHERE id = 2;",
       S_OK,
       "folder toolbar\n"
       "  bookmark Getting Started <https://www.mozilla.org/firefox/central/> // The start page\n"
       "  folder Dev\n"
       "    bookmark Page title <https://dev.example/>\n"
       "    folder menu\n"
       "      bookmark 日本語 <https://ja.example/>\n"
       "  bookmark News <> feed <https://news.example/feed.xml>\n"
       "folder unfiled\n"
       "  bookmark Unfiled <https://u.example/>\n"
       "bar 0\n"},
      // Older databases name their roots in a table of their own.
      {"the roots table", std::string(kSchema) +
                              "UPDATE moz_bookmarks SET guid = NULL WHERE id < 7;"
                              "CREATE TABLE moz_bookmarks_roots (root_name VARCHAR(16) UNIQUE, folder_id INTEGER);"
                              "INSERT INTO moz_bookmarks_roots VALUES ('places', 1), ('menu', 2), ('toolbar', 3), "
                              "('tags', 4), ('unfiled', 5);",
       S_OK, kTree},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tw::testing::ScopedTempDir profile;
    const std::string places = profile.path() + "/places.sqlite";
    if (!c.sql.empty()) Database(places).Run(c.sql);
    const BookmarkImport import = ReadFirefoxPlaces(tw::Utf8ToUtf16(places));
    EXPECT_EQ(import.result, c.result);
    EXPECT_EQ(Describe(import), c.tree);
    EXPECT_EQ(fs::exists(places), !c.sql.empty());
  }
}

}  // namespace
}  // namespace importer
