// The reader of WideJsonValue: the shared grammar (WideJsonReader.h) over a builder of the
// tree.
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "WideJsonReader.h"
#include "core_library/JsonFileTree.h"

namespace wide_json {

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

double ConvertOutOfRange(const char* text) {
  // Overflow and underflow keep strtod's answers (infinity, zero or a denormal), read in
  // the C locale whatever the process's locale is.
  static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return strtod_l(text, nullptr, cLocale);
}
}  // namespace wide_json

// The long keys of one document, each made once and copied into every member that has it. A
// copy counted as it is made changed a count that other threads may share, once per member:
// the copies are tallied here instead, while the count holds a reserve that no document
// reaches, and the tally replaces the reserve when the reading ends. Until then the reserve
// keeps every block alive whatever copies go (a repeated key dropped, a failed read's
// members), and after it each block counts exactly the copies that remain.
class WideJsonKeyCopies {
 public:
  WideJsonKeyCopies() = default;
  WideJsonKeyCopies(const WideJsonKeyCopies&) = delete;
  WideJsonKeyCopies& operator=(const WideJsonKeyCopies&) = delete;
  ~WideJsonKeyCopies() {
    for (Entry& entry : entries_)
      entry.key.SharedBlock()->references.fetch_sub(kReserve - entry.copies, std::memory_order_relaxed);
  }

  std::size_t size() const { return entries_.size(); }
  // A new key of the text, longer than a key's own room; the answer names it.
  std::size_t Add(std::u16string_view text) {
    entries_.push_back(Entry{WideJsonKey(text), 0});
    entries_.back().key.SharedBlock()->references.fetch_add(kReserve, std::memory_order_relaxed);
    return entries_.size() - 1;
  }
  std::u16string_view View(std::size_t index) const { return entries_[index].key.View(); }
  // Makes the empty key a copy of the named one.
  void CopyInto(std::size_t index, WideJsonKey& key) {
    Entry& entry = entries_[index];
    std::memcpy(key.bytes_, entry.key.bytes_, sizeof key.bytes_);
    ++entry.copies;
  }
  // Makes the empty key one of the text, which fits in the key's own room.
  static void MakeInline(WideJsonKey& key, std::u16string_view text) {
    std::memcpy(key.bytes_, text.data(), text.size() * sizeof(char16_t));
    key.bytes_[WideJsonKey::kTagByte] = static_cast<unsigned char>(text.size());
  }

 private:
  static constexpr std::size_t kReserve = std::size_t(1) << 48;
  struct Entry {
    WideJsonKey key;  // the document's own reference to the block
    std::size_t copies;
  };
  std::vector<Entry> entries_;
};

namespace wide_json {

// Puts what was read into the place of a value that holds nothing yet, where a value made
// first and then moved in cost a second move of every string and container of a document.
struct TreeSlots {
  static void Clear(WideJsonValue& slot) noexcept {
    if (slot.GetType() > WideJsonValue::kNumber) slot.DestroyPayload();
  }
  static void String(WideJsonValue& slot, std::u16string&& text) noexcept {
    Clear(slot);
    new (slot.StringPlace()) std::u16string(std::move(text));
    slot.SetTag(WideJsonValue::kString);
  }
  // The elements or members move from the reader's stack into their container's own block.
  template <class Iterator>
  static void Array(WideJsonValue& slot, Iterator first, Iterator last) {
    Clear(slot);
    new (slot.PayloadPlace()) WideJsonArray(std::make_move_iterator(first), std::make_move_iterator(last));
    slot.SetTag(WideJsonValue::kArray);
  }
  template <class Iterator>
  static void Object(WideJsonValue& slot, Iterator first, Iterator last) {
    Clear(slot);
    auto* object = new (slot.PayloadPlace()) WideJsonObject();
    slot.SetTag(WideJsonValue::kObject);
    object->members_.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    object->SortMembers();
  }
};

}  // namespace wide_json

namespace {

// The members of the open containers wait on two stacks, each container's run on top of its
// parent's, and become the container's exact-size vector when it closes: no container grows
// as it is read, and the slot of a value is always the top of its parent's run. A member's key
// is read into one reused text and made a key when its value comes.
class WideJsonTreeBuilder {
 public:
  void Null() { TakeKey(); }  // the slot is null already
  void Bool(bool value) { Slot() = WideJsonValue::FromBool(value); }
  void Number(double value) { Slot() = WideJsonValue::FromNumber(value); }
  void String(std::u16string&& text) { wide_json::TreeSlots::String(Slot(), std::move(text)); }
  void EmptyArray() { Slot() = WideJsonValue::FromArray(WideJsonArray()); }
  void EmptyObject() { Slot() = WideJsonValue::FromObject(WideJsonObject()); }
  void OpenArray() {
    TakeKey();
    open_.push_back(Open{true, elements_.size()});
  }
  void OpenObject() {
    TakeKey();
    open_.push_back(Open{false, members_.size()});
  }
  void BeginElement() { elements_.emplace_back(); }
  // A repeated key is settled when the object closes: the last value wins.
  std::u16string& BeginMember() {
    members_.emplace_back();
    keyPending_ = true;
    return key_;
  }
  // The container's slot is its parent's newest, below its own run on the stacks, which stays
  // in place until the run has moved into the container.
  void CloseArray() {
    const std::size_t start = open_.back().start;
    open_.pop_back();
    const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(start);
    wide_json::TreeSlots::Array(ParentSlot(start, true), first, elements_.end());
    elements_.erase(first, elements_.end());
  }
  void CloseObject() {
    const std::size_t start = open_.back().start;
    open_.pop_back();
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(start);
    wide_json::TreeSlots::Object(ParentSlot(start, false), first, members_.end());
    members_.erase(first, members_.end());
  }

  WideJsonValue& Root() { return root_; }

 private:
  struct Open {
    bool isArray;
    std::size_t start;  // of the container's run on its stack
  };
  // Long keys already met, each sharing its block with every repeat. A document of many
  // different long keys (a table keyed by addresses) stops adding at this count, so that the
  // table's cost stays bounded; the keys of a document's alike objects come early.
  static constexpr std::size_t kMaxSharedKeys = 256;

  // Makes the key read for the newest member, before its value goes in or its container opens.
  void TakeKey() {
    if (!keyPending_) return;
    keyPending_ = false;
    WideJsonKey& key = members_.back().first;  // a fresh member's, empty
    const std::u16string_view text(key_);
    if (text.size() <= WideJsonKey::kInlineUnits) {
      WideJsonKeyCopies::MakeInline(key, text);
      return;
    }
    // The same few long keys come over and over (every record of a list has them): the last
    // one of each length is compared first, without a hash of the text.
    std::size_t& recent = recentKeys_[text.size() % kRecentKeys];
    if (recent != kNone) {
      const std::u16string_view known = copies_.View(recent);
      if (known.size() == text.size() && std::memcmp(known.data(), text.data(), text.size() * sizeof(char16_t)) == 0) {
        copies_.CopyInto(recent, key);
        return;
      }
    }
    if (const auto known = sharedKeys_.find(text); known != sharedKeys_.end()) {
      copies_.CopyInto(known->second, key);
      recent = known->second;
      return;
    }
    if (copies_.size() >= kMaxSharedKeys) {
      key = WideJsonKey(text);
      return;
    }
    const std::size_t added = copies_.Add(text);
    sharedKeys_.emplace(copies_.View(added), added);
    copies_.CopyInto(added, key);
    recent = added;
  }

  // The slot of a container whose run on its stack (of elements when isArray) began at start:
  // its parent's newest element or member, or the root. The parent's run lies on the other
  // stack, or on the same one just below the start.
  WideJsonValue& ParentSlot(std::size_t start, bool isArray) {
    if (open_.empty()) return root_;
    if (open_.back().isArray) return isArray ? elements_[start - 1] : elements_.back();
    return isArray ? members_.back().second : members_[start - 1].second;
  }

  WideJsonValue& Slot() {
    TakeKey();
    if (open_.empty()) return root_;
    return open_.back().isArray ? elements_.back() : members_.back().second;
  }

  // First, so that it settles the keys' counts after every member made here has gone.
  WideJsonKeyCopies copies_;
  WideJsonValue root_;
  std::vector<Open> open_;
  WideJsonArray elements_;
  WideJsonObject::Members members_;
  std::u16string key_;
  bool keyPending_ = false;
  // The views look into the keys' own blocks, which live as long as copies_.
  std::unordered_map<std::u16string_view, std::size_t> sharedKeys_;
  // Shared keys met last, by their length.
  static constexpr std::size_t kRecentKeys = 16;
  static constexpr std::size_t kNone = ~std::size_t(0);
  std::size_t recentKeys_[kRecentKeys] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                          kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
};

template <class Char>
const Char* ParseTree(WideJsonValue& value, const Char* begin, const Char* end, std::u16string* error,
                      bool* escapedNul = nullptr) {
  WideJsonTreeBuilder builder;
  bool read = false;
  wide_json::WideJsonReader<Char, WideJsonTreeBuilder> reader(begin, end, builder);
  const Char* stopped = reader.Parse(read, error);
  value = read ? std::move(builder.Root()) : WideJsonValue();
  if (escapedNul) *escapedNul = reader.EscapedNul();
  return stopped;
}

}  // namespace

const char16_t* ParseWideJson(WideJsonValue& value, const char16_t* begin, const char16_t* end, std::u16string* error) {
  return ParseTree(value, begin, end, error);
}

const char16_t* ParseWideJson(WideJsonValue& value, const char16_t* begin, const char16_t* end, std::u16string* error,
                              bool& escapedNul) {
  return ParseTree(value, begin, end, error, &escapedNul);
}

const char* ParseWideJson(WideJsonValue& value, const char* begin, const char* end, std::u16string* error) {
  return ParseTree(value, begin, end, error);
}

const char* ParseWideJsonUtf8(WideJsonValue& value, const char* begin, const char* end, std::u16string* error) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(begin);
  const unsigned char* stopped = ParseTree(value, bytes, bytes + (end - begin), error);
  return begin + (stopped - bytes);
}

const char* ParseWideJsonUtf8(WideJsonValue& value, const char* begin, const char* end, std::u16string* error,
                              bool& escapedNul) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(begin);
  const unsigned char* stopped = ParseTree(value, bytes, bytes + (end - begin), error, &escapedNul);
  return begin + (stopped - bytes);
}
