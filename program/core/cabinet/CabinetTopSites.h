// The cabinet's top sites: per host, per address and per day, how often the user came back to
// a page in distinct visits (records more than 20 minutes apart), scored with diminishing
// returns. A host counts only from its frequent addresses, and a host or an address scoring 3
// or more is frequent. Derived from the reading history and never stored. UI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CabinetStore.h"

namespace cabinet {

inline constexpr int kFrequentScore = 3;

struct DayVisits {
  int score = 0;
  std::vector<ReadingRecord> visits;  // in the order added
};

struct PageVisits {
  int score = 0;
  std::u16string title;  // of the record that made the entry
  std::map<std::u16string, DayVisits> days;  // day key -> visits
};

struct HostVisits {
  std::u16string host;
  int score = 0;
  std::map<std::u16string, PageVisits> pages;  // address -> visits
};

using HostVisitsMap = std::map<std::u16string, HostVisits>;

// The host of an address as written, by which the cabinet keys its sites; empty for text that
// is no address.
std::u16string SiteHostOf(const std::u16string& address);

// The day a record counts for: its time three hours later as "%Y/%m/%d", so that visits from
// 21:00 on count for the next day.
std::u16string DayKey(const CabinetTime& time);
// The distinct visits of a list in its order: the first counts, and each one more than 20
// whole minutes after the one before it.
int CountDistinctVisits(const std::vector<ReadingRecord>& visits);
// The score of a day of n distinct visits: 1 for one, growing ever slower, never 10.
int DayScore(int distinctVisits);

// Files the record under its host, address and day; records of other schemes than http and
// https, and addresses without a host, are left out.
void AddRecordToHostVisits(HostVisitsMap& map, const ReadingRecord& record);
// Scores every day, address and host of the map again.
void ScoreHostVisits(HostVisitsMap& map);
// The scored map of the whole reading history, oldest record first.
HostVisitsMap BuildHostVisits(const CabinetCollections& store);
// Forgets every visit of the host (records whose address has exactly that host) with their
// addresses' counts, and the user's name and page for it.
void RemoveSiteFromReadingHistory(CabinetCollections& store, const std::u16string& host);
// The host among the sites the user removed from the top sites, once.
void AddToTopSitesBlacklist(CabinetCollections& store, const std::u16string& host);

// The hosts scoring 3 or more that the user did not remove, then the sites the user registered
// that are not among them (score 0), best first (equal scores in that order).
std::vector<HostVisits> BuildTopSites(const HostVisitsMap& map, const CabinetCollections& store);

}  // namespace cabinet
