/*
 * Runs ListBackupFiles over a temporary folder filled with made-up names and checks both the files
 * it returns and the texts BackupListTexts builds from them. List makes the round trip: it creates
 * the entries, lists them for one kind, and reduces the result to bare file names and UTF-8 texts.
 * The tests compare whole vectors, so a change in filtering, order or wording shows up as a
 * mismatch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"
#include "recovery/BackupFileList.h"

namespace {

struct Listing {
  std::vector<std::string> names;
  std::vector<std::string> texts;
};

Listing List(const std::vector<std::string>& files, TBackupKind kind) {
  tw::testing::ScopedTempDir folder;
  for (const std::string& name : files) {
    // A trailing "/" asks for a directory, so that a folder can carry a valid backup name. The
    // name must not be empty, because back() is called on it.
    if (name.back() == '/')
      std::filesystem::create_directories(folder.path() + "/" + name);
    else
      std::ofstream(folder.path() + "/" + name) << "{}";
  }
  const std::vector<TBackupFileItem> items = ListBackupFiles(tw::Utf8ToUtf16(folder.path() + "/"), kind);
  Listing listing;
  for (const auto& item : items)
    listing.names.push_back(std::filesystem::path(tw::Utf16ToUtf8(item.FFileName)).filename().string());
  const bool tab = kind == TBackupKind::Tab;
  // The first format goes to the newest entry and the second to the rest. The last two arguments
  // replace the separators: "/" becomes "-" and ":" becomes ".", hence "2014-05-03 23.50".
  for (const auto& text : BackupListTexts(items, tab ? u"%DATETIME% のタブ(最新)" : u"%DATETIME% のブックマーク(最新)",
                                          tab ? u"%DATETIME% のタブ" : u"%DATETIME% のブックマーク",
                                          tab ? u"YYYY/MM/DD HH:NN" : u"YYYY/MM/DD", u"-", u"."))
    listing.texts.push_back(tw::Utf16ToUtf8(text));
  return listing;
}

TEST(BackupFileList, TheBackupsOfTheRuleWithARealDateAreListedNewestFirst) {
  // 20140230 and 20150229 are no calendar days, while 20160229 is a leap day and stays.
  const Listing bookmarks = List({"favorite3_20140503.json", "favorite3_20140510.json", "favorite3_abcdefgh.json",
                                  "favorite3_20140230.json", "favorite3_20160229.json", "favorite3_20150229.json",
                                  "favorite3_20140601.json/", "tab_20140503_2350.json"},
                                 TBackupKind::Bookmark);
  EXPECT_EQ(bookmarks.names, (std::vector<std::string>{"favorite3_20160229.json", "favorite3_20140510.json",
                                                       "favorite3_20140503.json"}));
  EXPECT_EQ(bookmarks.texts, (std::vector<std::string>{"2016-02-29 のブックマーク(最新)", "2014-05-10 のブックマーク",
                                                       "2014-05-03 のブックマーク"}));

  // 23:51 is a real time, yet the expected list drops it and keeps 23:50 and 09:00, so a valid
  // clock time alone does not qualify a tab backup.
  const Listing tabs = List({"tab_20140503_2350.json", "tab_20140503_2351.json", "tab_20141332_1200.json",
                             "tab_20140503_2450.json", "tab_20140503_0900.json", "favorite3_20140510.json"},
                            TBackupKind::Tab);
  EXPECT_EQ(tabs.names, (std::vector<std::string>{"tab_20140503_2350.json", "tab_20140503_0900.json"}));
  EXPECT_EQ(tabs.texts, (std::vector<std::string>{"2014-05-03 23.50 のタブ(最新)", "2014-05-03 09.00 のタブ"}));
}

TEST(BackupFileList, AMissingFolderListsNothing) {
  EXPECT_TRUE(ListBackupFiles(u"/nonexistent-folder-of-backups/", TBackupKind::Bookmark).empty());
}

}  // namespace
