/*
 * Checks how pruning trims the reading history and deletes page pictures that no record uses any
 * more. Each test fills a store with records of known age and prunes it against the fixed kNow.
 * The second test also draws picture files beforehand, looks at which are left, and then asks for
 * the path to show for a page with and without a picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "CabinetThumbnails.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

namespace fs = std::filesystem;

const CabinetTime kNow{46387.5, true};

class CabinetThumbnailsTest : public ::testing::Test {
 protected:
  CabinetThumbnailsTest() {
    folder_ = fs::temp_directory_path() / ("cabinet-thumbnails-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    // Opening a file for writing creates no folders, so Draw needs this one to exist.
    fs::create_directories(folder_ / "url_image");
  }
  ~CabinetThumbnailsTest() override { fs::remove_all(folder_); }

  std::u16string Client() const { return tw::Utf8ToUtf16(folder_.string()); }
  // The file name comes from PageThumbnailFile itself, so the tests hold no copy of the naming
  // rule.
  fs::path Picture(const std::u16string& url) const { return tw::Utf16ToUtf8(PageThumbnailFile(Client(), url)); }
  void Draw(const fs::path& path) const { std::ofstream(path) << "png"; }

  // `count` records, newest first, the oldest `old` of them 40 days old and the rest 10.
  static CabinetCollections History(std::size_t count, std::size_t old) {
    CabinetCollections store;
    for (std::size_t i = 0; i < count; ++i) {
      // With 1005 records and 5 old ones, indexes 1000 to 1004 are old. The subtraction is
      // unsigned, so old must not exceed count.
      const bool isOld = i >= count - old;
      store.AddReadingRecord(false, ReadingRecord{u"", u"http://p" + tw::Utf8ToUtf16(std::to_string(i)) + u".example/",
                                                  CabinetTime{kNow.value - (isOld ? 40 : 10), true}});
    }
    return store;
  }

  fs::path folder_;
};

TEST_F(CabinetThumbnailsTest, TheHistoryKeepsAThousandRecordsAndOldOnesBeyondThemGo) {
  struct Case {
    const char* name;
    std::size_t count, old, left;
  };
  // Age alone removes nothing within the first thousand. In the last case only the 5 old records
  // go; the 5 beyond the thousand that are 10 days old stay, which leaves 1005.
  const Case cases[] = {
      {"a thousand, all old", 1000, 1000, 1000},
      {"five old beyond a thousand", 1005, 5, 1000},
      {"five old and five new beyond a thousand", 1010, 5, 1005},
  };
  for (const Case& c : cases) {
    CabinetCollections store = History(c.count, c.old);
    PruneReadingHistoryAndThumbnails(store, Client(), kNow);
    EXPECT_EQ(store.readingHistory.size(), c.left) << c.name;
  }
  // A record whose time could not be read stops the trimming where it stands.
  CabinetCollections store = History(1005, 5);
  // The value 0 would be far older than 40 days if it were used, so the full count shows that an
  // invalid time is not taken as an age.
  store.readingHistory.back().time = CabinetTime{0, false};
  PruneReadingHistoryAndThumbnails(store, Client(), kNow);
  EXPECT_EQ(store.readingHistory.size(), 1005u);
}

TEST_F(CabinetThumbnailsTest, APictureGoesWithTheLastRecordOfItsPageAndWhenNoRecordUsesIt) {
  // 999 records and the three added below make 1002, so two are beyond the thousand and both are
  // old enough to go.
  CabinetCollections store = History(999, 0);
  const std::u16string shared = u"http://shared.example/", alone = u"http://alone.example/";
  // The two oldest go: one of the shared page's two records, and the only one of the other.
  for (const std::u16string& url : {shared, alone, shared})
    store.AddReadingRecord(false, ReadingRecord{u"", url, CabinetTime{kNow.value - 40, true}});
  for (const std::u16string& url : {shared, alone, std::u16string(u"http://p0.example/")}) Draw(Picture(url));
  const fs::path stranger = folder_ / "url_image" / "0123456789abcdef0123456789abcdef.png";
  Draw(stranger);
  // Only this upper-case file is drawn for p1.example, so it survives only if names are compared
  // without regard to case.
  const fs::path upper = Picture(u"http://p1.example/").replace_filename(
      [&] {
        std::string name = Picture(u"http://p1.example/").filename().string();
        // toupper is undefined for negative values, which a plain char may hold, hence the cast.
        for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return name;
      }());
  Draw(upper);
  const fs::path other = folder_ / "url_image" / "notes.txt";
  Draw(other);

  PruneReadingHistoryAndThumbnails(store, Client(), kNow);
  EXPECT_EQ(store.readingHistory.size(), 1000u);
  // The page's count falls to 0 but its entry stays, or at would throw here.
  EXPECT_EQ(store.urlVisits.at(alone), 0);
  EXPECT_EQ(store.urlVisits.at(shared), 1);
  EXPECT_FALSE(fs::exists(Picture(alone)));
  EXPECT_TRUE(fs::exists(Picture(shared)));
  EXPECT_TRUE(fs::exists(Picture(u"http://p0.example/")));
  EXPECT_FALSE(fs::exists(stranger));  // the picture of no recorded page
  EXPECT_TRUE(fs::exists(upper));      // the same name in other letters is a recorded page's
  EXPECT_TRUE(fs::exists(other));      // not a picture

  // Relies on the pruning above: the shared page's picture is still on disk, while the other
  // page's is gone and the given large or small default is returned.
  EXPECT_EQ(PageThumbnailPath(Client(), u"large.png", u"small.png", shared, true), PageThumbnailFile(Client(), shared));
  EXPECT_EQ(PageThumbnailPath(Client(), u"large.png", u"small.png", alone, true), u"large.png");
  EXPECT_EQ(PageThumbnailPath(Client(), u"large.png", u"small.png", alone, false), u"small.png");
}

}  // namespace
}  // namespace cabinet
