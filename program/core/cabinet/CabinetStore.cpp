#include "CabinetStore.h"

#include <algorithm>
#include <cstdio>

#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "platform/com/automation.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

constexpr char16_t kInvalidTime[] = u"Invalid DateTime";

const WideJsonArray* ArrayMember(const WideJsonValue& root, std::u16string_view key) {
  const auto* object = root.GetPayload<WideJsonObject>();
  if (!object) return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : found->second.GetPayload<WideJsonArray>();
}

// A member as text: a string as it is, a number or a boolean as its text, anything else (a
// missing member, null, an array or an object) empty.
std::u16string TextMember(const WideJsonValue& element, std::u16string_view key) {
  const auto* object = element.GetPayload<WideJsonObject>();
  if (!object) return {};
  const auto found = object->find(key);
  if (found == object->end()) return {};
  const WideJsonValue& value = found->second;
  if (value.IsString() || value.IsNumber() || value.IsBool()) return value.ToStr();
  return {};
}

WideJsonValue Text(const std::u16string& text) { return WideJsonValue::FromString(text); }

WideJsonValue Object(WideJsonObject::Members&& members) {
  return WideJsonValue::FromObject(WideJsonObject::FromMembers(std::move(members)));
}

void ReadHistory(const WideJsonValue& root, CabinetCollections& into) {
  const WideJsonArray* records = ArrayMember(root, u"ReadingHistory");
  if (!records) return;
  for (const WideJsonValue& element : *records) {
    if (!element.IsObject()) continue;  // an element that is no record is skipped
    into.AddReadingRecord(false, ReadingRecord{TextMember(element, u"title"), TextMember(element, u"url"),
                                               ParseCabinetTime(TextMember(element, u"time"))});
  }
}

void ReadOrders(const WideJsonValue& root, CabinetCollections& into) {
  const WideJsonArray* orders = ArrayMember(root, u"TopSitesOrder");
  if (!orders) return;
  for (const WideJsonValue& element : *orders) {
    const WideJsonArray* hosts = ArrayMember(element, u"order");
    if (!element.IsObject() || !hosts) continue;
    std::vector<std::u16string> list;
    for (const WideJsonValue& host : *hosts) {
      std::u16string text = host.IsString() || host.IsNumber() || host.IsBool() ? host.ToStr() : std::u16string();
      if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
    }
    into.topSitesOrder[TextMember(element, u"group-id")] = std::move(list);  // a later id wins
  }
}

void ReadUserSites(const WideJsonValue& root, CabinetCollections& into) {
  into.userTopSites.clear();
  const WideJsonArray* sites = ArrayMember(root, u"UserTopSites");
  if (!sites) return;
  for (const WideJsonValue& element : *sites) {
    if (!element.IsObject()) continue;
    into.userTopSites.push_back(
        UserTopSite{TextMember(element, u"host"), TextMember(element, u"url"), TextMember(element, u"title")});
  }
}

void ReadHostInfo(const WideJsonValue& root, CabinetCollections& into) {
  const WideJsonArray* infos = ArrayMember(root, u"HostInfo");
  if (!infos) return;
  for (const WideJsonValue& element : *infos) {
    if (!element.IsObject()) continue;
    into.hostInfo[TextMember(element, u"host-name")] =
        HostInfo{TextMember(element, u"title"), TextMember(element, u"representative-url")};
  }
}

void ReadBlacklist(const WideJsonValue& root, CabinetCollections& into) {
  const WideJsonArray* hosts = ArrayMember(root, u"TopSitesBlacklist");
  if (!hosts) return;
  for (const WideJsonValue& host : *hosts)
    into.topSitesBlacklist.push_back(host.IsString() ? host.ToStr() : std::u16string());
}

}  // namespace

void CabinetCollections::AddReadingRecord(bool atFront, const ReadingRecord& record) {
  if (atFront)
    readingHistory.push_front(record);
  else
    readingHistory.push_back(record);
  ++urlVisits[record.url];
}

std::u16string FormatCabinetTime(const CabinetTime& time) {
  SYSTEMTIME t{};
  if (!time.valid || !VariantTimeToSystemTime(time.value, &t)) return kInvalidTime;
  char text[64];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return tw::Utf8ToUtf16(text);
}

CabinetTime ParseCabinetTime(const std::u16string& text) {
  DATE value = 0;
  const HRESULT read = VarDateFromStr(text.c_str(), LOCALE_USER_DEFAULT, 0, &value);
  if (SUCCEEDED(read)) return CabinetTime{value, true};
  return CabinetTime{read == DISP_E_TYPEMISMATCH ? 0.0 : -1.0, false};
}

CabinetTime CabinetTimeNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  DOUBLE value = 0;
  if (!SystemTimeToVariantTime(&now, &value)) return CabinetTime{-1, false};
  return CabinetTime{value, true};
}

CabinetFileState LoadCabinetFile(const std::u16string& path, CabinetCollections& into) {
  std::u16string text;
  if (FAILED(ReadUtf8TextFileChecked(path.c_str(), text))) return CabinetFileState::kUnreadable;
  return ReadCabinetText(text, into);
}

CabinetFileState ReadCabinetText(const std::u16string& text, CabinetCollections& into) {
  if (text.empty()) return CabinetFileState::kFirstRun;
  WideJsonValue root;
  const char16_t* end = ParseWideJson(root, text.data(), text.data() + text.size(), nullptr);
  if (!end || !root.IsObject()) return CabinetFileState::kNotAnObject;
  ReadHistory(root, into);
  ReadOrders(root, into);
  ReadUserSites(root, into);
  ReadHostInfo(root, into);
  ReadBlacklist(root, into);
  return CabinetFileState::kLoaded;
}

std::u16string CabinetFileText(const CabinetCollections& from) {
  WideJsonArray hostInfo, history, blacklist, orders, userSites;
  for (const auto& [host, info] : from.hostInfo)
    hostInfo.push_back(Object({{u"host-name", Text(host)},
                               {u"representative-url", Text(info.representativeUrl)},
                               {u"title", Text(info.title)}}));
  for (const ReadingRecord& record : from.readingHistory)
    history.push_back(Object(
        {{u"time", Text(FormatCabinetTime(record.time))}, {u"title", Text(record.title)}, {u"url", Text(record.url)}}));
  for (const std::u16string& host : from.topSitesBlacklist) blacklist.push_back(Text(host));
  for (const auto& [group, hosts] : from.topSitesOrder) {
    WideJsonArray order;
    for (const std::u16string& host : hosts) order.push_back(Text(host));
    orders.push_back(Object({{u"group-id", Text(group)}, {u"order", WideJsonValue::FromArray(std::move(order))}}));
  }
  for (const UserTopSite& site : from.userTopSites)
    userSites.push_back(Object({{u"host", Text(site.host)}, {u"title", Text(site.title)}, {u"url", Text(site.url)}}));
  return Object({{u"HostInfo", WideJsonValue::FromArray(std::move(hostInfo))},
                 {u"ReadingHistory", WideJsonValue::FromArray(std::move(history))},
                 {u"TopSitesBlacklist", WideJsonValue::FromArray(std::move(blacklist))},
                 {u"TopSitesOrder", WideJsonValue::FromArray(std::move(orders))},
                 {u"UserTopSites", WideJsonValue::FromArray(std::move(userSites))}})
      .Serialize();
}

HRESULT SaveCabinetFile(const std::u16string& path, const CabinetCollections& from) {
  return WriteUtf8TextFile(path.c_str(), CabinetFileText(from).c_str());
}

}  // namespace cabinet
