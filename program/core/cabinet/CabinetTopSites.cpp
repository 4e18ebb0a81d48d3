/*
 * Turns the reading history into a ranked list of hosts. Records are filed into a nested map of
 * host, address and day, the map is scored from the days upwards, and the list is picked from it
 * by score, blacklist and the user's registered sites. Scoring depends on the order of the records
 * within a day, so the filing goes from oldest to newest. The map holds copies, so a change to the
 * store shows only when it is built again.
 */
#include "CabinetTopSites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core_library/UrlHelpers.h"
#include "platform/com/automation.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

constexpr double kSecondInDays = 1.0 / 86400.0;
constexpr int kDistinctGapMinutes = 20;

// The visits of a merged day in time order, oldest first. A record whose time could not be
// read stays where it is: it has no place among the others.
void SortByTime(std::vector<ReadingRecord>& visits) {
  std::vector<std::size_t> timed;
  for (std::size_t i = 0; i < visits.size(); ++i)
    if (visits[i].time.valid) timed.push_back(i);
  std::vector<ReadingRecord> sorted;
  for (std::size_t i : timed) sorted.push_back(visits[i]);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ReadingRecord& a, const ReadingRecord& b) { return a.time.value < b.time.value; });
  for (std::size_t k = 0; k < timed.size(); ++k) visits[timed[k]] = std::move(sorted[k]);
}

bool IsWebScheme(std::u16string scheme, bool ignoreCase) {
  if (ignoreCase)
    for (char16_t& c : scheme)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return scheme == u"http:" || scheme == u"https:";
}

}  // namespace

std::u16string SiteHostOf(const std::u16string& address) {
  std::u16string scheme, host, path;
  if (FAILED(SplitUrlIgnoringPort(address, scheme, host, path))) return {};
  return host;
}

std::u16string DayKey(const CabinetTime& time) {
  SYSTEMTIME t{};
  // 21:00 plus three hours is midnight, which gives the next day's date. A time that cannot be
  // converted gives the empty key, so such records share one entry.
  if (!VariantTimeToSystemTime(time.value + 3.0 / 24.0, &t)) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u", t.wYear, t.wMonth, t.wDay);
  return tw::Utf8ToUtf16(text);
}

int CountDistinctVisits(const std::vector<ReadingRecord>& visits) {
  if (visits.empty()) return 0;
  int distinct = 1;
  for (std::size_t i = 1; i < visits.size(); ++i) {
    // Whole minutes of the gap taken to the nearest second, so that 20 minutes 59.5 seconds
    // count as 21 whatever rounding the two dates carry.
    const long long seconds = std::llround((visits[i].time.value - visits[i - 1].time.value) / kSecondInDays);
    // Integer division drops the odd seconds: a gap of 1259 seconds is 20 minutes and adds
    // nothing, 1260 is 21 and counts. A negative gap never counts, so a list running newest first
    // would come out as one visit.
    if (seconds / 60 > kDistinctGapMinutes) ++distinct;
  }
  return distinct;
}

// Sums 1 + 0.9 + 0.81 and so on in closed form and cuts off the fraction: one visit gives 1, two
// 1.9 and so 1, three 2.71 and so 2, four 3.439 and so 3. An address visited on a single day thus
// needs four distinct visits to be frequent.
int DayScore(int distinctVisits) {
  double power = 1.0;
  for (int i = 0; i < distinctVisits; ++i) power *= 0.9;
  return static_cast<int>((1.0 - power) / (1.0 - 0.9));
}

void AddRecordToHostVisits(HostVisitsMap& map, const ReadingRecord& record) {
  std::u16string scheme, host, path;
  if (FAILED(SplitUrlIgnoringPort(record.url, scheme, host, path)) || !IsWebScheme(scheme, true)) return;
  HostVisits& site = map[host];
  site.host = host;
  auto [page, newPage] = site.pages.try_emplace(record.url);
  if (newPage) page->second.title = record.title;
  page->second.days[DayKey(record.time)].visits.push_back(record);
}

void ScoreHostVisits(HostVisitsMap& map) {
  for (auto& [host, site] : map) {
    site.score = 0;
    std::map<std::u16string, std::vector<ReadingRecord>> merged;
    for (auto& [url, page] : site.pages) {
      page.score = 0;
      for (auto& [key, day] : page.days) {
        day.score = DayScore(CountDistinctVisits(day.visits));
        page.score += day.score;
      }
      if (page.score < kFrequentScore) continue;
      for (const auto& [key, day] : page.days) {
        std::vector<ReadingRecord>& into = merged[key];
        into.insert(into.end(), day.visits.begin(), day.visits.end());
      }
    }
    // The host is scored on its frequent addresses' visits laid together, not on the sum of their
    // scores. Two pages, one read at 9, 10, 11 and 12 o'clock and the other five minutes after
    // each, score 3 apiece, but merged they are four distinct visits and the host gets 3, not 6.
    for (auto& [key, visits] : merged) {
      SortByTime(visits);
      site.score += DayScore(CountDistinctVisits(visits));
    }
  }
}

HostVisitsMap BuildHostVisits(const CabinetCollections& store) {
  HostVisitsMap map;
  for (auto record = store.readingHistory.rbegin(); record != store.readingHistory.rend(); ++record)
    AddRecordToHostVisits(map, *record);
  ScoreHostVisits(map);
  return map;
}

void RemoveSiteFromReadingHistory(CabinetCollections& store, const std::u16string& host) {
  if (host.empty()) return;  // records whose host cannot be taken are no site's
  auto& history = store.readingHistory;
  for (auto it = history.begin(); it != history.end();) {
    if (SiteHostOf(it->url) != host) {
      ++it;
      continue;
    }
    // Goes first, because the address is read from the record that the next line destroys.
    store.urlVisits.erase(it->url);
    it = history.erase(it);
  }
  store.hostInfo.erase(host);
}

void AddToTopSitesBlacklist(CabinetCollections& store, const std::u16string& host) {
  auto& hosts = store.topSitesBlacklist;
  if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
}

std::vector<HostVisits> BuildTopSites(const HostVisitsMap& map, const CabinetCollections& store) {
  const auto removed = [&](const std::u16string& host) {
    return std::find(store.topSitesBlacklist.begin(), store.topSitesBlacklist.end(), host) !=
           store.topSitesBlacklist.end();
  };
  std::vector<HostVisits> sites;
  for (const auto& [host, site] : map)
    if (site.score >= kFrequentScore && !removed(host)) sites.push_back(site);
  for (const UserTopSite& user : store.userTopSites) {
    // Also catches a second registration of the same host, as sites added here are in the list
    // already.
    if (std::any_of(sites.begin(), sites.end(), [&](const HostVisits& s) { return s.host == user.host; })) continue;
    HostVisits added{user.host, 0, {}};
    added.pages[user.url] = PageVisits{kFrequentScore, user.title, {}};
    sites.push_back(std::move(added));
  }
  std::stable_sort(sites.begin(), sites.end(), [](const HostVisits& a, const HostVisits& b) { return a.score > b.score; });
  return sites;
}

}  // namespace cabinet
