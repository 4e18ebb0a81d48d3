// The cabinet's own store of what the user reads: the reading history (newest first) with a
// count of records per address, the user's order of the top sites of each tab group, the top
// sites the user registered, the user's names and representative addresses of sites, and the
// sites the user removed from the top sites. Read once from the profile's "cabinet.json" after
// start-up and written once at shut-down. Maps are ordered by UTF-16 code units and every match
// is exact. UI thread only; no lock.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/base.h"

namespace cabinet {

// When a page was recorded: an automation date in local time, or invalid when a stored time
// could not be read back (its value then 0 for text that was no date, -1 otherwise).
struct CabinetTime {
  double value = 0;
  bool valid = true;
};

struct ReadingRecord {
  std::u16string title;
  std::u16string url;
  CabinetTime time;
};

struct UserTopSite {
  std::u16string host;
  std::u16string url;
  std::u16string title;
};

struct HostInfo {
  std::u16string title;              // the user's name for the site; empty for none
  std::u16string representativeUrl;  // the page that stands for the site; empty for none
};

struct CabinetCollections {
  std::deque<ReadingRecord> readingHistory;  // newest first
  std::map<std::u16string, int> urlVisits;   // address -> records of it in readingHistory
  std::map<std::u16string, std::vector<std::u16string>> topSitesOrder;  // group id -> hosts
  std::vector<UserTopSite> userTopSites;
  std::map<std::u16string, HostInfo> hostInfo;
  std::vector<std::u16string> topSitesBlacklist;

  // Inserts a copy at the front (newest) or the back, counting its address.
  void AddReadingRecord(bool atFront, const ReadingRecord& record);
};

// What reading the file found. Only a first run is seeded; an unreadable file is neither
// seeded nor written over at exit, so a file that could not be read for a moment keeps what it
// held; text that is no JSON object is kept aside before the exit write.
enum class CabinetFileState { kFirstRun, kLoaded, kNotAnObject, kUnreadable };

// The time as the file writes it, "%Y/%m/%d %H:%M:%S" in local time, or "Invalid DateTime".
std::u16string FormatCabinetTime(const CabinetTime& time);
// The time of such a text (any date form the platform reads); invalid for any other text.
CabinetTime ParseCabinetTime(const std::u16string& text);
// The local time now, from the platform's clock.
CabinetTime CabinetTimeNow();

// Reads the file at the path into collections that are still empty.
CabinetFileState LoadCabinetFile(const std::u16string& path, CabinetCollections& into);
// The same over the file's text (empty for a first run).
CabinetFileState ReadCabinetText(const std::u16string& text, CabinetCollections& into);
// The file's text for the collections: five members, keys sorted, every leaf a string.
std::u16string CabinetFileText(const CabinetCollections& from);
// Replaces the file with CabinetFileText; E_FAIL when it cannot be written (the old stays).
HRESULT SaveCabinetFile(const std::u16string& path, const CabinetCollections& from);

}  // namespace cabinet
