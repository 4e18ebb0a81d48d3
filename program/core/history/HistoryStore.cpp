#include "HistoryStore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "core_library/StringEncoding.h"
#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace history {
namespace {

constexpr std::size_t kListLimit = 10;

// A JSON number truncated toward zero and held inside the integer's range.
template <class Integer>
Integer TruncatedNumber(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lowest = double(std::numeric_limits<Integer>::lowest());
  constexpr double highest = double(std::numeric_limits<Integer>::max());
  if (value <= lowest) return std::numeric_limits<Integer>::lowest();
  if (value >= highest) return std::numeric_limits<Integer>::max();
  return Integer(std::trunc(value));
}

std::u16string NewId() {
  const CStringW guid = CreateGuidString();
  return std::u16string(guid.GetString(), guid.GetLength());
}

}  // namespace

std::int64_t HistoryNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::int64_t units = (std::int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (units - 116444736000000000LL) / 10000000LL;
}

HistoryStore::LoadOutcome HistoryStore::Load(const std::u16string& path) {
  std::u16string text;
  const HRESULT read = ReadUtf8TextFileChecked(path.c_str(), text);
  if (FAILED(read)) return LoadOutcome::kDamaged;
  if (text.empty()) return LoadOutcome::kNothing;
  if (!ParseInto(text)) return LoadOutcome::kDamaged;
  loaded_ = true;
  return LoadOutcome::kLoaded;
}

bool HistoryStore::ParseInto(const std::u16string& text) {
  WideJsonValue root;
  ParseWideJson(root, text.data(), text.data() + text.size(), nullptr);
  const WideJsonArray* elements = root.GetPayload<WideJsonArray>();
  if (!elements) return false;
  for (const WideJsonValue& element : *elements) {
    const WideJsonObject* members = element.GetPayload<WideJsonObject>();
    if (!members) continue;
    HistoryEntry entry;
    entry.count = 1;  // a file entry without a count has been visited once
    for (const auto& [key, value] : *members) {
      if (const std::u16string* string = value.GetPayload<std::u16string>()) {
        if (key == u"name") entry.name = *string;
        else if (key == u"uri") entry.uri = *string;
        else if (key == u"favicon") entry.favicon = *string;
      } else if (value.IsNumber()) {
        if (key == u"lastvisit") entry.lastvisit = TruncatedNumber<std::int64_t>(value.NumberRef());
        else if (key == u"count") entry.count = TruncatedNumber<std::int32_t>(value.NumberRef());
      }
    }
    if (entry.uri.empty()) continue;
    entry.id = NewId();
    Insert(std::move(entry));
  }
  return true;
}

std::u16string HistoryStore::Serialize() const {
  WideJsonArray elements;
  elements.reserve(entries_.size());
  for (const auto& [time, entry] : entries_) {
    WideJsonObject members;
    members[u"count"] = WideJsonValue::FromNumber(entry.count);
    members[u"favicon"] = WideJsonValue::FromString(entry.favicon);
    members[u"lastvisit"] = WideJsonValue::FromNumber(double(entry.lastvisit));
    members[u"name"] = WideJsonValue::FromString(entry.name);
    members[u"uri"] = WideJsonValue::FromString(entry.uri);
    elements.push_back(WideJsonValue::FromObject(std::move(members)));
  }
  return WideJsonValue::FromArray(std::move(elements)).Serialize();
}

void HistoryStore::Insert(HistoryEntry entry) {
  // A multimap puts an equal key after those already there, which keeps the order of arrival.
  const std::int64_t time = entry.lastvisit;
  entries_.emplace(time, std::move(entry));
  Changed();
}

void HistoryStore::AddVisit(HistoryEntry entry) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.uri != entry.uri) continue;
    entry.id = it->second.id;
    entry.count = it->second.count == std::numeric_limits<std::int32_t>::max() ? it->second.count : it->second.count + 1;
    entries_.erase(it);
    break;
  }
  if (entry.id.empty()) entry.id = NewId();
  Insert(std::move(entry));
}

std::size_t HistoryStore::MergeImported(std::span<const ImportedVisit> visits,
                                        const std::function<void()>& beforeFirstChange) {
  // The index's keys view the addresses inside the entries' own nodes: a node that moves to its
  // new time is extracted and inserted again, which keeps it, and its address, where it is.
  // A file may hold an address twice; the first entry in order is the one found, as FindByUri does.
  std::unordered_map<std::u16string_view, Entries::iterator> byUri;
  byUri.reserve(entries_.size() + visits.size());
  for (auto it = entries_.begin(); it != entries_.end(); ++it) byUri.try_emplace(it->second.uri, it);
  std::size_t changed = 0;
  auto change = [&] {
    if (changed++ == 0 && beforeFirstChange) beforeFirstChange();
  };
  for (const ImportedVisit& visit : visits) {
    if (visit.uri.empty()) continue;
    const std::int32_t count = std::int32_t(std::clamp<std::int64_t>(visit.count, 0, std::numeric_limits<std::int32_t>::max()));
    const auto known = byUri.find(visit.uri);
    if (known == byUri.end()) {
      change();
      HistoryEntry entry{NewId(), visit.uri, visit.name, visit.favicon, visit.lastvisit, count};
      const auto placed = entries_.emplace(visit.lastvisit, std::move(entry));
      byUri.emplace(placed->second.uri, placed);
      continue;
    }
    HistoryEntry& entry = known->second->second;
    const bool later = visit.lastvisit > entry.lastvisit;
    if (!later && count <= entry.count) continue;
    change();
    entry.count = std::max(entry.count, count);
    if (!later) continue;
    auto node = entries_.extract(known->second);
    node.key() = visit.lastvisit;
    node.mapped().lastvisit = visit.lastvisit;
    known->second = entries_.insert(std::move(node));
  }
  if (changed) Changed();
  return changed;
}

void HistoryStore::PruneOlderThan(std::int64_t oldestKept) {
  entries_.erase(entries_.begin(), entries_.lower_bound(oldestKept));
  Changed();
}

void HistoryStore::Clear() {
  entries_.clear();
  loaded_ = true;
  Changed();
}

bool HistoryStore::RemoveById(const std::u16string& id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.id != id) continue;
    entries_.erase(it);
    Changed();
    return true;
  }
  return false;
}

const HistoryEntry* HistoryStore::FindByUri(const std::u16string& uri) const {
  for (const auto& [time, entry] : entries_)
    if (entry.uri == uri) return &entry;
  return nullptr;
}

const HistoryEntry* HistoryStore::FindById(const std::u16string& id) const {
  for (const auto& [time, entry] : entries_)
    if (entry.id == id) return &entry;
  return nullptr;
}

std::vector<const HistoryEntry*> HistoryStore::MostVisited() const {
  std::vector<const HistoryEntry*> list;
  list.reserve(kListLimit + 1);
  for (const auto& kept : entries_) {
    const HistoryEntry& entry = kept.second;
    auto place = std::find_if(list.begin(), list.end(), [&](const HistoryEntry* other) { return other->count < entry.count; });
    list.insert(place, &entry);
    if (list.size() > kListLimit) list.pop_back();
  }
  return list;
}

std::vector<const HistoryEntry*> HistoryStore::Query(const std::u16string& text) const {
  const std::u16string wanted = tw::WideLower(text);
  std::vector<const HistoryEntry*> found;
  for (auto it = entries_.rbegin(); it != entries_.rend() && found.size() < kListLimit; ++it) {
    const HistoryEntry& entry = it->second;
    if (wanted.empty() || tw::WideLower(entry.uri).find(wanted) != std::u16string::npos ||
        tw::WideLower(entry.name).find(wanted) != std::u16string::npos)
      found.push_back(&entry);
  }
  return found;
}

std::vector<const HistoryEntry*> HistoryStore::InRange(std::int64_t from, std::int64_t to) const {
  std::vector<const HistoryEntry*> found;
  if (from >= to) return found;
  for (auto it = entries_.lower_bound(from); it != entries_.end() && it->first < to; ++it) found.push_back(&it->second);
  return found;
}

bool HistoryStore::FindFirst(std::int64_t from, std::int64_t to) {
  from_ = from;
  to_ = to;
  cursor_ = from < to ? entries_.lower_bound(from) : entries_.end();
  SkipToMatch();
  return cursor_ != entries_.end();
}

const HistoryEntry* HistoryStore::FindNext() {
  if (cursor_ == entries_.end()) return nullptr;
  const HistoryEntry* entry = &cursor_->second;
  ++cursor_;
  SkipToMatch();
  return entry;
}

void HistoryStore::SkipToMatch() {
  // Entries are ordered by time, so the first one past the range ends the walk.
  if (cursor_ != entries_.end() && cursor_->first >= to_) cursor_ = entries_.end();
}

}  // namespace history
