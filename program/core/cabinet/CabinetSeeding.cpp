/*
 * Makes up reading records from two sources: the bookmark bar, walked folder by folder, and the
 * browsing history, grouped by host. Both hand one address at a time to AddSeedVisits, which does
 * the filtering and spreads the visits back in time from a common `now`. The first run takes the
 * bookmarks before the history, and sorts the whole reading history at the end because the two
 * sources add their records page by page, not by time.
 */
#include "CabinetSeeding.h"

#include "CabinetTopSites.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/UrlHelpers.h"
#include "core_library/YzIBookmarkManagerV3.h"

namespace cabinet {
namespace {

constexpr char16_t kBookmarkBarFolder[] = u"{00000000-0000-0000-1000-000000000004}";
constexpr char16_t kSkippedChild[] = u"{00000000-0000-0000-1000-000000000003}";
constexpr LONGLONG kBookmarkType = 1, kFolderType = 2;
constexpr unsigned kLeastHistoryCount = 10;  // a page must have been visited more often
// The fewest days and the span add up to 30, the same number that equally visited sites get.
constexpr int kFewestHistoryDays = 9, kHistoryDaySpan = 21, kDaysOfEqualSites = 30;

// A property that cannot be read comes back as empty text, so a bookmark whose name is missing is
// still seeded, with an empty title.
std::u16string BookmarkText(YzIBookmarkManagerV3* bookmarks, const std::u16string& id, LPCWSTR key) {
  ComPtr<YzIString> value;
  if (FAILED(bookmarks->GetStringProperty(id.c_str(), key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

// Calls itself for subfolders with `topLevel` false, so pages at any depth below the bar get the
// same pattern: 5 visits on 2 days, 10 records, against 16 single visits for a page directly on
// the bar. A folder whose children cannot be read adds nothing, while a single unreadable child is
// passed over.
void SeedFolder(CabinetCollections& store, YzIBookmarkManagerV3* bookmarks, const std::u16string& folder, bool topLevel,
                const std::vector<std::u16string>& excluded, const CabinetTime& now, PageFilter leftOut) {
  ComPtr<YzIStringArray> children;
  UINT count = 0;
  if (FAILED(bookmarks->GetChildren(folder.c_str(), u"_children", children.Put())) || !children ||
      FAILED(children->GetCount(&count)))
    return;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> child;
    if (FAILED(children->GetAt(i, child.Put())) || !child) continue;
    const std::u16string id = tab::TextOf(child.Get());
    // Tested before the type is read, so that if this child is a folder, nothing below it is
    // seeded either.
    if (id == kSkippedChild) continue;
    LONGLONG type = 0;
    if (FAILED(bookmarks->GetIntProperty(id.c_str(), u"type", &type))) continue;
    if (type == kFolderType) {
      SeedFolder(store, bookmarks, id, false, excluded, now, leftOut);
    } else if (type == kBookmarkType) {
      const std::u16string uri = BookmarkText(bookmarks, id, u"uri");
      if (std::find(excluded.begin(), excluded.end(), uri) != excluded.end()) continue;
      AddSeedVisits(store, uri, BookmarkText(bookmarks, id, u"name"), topLevel ? 1 : 5, topLevel ? 16 : 2, now,
                    leftOut);
    }
  }
}

}  // namespace

void AddSeedVisits(CabinetCollections& store, const std::u16string& url, const std::u16string& title, int visitsPerDay,
                   int days, const CabinetTime& now, PageFilter leftOut) {
  // An address that already has visits is left as it is, so seeding does not add to what the store
  // knows of it.
  if (store.urlVisits.count(url) || url == u"about:blank" || (leftOut && leftOut(url)) || SiteHostOf(url).empty()) return;
  constexpr double kMinute = 1.0 / 1440.0;
  for (int d = 0; d < days; ++d) {
    // Times are in days, so one minute is 1/1440. The step back grows with `j` and adds up: five
    // visits lie 1, 22, 63, 124 and 205 minutes before their day's starting time. With 16 days the
    // last starting time is 45 days back.
    double t = now.value - 3.0 * d;
    for (int j = 0; j < visitsPerDay; ++j) {
      t -= (20.0 * j + 1.0) * kMinute;
      store.AddReadingRecord(false, ReadingRecord{title, url, CabinetTime{t, now.valid}});
    }
  }
}

void SeedFromBookmarkBar(CabinetCollections& store, const std::vector<std::u16string>& excluded,
                         const CabinetTime& now, PageFilter leftOut) {
  if (auto bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3"))
    SeedFolder(store, bookmarks.Get(), kBookmarkBarFolder, true, excluded, now, leftOut);
}

void SeedFromHistory(CabinetCollections& store, const std::vector<HistoryVisit>& history, const CabinetTime& now,
                     PageFilter leftOut) {
  struct Site {
    double total = 0;
    std::vector<const HistoryVisit*> pages;
  };
  // The pages are pointers into `history`, which must stay unchanged until the seeding below is
  // done.
  std::map<std::u16string, Site> sites;
  for (const HistoryVisit& visit : history) {
    // A page with 10 visits is left out and one with 11 counts; pages left out here do not add to
    // their site's total either.
    if (visit.uri == u"about:blank" || (leftOut && leftOut(visit.uri)) || visit.count <= kLeastHistoryCount) continue;
    const std::u16string host = SiteHostOf(visit.uri);
    if (host.empty()) continue;
    Site& site = sites[host];
    site.total += visit.count;
    site.pages.push_back(&visit);
  }
  if (sites.empty()) return;
  // Reads the first site, so it relies on the return for an empty map above.
  double sum = 0, least = sites.begin()->second.total, most = least;
  for (auto& [host, site] : sites) {
    // Puts the most visited page in front, the one seeded below; pages with equal counts keep
    // their order from the history.
    std::stable_sort(site.pages.begin(), site.pages.end(),
                     [](const HistoryVisit* a, const HistoryVisit* b) { return a->count > b->count; });
    sum += site.total;
    least = std::min(least, site.total);
    most = std::max(most, site.total);
  }
  // The days grow in a straight line with the site's share of all visits. Totals of 20, 50 and 80
  // make a sum of 150; the middle site gets 21 / (60/150) * (30/150) + 9 = 19.5, cut to 19.
  for (const auto& [host, site] : sites) {
    // Sites all visited alike have no line between least and most: each gets the most days.
    const int days = most == least ? kDaysOfEqualSites
                                   : int(kHistoryDaySpan / (most / sum - least / sum) * (site.total / sum - least / sum) +
                                         kFewestHistoryDays);
    // The total of the whole site sets the number of days, but the records all go to its most
    // visited page, one a day.
    AddSeedVisits(store, site.pages.front()->uri, site.pages.front()->name, 1, days, now, leftOut);
  }
}

void SeedFirstRun(CabinetCollections& store, const std::vector<std::u16string>& excluded,
                  const std::vector<HistoryVisit>& history, const CabinetTime& now, PageFilter leftOut) {
  SeedFromBookmarkBar(store, excluded, now, leftOut);
  SeedFromHistory(store, history, now, leftOut);
  // Newest first; records with the same time stay in the order they were added.
  std::stable_sort(store.readingHistory.begin(), store.readingHistory.end(),
                   [](const ReadingRecord& a, const ReadingRecord& b) {
                     return a.time.valid && b.time.valid && a.time.value > b.time.value;
                   });
}

}  // namespace cabinet
