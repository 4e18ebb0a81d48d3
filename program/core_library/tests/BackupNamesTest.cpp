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

}  // namespace
