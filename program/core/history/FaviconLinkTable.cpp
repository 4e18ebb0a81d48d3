/*
 * Keeps address tables bounded and, for the persistent one, stored as JSON. An address is hashed
 * into a key; a list in insertion order and a hash map of iterators into it let an entry be found,
 * replaced or evicted without a scan. Operations on the entries take the table's lock and may call
 * Load while holding it, so the lock has to be recursive.
 */
#include "FaviconLinkTable.h"

#include <cmath>
#include <limits>

#include "HistoryStore.h"
#include "core_library/TextFiles.h"
#include "core_library/UrlHelpers.h"
#include "core_library/WideJsonValue.h"

namespace history {

void BoundedLinkMap::Insert(const std::u16string& key, FaviconLinkEntry entry) {
  // Removing an old entry first makes a repeated key the newest and leaves one list node per key.
  // With a limit of 2, inserting a, b, a, c evicts b, since the second a moved to the front.
  Erase(key);
  order_.emplace_front(key, std::move(entry));
  map_[key] = order_.begin();
  while (map_.size() > limit_) {
    auto oldest = std::prev(order_.end());
    auto gone = std::move(*oldest);
    map_.erase(gone.first);
    order_.erase(oldest);
    if (evicted_) evicted_(gone.first, gone.second);
  }
}

// The pointer leads into the list node: other inserts leave it valid until this key is erased,
// replaced or evicted.
const FaviconLinkEntry* BoundedLinkMap::Find(const std::u16string& key) const {
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : &it->second->second;
}

bool BoundedLinkMap::Erase(const std::u16string& key) {
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  // The list goes first, because the iterator to its node lives in the map entry. An explicit
  // removal does not call evicted_.
  order_.erase(it->second);
  map_.erase(it);
  return true;
}

FaviconLinkTable::FaviconLinkTable(bool persistent, BoundedLinkMap::Evicted evicted,
                                   std::function<bool(const std::u16string&)> iconExists)
    : persistent_(persistent), iconExists_(std::move(iconExists)), entries_(kLimit, std::move(evicted)) {}

std::u16string FaviconLinkTable::KeyOf(const std::u16string& address) {
  std::u16string key;
  HashUrlToHex(address, 16, key);
  return key;
}

void FaviconLinkTable::LoadIfNeeded() {
  // Load sets path_ even when the read fails, so the next Set, Remove or Find tries again. A table
  // never given a path skips this.
  if (!loaded_ && persistent_ && !path_.empty()) Load(path_);
}

void FaviconLinkTable::Set(const std::u16string& address, const std::u16string& value) {
  std::lock_guard guard(lock_);
  LoadIfNeeded();
  entries_.Insert(KeyOf(address), FaviconLinkEntry{value, HistoryNow()});
}

void FaviconLinkTable::Remove(const std::u16string& address) {
  std::lock_guard guard(lock_);
  LoadIfNeeded();
  entries_.Erase(KeyOf(address));
}

std::optional<FaviconLinkEntry> FaviconLinkTable::Find(const std::u16string& address) {
  std::lock_guard guard(lock_);
  LoadIfNeeded();
  if (const FaviconLinkEntry* entry = entries_.Find(KeyOf(address))) return *entry;
  return std::nullopt;
}

bool FaviconLinkTable::ValueHeldElsewhere(const std::u16string& value, const std::u16string& exceptKey) {
  std::lock_guard guard(lock_);
  bool held = false;
  entries_.ForEachOldestFirst([&](const std::u16string& key, const FaviconLinkEntry& entry) {
    if (key != exceptKey && entry.value == value) held = true;
  });
  return held;
}

void FaviconLinkTable::RemoveValue(const std::u16string& value) {
  std::lock_guard guard(lock_);
  std::vector<std::u16string> keys;
  entries_.ForEachOldestFirst([&](const std::u16string& key, const FaviconLinkEntry& entry) {
    // Erasing here would pull the list node out from under the running walk, so the keys are
    // collected first.
    if (entry.value == value) keys.push_back(key);
  });
  for (const auto& key : keys) entries_.Erase(key);
}

std::size_t FaviconLinkTable::Size() {
  std::lock_guard guard(lock_);
  return entries_.Size();
}

void FaviconLinkTable::Load(const std::u16string& path) {
  if (!persistent_) return;
  std::lock_guard guard(lock_);
  path_ = path;
  const std::u16string text = ReadUtf8TextFile(path.c_str());
  if (text.empty()) return;
  WideJsonValue root;
  ParseWideJson(root, text.data(), text.data() + text.size(), nullptr);
  const WideJsonObject* members = root.GetPayload<WideJsonObject>();
  if (!members) return;
  for (const auto& [key, value] : *members) {
    const WideJsonObject* entry = value.GetPayload<WideJsonObject>();
    if (key.empty() || !entry) continue;
    auto id = entry->find(u"id");
    if (id == entry->end() || !id->second.IsString() || id->second.GetPayload<std::u16string>()->empty()) continue;
    std::int64_t created = 0;
    if (auto time = entry->find(u"created"); time != entry->end() && time->second.IsNumber()) {
      const double seconds = time->second.NumberRef();
      // The bound stays below the 64-bit limit of about 9.22e18, past which the conversion is
      // undefined: 1e30 leaves created at 0, 1700000000.7 gives 1700000000.
      if (std::isfinite(seconds) && std::fabs(seconds) < 9.2e18) created = std::int64_t(seconds);
    }
    // The file's keys are hashes already; Set would hash them again and stamp the current time.
    entries_.Insert(key, FaviconLinkEntry{*id->second.GetPayload<std::u16string>(), created});
  }
  loaded_ = true;
}

void FaviconLinkTable::LoadDefaults(const std::u16string& defaultsPath, const std::u16string& path) {
  if (!persistent_) return;
  std::lock_guard guard(lock_);
  if (!defaultsPath.empty()) Load(defaultsPath);
  // Load has pointed path_ at the defaults; without this line Save would write over them.
  path_ = path;
  loaded_ = true;
}

void FaviconLinkTable::Save() {
  std::lock_guard guard(lock_);
  if (!persistent_ || path_.empty()) return;
  // The entries come in no key order: sorted once, not each put in its place.
  WideJsonObject::Members members;
  entries_.ForEachOldestFirst([&](const std::u16string& key, const FaviconLinkEntry& entry) {
    // An entry whose icon file is gone is left out of the file but stays in memory.
    if (key.empty() || (iconExists_ && !iconExists_(entry.value))) return;
    WideJsonObject stored;
    stored[u"id"] = WideJsonValue::FromString(entry.value);
    stored[u"created"] = WideJsonValue::FromNumber(double(entry.created));
    members.emplace_back(key, WideJsonValue::FromObject(std::move(stored)));
  });
  WriteUtf8TextFile(path_.c_str(),
                    WideJsonValue::FromObject(WideJsonObject::FromMembers(std::move(members))).Serialize().c_str());
}

}  // namespace history
