/*
 * Checks the functions that turn the stored model into a page: site keys, day starts, date
 * parsing, point scaling and the choice of tiles. The composition tests build a model with AddSite
 * and AddUser, take the user list from GetSocialUsers and hand both to ComposePage with a seeded
 * random source. As the choice is random, they check what must hold for whatever order comes out,
 * such as counts per row, and use fixed seeds to stay repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SiteUpdatesComposition.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

// Seconds and milliseconds stay zero, so a time made here lies exactly on its minute.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute = 0) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  return time;
}

std::u16string Number(int n) { return tw::Utf8ToUtf16(std::to_string(n)); }

TEST(SiteUpdatesCompositionTest, SiteKeysKeepAMeaningfulFirstSegment) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"http://h.test/blog/2014/a.html", u"http://h.test/blog/"},
      {u"http://h.test/index.html", u"http://h.test/"},
      {u"http://h.test/ab/x", u"http://h.test/"},      // fewer than 3 characters
      {u"http://h.test/2014/x", u"http://h.test/"},    // digits only
      {u"http://h.test:8080/news/x", u"http://h.test:8080/news/"},
      {u"https://h.test/news/", u"https://h.test/news/"},
      {u"https://h.test", u"https://h.test/"},
      {u"not an address", u""},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(MakeSiteKey(address), key) << tw::Utf16ToUtf8(address);
}

TEST(SiteUpdatesCompositionTest, ADayRunsFromThreeToThree) {
  const std::int64_t dec31 = GetDayStart(At(2026, 12, 31, 3));
  EXPECT_EQ(GetDayStart(At(2026, 12, 31, 23)), dec31);
  EXPECT_EQ(GetDayStart(At(2027, 1, 1, 1)), dec31);  // 01:00 still belongs to the day before
  EXPECT_EQ(GetDayStart(At(2027, 1, 1, 3)), dec31 + 86400);
  // A day is named by the midnight of its date, although it begins at 03:00. That makes a day
  // start comparable with a parsed date whose time is 00:00:00.
  EXPECT_EQ(dec31, ParseUpdateDate(u"2026/12/31 00:00:00"));
}

TEST(SiteUpdatesCompositionTest, UpdateDatesHaveOneExactForm) {
  // One day and one second after the start of 1970: 86400 + 1.
  EXPECT_EQ(ParseUpdateDate(u"1970/01/02 00:00:01"), 86401);
  for (const char16_t* other : {u"2014/03/01 09:05", u"2014/3/1 09:05:00", u"2014-03-01 09:05:00", u"", u" 2014/03/01 09:05:00"})
    EXPECT_EQ(ParseUpdateDate(other), 0) << tw::Utf16ToUtf8(other);
  // Month 13 has the right form, so it gets past the check that returns 0 and fails later, in the
  // conversion. The result is minus the seconds between 1601 and 1970, so a caller that tests for
  // 0 alone does not catch an impossible date.
  EXPECT_EQ(ParseUpdateDate(u"2014/13/01 09:05:00"), -11644473600LL);  // no date: the FILETIME's zero
}

// Sites are scaled by their own largest value: with 300 at the top, 150 becomes 150 * 100 / 300 =
// 50 and 30 becomes 10. Social points have a separate largest, here 100, so the sites' 300 does
// not shrink them.
TEST(SiteUpdatesCompositionTest, PointsAreScaledToAHundred) {
  SiteUpdatesModel model;
  for (int point : {300, 150, 30}) model.sites.push_back(SiteRecord{.point = point});
  model.socialPoints = {{u"a", 100}, {u"b", 40}};
  NormalizePoints(model);
  EXPECT_EQ(model.sites[0].point, 100);
  EXPECT_EQ(model.sites[1].point, 50);
  EXPECT_EQ(model.sites[2].point, 10);
  EXPECT_EQ(model.socialPoints[u"b"], 40);  // a largest of exactly 100 changes nothing
}

// A site with one unread analysed article and its picture, and a user with one analysed post.
void AddSite(SiteUpdatesModel& model, int n, int point) {
  SiteRecord site{.siteUrl = u"http://s" + Number(n) + u".test/", .point = point};
  site.rssUrl = site.siteUrl + u"feed";
  site.items.push_back(EntryRecord{.url = site.siteUrl + u"1", .foundImagePath = u"/i/" + Number(n) + u".png", .analyzed = true});
  model.sites.push_back(site);
}
// The day is 10 + n, so n must stay between 0 and 21 to give a real date in December. A higher n
// is a newer post. No picture is set, since a user is shown without one.
void AddUser(SiteUpdatesModel& model, int n) {
  model.twitter.items.push_back(EntryRecord{.type = u"twitter",
                                            .url = u"http://t.test/" + Number(n),
                                            .date = u"2026/12/" + Number(10 + n) + u" 10:00:00",
                                            .userId = u"u" + Number(n),
                                            .analyzed = true});
}

// Nine sites fill three rows with three each, and one user completes each row of four, so 12 of
// the 19 candidates appear. Of ten users the top fifth is two, and only u8 and u9 have points.
TEST(SiteUpdatesCompositionTest, NineSitesAndTenUsersMakeThreeRowsOfFour) {
  SiteUpdatesModel model;
  for (int n = 0; n < 9; ++n) AddSite(model, n, 10 * n);
  for (int n = 0; n < 10; ++n) AddUser(model, n);
  model.socialPoints = {{u"u8", 90}, {u"u9", 80}};
  const std::vector<std::u16string> users = GetSocialUsers(model, true, false);
  ASSERT_EQ(users.size(), 10u);
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    RandomSource random(seed);
    const std::vector<PageItem> items = ComposePage(model, users, random);
    ASSERT_EQ(items.size(), 12u) << seed;
    int socialInRow[3] = {0, 0, 0};
    int fromTop = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].social) continue;
      ++socialInRow[i / 4];
      if (items[i].key == u"u8" || items[i].key == u"u9") ++fromTop;
    }
    // One user in each group of four; two of the three from the top fifth (u8 and u9).
    EXPECT_EQ(socialInRow[0] + socialInRow[1] + socialInRow[2], 3);
    EXPECT_TRUE(socialInRow[0] == 1 && socialInRow[1] == 1 && socialInRow[2] == 1) << seed;
    EXPECT_EQ(fromTop, 2) << seed;
    // The first source has moved on while composing, so the repeat needs a new one with the same
    // seed.
    RandomSource same(seed);
    EXPECT_EQ(ComposePage(model, users, same), items) << "a seed gives one page";
  }
}

TEST(SiteUpdatesCompositionTest, OnlySitesWithAnUnreadPictureAreShownAndEachStaysInItsTenth) {
  SiteUpdatesModel model;
  for (int n = 0; n < 20; ++n) AddSite(model, n, n);
  model.sites[19].items[0].read = true;            // its only article read
  model.sites[18].items[0].foundImagePath.clear();  // no picture found
  model.sites[17].rssUrl.clear();                   // no feed known
  for (int n = 0; n < 5; ++n) AddUser(model, n);
  RandomSource random(7);
  const std::vector<PageItem> items = ComposePage(model, GetSocialUsers(model, true, false), random);
  // Of 20 sites, numbers 17 to 19 drop out, each for a different reason. The 17 left hold five
  // full groups of three, and there is a user for each group.
  ASSERT_EQ(items.size(), 17u + 5u);
  // The first three groups of four hold nine sites, all of the ten best-pointed shown ones.
  std::vector<std::u16string> best;
  // Points equal the site number, so 7 to 16 are the ten best of those still shown. A site's tile
  // is keyed by its feed address, a user's by the user id.
  for (int n = 7; n <= 16; ++n) best.push_back(u"http://s" + Number(n) + u".test/feed");
  for (std::size_t i = 0; i < 12; ++i) {
    if (!items[i].social) {
      EXPECT_NE(std::find(best.begin(), best.end(), items[i].key), best.end()) << i;
    }
  }

  SiteUpdatesModel few;
  AddSite(few, 0, 10);
  AddSite(few, 1, 10);
  for (int n = 0; n < 4; ++n) AddUser(few, n);
  RandomSource again(1);
  const std::vector<PageItem> two = ComposePage(few, GetSocialUsers(few, true, false), again);
  EXPECT_EQ(two.size(), 2u) << "fewer than three sites show no user";
  EXPECT_TRUE(ComposePage(few, {}, again).size() == 2u);
  // The posts are twitter ones, so with the first flag off and the second on they yield no user.
  EXPECT_TRUE(GetSocialUsers(few, false, true).empty());
}

}  // namespace
}  // namespace site_updates
