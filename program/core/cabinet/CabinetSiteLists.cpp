/*
 * Sorts what the user has open by host and sets it against the ranked top sites. An open host of
 * the current group goes to the first list if it is a top site and to the second if not, while the
 * archive takes top sites absent from all groups. Entries get their tabs arranged before their
 * name, since the name comes from the tab that ends up first. BuildOpenedTopSites also writes: it
 * extends the group's stored order, the kind of list that the two Move functions rearrange.
 */
#include "CabinetSiteLists.h"

#include <algorithm>
#include <map>
#include <set>

#include "core_library/UrlHelpers.h"

namespace cabinet {
namespace {

// The host's tabs of the current group in tab order, with the index of its first tab.
struct OpenSite {
  std::vector<SiteTab> tabs;
  std::size_t firstIndex = 0;
};

// Moves the elements that match to the front, swapping one from each end at a time: the first is
// then a matching one whenever one matches.
template <typename T, typename Matches>
void MatchingToFront(std::vector<T>& items, Matches matches) {
  // Has to come first: size() - 1 of an empty list would wrap around to a huge index.
  if (items.empty()) return;
  std::size_t front = 0, back = items.size() - 1;
  while (front < back) {
    while (front < back && matches(items[front])) ++front;
    while (front < back && !matches(items[back])) --back;
    // Swapping does not keep the order of the rest: a, b, c, M with only M matching becomes M, b,
    // c, a.
    if (front < back) std::swap(items[front++], items[back--]);
  }
}

// The result points into `group`, so it is good only as long as the group's tabs are not changed.
const TabView* FindTab(const GroupView& group, const std::u16string& id) {
  for (const TabView& tab : group.tabs)
    if (tab.id == id) return &tab;
  return nullptr;
}

// Shortest address first, and the site's own page in front of them.
void ArrangeTabs(std::vector<SiteTab>& tabs, const CabinetCollections& store, const std::u16string& host) {
  // Addresses of equal length stay in tab order. The move below then only settles which tab comes
  // first: with the site's page longest of three, the two others end up swapped.
  std::stable_sort(tabs.begin(), tabs.end(),
                   [](const SiteTab& a, const SiteTab& b) { return a.url.size() < b.url.size(); });
  const auto info = store.hostInfo.find(host);
  if (info != store.hostInfo.end())
    MatchingToFront(tabs, [&](const SiteTab& tab) { return tab.url == info->second.representativeUrl; });
}

bool IsTopHost(const std::vector<HostVisits>& top, const std::u16string& host) {
  return std::any_of(top.begin(), top.end(), [&](const HostVisits& site) { return site.host == host; });
}

}  // namespace

std::optional<std::u16string> OpenedTabHost(const std::u16string& url, const SiteUpdatesCheck& siteUpdates) {
  if (siteUpdates && siteUpdates(url)) return std::u16string(u"SiteUpdates");
  if (url == u"about:blank") return std::u16string(u"about:blank");
  std::u16string scheme, host, path;
  // Text that cannot be split gives no host, and both opened lists then pass over the tab.
  if (FAILED(SplitUrlIgnoringPort(url, scheme, host, path))) return std::nullopt;
  return host;
}

std::u16string GetSiteTitle(const CabinetCollections& store, const std::u16string& url,
                            const std::u16string& fallback, bool emptyWithoutInfo) {
  const std::u16string host = SiteHostOf(url);
  // An address without a host gives empty text even when a fallback was passed.
  if (host.empty()) return {};
  const auto info = store.hostInfo.find(host);
  if (info != store.hostInfo.end() && !info->second.title.empty()) return info->second.title;
  return emptyWithoutInfo ? std::u16string() : fallback;
}

std::vector<SiteEntry> BuildOpenedTopSites(const std::vector<HostVisits>& top, const TabModelView& tabs,
                                           CabinetCollections& store, const SiteUpdatesCheck& siteUpdates) {
  const GroupView* group = tabs.Current();
  if (!group) return {};
  std::map<std::u16string, OpenSite> open;
  for (std::size_t i = 0; i < group->tabs.size(); ++i) {
    const TabView& tab = group->tabs[i];
    const auto host = OpenedTabHost(tab.url, siteUpdates);
    if (!host) continue;
    // try_emplace leaves an existing entry alone, so the index is set for the host's first tab
    // only and later tabs are just added.
    auto [site, added] = open.try_emplace(*host);
    if (added) site->second.firstIndex = i;
    site->second.tabs.push_back(SiteTab{tab.id, tab.url});
  }
  std::vector<SiteEntry> entries;
  for (const HostVisits& site : top) {
    const auto it = open.find(site.host);
    if (it != open.end()) entries.push_back(SiteEntry{site.host, u"", it->second.tabs});
  }
  // Creates an empty order the first time a group is seen. It is a reference into the store, so
  // the hosts added below are kept for the next call.
  std::vector<std::u16string>& order = store.topSitesOrder[group->id];
  // A host missing from the order gets the order's size as its rank, behind all listed ones, and
  // its first tab's index decides among such hosts. With the order {b} and c, b, a first open at
  // tabs 0, 3 and 5, the ranks are (1,0), (0,3) and (1,5), which gives b, c, a.
  const auto rank = [&](const SiteEntry& entry) {
    const auto at = std::find(order.begin(), order.end(), entry.host);
    return std::pair<std::size_t, std::size_t>(std::size_t(at - order.begin()), open[entry.host].firstIndex);
  };
  std::sort(entries.begin(), entries.end(), [&](const SiteEntry& a, const SiteEntry& b) { return rank(a) < rank(b); });
  // Done after the sort, since the ranks depend on the order's size. Hosts that are no longer open
  // are not removed, so they return to their old place when opened again.
  for (const SiteEntry& entry : entries)
    if (std::find(order.begin(), order.end(), entry.host) == order.end()) order.push_back(entry.host);
  for (SiteEntry& entry : entries) {
    ArrangeTabs(entry.tabs, store, entry.host);
    if (const TabView* first = FindTab(*group, entry.tabs.front().tabId))
      entry.name = GetSiteTitle(store, first->url, first->title, false);
  }
  return entries;
}

std::vector<SiteEntry> BuildOpenedSites(const std::vector<HostVisits>& top, const TabModelView& tabs,
                                        const CabinetCollections& store, const SiteUpdatesCheck& siteUpdates) {
  const GroupView* group = tabs.Current();
  if (!group) return {};
  std::vector<SiteEntry> entries;
  for (const TabView& tab : group->tabs) {
    const auto host = OpenedTabHost(tab.url, siteUpdates);
    if (!host || IsTopHost(top, *host)) continue;
    // Searching the entries built so far, rather than a map, keeps them in the order in which
    // their hosts first appear among the tabs.
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const SiteEntry& e) { return e.host == *host; });
    if (entry == entries.end()) entry = entries.insert(entries.end(), SiteEntry{*host, u"", {}});
    entry->tabs.push_back(SiteTab{tab.id, tab.url});
  }
  for (SiteEntry& entry : entries) {
    ArrangeTabs(entry.tabs, store, entry.host);
    // Uses the tab's own title, or its address if that is empty; the user's name for the site is
    // not looked up here.
    if (const TabView* first = FindTab(*group, entry.tabs.front().tabId))
      entry.name = first->title.empty() ? first->url : first->title;
  }
  return entries;
}

std::vector<ArchiveEntry> BuildArchivedSites(const std::vector<HostVisits>& top, const TabModelView& tabs,
                                             const CabinetCollections& store, const SiteUpdatesCheck& siteUpdates) {
  // Without a current group there is no archive, although the search below covers all groups,
  // private ones included.
  if (!tabs.Current()) return {};
  std::set<std::u16string> shown;
  for (const GroupView& group : tabs.groups)
    for (const TabView& tab : group.tabs) {
      if (siteUpdates && siteUpdates(tab.url)) {
        shown.insert(u"SiteUpdates");
        continue;
      }
      std::u16string scheme, host, path;
      if (SUCCEEDED(SplitUrlIgnoringPort(tab.url, scheme, host, path))) shown.insert(host);
    }
  std::vector<ArchiveEntry> entries;
  for (const HostVisits& site : top) {
    if (shown.count(site.host)) continue;
    ArchiveEntry entry{site.host, u"", {}};
    for (const auto& [url, page] : site.pages)
      if (page.score >= kFrequentScore) entry.items.push_back(ArchiveItem{url, page.title, page.score});
    // Also keeps front() below valid.
    if (entry.items.empty()) continue;  // never sent: the page refers to an entry by its first item
    std::stable_sort(entry.items.begin(), entry.items.end(),
                     [](const ArchiveItem& a, const ArchiveItem& b) { return a.score > b.score; });
    const auto info = store.hostInfo.find(site.host);
    const std::u16string representative = info != store.hostInfo.end() ? info->second.representativeUrl : u"";
    if (info != store.hostInfo.end())
      MatchingToFront(entry.items, [&](const ArchiveItem& item) { return item.url == representative; });
    // This last sort decides the order: a 20-character address stands before one of 30 whatever
    // their scores. The two steps before it matter only among addresses of equal length, whose
    // order the stable sort keeps.
    std::stable_sort(entry.items.begin(), entry.items.end(),
                     [](const ArchiveItem& a, const ArchiveItem& b) { return a.url.size() < b.url.size(); });
    // The representative page need not be first after sorting by length, so it is looked for;
    // without one the first item gives the name. The pointer goes into entry.items, which must not
    // change until the name is set.
    const ArchiveItem* named = &entry.items.front();
    if (!representative.empty())
      for (const ArchiveItem& item : entry.items)
        if (item.url == representative) {
          named = &item;
          break;
        }
    entry.name = GetSiteTitle(store, named->url, named->title, false);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void MoveHostInTopSitesOrder(std::vector<std::u16string>& order, int position, const std::u16string& host,
                             const std::vector<std::u16string>& visible) {
  // Taken out first, so `position` counts the other visible hosts, and a host that was not in the
  // order is simply put in. With {a, b, c, d} and b not visible, moving d to 1 leaves {a, b, c},
  // passes a, skips b and gives {a, b, d, c}.
  std::erase(order, host);
  int counted = 0;
  for (auto it = order.begin(); it != order.end(); ++it) {
    if (std::find(visible.begin(), visible.end(), *it) == visible.end()) continue;
    if (counted == position) {
      order.insert(it, host);
      return;
    }
    ++counted;
  }
}

void MoveTopSiteInOrder(std::vector<std::u16string>& order, int from, int to, const std::vector<std::u16string>& visible) {
  const int size = int(order.size());
  // Both positions are checked against the whole order, hidden hosts included. A `from` beyond the
  // visible hosts passes here, but then finds no host to hold and returns below with the order
  // unchanged.
  if (!(from == -1 || from < size) || !(to < size)) return;
  const auto isVisible = [&](const std::u16string& host) {
    return std::find(visible.begin(), visible.end(), host) != visible.end();
  };
  std::optional<std::u16string> held;
  int counted = 0;
  for (auto it = order.begin(); it != order.end() && from >= 0; ++it) {
    if (!isVisible(*it)) continue;
    if (counted++ == from) {
      held = *it;
      order.erase(it);
      break;
    }
  }
  if (!held) return;
  // Taking the host out moved the visible hosts behind it forward by one, so a target further back
  // drops by one and the host goes in after the one found there. With {a, b, c} all visible, 0 to
  // 2 leaves {b, c}, `to` becomes 1 and the result is {b, c, a}. With -1 as `to` no count matches
  // and the host stays out of the order.
  if (to != -1 && from < to) --to;
  counted = 0;
  for (auto it = order.begin(); it != order.end(); ++it) {
    if (counted == to) {
      // Toward the front the target has not shifted, so the host goes before the element found: 2
      // to 0 in {a, b, c} gives {c, a, b}. Inserting can invalidate `it`, hence the return right
      // after.
      order.insert(to < from ? it : std::next(it), *held);
      return;
    }
    if (isVisible(*it)) ++counted;
  }
}

}  // namespace cabinet
