// A tab's named properties: one block of entries, so that a tab's couple of dozen properties
// cost one allocation instead of a node and a bucket each, over the shared defaults that every
// tab reads until it stores its own value under their keys. The names every tab has point at
// fixed texts; other names are held by their entry. UI thread, like the tab that owns it.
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
  TabProperties(const TabProperties& from, std::size_t room) : TabProperties(std::max(room, from.entries_.size())) {
    defaults_ = from.defaults_;
    entries_.insert(entries_.end(), from.entries_.begin(), from.entries_.end());
  }
  // A table that reads `defaults` until it stores its own values under their keys: a copy of
  // them for each of a session's thousand tabs cost a reference of every value. The defaults
  // are under fixed names only, outlive the table and never change.
  TabProperties(const TabProperties* defaults, std::size_t room) : TabProperties(room) { defaults_ = defaults; }
  TabProperties(const TabProperties&) = default;
  TabProperties& operator=(const TabProperties&) = default;

  // The value stored under the key, or the default's, or null when there is none.
  const VariantPtr* Find(std::u16string_view key) const;
  // Stores the value under the key, in place of any it had.
  void Set(std::u16string_view key, VariantPtr value);
  std::size_t Size() const;
  // Calls the callable with each key and value: the defaults' keys first, in their order, then
  // the others in the order they were stored. A key with the text of a fixed name is viewed at
  // FixedText's pointer.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    if (defaults_)
      for (const Entry& entry : defaults_->entries_) {
        const Entry* own = OwnEntryAt(entry.key.View().data());
        visit(entry.key.View(), own ? own->value : entry.value);
      }
    for (const Entry& entry : entries_)
      if (!IsDefaultKey(entry.key.View().data())) visit(entry.key.View(), entry.value);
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
  VariantPtr* FindOwn(std::u16string_view key);
  // The table's own entry at a fixed key text, or null.
  const Entry* OwnEntryAt(const char16_t* fixed) const;
  bool IsDefaultKey(const char16_t* text) const;
  const TabProperties* defaults_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace tab
