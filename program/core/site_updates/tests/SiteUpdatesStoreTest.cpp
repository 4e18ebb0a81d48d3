#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SiteUpdatesStore.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

namespace fs = std::filesystem;

std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

TEST(SiteUpdatesStoreTest, AnEmptyModelSavesEveryListEmpty) {
  SiteUpdatesModel empty;
  const std::string text = Narrow(StoreText(empty));
  // Members in key order, every scalar a string, the lists empty.
  const char* expected[] = {"\"BlackList\"", "\"FbEntries\"", "\"LatestVisited\"", "\"RssEntries\"", "\"SocialPoints\"",
                            "\"TwEntries\""};
  std::size_t at = 0;
  for (const char* key : expected) {
    const std::size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << text;
    at = found;
  }
  EXPECT_NE(text.find("\"Type\":\"2\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Type\":\"1\""), std::string::npos) << text;
  SiteUpdatesModel read;
  ASSERT_EQ(ReadStoreText(StoreText(empty), read), StoreFileState::kLoaded);
  EXPECT_TRUE(read.sites.empty() && read.blackList.items.empty() && read.twitter.items.empty());
  EXPECT_EQ(read.twitter.type, kTwitterService);
  EXPECT_EQ(read.facebook.type, kFacebookService);
}

TEST(SiteUpdatesStoreTest, SavingAndLoadingKeepsEveryRecordInOrder) {
  SiteUpdatesModel model;
  for (const char16_t* name : {u"c", u"a", u"b"}) {
    SiteRecord site;
    site.siteUrl = u"http://" + std::u16string(name) + u".test/";
    site.rssUrl = site.siteUrl + u"feed";
    site.point = -7;
    site.ribbon = 3;
    site.lastCheckTime = u"2026/12/31 10:00:00";
    for (const char16_t* article : {u"2", u"1"}) {
      EntryRecord e;
      e.type = u"feed";
      e.url = site.siteUrl + article;
      e.title = u"\"quoted\" \\ \u3042";
      e.analyzed = true;
      site.items.push_back(e);
    }
    model.sites.push_back(site);
  }
  EntryRecord tweet;
  tweet.type = u"twitter";
  tweet.userId = u"u1";
  tweet.read = true;
  model.twitter.items.push_back(tweet);
  model.twitter.skip = true;
  model.twitter.lastCheckId = u"123";
  model.blackList.items = {{u"Z", u"http://z.test/", u""}, {u"Z", u"http://z.test/", u""}};
  model.socialPoints[u"u1"] = 75;
  model.latestVisited[u"u1"] = 99999999999LL;

  SiteUpdatesModel read;
  ASSERT_EQ(ReadStoreText(StoreText(model), read), StoreFileState::kLoaded);
  EXPECT_EQ(StoreText(read), StoreText(model));
  ASSERT_EQ(read.sites.size(), 3u);
  EXPECT_EQ(read.sites[0].siteUrl, u"http://c.test/");
  EXPECT_EQ(read.sites[0].point, -7);
  EXPECT_EQ(read.sites[0].items[0].url, u"http://c.test/2");
  EXPECT_EQ(read.sites[0].items[0].title, u"\"quoted\" \\ \u3042");
  EXPECT_TRUE(read.sites[0].items[0].analyzed);
  EXPECT_FALSE(read.sites[0].items[0].read);
  EXPECT_TRUE(read.twitter.skip);
  EXPECT_TRUE(read.twitter.items.at(0).read);
  EXPECT_EQ(read.blackList.items.size(), 2u);  // duplicates stay
  EXPECT_EQ(read.latestVisited[u"u1"], 99999999999LL);
}

TEST(SiteUpdatesStoreTest, ReadingTakesWhatItCanOfEachRecord) {
  const char16_t* text = uR"({
    "RssEntries": [
      {"SiteURL": "http://a.test/", "RssURL": "http://a.test/feed", "Items": [{"URL": "http://a.test/1", "Read": "yes"}]},
      {"SiteURL": "http://visited.test/", "RssURL": ""},
      {"SiteURL": "http://other.test/", "RssURL": "", "Point": "40", "Items": "none"},
      {"SiteURL": "http://dup.test/", "RssURL": "http://a.test/feed", "Items": [{"URL": "http://dup.test/1"}]},
      "not a site",
      {"SiteURL": "http://big.test/", "RssURL": "http://big.test/feed", "Point": "2147483648", "Ribbon": 2}
    ],
    "TwEntries": {"Type": "1", "Skip": "TRUE"},
    "FbEntries": {"Type": "-1", "Items": [1, {"URL": "http://f.test/"}]},
    "SocialPoints": {"u1": "12", "u2": "abc", "u3": "99999999999", "u4": "-5"},
    "LatestVisited": {"k": "99999999999", "bad": "1x"},
    "BlackList": {"Items": [{"SiteURL": "http://x.test/"}, 7]}
  })";
  SiteUpdatesModel read;
  ASSERT_EQ(ReadStoreText(text, read), StoreFileState::kLoaded);
  ASSERT_EQ(read.sites.size(), 5u);  // the second site of one feed goes; sites without a feed stay
  EXPECT_EQ(read.sites[0].point, 0);  // a stored site without "Point" has none
  EXPECT_FALSE(read.sites[0].items.at(0).read);  // only "true" is true
  EXPECT_EQ(read.sites[1].siteUrl, u"http://visited.test/");
  EXPECT_EQ(read.sites[2].point, 40);
  EXPECT_TRUE(read.sites[2].items.empty());  // "Items" that is no array holds nothing
  EXPECT_EQ(read.sites[3].siteUrl, u"");  // the element that is no object: a site of defaults
  EXPECT_EQ(read.sites[3].point, 30);
  EXPECT_EQ(read.sites[4].point, 0);  // out of range
  EXPECT_EQ(read.sites[4].ribbon, 2);  // a number is taken as its text
  EXPECT_FALSE(read.twitter.skip);
  EXPECT_EQ(read.facebook.type, 0u);
  ASSERT_EQ(read.facebook.items.size(), 1u);
  EXPECT_EQ(read.socialPoints, (std::map<std::u16string, std::int32_t>{{u"u1", 12}, {u"u2", 0}, {u"u3", 0}, {u"u4", -5}}));
  EXPECT_EQ(read.latestVisited[u"k"], 99999999999LL);
  EXPECT_EQ(read.latestVisited[u"bad"], 0);
  EXPECT_EQ(read.blackList.items.size(), 1u);
  EXPECT_TRUE(read.blackList.Contains(u"http://x.test/"));
  EXPECT_FALSE(read.blackList.Contains(u"http://x.test"));
}

TEST(SiteUpdatesStoreTest, ABrokenStoreIsKeptAsideOnceBeforeTheNextWrite) {
  tw::testing::ScopedPlatformRoot root;
  const fs::path folder = fs::path(root.path()) / "client";
  fs::create_directories(folder);
  const std::u16string path = tw::Utf8ToUtf16((folder / "siteupdats.json").string());
  SiteUpdatesModel model;
  EXPECT_EQ(LoadStoreFile(path, model), StoreFileState::kFirstRun);  // no file

  for (const char* broken : {"[\"an array\"]", "{\"RssEntries\": ["}) {
    std::ofstream(folder / "siteupdats.json") << broken;
    SiteUpdatesModel read;
    ASSERT_EQ(LoadStoreFile(path, read), StoreFileState::kBroken) << broken;
    ASSERT_EQ(SaveStoreFile(path, read, true), S_OK);
    std::ifstream aside(folder / "siteupdats.json.bad");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), broken);
    SiteUpdatesModel again;
    EXPECT_EQ(LoadStoreFile(path, again), StoreFileState::kLoaded);
  }
  // A store that read is written without touching what was kept.
  ASSERT_EQ(SaveStoreFile(path, model, false), S_OK);
  EXPECT_TRUE(fs::exists(folder / "siteupdats.json.bad"));
}

TEST(SiteUpdatesStoreTest, ListOperationsMatchExactly) {
  std::vector<SiteRecord> sites(4);
  sites[0].siteUrl = sites[2].siteUrl = u"http://a.test/";
  sites[1].siteUrl = u"http://A.test/";
  sites[3].siteUrl = u"http://b.test/";
  sites[3].rssUrl = u"http://b.test/feed";
  EXPECT_EQ(FindSiteBySiteUrl(sites, u"http://A.test/") - sites.begin(), 1);
  EXPECT_EQ(FindSiteByRssUrl(sites, u"http://b.test/feed") - sites.begin(), 3);
  RemoveSitesBySiteUrl(sites, u"http://a.test/");
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0].siteUrl, u"http://A.test/");

  std::vector<EntryRecord> entries(3);
  entries[0].url = entries[1].url = entries[2].url = u"http://a.test/1";
  entries[1].analyzed = true;
  entries[2].date = u"2026/12/31 10:00:00";
  EXPECT_EQ(FindSameEntry(entries, entries[2]) - entries.begin(), 2);
  EXPECT_TRUE(RemoveUnanalyzedEntries(entries, u"http://a.test/1"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].analyzed);
  EXPECT_FALSE(RemoveUnanalyzedEntries(entries, u"http://a.test/1"));

  std::vector<EntryRecord> pictures(3);
  pictures[0].foundImagePath = u"/p/siteupdates_image/a.png";
  pictures[1].foundImagePath = u"/p/siteupdates_image/b.png";
  pictures[1].read = true;
  std::set<std::u16string> names;
  CollectUnreadImageNames(pictures, names);
  EXPECT_EQ(names, std::set<std::u16string>{u"a.png"});
}

}  // namespace
}  // namespace site_updates
