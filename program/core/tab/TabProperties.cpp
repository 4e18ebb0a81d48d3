#include "TabProperties.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tab {
namespace {

// The names a tab starts with, gets from a session or is asked for by the tab itself: a key
// with one of these texts points here and makes no copy.
constexpr std::u16string_view kFixedKeys[] = {
    u"uri",          u"title",          u"z-order",          u"lock-uri",          u"tab-id",
    u"parent-id",    u"status-pin",     u"auto-refresh",     u"restorable",        u"create-time",
    u"favicon-uri",  u"user-agent-id",  u"switch-engine",    u"snapshot-image",    u"construct-index",
    u"__back-history", u"status-tab-lock", u"status-navi-lock", u"init-browser-guid", u"__forward-history",
    u"focus-to-searchbar", u"auto-switch-engine", u"status-delay-closing", u"status-delay-loading",
};

constexpr std::size_t kLongestFixedKey = [] {
  std::size_t longest = 0;
  for (std::u16string_view key : kFixedKeys) longest = std::max(longest, key.size());
  return longest;
}();

// The fixed texts by their length: every key a tab stores is looked for here first, and most
// lengths have one or two texts, told apart by their last unit mostly.
struct FixedKeysByLength {
  static constexpr std::size_t kMostOfOneLength = 4;
  std::u16string_view keys[kLongestFixedKey + 1][kMostOfOneLength] = {};
  std::size_t counts[kLongestFixedKey + 1] = {};
  constexpr FixedKeysByLength() {
    for (std::u16string_view key : kFixedKeys) keys[key.size()][counts[key.size()]++] = key;
  }
};
constexpr FixedKeysByLength kFixedKeysByLength;

std::uint64_t FourUnits(const char16_t* text) {
  std::uint64_t units;
  std::memcpy(&units, text, sizeof units);
  return units;
}

// Compared in place, four units at a time (the last four overlapping the ones before): the
// keys are a few dozen units, and a call of the library's comparison, or a branch per unit,
// cost more than the comparison.
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t size) {
  if (size < 4) {
    for (std::size_t i = 0; i < size; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  for (std::size_t i = 0; i + 4 < size; i += 4)
    if (FourUnits(a + i) != FourUnits(b + i)) return false;
  return FourUnits(a + size - 4) == FourUnits(b + size - 4);
}

const char16_t* FixedKeyText(std::u16string_view text) {
  if (text.size() > kLongestFixedKey) return nullptr;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < kFixedKeysByLength.counts[size]; ++i) {
    const std::u16string_view key = kFixedKeysByLength.keys[size][i];
    if (SameUnits(key.data(), text.data(), size)) return key.data();
  }
  return nullptr;
}

}  // namespace

const char16_t* TabProperties::FixedText(std::u16string_view text) { return FixedKeyText(text); }

TabProperties::Key::Key(std::u16string_view text) : data_(FixedKeyText(text)), size_(std::uint32_t(text.size())) {
  if (!data_) Own(text);
}

TabProperties::Key::Key(const char16_t* fixed, std::size_t size) : data_(fixed), size_(std::uint32_t(size)) {}

TabProperties::Key::Key(const Key& other) : data_(other.data_), size_(other.size_) {
  if (other.owned_) Own(other.View());
}

void TabProperties::Key::Own(std::u16string_view text) {
  auto* copy = new char16_t[text.size() + 1];
  std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  copy[text.size()] = 0;
  data_ = copy;
  owned_ = true;
}

TabProperties::Key& TabProperties::Key::operator=(const Key& other) {
  if (this != &other) *this = Key(other);
  return *this;
}

TabProperties::Key& TabProperties::Key::operator=(Key&& other) noexcept {
  if (this == &other) return *this;
  Release();
  data_ = other.data_;
  size_ = other.size_;
  owned_ = std::exchange(other.owned_, false);
  return *this;
}

void TabProperties::Key::Release() {
  if (owned_) delete[] data_;
  owned_ = false;
}

VariantPtr* TabProperties::FindOwn(std::u16string_view key) {
  // A scan of a couple of dozen keys, most told apart by their length alone, costs less than
  // keeping them in order as they come.
  for (Entry& entry : entries_)
    if (entry.key.View() == key) return &entry.value;
  return nullptr;
}

const VariantPtr* TabProperties::Find(std::u16string_view key) const {
  if (const VariantPtr* own = const_cast<TabProperties*>(this)->FindOwn(key)) return own;
  return defaults_ ? defaults_->Find(key) : nullptr;
}

const TabProperties::Entry* TabProperties::OwnEntryAt(const char16_t* fixed) const {
  for (const Entry& entry : entries_)
    if (entry.key.View().data() == fixed) return &entry;
  return nullptr;
}

bool TabProperties::IsDefaultKey(const char16_t* text) const {
  // The defaults' keys are fixed texts: an entry of the same name points at the same text.
  return defaults_ && defaults_->OwnEntryAt(text);
}

std::size_t TabProperties::Size() const {
  std::size_t size = defaults_ ? defaults_->Size() : 0;
  for (const Entry& entry : entries_)
    if (!IsDefaultKey(entry.key.View().data())) ++size;
  return size;
}

void TabProperties::Set(std::u16string_view key, VariantPtr value) {
  // A key of a fixed name is held at its fixed text, so its entry is told by the pointer alone.
  if (const char16_t* fixed = FixedKeyText(key)) {
    for (Entry& entry : entries_)
      if (entry.key.View().data() == fixed) {
        entry.value = std::move(value);
        return;
      }
    entries_.push_back(Entry{Key(fixed, key.size()), std::move(value)});
    return;
  }
  if (VariantPtr* held = FindOwn(key)) *held = std::move(value);
  else entries_.push_back(Entry{Key(key), std::move(value)});
}

}  // namespace tab
