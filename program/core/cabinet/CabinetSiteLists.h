// The three lists of sites the cabinet page shows: the top sites open in the current tab group
// with their tabs, the other sites open in that group, and the top sites no tab of any group
// shows (the archive) with their frequent pages. Built from a copy of the tab model taken for
// the purpose, so that they are plain functions of what the user has open. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CabinetStore.h"
#include "CabinetTopSites.h"

namespace cabinet {

struct TabView {
  std::u16string id;     // with braces, as the tab model gives it
  std::u16string url;    // the browser's address, else the tab's
  std::u16string title;  // the same way
  bool pinned = false;   // the tab's navigation is locked
};

struct SectionView {
  std::u16string id;
  std::u16string title, searchWord, color, x, y;  // the section's properties as text
  std::vector<TabView> tabs;
};

struct GroupView {
  std::u16string id;
  bool isPrivate = false;
  std::vector<TabView> tabs;
  std::vector<SectionView> sections;
};

struct TabModelView {
  std::vector<GroupView> groups;
  int current = -1;  // index of the current group; -1 when there is none
  const GroupView* Current() const {
    return current >= 0 && current < int(groups.size()) ? &groups[std::size_t(current)] : nullptr;
  }
};

struct SiteTab {
  std::u16string tabId;
  std::u16string url;
  bool operator==(const SiteTab&) const = default;
};

struct SiteEntry {
  std::u16string host;
  std::u16string name;
  std::vector<SiteTab> tabs;  // never empty
  bool operator==(const SiteEntry&) const = default;
};

struct ArchiveItem {
  std::u16string url;
  std::u16string title;
  int score = 0;
  bool operator==(const ArchiveItem&) const = default;
};

struct ArchiveEntry {
  std::u16string host;
  std::u16string name;
  std::vector<ArchiveItem> items;  // never empty
  bool operator==(const ArchiveEntry&) const = default;
};

// Whether an address is the site-updates page, which the lists name "SiteUpdates".
using SiteUpdatesCheck = std::function<bool(const std::u16string& address)>;

// The site a tab of an opened list belongs to: the address's host; "SiteUpdates" for the
// site-updates page and "about:blank" for the empty page; none for other text that is no address.
std::optional<std::u16string> OpenedTabHost(const std::u16string& url, const SiteUpdatesCheck& siteUpdates);

// The user's name of the address's site; else `fallback`, or nothing when `emptyWithoutInfo`.
std::u16string GetSiteTitle(const CabinetCollections& store, const std::u16string& url,
                            const std::u16string& fallback, bool emptyWithoutInfo);

// The current group's open top sites, in the user's order for the group, which gains the hosts
// it did not hold yet. Each entry's first tab is its shortest address, the site's page first.
std::vector<SiteEntry> BuildOpenedTopSites(const std::vector<HostVisits>& top, const TabModelView& tabs,
                                           CabinetCollections& store, const SiteUpdatesCheck& siteUpdates);
// The current group's other sites, in the order they first appear there.
std::vector<SiteEntry> BuildOpenedSites(const std::vector<HostVisits>& top, const TabModelView& tabs,
                                        const CabinetCollections& store, const SiteUpdatesCheck& siteUpdates);
// The top sites that no tab of any group shows, each with its frequent pages.
std::vector<ArchiveEntry> BuildArchivedSites(const std::vector<HostVisits>& top, const TabModelView& tabs,
                                             const CabinetCollections& store, const SiteUpdatesCheck& siteUpdates);

// Moves the host in a group's order of top sites to `position`, counted among the hosts that
// `visible` holds (the open top sites); past the last of them the host leaves the order, which
// puts it behind every listed host.
void MoveHostInTopSitesOrder(std::vector<std::u16string>& order, int position, const std::u16string& host,
                             const std::vector<std::u16string>& visible);
// Moves the visible host at `from` to the visible position `to` (the page's drag of a top site);
// hosts that are not visible keep their places and are not counted. -1 as `from` moves nothing.
void MoveTopSiteInOrder(std::vector<std::u16string>& order, int from, int to, const std::vector<std::u16string>& visible);

}  // namespace cabinet
