// WideJsonValue: the in-memory form of the profile's JSON files, all text UTF-16, with the
// reader (ParseWideJson) and the tab-indented writer whose layout the profile files keep.
// A value owns its whole subtree. Values have no locks: a tree is used by one thread at a
// time; the reader and the writer keep no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <compare>
#include <concepts>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class WideJsonValue;
struct WideJsonMember;
class WideJsonKeyReleases;
namespace wide_json {
struct TreeSlots;
}

using WideJsonArray = std::vector<WideJsonValue>;

// The key of an object's member: a text that does not change once made. A key of up to seven
// units is kept in the key's own bytes; a longer one in one block shared by all its copies
// (counted, so copies of a tree may go to other threads), and the reader gives every repeat
// of a long key in a document the same block: a document is mostly many objects of the same
// few keys, and a 32-byte string for each key, with a block of its own for each longer one,
// had been about a quarter of a read document's heap. A key reads as its text (a view, which
// lasts as long as the key stays where it is) and converts to a std::u16string.
class WideJsonKey {
 public:
  static constexpr std::size_t kInlineUnits = 7;

  WideJsonKey() noexcept { bytes_[kTagByte] = 0; }
  WideJsonKey(std::u16string_view text);
  WideJsonKey(const std::u16string& text) : WideJsonKey(std::u16string_view(text)) {}
  WideJsonKey(const char16_t* text) : WideJsonKey(std::u16string_view(text)) {}
  WideJsonKey(const WideJsonKey& other) noexcept : WideJsonKey(other, Shallow{}) {
    if (IsShared()) SharedBlock()->references.fetch_add(1, std::memory_order_relaxed);
  }
  WideJsonKey(WideJsonKey&& other) noexcept : WideJsonKey(other, Shallow{}) { other.bytes_[kTagByte] = 0; }
  WideJsonKey& operator=(const WideJsonKey& other) noexcept {
    WideJsonKey copy(other);
    Swap(copy);
    return *this;
  }
  WideJsonKey& operator=(WideJsonKey&& other) noexcept {
    WideJsonKey taken(std::move(other));
    Swap(taken);
    return *this;
  }
  ~WideJsonKey() {
    if (IsShared()) Unshare();
  }

  std::u16string_view View() const noexcept {
    if (!IsShared()) return {reinterpret_cast<const char16_t*>(bytes_), bytes_[kTagByte]};
    const Shared* shared = SharedBlock();
    return {shared->Units(), shared->size};
  }
  operator std::u16string_view() const noexcept { return View(); }
  operator std::u16string() const { return std::u16string(View()); }
  const char16_t* data() const noexcept { return View().data(); }
  std::size_t size() const noexcept { return View().size(); }
  bool empty() const noexcept { return size() == 0; }

  friend bool operator==(const WideJsonKey& a, std::u16string_view b) noexcept { return a.View() == b; }
  friend auto operator<=>(const WideJsonKey& a, std::u16string_view b) noexcept { return a.View() <=> b; }
  // Two keys: a form of their own, which a text (converted to either side) never matches.
  template <std::same_as<WideJsonKey> Key>
  friend bool operator==(const WideJsonKey& a, const Key& b) noexcept {
    return a.View() == b.View();
  }
  template <std::same_as<WideJsonKey> Key>
  friend auto operator<=>(const WideJsonKey& a, const Key& b) noexcept {
    return a.View() <=> b.View();
  }

 private:
  // The head of a long key's block; its size units follow it.
  struct Shared {
    std::atomic<std::size_t> references;
    std::size_t size;
    const char16_t* Units() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
  };
  struct Shallow {};
  static constexpr std::size_t kTagByte = 15;
  static constexpr unsigned char kSharedTag = 0xFF;

  WideJsonKey(const WideJsonKey& other, Shallow) noexcept { std::memcpy(bytes_, other.bytes_, sizeof bytes_); }
  bool IsShared() const noexcept { return bytes_[kTagByte] == kSharedTag; }
  Shared* SharedBlock() const noexcept {
    Shared* shared;
    std::memcpy(&shared, bytes_, sizeof shared);
    return shared;
  }
  void Swap(WideJsonKey& other) noexcept {
    unsigned char bytes[sizeof bytes_];
    std::memcpy(bytes, bytes_, sizeof bytes);
    std::memcpy(bytes_, other.bytes_, sizeof bytes);
    std::memcpy(other.bytes_, bytes, sizeof bytes);
  }
  void Unshare() noexcept;

  // The reader hands out copies of a document's long keys and settles their count once; a
  // tree's destruction gives back the copies of each key at once: a count changed for each
  // copy, which other threads may share, cost more than reading the key.
  friend class WideJsonKeyCopies;
  friend class WideJsonKeyReleases;

  // Units at the start and the count in the last byte, or the block's address at the start
  // and kSharedTag in the last byte.
  alignas(void*) unsigned char bytes_[16];
};

// The members of an object in key order (the order of a std::map of std::u16string keys),
// kept in one vector: a document holds hundreds of thousands of small objects, and a tree node
// per member cost more heap than the text it held and most of the time of reading and freeing
// a document. Lookups search by halves. Inserting and erasing move the members after the
// place, so a reference or iterator into an object lasts only until the object's next
// insertion or erasure. A member's key must not be changed through an iterator: the order
// depends on it. Keys put in one by one should come in key order (each then goes to the end);
// many members in any other order are gathered first and given to FromMembers, which sorts
// them once, where putting each in its place would cost the square of their count.
class WideJsonObject {
 public:
  using key_type = WideJsonKey;
  using mapped_type = WideJsonValue;
  using value_type = WideJsonMember;
  using Members = std::vector<value_type>;
  using size_type = std::size_t;
  using iterator = Members::iterator;
  using const_iterator = Members::const_iterator;

  WideJsonObject() noexcept = default;
  // Defined where the member type is complete.
  WideJsonObject(const WideJsonObject& other);
  WideJsonObject(WideJsonObject&& other) noexcept;
  WideJsonObject& operator=(const WideJsonObject& other);
  WideJsonObject& operator=(WideJsonObject&& other) noexcept;
  ~WideJsonObject();
  // As std::map's: a key met again keeps its first value.
  WideJsonObject(std::initializer_list<value_type> members);

  // Takes members in any order; of equal keys the last one stays, as in a read document.
  static WideJsonObject FromMembers(Members&& members);

  inline iterator begin() noexcept;
  inline iterator end() noexcept;
  inline const_iterator begin() const noexcept;
  inline const_iterator end() const noexcept;
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  inline size_type size() const noexcept;
  inline bool empty() const noexcept;
  void clear() noexcept;

  iterator lower_bound(std::u16string_view key);
  const_iterator lower_bound(std::u16string_view key) const;
  iterator find(std::u16string_view key);
  const_iterator find(std::u16string_view key) const;
  size_type count(std::u16string_view key) const;
  bool contains(std::u16string_view key) const;
  // Throws std::out_of_range for a missing key.
  WideJsonValue& at(std::u16string_view key);
  const WideJsonValue& at(std::u16string_view key) const;
  // A missing key is inserted as null.
  WideJsonValue& operator[](const std::u16string& key);
  WideJsonValue& operator[](std::u16string&& key);

  // As std::map's: a key already there keeps its value and the answer's flag is false.
  template <class Key, class... Args>
  std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args);
  template <class Key, class Value>
  std::pair<iterator, bool> emplace(Key&& key, Value&& value) {
    return try_emplace(std::forward<Key>(key), std::forward<Value>(value));
  }
  // The key is looked for at the hint first: the end, for keys that come in order.
  template <class Key, class Value>
  iterator emplace_hint(const_iterator hint, Key&& key, Value&& value);
  std::pair<iterator, bool> insert(const value_type& member);
  std::pair<iterator, bool> insert(value_type&& member);
  template <class Value>
  std::pair<iterator, bool> insert_or_assign(const std::u16string& key, Value&& value);

  size_type erase(std::u16string_view key);
  iterator erase(const_iterator position);

 private:
  // The member of key when there is one (found is then true), else the place where it goes.
  iterator Place(std::u16string_view key, bool& found);
  iterator PlaceFromHint(const_iterator hint, std::u16string_view key, bool& found);

  // Puts the members in key order, the last of equal keys kept.
  void SortMembers();

  Members members_;

  friend class WideJsonValue;  // copies trees member by member without recursing
  friend struct wide_json::TreeSlots;  // the reader fills an object in its place
};

// Deepest nesting of arrays and objects that is read or written. Far beyond any profile
// file; it keeps hostile or broken input from costing unbounded work and keeps the writer
// from producing text that the reader would refuse.
inline constexpr std::size_t kWideJsonMaxDepth = 10000;

class WideJsonValue {
 public:
  enum Type : std::uint8_t { kNull = 0, kBool = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };

  WideJsonValue() noexcept {}
  WideJsonValue(const WideJsonValue& other);
  WideJsonValue(WideJsonValue&& other) noexcept { TakeFrom(other); }
  WideJsonValue& operator=(const WideJsonValue& other);
  WideJsonValue& operator=(WideJsonValue&& other) noexcept {
    // A value without a payload (a reader's fresh slot, mostly) has nothing to destroy and
    // cannot hold the source: the source's payload moves straight in.
    if (type_ <= kNumber && this != &other) {
      TakeFrom(other);
      return *this;
    }
    return ReplaceWith(other);
  }
  // Copying, assignment and destruction walk the tree with explicit stacks, so a tree of any
  // depth is copied and destroyed without deep recursion.
  ~WideJsonValue() {
    if (type_ > kNumber) DestroyPayload();
  }

  static WideJsonValue InitNull() noexcept { return WideJsonValue(); }
  static WideJsonValue FromBool(bool value) noexcept;
  static WideJsonValue FromNumber(double value) noexcept;
  static WideJsonValue FromString(const std::u16string& value);
  static WideJsonValue FromString(std::u16string&& value);
  static WideJsonValue FromArray(const WideJsonArray& value);
  static WideJsonValue FromArray(WideJsonArray&& value);
  static WideJsonValue FromObject(const WideJsonObject& value);
  static WideJsonValue FromObject(WideJsonObject&& value);

  Type GetType() const noexcept { return type_; }
  bool IsNull() const noexcept { return type_ == kNull; }
  bool IsBool() const noexcept { return type_ == kBool; }
  bool IsNumber() const noexcept { return type_ == kNumber; }
  bool IsString() const noexcept { return type_ == kString; }
  bool IsArray() const noexcept { return type_ == kArray; }
  bool IsObject() const noexcept { return type_ == kObject; }

  // The bool of a bool value; false for any other kind.
  bool BoolValue() const noexcept { return IsBool() && BoolSlot(); }
  // The double of a number value. Throws std::logic_error when the value is no number.
  double& NumberRef();
  double NumberRef() const;

  // The owned string, array or object (T is std::u16string, WideJsonArray or WideJsonObject);
  // null when the value holds another kind.
  template <class T>
  T* GetPayload() noexcept;
  template <class T>
  const T* GetPayload() const noexcept;

  // Member of an object by key; a missing key is inserted as null. Throws std::logic_error
  // when the value is no object.
  WideJsonValue& operator[](const std::u16string& key);
  // Element of an array. Throws std::logic_error when the value is no array and
  // std::out_of_range past its end.
  WideJsonValue& operator[](std::size_t index);
  const WideJsonValue& operator[](std::size_t index) const;

  // Text of a scalar: "null", "true"/"false", the number as "%.16g", the string itself
  // (unquoted, unescaped), "array" or "object".
  std::u16string ToStr() const;

  // The JSON text of the value from depth 0. Throws std::length_error for a tree nested
  // deeper than kWideJsonMaxDepth (the output is then left as it was).
  std::u16string Serialize() const;
  void SerializeTo(std::u16string& output, int depth) const;
  // The same text as UTF-8, written as such (the text is pure ASCII) instead of converted.
  std::string SerializeUtf8() const;
  // Appends one quoted string, escaped so that the output is pure ASCII. A lone surrogate is
  // written as U+FFFD, since the reader refuses it escaped.
  static void SerializeString(const std::u16string& text, std::u16string& output);

 private:
  // Strings, arrays and objects live in the value itself: a document is mostly small strings
  // and objects, and a separate block for each was a third of the allocations of a parse and
  // of its teardown. The kind is a byte of its own beside the payload: telling it from the
  // string's own bytes would tie the values to one standard library's string layout.
  void SetTag(Type type) noexcept { type_ = type; }
  void* StringPlace() noexcept { return storage_; }
  void* PayloadPlace() noexcept { return storage_; }
  std::u16string& StringSlot() noexcept { return *std::launder(reinterpret_cast<std::u16string*>(storage_)); }
  const std::u16string& StringSlot() const noexcept { return const_cast<WideJsonValue*>(this)->StringSlot(); }
  WideJsonArray& ArraySlot() noexcept { return *std::launder(reinterpret_cast<WideJsonArray*>(PayloadPlace())); }
  const WideJsonArray& ArraySlot() const noexcept { return const_cast<WideJsonValue*>(this)->ArraySlot(); }
  WideJsonObject& ObjectSlot() noexcept { return *std::launder(reinterpret_cast<WideJsonObject*>(PayloadPlace())); }
  const WideJsonObject& ObjectSlot() const noexcept { return const_cast<WideJsonValue*>(this)->ObjectSlot(); }
  double& NumberSlot() noexcept { return *std::launder(reinterpret_cast<double*>(PayloadPlace())); }
  double NumberSlot() const noexcept { return const_cast<WideJsonValue*>(this)->NumberSlot(); }
  bool& BoolSlot() noexcept { return *std::launder(reinterpret_cast<bool*>(PayloadPlace())); }
  bool BoolSlot() const noexcept { return const_cast<WideJsonValue*>(this)->BoolSlot(); }

  // Forgets the payload without destroying it: for a value whose payload is destroyed or
  // moved out already.
  void Release() noexcept { SetTag(kNull); }
  // Moves other's payload into this value, which holds none; other is left null.
  void TakeFrom(WideJsonValue& other) noexcept {
    switch (other.GetType()) {
      case kString:
        SetTag(kString);
        new (StringPlace()) std::u16string(std::move(other.StringSlot()));
        other.StringSlot().~basic_string();
        break;
      case kArray:
        SetTag(kArray);
        new (PayloadPlace()) WideJsonArray(std::move(other.ArraySlot()));
        other.ArraySlot().~WideJsonArray();
        break;
      case kObject:
        SetTag(kObject);
        new (PayloadPlace()) WideJsonObject(std::move(other.ObjectSlot()));
        other.ObjectSlot().~WideJsonObject();
        break;
      default:  // null, bool and number: the kind and the scalar beside it
        type_ = other.type_;
        std::memcpy(storage_, other.storage_, sizeof(double));
        break;
    }
    other.Release();
  }
  WideJsonValue& ReplaceWith(WideJsonValue& other) noexcept;
  void DestroyPayload() noexcept;
  // Destroys the array or object with everything in it: nested containers by recursion up to
  // a few levels, deeper ones handed to `deeper` to be destroyed the same way by the caller.
  void DestroyNested(WideJsonKeyReleases& keys, std::vector<WideJsonValue>& deeper, int depth) noexcept;
  // Destroys the array or object with its members, which must hold no non-empty container.
  void DestroyContainer() noexcept;
  void CopyFrom(const WideJsonValue& other);

  // The reader puts what it read straight into a fresh value's place.
  friend struct wide_json::TreeSlots;

  static_assert(sizeof(WideJsonArray) <= sizeof(std::u16string) && sizeof(WideJsonObject) <= sizeof(std::u16string),
                "every payload fits in the room of a string");
  alignas(std::u16string) unsigned char storage_[sizeof(std::u16string)];
  Type type_ = kNull;
};

// One member of an object: its key (first) and its value (second).
struct WideJsonMember {
  WideJsonKey first;
  WideJsonValue second;

  WideJsonMember() noexcept = default;
  explicit WideJsonMember(WideJsonKey key) noexcept : first(std::move(key)) {}
  WideJsonMember(WideJsonKey key, const WideJsonValue& value) : first(std::move(key)), second(value) {}
  WideJsonMember(WideJsonKey key, WideJsonValue&& value) noexcept : first(std::move(key)), second(std::move(value)) {}
};

template <>
inline std::u16string* WideJsonValue::GetPayload<std::u16string>() noexcept {
  return IsString() ? &StringSlot() : nullptr;
}
template <>
inline WideJsonArray* WideJsonValue::GetPayload<WideJsonArray>() noexcept {
  return IsArray() ? &ArraySlot() : nullptr;
}
template <>
inline WideJsonObject* WideJsonValue::GetPayload<WideJsonObject>() noexcept {
  return IsObject() ? &ObjectSlot() : nullptr;
}
template <class T>
inline const T* WideJsonValue::GetPayload() const noexcept {
  return const_cast<WideJsonValue*>(this)->GetPayload<T>();
}

inline WideJsonObject::WideJsonObject(const WideJsonObject& other) = default;
inline WideJsonObject::WideJsonObject(WideJsonObject&& other) noexcept = default;
inline WideJsonObject& WideJsonObject::operator=(const WideJsonObject& other) = default;
inline WideJsonObject& WideJsonObject::operator=(WideJsonObject&& other) noexcept = default;
inline WideJsonObject::~WideJsonObject() = default;

inline WideJsonObject::iterator WideJsonObject::begin() noexcept { return members_.begin(); }
inline WideJsonObject::iterator WideJsonObject::end() noexcept { return members_.end(); }
inline WideJsonObject::const_iterator WideJsonObject::begin() const noexcept { return members_.begin(); }
inline WideJsonObject::const_iterator WideJsonObject::end() const noexcept { return members_.end(); }
inline WideJsonObject::size_type WideJsonObject::size() const noexcept { return members_.size(); }
inline bool WideJsonObject::empty() const noexcept { return members_.empty(); }

template <class Key, class... Args>
std::pair<WideJsonObject::iterator, bool> WideJsonObject::try_emplace(Key&& key, Args&&... args) {
  bool found = false;
  const iterator place = Place(std::u16string_view(key), found);
  if (found) return {place, false};
  return {members_.emplace(place, WideJsonKey(std::forward<Key>(key)), std::forward<Args>(args)...), true};
}

template <class Key, class Value>
WideJsonObject::iterator WideJsonObject::emplace_hint(const_iterator hint, Key&& key, Value&& value) {
  bool found = false;
  const iterator place = PlaceFromHint(hint, std::u16string_view(key), found);
  if (found) return place;
  return members_.emplace(place, WideJsonKey(std::forward<Key>(key)), std::forward<Value>(value));
}

template <class Value>
std::pair<WideJsonObject::iterator, bool> WideJsonObject::insert_or_assign(const std::u16string& key, Value&& value) {
  auto result = try_emplace(key);
  result.first->second = std::forward<Value>(value);
  return result;
}

// Reads one JSON value from the characters between begin and end into value and returns the
// position where reading stopped; text after the value is not read. On failure the value is
// null and, when error is given, it receives "syntax error at line %d near: " (or "nesting too
// deep at line %d near: " past kWideJsonMaxDepth) with the rest of the failing line; on
// success error is left untouched. The 8-bit form reads each byte as one character.
const char16_t* ParseWideJson(WideJsonValue& value, const char16_t* begin, const char16_t* end, std::u16string* error);
const char* ParseWideJson(WideJsonValue& value, const char* begin, const char* end, std::u16string* error);
// The UTF-16 form that tells also whether an escape made a NUL in a string or key ("\u0000").
const char16_t* ParseWideJson(WideJsonValue& value, const char16_t* begin, const char16_t* end, std::u16string* error,
                              bool& escapedNul);
// The same over UTF-8 text, read as it is rather than converted to UTF-16 as a whole first:
// the strings' texts are decoded as they are taken.
const char* ParseWideJsonUtf8(WideJsonValue& value, const char* begin, const char* end, std::u16string* error);
