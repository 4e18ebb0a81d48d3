// A map behind a recursive lock, for a module's UI thread and its workers: every operation holds
// the lock for its own length; any thread.
#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Key, class Value, class Hash = std::hash<Key>>
class TThreadDictionary {
 public:
  // False when the key is there already.
  bool Add(const Key& key, Value value) {
    std::lock_guard guard(lock_);
    return dict_.emplace(key, std::move(value)).second;
  }
  void Remove(const Key& key) {
    std::lock_guard guard(lock_);
    dict_.erase(key);
  }
  std::optional<std::pair<Key, Value>> ExtractPair(const Key& key) {
    std::lock_guard guard(lock_);
    auto node = dict_.extract(key);
    if (node.empty()) return std::nullopt;
    return std::pair<Key, Value>(std::move(node.key()), std::move(node.mapped()));
  }
  void Clear() {
    std::lock_guard guard(lock_);
    dict_.clear();
  }
  void TrimExcess() {
    std::lock_guard guard(lock_);
    dict_.rehash(0);
  }
  // The value is cleared first and stays empty for an absent key.
  bool TryGetValue(const Key& key, Value& value) {
    std::lock_guard guard(lock_);
    value = Value();
    auto found = dict_.find(key);
    if (found == dict_.end()) return false;
    value = found->second;
    return true;
  }
  void AddOrSetValue(const Key& key, Value value) {
    std::lock_guard guard(lock_);
    dict_[key] = std::move(value);
  }
  bool ContainsKey(const Key& key) {
    std::lock_guard guard(lock_);
    return dict_.count(key) != 0;
  }
  bool ContainsValue(const Value& value) {
    std::lock_guard guard(lock_);
    for (const auto& [key, held] : dict_)
      if (held == value) return true;
    return false;
  }
  std::vector<std::pair<Key, Value>> ToArray() {
    std::lock_guard guard(lock_);
    return {dict_.begin(), dict_.end()};
  }

 private:
  std::recursive_mutex lock_;
  std::unordered_map<Key, Value, Hash> dict_;
};
