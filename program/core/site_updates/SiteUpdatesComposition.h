// What the site-updates page is made of: site keys of visited addresses, the 03:00-to-03:00
// days on which a source earns visit points, point scaling, the age of entries, and the page's
// composition of feed sites and social users, shuffled by a random source the caller seeds.
// Pure functions over the model; the caller's thread.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "SiteUpdatesStore.h"
#include "platform/base.h"
#include "platform/kernel/time.h"

namespace site_updates {

inline constexpr std::size_t kMaxSites = 100;
inline constexpr std::size_t kMaxPageItems = 100;
inline constexpr int kFeedEntryHours = 1440;
inline constexpr int kSocialEntryHours = 48;

using RandomSource = std::mt19937;

struct PageItem {
  std::u16string key;  // a feed's RssURL, or a social user's id
  bool social = false;
  bool operator==(const PageItem&) const = default;
};

// scheme "//" host [":" port] "/" [first path segment "/"]; a segment of digits only or of
// fewer than 3 characters is left out. Empty for an address that does not split.
std::u16string MakeSiteKey(const std::u16string& address);

// The wall-clock seconds since 1970 of the local time, read as if it were UTC.
std::int64_t WallClockSeconds(const SYSTEMTIME& local);
std::int64_t LocalWallClockNow();
// The start of the day of the local time, a day running from 03:00 to 03:00.
std::int64_t GetDayStart(const SYSTEMTIME& local);
std::int64_t GetTodayStart();

// The wall-clock seconds of "YYYY/MM/DD hh:mm:ss", 0 for any other form; a matching text that is
// no date gives the seconds of 1601-01-01.
std::int64_t ParseUpdateDate(const std::u16string& text);
// The local time now as the model writes it.
std::u16string FormatLocalNow();

// Scales sites' points and users' points (each on its own) so that the largest is 100, when it
// is larger.
void NormalizePoints(SiteUpdatesModel& model);

// The users of the signed-in services, Twitter's first, each once.
std::vector<std::u16string> GetSocialUsers(const SiteUpdatesModel& model, bool twitterOn, bool facebookOn);
// Copies of the user's posts, Twitter's then Facebook's.
std::vector<EntryRecord> GetUserEntries(const SiteUpdatesModel& model, const std::u16string& userId);

// At most kMaxPageItems items: the sites that have an unread article with a picture, best
// points first, shuffled within each tenth, with analysed social users placed after each three
// sites, and each group of four shuffled a little.
std::vector<PageItem> ComposePage(const SiteUpdatesModel& model, const std::vector<std::u16string>& socialUsers,
                                  RandomSource& random);

}  // namespace site_updates
