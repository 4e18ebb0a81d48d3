#include <gtest/gtest.h>

#include <string>

#include "core_library/BackupNames.h"
#include "platform/utf16.h"

namespace {

// The names as the session and the bookmark store write them, and near misses that a listing by
// wildcard or a hand-made file could show: each kind takes only its own, whole.
TEST(BackupNames, EachKindTakesOnlyTheNamesItsWriterGives) {
  const struct {
    const char16_t* name;
    bool tab;
    bool bookmark;
  } cases[] = {
      {u"tab_20240102_1230.json", true, false},
      {u"favorite3_20240102.json", false, true},
      {u"tab_20240102x1230.json", false, false},
      {u"tab_20240102_1231.json", false, false},
      {u"tab_20240102_123.json", false, false},
      {u"tab_20240102_12300.json", false, false},
      {u"tab_20240102_1230.json.bak", false, false},
      {u"tab_2024010a_1230.json", false, false},
      {u"tab_20240102_12a0.json", false, false},
      {u"../tab_20240102_1230.json", false, false},
      {u"tab_20240102_1230.json/..", false, false},
      {u"favorite3_2024010/.json", false, false},
      {u"favorite3_20240102.jsonx", false, false},
      {u"favorite3_202401021.json", false, false},
      {u"Favorite3_20240102.json", false, false},
      {u"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backup_names::IsTabBackupName(c.name), c.tab) << tw::Utf16ToUtf8(c.name);
    EXPECT_EQ(backup_names::IsBookmarkBackupName(c.name), c.bookmark) << tw::Utf16ToUtf8(c.name);
  }
}

// The writers name a backup by its time: the ten minutes of the session's, the day of the
// bookmarks', each in the form the rule takes.
TEST(BackupNames, TheNamesOfATimeAreTheOnesTheRuleTakes) {
  EXPECT_EQ(backup_names::TabBackupName(2024, 1, 2, 9, 59), u"tab_20240102_0950.json");
  EXPECT_EQ(backup_names::TabBackupName(2024, 12, 31, 23, 0), u"tab_20241231_2300.json");
  EXPECT_EQ(backup_names::BookmarkBackupName(2024, 1, 2), u"favorite3_20240102.json");
  EXPECT_TRUE(backup_names::IsTabBackupName(backup_names::TabBackupName(2024, 1, 2, 9, 59)));
  EXPECT_TRUE(backup_names::IsBookmarkBackupName(backup_names::BookmarkBackupName(2024, 1, 2)));
}

}  // namespace
