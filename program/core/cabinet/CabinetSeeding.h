// A first run's cabinet: with no store yet the cabinet would show no top sites, so the reading
// history is filled with made-up visits of the bookmark bar's pages and of the most visited
// sites of the browsing history, spaced so that each counts as a distinct visit. UI thread.
#pragma once

#include <string>
#include <vector>

#include "CabinetStore.h"

namespace cabinet {

// The pages that never count as read: blank, and the core's own pages.
using PageFilter = bool (*)(const std::u16string& address);

// Adds the made-up records of one address: `visitsPerDay` visits 1, 22, 63, ... minutes before
// each of `days` days three days apart from `now`. Nothing for an address already in the store,
// a left-out page or one without a host.
void AddSeedVisits(CabinetCollections& store, const std::u16string& url, const std::u16string& title, int visitsPerDay,
                   int days, const CabinetTime& now, PageFilter leftOut);

// The bookmark bar's pages and the pages of its folders (the bar's own pages on 16 days, those
// in its folders five a day on two days), but the excluded addresses.
void SeedFromBookmarkBar(CabinetCollections& store, const std::vector<std::u16string>& excluded,
                         const CabinetTime& now, PageFilter leftOut);

struct HistoryVisit {
  std::u16string uri;
  std::u16string name;
  unsigned count = 0;
};
// The history's sites with pages visited more than ten times: each site's most visited page on
// 9 days for the least visited site up to 30 for the most visited, on a straight line between.
void SeedFromHistory(CabinetCollections& store, const std::vector<HistoryVisit>& history, const CabinetTime& now,
                     PageFilter leftOut);

// The whole first run: the bookmark bar, then the history, then the records in time order.
void SeedFirstRun(CabinetCollections& store, const std::vector<std::u16string>& excluded,
                  const std::vector<HistoryVisit>& history, const CabinetTime& now, PageFilter leftOut);

}  // namespace cabinet
