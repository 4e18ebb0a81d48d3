/*
 * Checks how local results are scored, merged and grouped, from the score of one word up to the
 * groups shown for a typed text. The group tests pass their items through BuildHostGroups, which
 * gathers them by host and joins those of one address, and then look at the result directly or
 * through FilterHostGroups, which picks and orders what is shown. The current time and the
 * top-site check are handed in as arguments, so the recency and ordering cases do not hang on the
 * real clock or on stored data.
 */
#include <gtest/gtest.h>

#include "LocalResultSorting.h"
#include "platform/utf16.h"

namespace {

using namespace portal_field;

constexpr std::int64_t kNow = 1700000000;

LocalResultItem Item(std::u16string uri, std::u16string title = {}) { return MakeLocalResultItem(uri, title); }

// Puts the word exactly `length` characters into the text, so that a case can sit on either side
// of a score limit.
std::u16string Padded(int length, const std::u16string& word) { return std::u16string(std::size_t(length), u'x') + word; }

// A title match scores 4 at the start, 3 at position 9, 2 at 10 and 49, and 1 at 50; the capitals
// of a title do not matter.
TEST(LocalResultScores, TitleAndAddressScoresFollowWhereTheWordStands) {
  const struct {
    std::u16string title;
    int score;
  } titles[] = {{u"word", 4}, {Padded(9, u"word"), 3}, {Padded(10, u"word"), 2}, {Padded(49, u"word"), 2},
                {Padded(50, u"word"), 1}, {u"none", 0}, {u"WORD upper", 4}};
  for (const auto& c : titles) EXPECT_EQ(Item(u"a.test/", c.title).GetTitleScore(u"word"), c.score) << tw::Utf16ToUtf8(c.title);
  const struct {
    std::u16string uri;
    int score;
  } uris[] = {{u"http://word.test/", 4}, {u"a.test/" + Padded(42, u"word"), 2}, {u"a.test/" + Padded(43, u"word"), 1},
              {u"a.test/none", 0}, {std::u16string(kDefaultSearchHost) + u"/word", 0},
              {std::u16string(kDefaultSearchHost) + u"/none", -2}};
  for (const auto& c : uris) EXPECT_EQ(Item(c.uri).GetUriScore(u"word"), c.score) << tw::Utf16ToUtf8(c.uri);
}

TEST(LocalResultScores, AWordFoundNowhereZeroesTheWordsAndTheEmptyWordMatchesAll) {
  const auto item = Item(u"news.test/page", u"Daily news");
  EXPECT_EQ(item.GetWordsScore({u"news", u"missing"}), 0);
  // The empty word is found at the start of both title and address: 4 + 4 = 8.
  EXPECT_EQ(item.GetWordsScore({u""}), 8);
  EXPECT_EQ(item.GetWordsScore({u"daily"}), 4);
  // Each space splits, so leading and doubled spaces leave empty words; as these match everything,
  // they cannot empty the results.
  EXPECT_EQ(SplitTypedWords(u" Two  words "), (std::vector<std::u16string>{u"", u"two", u"", u"words"}));
  EXPECT_TRUE(SplitTypedWords(u"").empty());
}

// The address match gives 4 and a recent visit adds its count of 5, making 9. A visit exactly
// kRecencyWindow old no longer counts, while one in the future does.
TEST(LocalResultScores, RecentVisitsAddTheirCountWithinFourteenDays) {
  const struct {
    std::uint64_t lastvisit;
    int score;
  } cases[] = {{0, 4}, {kNow - kRecencyWindow + 1, 9}, {kNow - kRecencyWindow, 4}, {kNow + 100, 9}};
  for (const auto& c : cases) {
    auto item = Item(u"a.test/", u"");
    item.lastvisit = c.lastvisit;
    item.count = 5;
    EXPECT_EQ(item.GetScore({u"a.test"}, kNow), c.score) << c.lastvisit;
  }
}

TEST(LocalResultGroups, AGroupShowsEightItemsLedByItsTopSitePageThenByBookmarkAndLength) {
  std::vector<LocalResultItem> items;
  // Item i has 20 - i letters 'p' and the visit time i, so a later visit goes with a shorter
  // address.
  for (int i = 0; i < 20; ++i) {
    auto item = Item(u"a.test/" + std::u16string(std::size_t(20 - i), u'p'));
    item.lastvisit = std::uint64_t(i);
    items.push_back(item);
  }
  items[0].bookmarked = true;  // the longest address, the oldest visit
  auto groups = BuildHostGroups(items);
  ASSERT_EQ(groups.size(), 1u);
  // Two top-site pages: one visited at 15, among the eight most recent, one at 2, which is not.
  const std::u16string lead = u"a.test/" + std::u16string(5, u'p');
  const std::u16string dropped = u"a.test/" + std::u16string(18, u'p');
  auto top = [&](const std::u16string& uri) { return uri == lead || uri == dropped; };
  auto visible = FilterHostGroups(groups, u"a.test", kNow, top);
  ASSERT_EQ(visible.size(), 1u);
  const auto& shown = visible[0].shown;
  ASSERT_EQ(shown.size(), LocalResultGroup::kMaxShown);
  EXPECT_EQ(shown[0].uri, lead) << "the most recent top-site page among the eight kept";
  EXPECT_TRUE(shown[1].bookmarked);
  // Starts at 3 because places 0 and 1 go to the top-site page and the bookmark whatever their
  // length; the order by length holds from place 2 on.
  for (std::size_t i = 3; i < shown.size(); ++i) EXPECT_LE(shown[i - 1].uri.size(), shown[i].uri.size());
  // A group scores as its first shown item does, plus 1 when that item is a top-site page.
  EXPECT_EQ(visible[0].GetScore(SplitTypedWords(u"a.test"), kNow, top), shown[0].GetScore({u"a.test"}, kNow) + 1);
  // Without a top-site page the shortest bookmark heads the group.
  auto plain = FilterHostGroups(groups, u"a.test", kNow, nullptr);
  EXPECT_TRUE(plain[0].shown[0].bookmarked);
}

TEST(LocalResultGroups, TypedWordsFindCapitalsInAddressOrTitleInBuiltAndInHandMadeGroups) {
  const std::vector<LocalResultItem> items{Item(u"Docs.TEST/Guide", u"Read Me"), Item(u"Docs.TEST/Other", u"Read")};
  LocalResultGroup handMade;
  handMade.items = items;  // never lower-cased ahead
  // Both ways of making a group must give the same answers, so matching may not rely on
  // BuildHostGroups having prepared the items.
  for (const auto& groups : {BuildHostGroups(items), std::vector<LocalResultGroup>{handMade}}) {
    // "guide" stands in the first address only, "read" in both titles.
    const auto visible = FilterHostGroups(groups, u"read guide", kNow, nullptr);
    ASSERT_EQ(visible.size(), 1u);
    ASSERT_EQ(visible[0].shown.size(), 1u);
    EXPECT_EQ(visible[0].shown[0].uri, u"Docs.TEST/Guide");
    EXPECT_EQ(FilterHostGroups(groups, u"READ", kNow, nullptr)[0].shown.size(), 2u);
    LocalResultGroup selecting = groups[0];
    selecting.SelectShownItems(SplitTypedWords(u"me"));
    ASSERT_EQ(selecting.shown.size(), 1u);
    EXPECT_EQ(selecting.shown[0].title, u"Read Me");
  }
}

TEST(LocalResultGroups, OneAddressFromHistoryBookmarksAndTabsBecomesOneItem) {
  auto visit = Item(u"http://m.test/", u"Visited");
  visit.lastvisit = 50;
  visit.count = 3;
  auto mark = Item(u"m.test/", u"Bookmark title");
  mark.bookmarked = true;
  auto tab = Item(u"m.test/", u"Tab");
  tab.tabId = u"tab-2";
  tab.groupIndex = 2;
  auto lower = Item(u"m.test/", u"Other tab");
  lower.tabId = u"tab-1";
  lower.groupIndex = 1;
  lower.lastvisit = 70;
  auto groups = BuildHostGroups({visit, mark, tab, lower, Item(u"n.test/")});
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].items.size(), 1u);
  const auto& merged = groups[0].items[0];
  EXPECT_TRUE(merged.bookmarked);
  EXPECT_EQ(merged.title, u"Bookmark title");
  EXPECT_EQ(merged.tabId, u"tab-1");
  EXPECT_EQ(merged.groupIndex, 1);
  EXPECT_EQ(merged.lastvisit, 70u);
}

TEST(LocalResultGroups, StrongMarksGoToTheBestGroupsOnceTheTextIsLongerThanTwoCharacters) {
  std::vector<LocalResultItem> items;
  for (char16_t host = u'a'; host <= u'h'; ++host) items.push_back(Item(std::u16string(1, host) + u"-site.test/"));
  auto best = Item(u"z-site.test/", u"site first");
  items.push_back(best);
  const auto groups = BuildHostGroups(items);
  // Counts the groups whose first shown item is strong; it relies on each visible group showing at
  // least one item.
  auto marks = [](const std::vector<LocalResultGroup>& visible) {
    int count = 0;
    for (const auto& group : visible) count += group.shown.front().strong ? 1 : 0;
    return count;
  };
  const auto three = FilterHostGroups(groups, u"site", kNow, nullptr);
  ASSERT_EQ(three.size(), kMaxVisibleGroups);
  EXPECT_EQ(three[0].shown[0].uri, u"z-site.test/");
  EXPECT_EQ(marks(three), 1) << "only the best";
  // The same groups with a text of two characters get no mark at all.
  EXPECT_EQ(marks(FilterHostGroups(groups, u"si", kNow, nullptr)), 0);
  // Eight groups of one score: the first six carry the mark.
  EXPECT_EQ(marks(FilterHostGroups(BuildHostGroups({items.begin(), items.end() - 1}), u"site", kNow, nullptr)), 6);
}

}  // namespace
