// The history reader over Chromium "History" databases built here in the current table shape.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "FolderSnapshot.h"
#include "HistoryDatabase.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace importer {
namespace {

constexpr const char* kUrlsTable =
    "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,"
    "visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,"
    "last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);";

// Microseconds since 1601-01-01 of a time in seconds since 1970-01-01.
std::int64_t ChromeTime(std::int64_t unixSeconds) { return (unixSeconds + 11644473600LL) * 1000000 + 123456; }

void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// The pages are inserted oldest first, as a profile grows: the limit must keep the newest.
TEST(ChromeHistory, KeepsTheNewestPagesUpToTheLimitAndLeavesTheProfileAsItWas) {
  tw::testing::ScopedTempDir profile;
  const std::string history = profile.path() + "/History";
  std::string sql = std::string(kUrlsTable) + "BEGIN;";
  for (int i = 0; i < 3000; ++i)
    sql += "INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES ('https://p" + std::to_string(i) +
           ".example/', 'ページ " + std::to_string(i) + "', " + std::to_string(i % 7 + 1) + ", " +
           std::to_string(ChromeTime(1700000000 + i)) + ");";
  RunSql(history, sql + "COMMIT;");
  const auto before = SnapshotFolder(profile.path());

  std::vector<HistoryRow> rows;
  ASSERT_EQ(ReadChromeHistory(tw::Utf8ToUtf16(history), rows), S_OK);
  ASSERT_EQ(rows.size(), std::size_t(kHistoryRowLimit));
  EXPECT_EQ(rows.front(), (HistoryRow{u"https://p2999.example/", u"ページ 2999", 2999 % 7 + 1, 1700002999}));
  EXPECT_EQ(rows.back().address, u"https://p" + tw::Utf8ToUtf16(std::to_string(3000 - kHistoryRowLimit)) + u".example/");
  EXPECT_EQ(SnapshotFolder(profile.path()), before);
}

TEST(ChromeHistory, FailsWithoutADatabaseOrItsTable) {
  tw::testing::ScopedTempDir profile;
  const std::string history = profile.path() + "/History";
  std::vector<HistoryRow> rows;
  EXPECT_EQ(ReadChromeHistory(tw::Utf8ToUtf16(history), rows), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(history));  // never created
  RunSql(history, "CREATE TABLE visits(id INTEGER PRIMARY KEY);");
  EXPECT_EQ(ReadChromeHistory(tw::Utf8ToUtf16(history), rows), E_FAIL);
  RunSql(history, "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR);");  // an older shape
  EXPECT_EQ(ReadChromeHistory(tw::Utf8ToUtf16(history), rows), E_FAIL);
  EXPECT_TRUE(rows.empty());
}

TEST(SqliteDateTime, ReadsTheDatabasesTextAsUnixSeconds) {
  EXPECT_EQ(ParseSqliteDateTime(u"2013-05-07 08:09:10"), 1367914150);
  EXPECT_EQ(ParseSqliteDateTime(u"1970-01-01 00:00:00"), 0);
  // Year, month and day 0 is no date: the file time 0.
  EXPECT_EQ(ParseSqliteDateTime(u""), -11644473600LL);
  EXPECT_EQ(ParseSqliteDateTime(u"2013-05-07"), 1367884800);
}

}  // namespace
}  // namespace importer
