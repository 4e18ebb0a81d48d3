// The real tarnwick's import wizard taking over the Firefox found in the user's folder, as a
// user does it from the title menu's "データのインポート": the entry "Firefox", "読み込む". Firefox
// is still running: its places database is in WAL mode with the latest writes only in its
// "-wal", its connection open. The bookmarks reach favorite3.json with the toolbar's in the
// bookmark bar, the visits lastvisited.json, and the profile folder stays as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "XvfbBrowser.h"
#include "platform/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr char kWizard[] = "^ブックマークや履歴の読み込み$";
constexpr int kImportRow = 163;
constexpr int kMainButtonAboveBottom = 53;

// Today's places schema, roots found by their guids, the bookmarks and visits a user leaves.
constexpr char kPlaces[] = R"(
PRAGMA journal_mode=WAL;
PRAGMA wal_autocheckpoint=0;
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1);
CREATE UNIQUE INDEX moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid);
CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_items_annos (id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);
INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES
  (1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________'), (3, 2, 1, 1, 'toolbar', 'toolbar_____'),
  (4, 2, 1, 2, 'tags', 'tags________'), (5, 2, 1, 3, 'unfiled', 'unfiled_____'), (6, 2, 1, 4, 'mobile', 'mobile______');
INSERT INTO moz_places (id, url, title, visit_count, last_visit_date) VALUES
  (1, 'https://toolbar.example/', 'Toolbar page', 2, 1700000300000000), (2, 'https://menu.example/', 'Menu page', 1, 1690000000000000),
  (3, 'place:parent=toolbar_____&sort=8', 'Recent', 0, NULL), (4, 'https://after.example/', 'After it', 0, NULL);
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES
  (10, 1, 1, 3, 0, 'On the toolbar', 'toolbar-page'), (11, 3, NULL, 3, 1, NULL, 'separator___'),
  (12, 1, 3, 3, 2, 'Recent', 'recent______'), (13, 1, 4, 3, 3, NULL, 'after-page__'),
  (14, 2, NULL, 2, 0, 'Menu folder', 'menu-folder_'), (15, 1, 2, 14, 0, 'In the menu', 'menu-page___');
-- Visits of the last hours: older ones the history would let go at once.
INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES
  (1, (CAST(strftime('%s', 'now') AS INTEGER) - 7200) * 1000000, 1), (1, (CAST(strftime('%s', 'now') AS INTEGER) - 3600) * 1000000, 2),
  (2, (CAST(strftime('%s', 'now') AS INTEGER) - 5400) * 1000000, 1);
SELECT 'ready';
)";

// Every entry under the folder with its size, time and bytes.
std::string FolderState(const fs::path& folder) {
  std::string state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    state += entry.path().lexically_relative(folder).string() + "\n";
    if (!entry.is_regular_file()) continue;
    state += std::to_string(entry.last_write_time().time_since_epoch().count()) + " " +
             host_testing::FileContents(entry.path()) + "\n";
  }
  return state;
}

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

TEST(FirefoxImportOnXvfb, TheWizardTakesOverTheRunningFirefoxFoundHereAndLeavesItsProfileAsItWas) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");

  // The test's own home, which the browser was given too.
  const fs::path firefox = fs::path(std::getenv("HOME")) / ".mozilla" / "firefox";
  const fs::path profile = firefox / "k3x9.default-release";
  fs::create_directories(profile);
  std::ofstream(firefox / "installs.ini", std::ios::binary) << "[4F96D1932A9F858E]\nDefault=k3x9.default-release\nLocked=1\n";
  std::ofstream(firefox / "profiles.ini", std::ios::binary)
      << "[Profile0]\nName=default-release\nIsRelative=1\nPath=k3x9.default-release\nDefault=1\n\n[General]\nVersion=2\n";
  std::ofstream(profile / "compatibility.ini", std::ios::binary)
      << "[Compatibility]\nLastVersion=128.0_20240701000000/20240701000000\nLastOSABI=Linux_x86_64-gcc3\n";
  tw::testing::ChildProcess running("/usr/bin/sqlite3", {(profile / "places.sqlite").string()},
                                    {.readOutput = true, .readErrors = true, .writeInput = true});
  ASSERT_TRUE(running.started());
  ASSERT_TRUE(running.Write(kPlaces));
  // The pragmas answer "wal" and "0" first, then the writes are done.
  for (const char* answer : {"wal", "0", "ready"}) ASSERT_EQ(running.ReadLine(), std::optional<std::string>(answer));
  ASSERT_TRUE(fs::exists(profile / "places.sqlite-wal")) << "the writes are in the WAL";
  const std::string before = FolderState(firefox);

  ASSERT_TRUE(browser.ChooseFromTitleMenu(kImportRow));
  std::optional<RECT> wizard;
  ASSERT_TRUE(WaitUntilSeen([&] { return bool(wizard = browser.ShownWindowNamed(kWizard)); })) << "no import wizard";
  // Drawn: its surface no longer shows the white it was mapped with.
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *wizard, 0xFFFFFF, 8) < 0.5;
  }));
  Shot(browser, "firefox-import-wizard.png");
  // Firefox, the one browser found here, is the source offered first; "読み込む" takes it over.
  ASSERT_TRUE(browser.Click(POINT{(wizard->left + wizard->right) / 2, wizard->bottom - kMainButtonAboveBottom}));
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser.ShownWindowNamed(kWizard); })) << "the wizard stays";

  std::string stored;
  ASSERT_TRUE(WaitUntilSeen([&] {
    const fs::path file = host_testing::FindFile(browser.profile(), "favorite3.json");
    stored = file.empty() ? std::string() : host_testing::FileContents(file);
    return stored.find("In the menu") != std::string::npos;
  })) << stored;
  for (const char* name : {"On the toolbar", "After it", "menu", "Menu folder", "In the menu"})
    EXPECT_NE(stored.find("\"name\":\"" + std::string(name) + "\""), std::string::npos) << name;
  // Separators and queries are not bookmarks here; the toolbar's folder gave its links to the bar.
  EXPECT_EQ(stored.find("place:"), std::string::npos);
  EXPECT_EQ(stored.find("\"name\":\"toolbar\""), std::string::npos);
  const std::size_t bar = stored.find("\"{00000000-0000-0000-1000-000000000004}\":[");
  ASSERT_NE(bar, std::string::npos) << stored;
  const std::string barChildren = stored.substr(bar, stored.find(']', bar) - bar);
  for (const char* name : {"On the toolbar", "After it"}) {
    // An item's id is the key that opens its entry, the last one before its name.
    const std::size_t at = stored.find("\"name\":\"" + std::string(name) + "\"");
    const std::size_t entry = at == std::string::npos ? at : stored.rfind("\":{", at);
    const std::size_t key = entry == std::string::npos ? entry : stored.rfind("\"{", entry);
    ASSERT_NE(key, std::string::npos) << name;
    EXPECT_NE(barChildren.find(stored.substr(key, 40)), std::string::npos) << name << " is not in the bar: " << barChildren;
  }

  // The history store writes its file as the browser ends; the addresses as the file keeps them.
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string history = host_testing::FileContents(host_testing::FindFile(browser.profile(), "lastvisited.json"));
  for (const char* address : {"https://menu.example/", "https://toolbar.example/"})
    EXPECT_TRUE(history.find(address) != std::string::npos || history.find(host_testing::AsInSession(address)) != std::string::npos)
        << address << " " << history;
  EXPECT_EQ(FolderState(firefox), before) << "the profile of the running Firefox changed";
  running.CloseInput();
  EXPECT_EQ(running.Finish(), std::optional<int>(0)) << running.errors();
}

}  // namespace
