// The two tables of the favicon store: page address -> favicon address (in memory only) and
// favicon address -> icon id (kept in "favicon3.json"). Keys are the 32-digit URL hashes of
// the addresses; each table holds at most 4096 entries and drops its oldest insert beyond that,
// telling its owner through the eviction callback. Each table takes its own lock in every
// operation; the store calls them from the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace history {

struct FaviconLinkEntry {
  std::u16string value;
  std::int64_t created = 0;  // seconds since 1970, UTC
};

// A hash map that remembers the order of insertion (newest first) and keeps at most `limit`
// entries. Not locked.
class BoundedLinkMap {
 public:
  using Evicted = std::function<void(const std::u16string& key, const FaviconLinkEntry& entry)>;
  explicit BoundedLinkMap(std::size_t limit, Evicted evicted) : limit_(limit), evicted_(std::move(evicted)) {}

  void Insert(const std::u16string& key, FaviconLinkEntry entry);
  const FaviconLinkEntry* Find(const std::u16string& key) const;
  bool Erase(const std::u16string& key);
  std::size_t Size() const { return map_.size(); }
  // Oldest first, as the file keeps them.
  template <class Visit>
  void ForEachOldestFirst(Visit visit) const {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) visit(it->first, it->second);
  }

 private:
  using Order = std::list<std::pair<std::u16string, FaviconLinkEntry>>;
  std::size_t limit_;
  Evicted evicted_;
  Order order_;  // newest first
  std::unordered_map<std::u16string, Order::iterator> map_;
};

class FaviconLinkTable {
 public:
  inline static constexpr std::size_t kLimit = 4096;
  // `evicted` runs under the table's lock; `iconExists` tells Save which ids still have a file.
  FaviconLinkTable(bool persistent, BoundedLinkMap::Evicted evicted,
                   std::function<bool(const std::u16string& id)> iconExists = {});

  void Set(const std::u16string& address, const std::u16string& value);
  void Remove(const std::u16string& address);
  std::optional<FaviconLinkEntry> Find(const std::u16string& address);
  // Whether another entry than the address's own holds the value.
  bool ValueHeldElsewhere(const std::u16string& value, const std::u16string& exceptKey);
  // Removes every entry whose value is `value`.
  void RemoveValue(const std::u16string& value);

  // Only for the persistent table: reads the JSON object of the file; a missing, empty or
  // unreadable file leaves the table as it was and not loaded.
  void Load(const std::u16string& path);
  // For a table that has no file yet: reads the shipped defaults (when they parse) and counts as
  // loaded, so that what this run adds is saved to `path`.
  void LoadDefaults(const std::u16string& defaultsPath, const std::u16string& path);
  // Writes every entry whose icon file exists; nothing while there is no file path.
  void Save();
  bool loaded() const { return loaded_; }
  std::size_t Size();

  static std::u16string KeyOf(const std::u16string& address);

 private:
  void LoadIfNeeded();

  const bool persistent_;
  std::function<bool(const std::u16string&)> iconExists_;
  std::u16string path_;
  bool loaded_ = false;
  std::recursive_mutex lock_;
  BoundedLinkMap entries_;
};

}  // namespace history
