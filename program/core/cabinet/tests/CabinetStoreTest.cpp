/*
 * Checks how the cabinet's JSON file is read into the collections and written back, and how the
 * state of the file decides what loading reports. The fixture gives each test an empty folder; a
 * test writes the file's bytes there, loads them and compares the collections, and the first test
 * also saves and loads once more. The last test needs no file and checks only the text form of
 * times.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "CabinetStore.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

namespace fs = std::filesystem;

class CabinetStoreTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run at the same time out of each other's
  // folder. Removing the folder first clears what an interrupted run under the same id may have
  // left.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("cabinet-store-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Binary mode keeps the bytes as given, byte-order mark included. The temporary stream closes at
  // the end of its statement, so the text is on disk before the path is returned. A second call
  // replaces the first text.
  std::u16string Write(const std::string& text) {
    std::ofstream(folder_ / "cabinet.json", std::ios::binary) << text;
    return Path();
  }
  std::u16string Path() const { return tw::Utf8ToUtf16((folder_ / "cabinet.json").string()); }

  fs::path folder_;
};

std::vector<std::u16string> Urls(const CabinetCollections& c) {
  std::vector<std::u16string> urls;
  for (const ReadingRecord& r : c.readingHistory) urls.push_back(r.url);
  return urls;
}

TEST_F(CabinetStoreTest, AFileOfOnlyTheHistoryLoadsInFileOrderAndIsWrittenBackWhole) {
  // A byte-order mark stands before the JSON, and only one of the five members is present. The
  // second record has no readable date and the third has a number as its title; neither may cost
  // the record.
  const std::u16string path = Write(
      "\xEF\xBB\xBF{\"ReadingHistory\":[{\"url\":\"http://a.example/\",\"title\":\"A\",\"time\":\"2026/12/31 13:45:30\"},"
      "{\"url\":\"http://b.example/\",\"title\":\"B\",\"time\":\"Invalid DateTime\"},"
      "{\"url\":\"http://a.example/\",\"title\":12,\"time\":\"2026/12/30 08:00:00\"}]}");
  CabinetCollections store;
  ASSERT_EQ(LoadCabinetFile(path, store), CabinetFileState::kLoaded);
  EXPECT_EQ(Urls(store), (std::vector<std::u16string>{u"http://a.example/", u"http://b.example/", u"http://a.example/"}));
  // The file holds no visit counts; loading derives them from the records, two for a.example and
  // one for b.example.
  EXPECT_EQ(store.urlVisits.at(u"http://a.example/"), 2);
  EXPECT_EQ(store.urlVisits.at(u"http://b.example/"), 1);
  EXPECT_EQ(store.readingHistory[2].title, u"12");  // a number read as its text
  EXPECT_FALSE(store.readingHistory[1].time.valid);
  EXPECT_TRUE(store.topSitesOrder.empty() && store.userTopSites.empty() && store.hostInfo.empty());

  // Saving over the file that was read means the second load sees only what the store wrote, so
  // the repeated page and the invalid time must both survive the trip.
  ASSERT_EQ(SaveCabinetFile(path, store), S_OK);
  CabinetCollections again;
  ASSERT_EQ(LoadCabinetFile(path, again), CabinetFileState::kLoaded);
  EXPECT_EQ(Urls(again), Urls(store));
  EXPECT_EQ(FormatCabinetTime(again.readingHistory[0].time), u"2026/12/31 13:45:30");
  EXPECT_EQ(FormatCabinetTime(again.readingHistory[1].time), u"Invalid DateTime");
  const std::u16string text = CabinetFileText(again);
  // Five members in key order, a member to a line, indented with tabs, every leaf a string.
  std::size_t last = 0;
  // Each key must be found further on than the one before, which proves the order. The assertion
  // comes before the substr call because a key that is not found would make substr throw.
  for (const char16_t* key : {u"\"HostInfo\"", u"\"ReadingHistory\"", u"\"TopSitesBlacklist\"", u"\"TopSitesOrder\"",
                              u"\"UserTopSites\""}) {
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::u16string::npos) << tw::Utf16ToUtf8(key);
    EXPECT_GT(at, last);
    EXPECT_EQ(text.substr(at - 2, 2), u"\n\t") << tw::Utf16ToUtf8(key);
    last = at;
  }
  EXPECT_NE(text.find(u"\"title\":\"12\""), std::u16string::npos) << tw::Utf16ToUtf8(text);
}

TEST_F(CabinetStoreTest, MembersReadAsTheStoreKeepsThem) {
  // Group g1 comes twice, g3 has no list, and the 7 is no object; the entries around them must
  // still load.
  const std::u16string path = Write(
      "{\"TopSitesOrder\":[{\"group-id\":\"g1\",\"order\":[\"a\",\"b\",\"a\"]},"
      "{\"group-id\":\"g2\",\"order\":[\"x\"]},{\"group-id\":\"g1\",\"order\":[\"c\"]},{\"group-id\":\"g3\"},7],"
      "\"UserTopSites\":[{\"host\":\"u.example\",\"url\":\"http://u.example/\",\"title\":true}],"
      "\"HostInfo\":[{\"host-name\":\"h\",\"title\":\"Mine\",\"representative-url\":\"http://h/r\"},"
      "{\"host-name\":\"h\",\"title\":\"Later\"}],"
      "\"TopSitesBlacklist\":[\"dup\",\"dup\",5]}");
  CabinetCollections store;
  ASSERT_EQ(LoadCabinetFile(path, store), CabinetFileState::kLoaded);
  // A later order of the same group wins; a host twice in one order counts once.
  EXPECT_EQ(store.topSitesOrder.at(u"g1"), (std::vector<std::u16string>{u"c"}));
  EXPECT_EQ(store.topSitesOrder.at(u"g2"), (std::vector<std::u16string>{u"x"}));
  EXPECT_EQ(store.topSitesOrder.count(u"g3"), 0u);  // an order without its list is skipped
  ASSERT_EQ(store.userTopSites.size(), 1u);
  EXPECT_EQ(store.userTopSites[0].title, u"true");
  // A later entry for the same host replaces the earlier one whole. The first entry's
  // representative address is not merged in, although the second names none.
  EXPECT_EQ(store.hostInfo.at(u"h").title, u"Later");
  EXPECT_EQ(store.hostInfo.at(u"h").representativeUrl, u"");
  // Repeats stay in the blacklist; a number there is no host.
  EXPECT_EQ(store.topSitesBlacklist, (std::vector<std::u16string>{u"dup", u"dup", u""}));

  CabinetCollections first;
  // The first file's a, b, a was replaced by a later order, so dropping the repeat needs a file of
  // its own. The path stays valid because Write uses the same file name.
  Write("{\"TopSitesOrder\":[{\"group-id\":\"g1\",\"order\":[\"a\",\"b\",\"a\"]}]}");
  ASSERT_EQ(LoadCabinetFile(path, first), CabinetFileState::kLoaded);
  EXPECT_EQ(first.topSitesOrder.at(u"g1"), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST_F(CabinetStoreTest, WhatTheFileHoldsDecidesBetweenAFirstRunAndKeepingIt) {
  struct Case {
    const char* name;
    // An empty string is still a value here, so it writes a file of zero bytes, while no value
    // writes nothing.
    std::optional<std::string> text;  // none: no file
    CabinetFileState state;
  };
  const Case cases[] = {
      {"missing", std::nullopt, CabinetFileState::kFirstRun},
      {"empty", std::string(), CabinetFileState::kFirstRun},
      {"a byte-order mark only", std::string("\xEF\xBB\xBF"), CabinetFileState::kFirstRun},
      {"an array", std::string("[1,2]"), CabinetFileState::kNotAnObject},
      {"no JSON", std::string("{\"ReadingHistory\":["), CabinetFileState::kNotAnObject},
  };
  for (const Case& c : cases) {
    // The file of the previous case has to go, or a case without text would load that one.
    fs::remove_all(folder_ / "cabinet.json");
    if (c.text) Write(*c.text);
    CabinetCollections store;
    EXPECT_EQ(LoadCabinetFile(Path(), store), c.state) << c.name;
    EXPECT_TRUE(store.readingHistory.empty()) << c.name;
  }
  // A path that exists and cannot be read as a file is no first run.
  fs::remove_all(folder_ / "cabinet.json");
  fs::create_directories(folder_ / "cabinet.json");
  CabinetCollections store;
  EXPECT_EQ(LoadCabinetFile(Path(), store), CabinetFileState::kUnreadable);
}

TEST(CabinetTime, TextOfATimeAndBack) {
  const CabinetTime time = ParseCabinetTime(u"2026/01/02 07:05:09");
  ASSERT_TRUE(time.valid);
  EXPECT_EQ(FormatCabinetTime(time), u"2026/01/02 07:05:09");
  // A time that cannot be read has the value 0 and is marked invalid, and it is the mark that
  // brings the same text back when formatted.
  const CabinetTime noDate = ParseCabinetTime(u"Invalid DateTime");
  EXPECT_FALSE(noDate.valid);
  EXPECT_EQ(noDate.value, 0.0);
  EXPECT_EQ(FormatCabinetTime(noDate), u"Invalid DateTime");
  EXPECT_TRUE(CabinetTimeNow().valid);
}

}  // namespace
}  // namespace cabinet
