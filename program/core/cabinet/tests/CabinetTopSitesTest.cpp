#include <gtest/gtest.h>

#include "CabinetTopSites.h"

namespace cabinet {
namespace {

constexpr double kMinute = 1.0 / 1440.0;
// 31 December 2026, 10:00 local time.
constexpr double kDay = 46387.0;
constexpr double kTen = kDay + 10.0 / 24.0;

ReadingRecord At(const std::u16string& url, double time) { return ReadingRecord{u"T " + url, url, CabinetTime{time, true}}; }

TEST(CabinetTopSites, DayScoresGrowEverSlowerAndNeverReachTen) {
  const int expected[] = {0, 1, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 9, 9};
  for (int n = 0; n < int(std::size(expected)); ++n) EXPECT_EQ(DayScore(n), expected[n]) << n;
  EXPECT_EQ(DayScore(72), 9);  // the most distinct visits a day holds, twenty minutes apart
}

TEST(CabinetTopSites, VisitsCountAsDistinctWhenMoreThanTwentyMinutesApart) {
  struct Case {
    const char* name;
    std::vector<double> minutes;
    int distinct;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"thirty minutes apart", {0, 30, 60}, 3},
      {"ten minutes apart", {0, 10, 20}, 1},
      {"exactly twenty", {0, 20}, 1},
      // Taken to the nearest second: a hair under 21 minutes is 21.
      {"twenty minutes and 59.6 seconds is 21", {0, 20 + 59.6 / 60}, 2},
      {"twenty minutes and 59.4 seconds is 20", {0, 20 + 59.4 / 60}, 1},
      {"a gap back in time", {30, 0}, 1},
  };
  for (const Case& c : cases) {
    std::vector<ReadingRecord> visits;
    for (double m : c.minutes) visits.push_back(At(u"http://a.example/", kTen + m * kMinute));
    EXPECT_EQ(CountDistinctVisits(visits), c.distinct) << c.name;
  }
}

TEST(CabinetTopSites, AVisitLateInTheEveningCountsForTheNextDay) {
  EXPECT_EQ(DayKey(CabinetTime{kDay + 20.5 / 24, true}), u"2026/12/31");
  EXPECT_EQ(DayKey(CabinetTime{kDay + 22.5 / 24, true}), u"2027/01/01");
}

TEST(CabinetTopSites, AHostScoresFromItsFrequentPagesWithVisitsMergedAcrossThem) {
  CabinetCollections store;
  // One page read on three days: a day score of 1 each, so the page and its host score 3.
  for (int day = 0; day < 3; ++day) store.AddReadingRecord(true, At(u"http://news.example/a", kTen + day));
  // Two pages of one host read at the same times on three days: each page scores 3, and the
  // host counts each day's visits once.
  for (int day = 0; day < 3; ++day) {
    store.AddReadingRecord(true, At(u"http://two.example/x", kTen + day));
    store.AddReadingRecord(true, At(u"http://two.example/y", kTen + day + 5 * kMinute));
  }
  // A page read twice: no frequent page, so its host scores nothing.
  store.AddReadingRecord(true, At(u"http://rare.example/", kTen));
  store.AddReadingRecord(true, At(u"http://rare.example/", kTen + 1));
  // Not web pages.
  store.AddReadingRecord(true, At(u"ftp://files.example/", kTen));
  store.AddReadingRecord(true, At(u"no address", kTen));
  const HostVisitsMap map = BuildHostVisits(store);
  EXPECT_EQ(map.at(u"news.example").score, 3);
  EXPECT_EQ(map.at(u"news.example").pages.at(u"http://news.example/a").score, 3);
  EXPECT_EQ(map.at(u"two.example").score, 3);
  EXPECT_EQ(map.at(u"two.example").pages.at(u"http://two.example/y").score, 3);
  EXPECT_EQ(map.at(u"rare.example").score, 0);
  EXPECT_EQ(map.count(u"files.example"), 0u);
  EXPECT_EQ(map.size(), 3u);
  // A scheme in capital letters is filed as a web page all the same.
  HostVisitsMap upper;
  AddRecordToHostVisits(upper, At(u"HTTP://up.example/", kTen));
  EXPECT_EQ(upper.count(u"up.example"), 1u);
}

TEST(CabinetTopSites, TopSitesAreTheFrequentHostsNotRemovedThenTheRegisteredOnes) {
  CabinetCollections store;
  auto visit = [&](const std::u16string& url, int days, int perDay) {
    for (int d = 0; d < days; ++d)
      for (int v = 0; v < perDay; ++v) store.AddReadingRecord(true, At(url, kTen + d + v * 30 * kMinute));
  };
  visit(u"http://a.example/", 3, 1);  // 3
  visit(u"http://b.example/", 3, 4);  // 3 a day: 9
  visit(u"http://gone.example/", 5, 1);
  visit(u"http://c.example/", 3, 1);  // 3, after a.example by host
  store.topSitesBlacklist = {u"gone.example"};
  store.userTopSites = {{u"mine.example", u"http://mine.example/", u"Mine"}, {u"a.example", u"http://a.example/x", u""}};
  const std::vector<HostVisits> sites = BuildTopSites(BuildHostVisits(store), store);
  std::vector<std::u16string> hosts;
  for (const HostVisits& site : sites) hosts.push_back(site.host);
  EXPECT_EQ(hosts, (std::vector<std::u16string>{u"b.example", u"a.example", u"c.example", u"mine.example"}));
  EXPECT_EQ(sites.back().score, 0);
  EXPECT_EQ(sites.back().pages.at(u"http://mine.example/").score, kFrequentScore);
  EXPECT_EQ(sites.back().pages.at(u"http://mine.example/").title, u"Mine");
}

TEST(CabinetTopSites, ARemovedSiteLeavesNoVisitAndStaysRemovedOnce) {
  CabinetCollections store;
  for (int d = 0; d < 3; ++d) {
    store.AddReadingRecord(true, At(u"http://gone.example/a", kTen + d));
    store.AddReadingRecord(true, At(u"http://kept.example/", kTen + d));
  }
  store.AddReadingRecord(true, At(u"no address", kTen));
  store.hostInfo[u"gone.example"] = HostInfo{u"Gone", u"http://gone.example/a"};
  store.hostInfo[u"kept.example"] = HostInfo{u"Kept", u""};
  RemoveSiteFromReadingHistory(store, u"gone.example");
  AddToTopSitesBlacklist(store, u"gone.example");
  AddToTopSitesBlacklist(store, u"gone.example");
  EXPECT_EQ(store.readingHistory.size(), 4u);  // kept.example's three and the record with no host
  EXPECT_EQ(store.urlVisits.count(u"http://gone.example/a"), 0u);
  EXPECT_EQ(store.hostInfo.count(u"gone.example"), 0u);
  EXPECT_EQ(store.hostInfo.count(u"kept.example"), 1u);
  EXPECT_EQ(store.topSitesBlacklist, (std::vector<std::u16string>{u"gone.example"}));
  const std::vector<HostVisits> sites = BuildTopSites(BuildHostVisits(store), store);
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites[0].host, u"kept.example");
}

}  // namespace
}  // namespace cabinet
