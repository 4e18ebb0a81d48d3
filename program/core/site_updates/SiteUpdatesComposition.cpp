/*
 * Builds the mixed page of site feeds and social users, and supplies site keys, dates and scores.
 * ComposePage ranks the sites that have an unread article with an image, lets SelectUsers choose
 * at most one user per three sites, interleaves both and shuffles within small groups. The
 * functions that return seconds go through WallClockSeconds, which applies no time zone, so their
 * results compare with each other but not with UTC seconds. Chance comes only from the caller's
 * RandomSource.
 */
#include "SiteUpdatesComposition.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core_library/UrlHelpers.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

constexpr std::int64_t kEpochFileTime = 116444736000000000LL;
constexpr std::int64_t kDaySeconds = 86400;

bool AllDigits(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

template <typename Number>
void ScaleTo100(std::vector<Number*> values) {
  Number largest = 0;
  for (const Number* value : values) largest = std::max(largest, *value);
  if (largest <= 100) return;
  // Scores are only scaled down, in proportion: with a largest of 200, 200 becomes 100 and an
  // integer 75 becomes 37, the fraction being cut off.
  for (Number* value : values) *value = Number(100.0 / double(largest) * double(*value));
}

bool HasShownArticle(const SiteRecord& site) {
  return std::any_of(site.items.begin(), site.items.end(),
                     [](const EntryRecord& e) { return !e.read && !e.foundImagePath.empty(); });
}

// The latest Date among the user's posts; empty for a user without posts.
std::u16string LatestDate(const SiteUpdatesModel& model, const std::u16string& user) {
  const std::vector<EntryRecord> entries = GetUserEntries(model, user);
  std::u16string latest = entries.empty() ? std::u16string() : entries.front().date;
  // Dates are compared as text, which follows time only while they are written year first with
  // fixed widths.
  for (const EntryRecord& e : entries) latest = std::max(latest, e.date);
  return latest;
}

std::vector<std::u16string> SelectUsers(const SiteUpdatesModel& model, const std::vector<std::u16string>& users,
                                        std::size_t siteCount, RandomSource& random) {
  const std::size_t third = siteCount / 3;
  std::vector<std::u16string> selected;
  if (third < users.size()) {
    std::vector<std::pair<std::u16string, std::int32_t>> pairs;
    for (const std::u16string& user : users) {
      const auto points = model.socialPoints.find(user);
      pairs.emplace_back(user, points == model.socialPoints.end() ? 30 : points->second);
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // The best fifth gets half of the places, rounded up, and the others the rest. With 30 sites
    // and 20 users there are 10 places and a top of 4, so 4 come from the top and 5 from the
    // others, 9 in all.
    const std::size_t top = pairs.size() / 5;
    const std::size_t rest = pairs.size() - top;
    std::shuffle(pairs.begin(), pairs.begin() + std::ptrdiff_t(top), random);
    std::shuffle(pairs.begin() + std::ptrdiff_t(top), pairs.end(), random);
    const std::size_t fromTop = std::min((third + 1) / 2, top);
    const std::size_t fromRest = std::min(third / 2, rest);
    for (std::size_t i = 0; i < fromTop; ++i) selected.push_back(pairs[i].first);
    for (std::size_t i = 0; i < fromRest; ++i) selected.push_back(pairs[top + i].first);
  } else {
    selected = users;
  }
  std::map<std::u16string, std::u16string> latest;
  for (const std::u16string& user : selected) latest[user] = LatestDate(model, user);
  // The latest post decides the final order; chance decides only who is chosen.
  std::sort(selected.begin(), selected.end(),
            [&](const std::u16string& a, const std::u16string& b) { return latest[a] > latest[b]; });
  return selected;
}

}  // namespace

std::u16string MakeSiteKey(const std::u16string& address) {
  std::u16string scheme, host, path;
  LONG port = 0;
  if (FAILED(SplitUrl(address, scheme, host, port, path))) return {};
  // The first folder counts only if a slash closes it: news/today.html gives news, a lone
  // today.html nothing. Folders of digits alone, such as 2011, or under three characters, such as
  // en, are dropped, and the key then covers the whole host.
  const std::size_t slash = path.find(u'/');
  std::u16string segment = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
  if (AllDigits(segment) || segment.size() < 3) segment.clear();
  std::u16string key = scheme + u"//" + host;
  if (port != 0) key += u":" + tw::Utf8ToUtf16(std::to_string(port));
  return key + (segment.empty() ? u"/" : u"/" + segment + u"/");
}

std::int64_t WallClockSeconds(const SYSTEMTIME& local) {
  FILETIME file{};
  SYSTEMTIME time = local;
  time.wMilliseconds = 0;
  // Fields that form no date count as file time 0, which makes the result -11644473600 and not an
  // error.
  if (!SystemTimeToFileTime(&time, &file)) file = FILETIME{};
  const std::int64_t value = std::int64_t((std::uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime);
  return (value - kEpochFileTime) / 10000000;
}

std::int64_t LocalWallClockNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return WallClockSeconds(now);
}

std::int64_t GetDayStart(const SYSTEMTIME& local) {
  SYSTEMTIME midnight = local;
  midnight.wHour = midnight.wMinute = midnight.wSecond = 0;
  const std::int64_t start = WallClockSeconds(midnight);
  // The day turns at 3 o'clock: 02:30 on 5 May gives 00:00 of 4 May, 03:00 gives 00:00 of 5 May.
  return local.wHour < 3 ? start - kDaySeconds : start;
}

std::int64_t GetTodayStart() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return GetDayStart(now);
}

std::int64_t ParseUpdateDate(const std::u16string& text) {
  static constexpr char16_t kForm[] = u"dddd/dd/dd dd:dd:dd";
  if (text.size() != std::size(kForm) - 1) return 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= u'0' && text[i] <= u'9';
    // A d in the form stands for a digit, any other character for itself. Because of this check
    // number() can subtract u'0' untested.
    if (kForm[i] == u'd' ? !digit : text[i] != kForm[i]) return 0;
  }
  const auto number = [&](std::size_t at, std::size_t count) {
    WORD value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = WORD(value * 10 + (text[i] - u'0'));
    return value;
  };
  SYSTEMTIME time{};
  time.wYear = number(0, 4);
  time.wMonth = number(5, 2);
  time.wDay = number(8, 2);
  time.wHour = number(11, 2);
  time.wMinute = number(14, 2);
  time.wSecond = number(17, 2);
  return WallClockSeconds(time);
}

std::u16string FormatLocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[80];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return tw::Utf8ToUtf16(text);
}

void NormalizePoints(SiteUpdatesModel& model) {
  // Sites and users are scaled apart, each against its own largest score. The pointers lead into
  // the model, so its containers must not change before the scaling ends.
  std::vector<std::int32_t*> sites, users;
  for (SiteRecord& site : model.sites) sites.push_back(&site.point);
  for (auto& [user, points] : model.socialPoints) users.push_back(&points);
  ScaleTo100(std::move(sites));
  ScaleTo100(std::move(users));
}

std::vector<std::u16string> GetSocialUsers(const SiteUpdatesModel& model, bool twitterOn, bool facebookOn) {
  std::vector<std::u16string> users;
  // Keeps the order of first appearance; an id found in both services is listed once.
  const auto collect = [&](const SocialRecord& record) {
    for (const EntryRecord& e : record.items)
      if (std::find(users.begin(), users.end(), e.userId) == users.end()) users.push_back(e.userId);
  };
  if (twitterOn) collect(model.twitter);
  if (facebookOn) collect(model.facebook);
  return users;
}

std::vector<EntryRecord> GetUserEntries(const SiteUpdatesModel& model, const std::u16string& userId) {
  std::vector<EntryRecord> entries;
  for (const SocialRecord* record : {&model.twitter, &model.facebook})
    for (const EntryRecord& e : record->items)
      if (e.userId == userId) entries.push_back(e);
  return entries;
}

std::vector<PageItem> ComposePage(const SiteUpdatesModel& model, const std::vector<std::u16string>& socialUsers,
                                  RandomSource& random) {
  std::vector<const SiteRecord*> sites;
  for (const SiteRecord& site : model.sites)
    if (!site.rssUrl.empty() && HasShownArticle(site)) sites.push_back(&site);
  std::sort(sites.begin(), sites.end(), [](const SiteRecord* a, const SiteRecord* b) { return a->point > b->point; });
  // Blocks of ten vary the page but keep the ranking roughly: of 25 sites, ranks 1 to 10, 11 to 20
  // and 21 to 25 each stay within their block.
  for (std::size_t block = 0; block < sites.size(); block += 10)
    std::shuffle(sites.begin() + std::ptrdiff_t(block), sites.begin() + std::ptrdiff_t(std::min(block + 10, sites.size())),
                 random);

  std::vector<std::u16string> analyzedUsers;
  for (const std::u16string& user : socialUsers) {
    const std::vector<EntryRecord> entries = GetUserEntries(model, user);
    if (std::any_of(entries.begin(), entries.end(), [](const EntryRecord& e) { return e.analyzed; }))
      analyzedUsers.push_back(user);
  }
  const std::vector<std::u16string> users =
      analyzedUsers.empty() ? analyzedUsers : SelectUsers(model, analyzedUsers, sites.size(), random);

  std::vector<PageItem> items;
  std::size_t nextSite = 0, nextUser = 0;
  // With 10 sites and 2 users this gives three sites, a user, three sites, a user, three sites,
  // and the loop below adds the tenth.
  for (std::size_t k = 0; k < sites.size() / 3; ++k) {
    for (int i = 0; i < 3; ++i) items.push_back({sites[nextSite++]->rssUrl, false});
    if (nextUser < users.size()) items.push_back({users[nextUser++], true});
  }
  while (nextSite < sites.size()) items.push_back({sites[nextSite++]->rssUrl, false});
  while (nextUser < users.size()) items.push_back({users[nextUser++], true});

  // A user starts as the fourth of its group. The first shuffle mixes the three sites, the second
  // the last three places, so a user can land second to fourth but never first. A final group of
  // fewer than four keeps its order.
  for (std::size_t group = 0; group + 4 <= items.size(); group += 4) {
    const auto first = items.begin() + std::ptrdiff_t(group);
    std::shuffle(first, first + 3, random);
    std::shuffle(first + 1, first + 4, random);
  }
  // Cut last, so that what falls off is the tail, where the lowest-ranked sites are.
  if (items.size() > kMaxPageItems) items.resize(kMaxPageItems);
  return items;
}

}  // namespace site_updates
