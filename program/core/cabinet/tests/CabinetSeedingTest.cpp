/*
 * Checks the records that seeding puts into an empty store, first from a fake bookmark tree and
 * then from a list of history visits. The first test registers its fakes with a service core, runs
 * SeedFirstRun and reads the store back; the second hands SeedFromHistory plain values and needs
 * no services. Both look at a page's records by their distance from the fixed kNow, so the
 * expected times do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "CabinetSeeding.h"
#include "CabinetTopSites.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"

namespace cabinet {
namespace {

using core_library::testing::NullBookmarkManager;
using core_library::testing::TestPluginService;

constexpr double kMinute = 1.0 / 1440.0;
// Time values count in days, so a minute is 1/1440. Ten hours into the day leaves room for a visit
// 205 minutes earlier on the same day.
const CabinetTime kNow{46387.0 + 10.0 / 24.0, true};
constexpr char16_t kBar[] = u"{00000000-0000-0000-1000-000000000004}";

// A bookmark tree of folders (type 2) and bookmarks (type 1) by id.
class TreeBookmarks final : public NullBookmarkManager {
 public:
  struct Item {
    LONGLONG type;
    std::u16string uri;
    std::vector<std::u16string> children;
  };
  // An id without an item fails and leaves the out value unset; the bar's child "unreadable" is
  // such an id.
  STDMETHODIMP GetChildren(LPCWSTR id, LPCWSTR, YzIStringArray** ids) override {
    auto it = items.find(id);
    if (it == items.end()) return E_INVALIDARG;
    auto array = YziStringArray::Create();
    for (const std::u16string& child : it->second.children) array->Add(child.c_str());
    *ids = ComPtr<YzIStringArray>(std::move(array)).Detach();
    return S_OK;
  }
  STDMETHODIMP GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) override {
    auto it = items.find(id);
    if (it == items.end()) return E_INVALIDARG;
    *value = YziString::FromStdString(std::u16string(key) == u"uri" ? it->second.uri : u"Name of " + it->second.uri);
    return S_OK;
  }
  STDMETHODIMP GetIntProperty(LPCWSTR id, LPCWSTR, LONGLONG* value) override {
    auto it = items.find(id);
    if (it == items.end()) return E_INVALIDARG;
    *value = it->second.type;
    return S_OK;
  }
  std::map<std::u16string, Item> items;
};

// Differences of day fractions are inexact, so they are rounded to whole minutes and can then be
// compared exactly. The result keeps the store's order.
std::vector<double> MinutesBeforeNow(const CabinetCollections& store, const std::u16string& url) {
  std::vector<double> minutes;
  for (const ReadingRecord& r : store.readingHistory)
    if (r.url == url) minutes.push_back(std::round((kNow.value - r.time.value) / kMinute));
  return minutes;
}

// True marks a page to leave out, so core.example gets no records.
bool NoCorePage(const std::u16string& address) { return address == u"http://core.example/"; }

TEST(CabinetSeeding, TheBookmarkBarsPagesComeUpAsReadOnDistinctDays) {
  TreeBookmarks bookmarks;
  TestPluginService plugins;
  TestServiceCore core;
  core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
  plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&bookmarks));
  // Only the first two children lead to records. The third is passed over although its address can
  // be read, the fourth is on the excluded list, NoCorePage refuses the fifth and the last has no
  // item.
  bookmarks.items[kBar] = {2, u"", {u"bar-page", u"folder", u"{00000000-0000-0000-1000-000000000003}", u"excluded",
                                    u"core", u"unreadable"}};
  bookmarks.items[u"bar-page"] = {1, u"http://bar.example/", {}};
  bookmarks.items[u"folder"] = {2, u"", {u"deep", u"again"}};
  bookmarks.items[u"deep"] = {1, u"http://deep.example/", {}};
  bookmarks.items[u"again"] = {1, u"http://bar.example/", {}};  // seeded once, on the bar
  bookmarks.items[u"{00000000-0000-0000-1000-000000000003}"] = {1, u"http://skipped.example/", {}};
  bookmarks.items[u"excluded"] = {1, u"https://links.example/", {}};
  bookmarks.items[u"core"] = {1, u"http://core.example/", {}};
  CabinetCollections store;
  SeedFirstRun(store, {u"https://links.example/"}, {}, kNow, &NoCorePage);

  std::vector<double> bar;
  for (int d = 0; d < 16; ++d) bar.push_back(d * 3 * 1440.0 + 1);
  EXPECT_EQ(MinutesBeforeNow(store, u"http://bar.example/"), bar);
  // A page inside a folder gets five visits on each of two days, 4320 minutes or three days apart.
  EXPECT_EQ(MinutesBeforeNow(store, u"http://deep.example/"),
            (std::vector<double>{1, 22, 63, 124, 205, 4320 + 1, 4320 + 22, 4320 + 63, 4320 + 124, 4320 + 205}));
  EXPECT_EQ(store.readingHistory.size(), 26u);
  EXPECT_EQ(store.readingHistory.front().title, u"Name of http://bar.example/");
  for (std::size_t i = 1; i < store.readingHistory.size(); ++i)
    EXPECT_GE(store.readingHistory[i - 1].time.value, store.readingHistory[i].time.value);  // newest first
  const HostVisitsMap visits = BuildHostVisits(store);
  EXPECT_EQ(visits.at(u"bar.example").score, 16);
}

TEST(CabinetSeeding, TheMostVisitedSitesOfTheHistoryGetMoreDays) {
  // The pages of one.example add up to 23, so the sites range from 23 to 50. The entries with 99
  // must drop out before that range is taken: with 99 at its top, two.example would get 12 records
  // and not 18.
  const std::vector<HistoryVisit> history = {
      {u"http://one.example/a", u"A", 11}, {u"http://one.example/b", u"B", 12}, {u"http://two.example/", u"Two", 35},
      {u"http://three.example/", u"Three", 50}, {u"http://few.example/", u"Few", 10}, {u"about:blank", u"", 99},
      {u"http://core.example/", u"", 99}, {u"no address", u"", 99}};
  CabinetCollections store;
  SeedFromHistory(store, history, kNow, &NoCorePage);
  EXPECT_EQ(MinutesBeforeNow(store, u"http://one.example/b").size(), 9u);  // its most visited page
  EXPECT_TRUE(MinutesBeforeNow(store, u"http://one.example/a").empty());
  EXPECT_EQ(MinutesBeforeNow(store, u"http://two.example/").size(), 18u);  // 9 + 21 x 12/27
  // The top of the range is 9 + 21 x 27/27 = 30, but a floating-point result just under 30 may be
  // cut to 29.
  const std::size_t three = MinutesBeforeNow(store, u"http://three.example/").size();
  EXPECT_TRUE(three == 29 || three == 30) << three;
  EXPECT_EQ(store.urlVisits.size(), 3u);

  // Sites visited alike have no line from least to most: each gets the most days.
  CabinetCollections alike;
  // The range from 20 to 20 has no width, so the share used above would divide by zero. With a
  // null callback no page is refused.
  SeedFromHistory(alike, {{u"http://p.example/", u"", 20}, {u"http://q.example/", u"", 20}}, kNow, nullptr);
  EXPECT_EQ(MinutesBeforeNow(alike, u"http://p.example/").size(), 30u);
  EXPECT_EQ(MinutesBeforeNow(alike, u"http://q.example/").size(), 30u);
}

}  // namespace
}  // namespace cabinet
