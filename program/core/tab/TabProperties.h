// A tab's named properties: one block of entries, so that a tab's couple of dozen properties
// cost one allocation instead of a node and a bucket each, and a copy of the shared defaults is
// one block copy. The names every tab has point at fixed texts; other names
// are held by their entry. UI thread, like the tab that owns it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core_library/RefHolder.h"

namespace tab {

class TabProperties {
 public:
  TabProperties() = default;
  explicit TabProperties(std::size_t room) { entries_.reserve(room); }
  // A copy of the given table with room for more entries, grown once at most.
  TabProperties(const TabProperties& from, std::size_t room) : TabProperties(std::max(room, from.Size())) {
    entries_.insert(entries_.end(), from.entries_.begin(), from.entries_.end());
  }
  TabProperties(const TabProperties&) = default;
  TabProperties& operator=(const TabProperties&) = default;

  // The value stored under the key, or null when there is none.
  VariantPtr* Find(std::u16string_view key);
  const VariantPtr* Find(std::u16string_view key) const;
  // Stores the value under the key, in place of any it had.
  void Set(std::u16string_view key, VariantPtr value);
  std::size_t Size() const { return entries_.size(); }
  // Calls the callable with each key and value in the order they were stored. A key with the
  // text of a fixed name is viewed at FixedText's pointer.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const Entry& entry : entries_) visit(entry.key.View(), entry.value);
  }
  // The fixed text a tab's key with this text points at; null for a name of no fixed text.
  static const char16_t* FixedText(std::u16string_view text);

 private:
  // A key's text: a view of a fixed text, or a copy the key owns.
  class Key {
   public:
    explicit Key(std::u16string_view text);
    // A key at the fixed text FixedText gave.
    Key(const char16_t* fixed, std::size_t size);
    // A fixed text is shared as it is; only an owned one is copied.
    Key(const Key& other);
    Key(Key&& other) noexcept : data_(other.data_), size_(other.size_), owned_(other.owned_) { other.owned_ = false; }
    Key& operator=(const Key& other);
    Key& operator=(Key&& other) noexcept;
    ~Key() { Release(); }
    std::u16string_view View() const { return {data_, size_}; }

   private:
    void Own(std::u16string_view text);
    void Release();
    const char16_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    bool owned_ = false;
  };
  struct Entry {
    Key key;
    VariantPtr value;
  };
  std::vector<Entry> entries_;
};

}  // namespace tab
