#include "SiteUpdatesStore.h"

#include <algorithm>
#include <limits>

#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

using Members = WideJsonObject::Members;

const WideJsonValue* Member(const WideJsonValue& element, std::u16string_view key) {
  const auto* object = element.GetPayload<WideJsonObject>();
  if (!object) return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &found->second;
}

// A scalar member as text; a missing member, null, an array or an object read as empty.
std::u16string Text(const WideJsonValue& element, std::u16string_view key) {
  const WideJsonValue* value = Member(element, key);
  if (!value || !(value->IsString() || value->IsNumber() || value->IsBool())) return {};
  return value->ToStr();
}

bool Flag(const WideJsonValue& element, std::u16string_view key) { return Text(element, key) == u"true"; }

// A record's "Items"; absent or no array reads as no entries.
const WideJsonArray* Items(const WideJsonValue& element) {
  const WideJsonValue* items = Member(element, u"Items");
  return items ? items->GetPayload<WideJsonArray>() : nullptr;
}

template <typename Number>
Number ParseOrZero(const std::u16string& text) {
  if (text.empty()) return 0;
  std::size_t at = 0;
  const bool negative = text[0] == u'-';
  if (text[0] == u'-' || text[0] == u'+') at = 1;
  if (at == text.size()) return 0;
  // Accumulated towards the sign, so that the smallest value is reached without overflow.
  Number value = 0;
  for (; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (c < u'0' || c > u'9') return 0;
    const Number digit = Number(c - u'0');
    if (negative) {
      if (value < (std::numeric_limits<Number>::min() + digit) / 10) return 0;
      value = Number(value * 10 - digit);
    } else {
      if (value > (std::numeric_limits<Number>::max() - digit) / 10) return 0;
      value = Number(value * 10 + digit);
    }
  }
  return value;
}

std::uint32_t ParseUnsignedOrZero(const std::u16string& text) {
  const std::int64_t value = text.empty() || text[0] == u'-' ? 0 : ParseInt64OrZero(text);
  return value >= 0 && value <= std::int64_t(std::numeric_limits<std::uint32_t>::max()) ? std::uint32_t(value) : 0;
}

EntryRecord ReadEntry(const WideJsonValue& element) {
  EntryRecord entry;
  entry.type = Text(element, u"Type");
  entry.title = Text(element, u"Title");
  entry.url = Text(element, u"URL");
  entry.date = Text(element, u"Date");
  entry.imageUrl = Text(element, u"ImageURL");
  entry.userId = Text(element, u"UserId");
  entry.userName = Text(element, u"UserName");
  entry.finalUrl = Text(element, u"FinalURL");
  entry.foundImageUrl = Text(element, u"FoundImageURL");
  entry.foundImagePath = Text(element, u"FoundImagePath");
  entry.icon = Text(element, u"Icon");
  entry.subIcon = Text(element, u"SubIcon");
  entry.subUserName = Text(element, u"SubUserName");
  entry.imageClr = Text(element, u"ImageCLR");
  entry.analyzed = Flag(element, u"Analyzed");
  entry.read = Flag(element, u"Read");
  return entry;
}

void ReadEntries(const WideJsonValue& element, std::vector<EntryRecord>& into) {
  const WideJsonArray* items = Items(element);
  if (!items) return;
  for (const WideJsonValue& item : *items)
    if (item.IsObject()) into.push_back(ReadEntry(item));
}

SiteRecord ReadSite(const WideJsonValue& element) {
  SiteRecord site;
  if (!element.IsObject()) return site;
  site.siteUrl = Text(element, u"SiteURL");
  site.siteTitle = Text(element, u"SiteTitle");
  site.rssUrl = Text(element, u"RssURL");
  site.faviconUrl = Text(element, u"FaviconURL");
  site.point = ParseInt32OrZero(Text(element, u"Point"));
  site.analyzeErrorCount = ParseInt32OrZero(Text(element, u"AnalyzeErrorCount"));
  site.ribbon = ParseInt32OrZero(Text(element, u"Ribbon"));
  site.lastCheckTime = Text(element, u"LastCheckTime");
  site.lastModify = Text(element, u"LastModify");
  ReadEntries(element, site.items);
  return site;
}

void ReadSocial(const WideJsonValue& root, std::u16string_view key, SocialRecord& into) {
  const WideJsonValue* element = Member(root, key);
  if (!element || !element->IsObject()) return;
  into.type = ParseUnsignedOrZero(Text(*element, u"Type"));
  into.lastCheckTime = Text(*element, u"LastCheckTime");
  into.lastCheckId = Text(*element, u"LastCheckId");
  into.skip = Flag(*element, u"Skip");
  ReadEntries(*element, into.items);
}

template <typename Number>
void ReadNumbers(const WideJsonValue& root, std::u16string_view key, std::map<std::u16string, Number>& into) {
  const WideJsonValue* element = Member(root, key);
  const auto* object = element ? element->GetPayload<WideJsonObject>() : nullptr;
  if (!object) return;
  for (const auto& member : *object) {
    const WideJsonValue& value = member.second;
    const std::u16string text = value.IsString() || value.IsNumber() || value.IsBool() ? value.ToStr() : u"";
    into[std::u16string(member.first)] = ParseOrZero<Number>(text);
  }
}

WideJsonValue Str(const std::u16string& text) { return WideJsonValue::FromString(text); }
WideJsonValue Str(bool flag) { return WideJsonValue::FromString(flag ? u"true" : u"false"); }
WideJsonValue Str(std::int64_t number) { return WideJsonValue::FromString(tw::Utf8ToUtf16(std::to_string(number))); }
WideJsonValue Object(Members&& members) {
  return WideJsonValue::FromObject(WideJsonObject::FromMembers(std::move(members)));
}

WideJsonValue EntriesValue(const std::vector<EntryRecord>& entries) {
  WideJsonArray array;
  array.reserve(entries.size());
  for (const EntryRecord& e : entries)
    array.push_back(Object({{u"Analyzed", Str(e.analyzed)},
                            {u"Date", Str(e.date)},
                            {u"FinalURL", Str(e.finalUrl)},
                            {u"FoundImagePath", Str(e.foundImagePath)},
                            {u"FoundImageURL", Str(e.foundImageUrl)},
                            {u"Icon", Str(e.icon)},
                            {u"ImageCLR", Str(e.imageClr)},
                            {u"ImageURL", Str(e.imageUrl)},
                            {u"Read", Str(e.read)},
                            {u"SubIcon", Str(e.subIcon)},
                            {u"SubUserName", Str(e.subUserName)},
                            {u"Title", Str(e.title)},
                            {u"Type", Str(e.type)},
                            {u"URL", Str(e.url)},
                            {u"UserId", Str(e.userId)},
                            {u"UserName", Str(e.userName)}}));
  return WideJsonValue::FromArray(std::move(array));
}

WideJsonValue SiteValue(const SiteRecord& s) {
  return Object({{u"AnalyzeErrorCount", Str(std::int64_t(s.analyzeErrorCount))},
                 {u"FaviconURL", Str(s.faviconUrl)},
                 {u"Items", EntriesValue(s.items)},
                 {u"LastCheckTime", Str(s.lastCheckTime)},
                 {u"LastModify", Str(s.lastModify)},
                 {u"Point", Str(std::int64_t(s.point))},
                 {u"Ribbon", Str(std::int64_t(s.ribbon))},
                 {u"RssURL", Str(s.rssUrl)},
                 {u"SiteTitle", Str(s.siteTitle)},
                 {u"SiteURL", Str(s.siteUrl)}});
}

WideJsonValue SocialValue(const SocialRecord& s) {
  return Object({{u"Items", EntriesValue(s.items)},
                 {u"LastCheckId", Str(s.lastCheckId)},
                 {u"LastCheckTime", Str(s.lastCheckTime)},
                 {u"Skip", Str(s.skip)},
                 {u"Type", Str(std::int64_t(s.type))}});
}

template <typename Number>
WideJsonValue NumbersValue(const std::map<std::u16string, Number>& numbers) {
  Members members;
  for (const auto& [key, value] : numbers) members.push_back({WideJsonKey(key), Str(std::int64_t(value))});
  return Object(std::move(members));
}

}  // namespace

bool BlackList::Contains(const std::u16string& address) const {
  return std::any_of(items.begin(), items.end(), [&](const BlackListRecord& r) { return r.siteUrl == address; });
}

std::int32_t ParseInt32OrZero(const std::u16string& text) { return ParseOrZero<std::int32_t>(text); }
std::int64_t ParseInt64OrZero(const std::u16string& text) { return ParseOrZero<std::int64_t>(text); }

StoreFileState ReadStoreText(const std::u16string& text, SiteUpdatesModel& into) {
  if (text.empty()) return StoreFileState::kFirstRun;
  WideJsonValue root;
  const char16_t* end = ParseWideJson(root, text.data(), text.data() + text.size(), nullptr);
  if (!end || !root.IsObject()) return StoreFileState::kBroken;
  if (const WideJsonValue* sites = Member(root, u"RssEntries"); sites && sites->IsArray()) {
    for (const WideJsonValue& element : *sites->GetPayload<WideJsonArray>()) {
      SiteRecord site = ReadSite(element);
      // A feed held twice is one site; sites still looking for their feed are each their own.
      if (!site.rssUrl.empty() && FindSiteByRssUrl(into.sites, site.rssUrl) != into.sites.end()) continue;
      into.sites.push_back(std::move(site));
    }
  }
  ReadSocial(root, u"FbEntries", into.facebook);
  ReadSocial(root, u"TwEntries", into.twitter);
  ReadNumbers(root, u"SocialPoints", into.socialPoints);
  ReadNumbers(root, u"LatestVisited", into.latestVisited);
  if (const WideJsonValue* black = Member(root, u"BlackList"))
    if (const WideJsonArray* items = Items(*black))
      for (const WideJsonValue& item : *items)
        if (item.IsObject())
          into.blackList.items.push_back({Text(item, u"SiteTitle"), Text(item, u"SiteURL"), Text(item, u"RssURL")});
  return StoreFileState::kLoaded;
}

StoreFileState LoadStoreFile(const std::u16string& path, SiteUpdatesModel& into) {
  std::u16string text;
  if (FAILED(ReadUtf8TextFileChecked(path.c_str(), text))) return StoreFileState::kBroken;
  return ReadStoreText(text, into);
}

std::u16string StoreText(const SiteUpdatesModel& from) {
  WideJsonArray sites, black;
  sites.reserve(from.sites.size());
  for (const SiteRecord& site : from.sites) sites.push_back(SiteValue(site));
  for (const BlackListRecord& r : from.blackList.items)
    black.push_back(Object({{u"RssURL", Str(r.rssUrl)}, {u"SiteTitle", Str(r.siteTitle)}, {u"SiteURL", Str(r.siteUrl)}}));
  return Object({{u"BlackList", Object({{u"Items", WideJsonValue::FromArray(std::move(black))}})},
                 {u"FbEntries", SocialValue(from.facebook)},
                 {u"LatestVisited", NumbersValue(from.latestVisited)},
                 {u"RssEntries", WideJsonValue::FromArray(std::move(sites))},
                 {u"SocialPoints", NumbersValue(from.socialPoints)},
                 {u"TwEntries", SocialValue(from.twitter)}})
      .Serialize();
}

HRESULT SaveStoreFile(const std::u16string& path, const SiteUpdatesModel& from, bool keepBroken) {
  if (path.empty()) return E_INVALIDARG;
  if (keepBroken) {
    // Kept once, before the store's own text replaces what could not be read.
    const std::u16string aside = path + u".bad";
    DeleteFileW(aside.c_str());
    MoveFileW(path.c_str(), aside.c_str());
  }
  return WriteUtf8TextFile(path.c_str(), StoreText(from).c_str());
}

std::vector<SiteRecord>::iterator FindSiteBySiteUrl(std::vector<SiteRecord>& sites, const std::u16string& address) {
  return std::find_if(sites.begin(), sites.end(), [&](const SiteRecord& s) { return s.siteUrl == address; });
}

std::vector<SiteRecord>::iterator FindSiteByRssUrl(std::vector<SiteRecord>& sites, const std::u16string& feed) {
  return std::find_if(sites.begin(), sites.end(), [&](const SiteRecord& s) { return s.rssUrl == feed; });
}

void RemoveSitesBySiteUrl(std::vector<SiteRecord>& sites, const std::u16string& address) {
  std::erase_if(sites, [&](const SiteRecord& s) { return s.siteUrl == address; });
}

bool RemoveUnanalyzedEntries(std::vector<EntryRecord>& entries, const std::u16string& address) {
  return std::erase_if(entries, [&](const EntryRecord& e) { return e.url == address && !e.analyzed; }) > 0;
}

std::vector<EntryRecord>::iterator FindSameEntry(std::vector<EntryRecord>& entries, const EntryRecord& entry) {
  return std::find_if(entries.begin(), entries.end(),
                      [&](const EntryRecord& e) { return e.url == entry.url && e.date == entry.date; });
}

void CollectUnreadImageNames(const std::vector<EntryRecord>& entries, std::set<std::u16string>& names) {
  for (const EntryRecord& e : entries) {
    if (e.read || e.foundImagePath.empty()) continue;
    const std::size_t slash = e.foundImagePath.find_last_of(u"\\/");
    names.insert(slash == std::u16string::npos ? e.foundImagePath : e.foundImagePath.substr(slash + 1));
  }
}

}  // namespace site_updates
