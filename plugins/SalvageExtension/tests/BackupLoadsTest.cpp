/*
 * Drives TBackupLoads through its cycle of request, finish and consume, using real files in a
 * temporary folder. Request starts a load, the onFinished callback raises a counter, and Consumed
 * waits for that counter before it collects results. A finished load need not hand over a result:
 * one replaced by a later choice in the same list gives none, so the tests check the number of
 * results apart from the number of finished loads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "recovery/BackupLoads.h"

namespace {

// Each test makes its TBackupLoads as a local, so it is destroyed before the folder and the
// counter that its loads and callback use.
class BackupLoads : public ::testing::Test {
 protected:
  std::u16string Backup(const std::string& name, const std::string& bytes) {
    const std::string path = folder.path() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // before the path is handed to a load.
    std::ofstream(path, std::ios::binary) << bytes;
    return tw::Utf8ToUtf16(path);
  }
  // Everything the loads hand over once `count` of them have finished.
  std::vector<TBackupLoadResult> Consumed(TBackupLoads& loads, int count) {
    // finished is not reset between calls, so count is the total since the test began, not the
    // number of new loads.
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return finished.load() >= count; }));
    std::vector<TBackupLoadResult> results;
    // An empty ConsumeOne is skipped rather than treated as an error, so the vector may be shorter
    // than count.
    for (int i = 0; i < count; ++i)
      if (auto result = loads.ConsumeOne()) results.push_back(std::move(*result));
    return results;
  }
  tw::testing::ScopedTempDir folder;
  // Atomic, so that the callback may raise it on another thread while Consumed polls it.
  std::atomic<int> finished{0};
  std::function<void()> onFinished = [this] { ++finished; };
};

constexpr char kBookmarks[] = R"({"Items":{"{00000000-0000-0000-1000-000000000001}":{"type":"folder"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":["x"]}})";
constexpr char kTabs[] = R"({"TabManager":[{"title":"g","sections":[[{"title":"t"}]]}]})";

// The user picks one backup and at once another: only the second reaches the tree, and the first
// shows no failure even when it could not be read.
TEST_F(BackupLoads, AQuickSecondChoiceShowsOnlyTheSecondBackup) {
  TBackupLoads loads(nullptr, nullptr, onFinished);
  const std::u16string first = Backup("favorite3_20240101.json", "not json"), second = Backup("favorite3_20240102.json", kBookmarks);
  ASSERT_TRUE(loads.Request(TBackupList::Bookmark, first));
  ASSERT_TRUE(loads.Request(TBackupList::Bookmark, second));
  const std::vector<TBackupLoadResult> results = Consumed(loads, 2);
  // Both loads finished, but the unreadable first one leaves neither a result nor a failure.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].fileName, second);
  EXPECT_TRUE(results[0].success);
  ASSERT_TRUE(results[0].bookmarkData);
  EXPECT_TRUE(results[0].bookmarkData->Get_RootFolder());
}

TEST_F(BackupLoads, ABackupThatGivesNoModelFailsOnceAndIsNotLoadedAgain) {
  TBackupLoads loads(nullptr, nullptr, onFinished);
  // Parsing alone is not success: "[]" and "[1]" are valid JSON but arrays, while the text ending
  // after "Items": is cut short.
  const struct {
    const char* name;
    const char* bytes;
    TBackupList list;
    bool success;
  } cases[] = {
      {"tab_20240101_1200.json", kTabs, TBackupList::Tab, true},
      {"tab_20240102_1200.json", "[]", TBackupList::Tab, false},
      {"favorite3_20240101.json", "{\"Items\":", TBackupList::Bookmark, false},
      {"favorite3_20240102.json", "[1]", TBackupList::Bookmark, false},
  };
  int count = 0;
  for (const auto& c : cases) {
    const std::u16string file = Backup(c.name, c.bytes);
    ASSERT_TRUE(loads.Request(c.list, file)) << c.name;
    // The total grows by one per case, and a single new result is expected each time because the
    // earlier ones were already taken.
    const std::vector<TBackupLoadResult> results = Consumed(loads, ++count);
    ASSERT_EQ(results.size(), 1u) << c.name;
    EXPECT_EQ(results[0].success, c.success) << c.name;
    EXPECT_EQ(bool(results[0].tabManager), c.success && c.list == TBackupList::Tab) << c.name;
    // A refused request starts no load, so count stays as it is. The refusal holds after a failed
    // load too.
    EXPECT_FALSE(loads.Request(c.list, file)) << "the same choice again";
  }
  // This file was never created. Request still accepts the path, and the failure arrives as a
  // result.
  ASSERT_TRUE(loads.Request(TBackupList::Bookmark, tw::Utf8ToUtf16(folder.path() + "/favorite3_20240109.json")));
  const std::vector<TBackupLoadResult> missing = Consumed(loads, ++count);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_FALSE(missing[0].success) << "a backup that has gone";
  EXPECT_FALSE(loads.ConsumeOne());
}

TEST_F(BackupLoads, EachListKeepsItsOwnChoice) {
  TBackupLoads loads(nullptr, nullptr, onFinished);
  const std::u16string tabs = Backup("tab_20240101_1200.json", kTabs), bookmarks = Backup("favorite3_20240101.json", kBookmarks);
  loads.Request(TBackupList::Tab, tabs);
  loads.Request(TBackupList::Bookmark, bookmarks);
  // The bookmark request does not replace the tab request, so both results arrive.
  const std::vector<TBackupLoadResult> results = Consumed(loads, 2);
  EXPECT_EQ(results.size(), 2u);
  EXPECT_EQ(loads.CurrentFile(TBackupList::Tab), tabs);
}

// Closing the dialog while loads run waits for them and hands nothing over; ASan sees every
// model freed.
TEST_F(BackupLoads, ClosingDuringALoadWaitsForItAndFreesItsResult) {
  // 20000 groups make the parse long enough that the load is likely to be still running when the
  // object below is destroyed.
  std::string big = "{\"TabManager\":[";
  for (int i = 0; i < 20000; ++i) big += std::string(i ? "," : "") + "{\"title\":\"g\",\"sections\":[[{\"title\":\"t\"}]]}";
  big += "]}";
  const std::u16string file = Backup("tab_20240101_1200.json", big);
  {
    TBackupLoads loads(nullptr, nullptr, onFinished);
    loads.Request(TBackupList::Tab, file);
  }
  // The load may or may not have reached its callback by then, so 0 and 1 are both accepted.
  EXPECT_LE(finished.load(), 1);
}

}  // namespace
