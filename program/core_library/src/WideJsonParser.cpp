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
  void String(std::u16string&& text) { Slot() = WideJsonValue::FromString(std::move(text)); }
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
  void CloseArray() {
    const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(open_.back().start);
    WideJsonValue array =
        WideJsonValue::FromArray(WideJsonArray(std::make_move_iterator(first), std::make_move_iterator(elements_.end())));
    elements_.erase(first, elements_.end());
    open_.pop_back();
    Slot() = std::move(array);
  }
  void CloseObject() {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(open_.back().start);
    WideJsonObject::Members members(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
    members_.erase(first, members_.end());
    open_.pop_back();
    Slot() = WideJsonValue::FromObject(WideJsonObject::FromMembers(std::move(members)));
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
    WideJsonKey& key = members_.back().first;
    if (key_.size() <= WideJsonKey::kInlineUnits) {
      key = WideJsonKey(key_);
      return;
    }
    // The same few long keys come over and over (every record of a list has them): the last
    // one of each length is compared first, without a hash of the text.
    WideJsonKey& recent = recentKeys_[key_.size() % kRecentKeys];
    const std::u16string_view text(key_);
    if (recent.size() == text.size() && std::memcmp(recent.data(), text.data(), text.size() * sizeof(char16_t)) == 0) {
      key = recent;
      return;
    }
    if (const auto known = sharedKeys_.find(text); known != sharedKeys_.end()) {
      key = known->second;
      recent = key;
      return;
    }
    key = WideJsonKey(key_);
    if (sharedKeys_.size() < kMaxSharedKeys) {
      sharedKeys_.emplace(key.View(), key);
      recent = key;
    }
  }

  WideJsonValue& Slot() {
    TakeKey();
    if (open_.empty()) return root_;
    return open_.back().isArray ? elements_.back() : members_.back().second;
  }

  WideJsonValue root_;
  std::vector<Open> open_;
  WideJsonArray elements_;
  WideJsonObject::Members members_;
  std::u16string key_;
  bool keyPending_ = false;
  // The views look into the keys' own blocks, which live as long as the entries.
  std::unordered_map<std::u16string_view, WideJsonKey> sharedKeys_;
  // Shared keys met last, by their length.
  static constexpr std::size_t kRecentKeys = 16;
  WideJsonKey recentKeys_[kRecentKeys];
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
