// The site-updates model and its file, the profile's "siteupdats.json": the feed sites with
// their articles, the Twitter and Facebook posts, the black list, the social users' points and
// the day each source last earned visit points. Every scalar of the file is a JSON string and
// the writer sorts object members by key. Plain values with no lock: the manager owns one model
// on the UI thread; the file functions run on the caller's thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base.h"

namespace site_updates {

struct EntryRecord {
  std::u16string type;  // "feed", or the social service's name
  std::u16string title;
  std::u16string url;
  std::u16string date;  // local time, "%Y/%m/%d %H:%M:%S"
  std::u16string imageUrl;
  std::u16string userId;
  std::u16string userName;
  std::u16string finalUrl;
  std::u16string foundImageUrl;
  std::u16string foundImagePath;
  std::u16string icon;
  std::u16string subIcon;
  std::u16string subUserName;
  std::u16string imageClr;
  bool analyzed = false;
  bool read = false;
  bool analysisRequested = false;  // not stored: asked of the helper in this run
};

struct SiteRecord {
  std::u16string siteUrl;
  std::u16string siteTitle;
  std::u16string rssUrl;  // empty until the site's feed is found
  std::u16string faviconUrl;
  std::int32_t point = 30;
  std::int32_t analyzeErrorCount = 0;
  std::int32_t ribbon = 0;
  std::u16string lastCheckTime;
  std::u16string lastModify;
  std::vector<EntryRecord> items;
  std::int32_t index = 0;  // not stored: the site's place while sites are evicted
};

inline constexpr std::uint32_t kTwitterService = 1;
inline constexpr std::uint32_t kFacebookService = 2;

struct SocialRecord {
  std::uint32_t type = 0;
  std::u16string lastCheckTime;
  std::u16string lastCheckId;
  bool skip = false;
  std::vector<EntryRecord> items;
};

struct BlackListRecord {
  std::u16string siteTitle;
  std::u16string siteUrl;
  std::u16string rssUrl;
};

struct BlackList {
  std::vector<BlackListRecord> items;
  bool Contains(const std::u16string& address) const;
};

struct SiteUpdatesModel {
  std::vector<SiteRecord> sites;
  SocialRecord twitter{kTwitterService};
  SocialRecord facebook{kFacebookService};
  BlackList blackList;
  std::map<std::u16string, std::int32_t> socialPoints;
  std::map<std::u16string, std::int64_t> latestVisited;
};

// What reading the file found. Text that is no store (and a file that exists but does not
// read) is kept aside once before the next write replaces it.
enum class StoreFileState { kFirstRun, kLoaded, kBroken };

// Adds the file's records to the model. Sites with a feed address already held are dropped;
// sites whose feed is not yet known are all kept.
StoreFileState ReadStoreText(const std::u16string& text, SiteUpdatesModel& into);
StoreFileState LoadStoreFile(const std::u16string& path, SiteUpdatesModel& into);
// The file's text: six members, keys sorted, tab-indented, every leaf a string.
std::u16string StoreText(const SiteUpdatesModel& from);
// Writes the text through the durable replacement, first moving a broken file aside as
// "<path>.bad" when `keepBroken` is set. E_FAIL when it cannot be written (the old stays).
HRESULT SaveStoreFile(const std::u16string& path, const SiteUpdatesModel& from, bool keepBroken);

// "12" and "-3" read as numbers; any other text, or one out of range, as 0.
std::int32_t ParseInt32OrZero(const std::u16string& text);
std::int64_t ParseInt64OrZero(const std::u16string& text);

std::vector<SiteRecord>::iterator FindSiteBySiteUrl(std::vector<SiteRecord>& sites, const std::u16string& address);
std::vector<SiteRecord>::iterator FindSiteByRssUrl(std::vector<SiteRecord>& sites, const std::u16string& feed);
void RemoveSitesBySiteUrl(std::vector<SiteRecord>& sites, const std::u16string& address);
// True when at least one entry went.
bool RemoveUnanalyzedEntries(std::vector<EntryRecord>& entries, const std::u16string& address);
std::vector<EntryRecord>::iterator FindSameEntry(std::vector<EntryRecord>& entries, const EntryRecord& entry);
// The file names (after the last "\" or "/") of the pictures of unread entries.
void CollectUnreadImageNames(const std::vector<EntryRecord>& entries, std::set<std::u16string>& names);

}  // namespace site_updates
