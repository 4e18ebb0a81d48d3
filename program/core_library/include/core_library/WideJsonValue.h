// WideJsonValue: the in-memory form of the profile's JSON files, all text UTF-16, with the
// reader (ParseWideJson) and the tab-indented writer whose layout the profile files keep.
// A value owns its whole subtree. Values have no locks: a tree is used by one thread at a
// time; the reader and the writer keep no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

class WideJsonValue;

using WideJsonArray = std::vector<WideJsonValue>;
using WideJsonObject = std::map<std::u16string, WideJsonValue>;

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
  WideJsonValue& operator=(WideJsonValue&& other) noexcept;
  // Copying, assignment and destruction walk the tree with explicit stacks, so a tree of any
  // depth is copied and destroyed without deep recursion.
  ~WideJsonValue() { DestroyPayload(); }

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
  bool BoolValue() const noexcept { return type_ == kBool && payload_.boolean; }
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
  // Appends one quoted string, escaped so that the output is pure ASCII. A lone surrogate is
  // written as U+FFFD, since the reader refuses it escaped.
  static void SerializeString(const std::u16string& text, std::u16string& output);

 private:
  // A string lives in the value itself: a document is mostly strings, and a separate block
  // for each was a third of the allocations of a parse and of its teardown.
  union Payload {
    Payload() noexcept : array(nullptr) {}
    ~Payload() {}
    bool boolean;
    double number;
    std::u16string string;
    WideJsonArray* array;
    WideJsonObject* object;
  };

  // Forgets the payload without freeing it: for a value whose string is already destroyed or
  // whose container has been deleted or handed on.
  void Release() noexcept {
    type_ = kNull;
    payload_.array = nullptr;
  }
  // Moves other's payload into this value, which holds none; other is left null.
  void TakeFrom(WideJsonValue& other) noexcept {
    type_ = other.type_;
    switch (type_) {
      case kBool: payload_.boolean = other.payload_.boolean; break;
      case kNumber: payload_.number = other.payload_.number; break;
      case kString:
        new (&payload_.string) std::u16string(std::move(other.payload_.string));
        other.payload_.string.~basic_string();
        break;
      case kArray: payload_.array = other.payload_.array; break;
      case kObject: payload_.object = other.payload_.object; break;
      default: break;
    }
    other.Release();
  }
  void DestroyPayload() noexcept;
  void CopyFrom(const WideJsonValue& other);

  Type type_ = kNull;
  Payload payload_{};
};

template <>
inline std::u16string* WideJsonValue::GetPayload<std::u16string>() noexcept {
  return type_ == kString ? &payload_.string : nullptr;
}
template <>
inline WideJsonArray* WideJsonValue::GetPayload<WideJsonArray>() noexcept {
  return type_ == kArray ? payload_.array : nullptr;
}
template <>
inline WideJsonObject* WideJsonValue::GetPayload<WideJsonObject>() noexcept {
  return type_ == kObject ? payload_.object : nullptr;
}
template <class T>
inline const T* WideJsonValue::GetPayload() const noexcept {
  return const_cast<WideJsonValue*>(this)->GetPayload<T>();
}

// Reads one JSON value from the characters between begin and end into value and returns the
// position where reading stopped; text after the value is not read. On failure the value is
// null and, when error is given, it receives "syntax error at line %d near: " (or "nesting too
// deep at line %d near: " past kWideJsonMaxDepth) with the rest of the failing line; on
// success error is left untouched. The 8-bit form reads each byte as one character.
const char16_t* ParseWideJson(WideJsonValue& value, const char16_t* begin, const char16_t* end, std::u16string* error);
const char* ParseWideJson(WideJsonValue& value, const char* begin, const char* end, std::u16string* error);
