// The real tarnwick on an X server, starting after the user chose a backup to restore (as the
// recovery leaves it in the settings when the user declines the restart): the chosen session or
// bookmarks come back, and the dated and timed backups that were there, the newest included,
// are byte for byte as before once the restored run has saved and closed.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RecoveryBackups.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::TitledPage;
using host_testing::XvfbBrowser;
using namespace host_testing::recovery;

// The three backups hold two, three and four of the pages, so the pages that come back tell which
// backup was read. The chosen one lies between the others in age: a run that took the newest or
// the oldest by itself would fail here.
TEST(RecoveryRestoreOnXvfb, TheChosenSessionBackupComesBackAndTheTimedBackupsStayAsTheyWere) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  for (const TitledPage& page : kPages) browser.pages().AddPage(page.path, host_testing::ColouredPage(page.title, page.colour));
  ASSERT_EQ(browser.Install("[Recovery]\r\nTabBackup=tab_20240102_1200.json\r\n"), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  // The one map serves both for writing the files and for the comparison at the end, so the name
  // made from the current time is taken once and stays the same however long the run lasts.
  const std::map<std::string, std::string> backups = {{"tab_20240101_1200.json", SessionOf(browser, 2)},
                                                      {"tab_20240102_1200.json", SessionOf(browser, 3)},
                                                      {CurrentTabBackupName(), SessionOf(browser, 4)}};
  for (const auto& [name, bytes] : backups) Write(client / "backup" / name, bytes);
  const std::string damaged = SessionOf(browser, 4);
  // Cut in half, the session is no longer complete JSON, and it was the four-page one: pages
  // coming back whole must have another source than tab.json.
  Write(client / "tab.json", damaged.substr(0, damaged.size() / 2));

  ASSERT_EQ(browser.Start(), "");
  std::string last;
  EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(kPages[2].title) != std::string::npos; }, &last))
      << "the restored run shows " << last;
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto seen = browser.WaitForColour(*area, kPages[2].colour, 0.5);
  EXPECT_TRUE(seen && *seen >= 0.5) << "the chosen backup's page in front is not drawn";
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();

  const std::string session = browser.Session();
  // The third page rules out the two-page backup and the missing fourth rules out the newest one,
  // which leaves only the three-page backup as the source.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(session.find(host_testing::AsInSession(browser.pages().Url(kPages[i].path))), std::string::npos) << session;
  EXPECT_EQ(session.find(host_testing::AsInSession(browser.pages().Url(kPages[3].path))), std::string::npos) << session;
  // Compared only after the program has ended, so that whatever it writes while running and at its
  // close is covered too.
  EXPECT_EQ(Contents(client / "backup", backups), backups);
}

// No pages are served here, so there is no title or colour to wait for; the proof is the bookmark
// file that the run leaves behind. As with the sessions, the chosen backup is neither the oldest
// nor the newest.
TEST(RecoveryRestoreOnXvfb, TheChosenBookmarkBackupComesBackAndTodaysBackupStaysAsItWas) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  ASSERT_EQ(browser.Install("[Recovery]\r\nBookmarkBackup=favorite3_20240102.json\r\n"), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  const std::map<std::string, std::string> backups = {{"favorite3_20240101.json", StoreWith("oldest")},
                                                      {"favorite3_20240102.json", StoreWith("chosen")},
                                                      {TodaysBookmarkBackupName(), StoreWith("today")}};
  for (const auto& [name, bytes] : backups) Write(client / "backup" / name, bytes);
  // The broken file is made from today's store, not from the chosen one, so the text looked for
  // below cannot have survived in it.
  const std::string damaged = StoreWith("today");
  Write(client / "favorite3.json", damaged.substr(0, damaged.size() / 2));

  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  // The end has to come before the file is read, or the store could still be the damaged half or
  // one being written.
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();

  const std::string store = host_testing::FileContents(client / "favorite3.json");
  EXPECT_NE(store.find("chosen.example"), std::string::npos) << store;
  EXPECT_EQ(Contents(client / "backup", backups), backups);
}

}  // namespace
