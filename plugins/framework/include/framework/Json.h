// The JSON values every plug-in module shares: six kinds of reference-counted values with typed
// accessors, objects that keep their member order, the parser and the text writer with its
// layout options. A value tree belongs to one thread at a time.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "framework/TextEncoding.h"
#include "platform/com/unknown.h"

enum TJSONValueType { jvtBool, jvtNull, jvtObject, jvtArray, jvtNumber, jvtString };
using TJSONValueTypes = unsigned;  // a set: bit (1 << kind) per kind
inline constexpr TJSONValueTypes JsonTypeSet(TJSONValueType kind) { return 1u << kind; }
inline constexpr TJSONValueTypes kAllJsonTypes = 0x3F;

class IJSONValue;
class IJSONObject;
class IJSONArray;
class IJSONString;
class IJSONNumber;
class IJSONBool;
class IJSONNull;
class TJSONTextBuilder;

// How the writer lays text out; the defaults are four-space indentation, CR LF, a space after
// ':' and '/' escaped.
struct TJSONCreateTextOption {
  bool EscapeUnicodeChar = false;
  std::u16string IndentString = u"    ";
  std::u16string LineBreak = u"\r\n";
  bool EscapeSlash = true;
  bool NoIndent = false;
  bool NoLineBreak = false;
  bool PackedArray = false;
  bool PackedObject = false;
  bool SpaceAfterNameSeparator = true;
  bool SpaceAfterValueSeparator = false;
  int LineLengthThreshold = 0;
  bool PackEmptyArray = false;
  bool ArrayElementPack = false;
  bool TruncateTrailingWhiteSpaces = false;
  bool PackOneFieldObject = false;
};

// A parse error, with the message "Error at line %d column %d: %s".
class EJsonParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Access by index outside the container.
// A JSON file that is missing or cannot be read.
class EJsonFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EJsonRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// The name and value pairs of an object, in no particular order.
using TJSONNameValues = std::vector<std::pair<std::u16string, ComPtr<IJSONValue>>>;
using TJSONValueProc = std::function<void(IJSONValue* value)>;
using TJSONCompare = std::function<int(IJSONValue* a, IJSONValue* b)>;

class IJSONValue : public IUnknown {
 public:
  STDMETHOD_(bool, IsObject)() = 0;
  STDMETHOD_(bool, IsArray)() = 0;
  STDMETHOD_(bool, IsString)() = 0;
  STDMETHOD_(bool, IsNumber)() = 0;
  STDMETHOD_(bool, IsBool)() = 0;
  STDMETHOD_(bool, IsNull)() = 0;
  STDMETHOD_(ComPtr<IJSONObject>, QueryObject)() = 0;
  STDMETHOD_(ComPtr<IJSONArray>, QueryArray)() = 0;
  STDMETHOD_(ComPtr<IJSONString>, QueryString)() = 0;
  STDMETHOD_(ComPtr<IJSONNumber>, QueryNumber)() = 0;
  STDMETHOD_(ComPtr<IJSONBool>, QueryBool)() = 0;
  STDMETHOD_(ComPtr<IJSONNull>, QueryNull)() = 0;
  STDMETHOD_(bool, AsBool)() = 0;
  STDMETHOD_(std::u16string, AsString)() = 0;
  STDMETHOD_(LONGLONG, AsInt64)() = 0;
  STDMETHOD_(long double, AsFloat)() = 0;
  STDMETHOD_(ComPtr<IJSONObject>, AsObject)() = 0;
  STDMETHOD_(ComPtr<IJSONArray>, AsArray)() = 0;
  // The scalar text: a string unchanged, a number as written, "true", "false", "null"; empty
  // for objects and arrays.
  STDMETHOD_(std::u16string, ValueText)() = 0;
  STDMETHOD_(std::u16string, CreateJSONText)(const TJSONCreateTextOption& option) = 0;
  STDMETHOD_(std::u16string, ToJSONText)() = 0;
  // On one line without spaces: {"a":1,"b":[1,2]}.
  STDMETHOD_(std::u16string, ToCompactJSONText)() = 0;
  STDMETHOD_(void, WriteJSONText)(const TJSONCreateTextOption& option, TJSONTextBuilder& builder, bool inArray) = 0;
  // The value, then every member or element below it, depth first.
  STDMETHOD_(void, ForEachValue)(const TJSONValueProc& proc) = 0;
  STDMETHOD_(void, SortObjectMembers)() = 0;
};
TW_DECLARE_INTERFACE_ID(IJSONValue, "69CCB9A4-5F85-44A3-8599-2415BA08DD43")

// Members keep the order they were first set in; names are compared exactly and the empty name
// is never stored. Index access outside 0..Count-1 raises EJsonRangeError.
class IJSONObject : public IJSONValue {
 public:
  STDMETHOD_(int, Count)() = 0;
  STDMETHOD_(std::u16string, NameAt)(int index) = 0;
  STDMETHOD_(ComPtr<IJSONValue>, ValueAt)(int index) = 0;
  STDMETHOD_(bool, TryGetValue)(const std::u16string& name, ComPtr<IJSONValue>& value) = 0;
  STDMETHOD_(bool, GetBool)(const std::u16string& name) = 0;
  STDMETHOD_(long double, GetFloat)(const std::u16string& name) = 0;
  STDMETHOD_(LONGLONG, GetInt64)(const std::u16string& name) = 0;
  STDMETHOD_(std::u16string, GetString)(const std::u16string& name) = 0;
  STDMETHOD_(ComPtr<IJSONObject>, GetObject)(const std::u16string& name) = 0;
  STDMETHOD_(ComPtr<IJSONArray>, GetArray)(const std::u16string& name) = 0;
  STDMETHOD_(void, SetInt64)(const std::u16string& name, LONGLONG value) = 0;
  STDMETHOD_(void, SetBool)(const std::u16string& name, bool value) = 0;
  STDMETHOD_(void, SetString)(const std::u16string& name, const std::u16string& value) = 0;
  STDMETHOD_(void, SetObject)(const std::u16string& name, IJSONObject* value) = 0;
  STDMETHOD_(void, SetFloat)(const std::u16string& name, long double value) = 0;
  STDMETHOD_(void, SetArray)(const std::u16string& name, IJSONArray* value) = 0;
  // A null value removes the member.
  STDMETHOD_(void, SetValue)(const std::u16string& name, IJSONValue* value) = 0;
  STDMETHOD_(void, Remove)(const std::u16string& name) = 0;
  STDMETHOD_(bool, Contains)(const std::u16string& name) = 0;
  STDMETHOD_(int, IndexOfName)(const std::u16string& name) = 0;
  STDMETHOD_(TJSONNameValues, ToArray)() = 0;
  STDMETHOD_(void, Clear)() = 0;
  STDMETHOD_(void, SortMembersByName)() = 0;
};
TW_DECLARE_INTERFACE_ID(IJSONObject, "F0460894-9A61-463D-9C0A-E63690397411")

// Elements are found by identity, not content. Index access outside the array raises
// EJsonRangeError.
class IJSONArray : public IJSONValue {
 public:
  STDMETHOD_(int, Count)() = 0;
  STDMETHOD_(ComPtr<IJSONValue>, GetItem)(int index) = 0;
  STDMETHOD_(void, SetItem)(int index, IJSONValue* value) = 0;
  STDMETHOD_(int, Add)(IJSONValue* value) = 0;
  STDMETHOD_(void, Insert)(int index, IJSONValue* value) = 0;
  STDMETHOD_(int, IndexOf)(IJSONValue* value) = 0;
  STDMETHOD_(int, Remove)(IJSONValue* value) = 0;
  STDMETHOD_(void, Delete)(int index) = 0;
  STDMETHOD_(void, Extract)(IJSONValue* value) = 0;
  STDMETHOD_(void, Sort)(const TJSONCompare& compare) = 0;
  STDMETHOD_(ComPtr<IJSONArray>, GetArray)(int index) = 0;
  STDMETHOD_(bool, GetBool)(int index) = 0;
  STDMETHOD_(long double, GetFloat)(int index) = 0;
  STDMETHOD_(LONGLONG, GetInt64)(int index) = 0;
  STDMETHOD_(ComPtr<IJSONObject>, GetObject)(int index) = 0;
  STDMETHOD_(std::u16string, GetString)(int index) = 0;
  STDMETHOD_(void, SetBool)(int index, bool value) = 0;
  STDMETHOD_(void, SetInt64)(int index, LONGLONG value) = 0;
  STDMETHOD_(void, SetString)(int index, const std::u16string& value) = 0;
  STDMETHOD_(void, SetArray)(int index, IJSONArray* value) = 0;
  STDMETHOD_(void, SetFloat)(int index, long double value) = 0;
  STDMETHOD_(void, SetObject)(int index, IJSONObject* value) = 0;
};
TW_DECLARE_INTERFACE_ID(IJSONArray, "064F1B3F-75B3-41E0-84D5-959BF92FA777")

class IJSONString : public IJSONValue {
 public:
  STDMETHOD_(void, SetValue)(const std::u16string& value) = 0;
  STDMETHOD_(std::u16string, GetValue)() = 0;
};
TW_DECLARE_INTERFACE_ID(IJSONString, "75D7FB17-D2BD-4CFB-BEBA-934D0B14A56D")

class IJSONNumber : public IJSONValue {
 public:
  STDMETHOD_(void, SetFloat)(long double value) = 0;
  STDMETHOD_(long double, GetFloat)() = 0;
  STDMETHOD_(void, SetInt64)(LONGLONG value) = 0;
  STDMETHOD_(LONGLONG, GetInt64)() = 0;
  STDMETHOD_(bool, IsFloat)() = 0;
};
TW_DECLARE_INTERFACE_ID(IJSONNumber, "5B018B3B-87AB-46BD-B2B5-D5DF7C983514")

class IJSONBool : public IJSONValue {
 public:
  STDMETHOD_(void, SetValue)(bool value) = 0;
  STDMETHOD_(bool, GetValue)() = 0;
};
TW_DECLARE_INTERFACE_ID(IJSONBool, "C1586812-F0BB-4206-AAD1-D21BDDE4C913")

class IJSONNull : public IJSONValue {};
TW_DECLARE_INTERFACE_ID(IJSONNull, "29F36AB3-674C-482B-B831-58579FA2C957")

// The makers of new values, one reference held by the caller.
struct TJSONBoolFactory {
  static ComPtr<IJSONBool> CreateValue(bool value);
};
struct TJSONNullFactory {
  static ComPtr<IJSONNull> CreateValue();
};
struct TJSONObjectFactory {
  static ComPtr<IJSONObject> CreateValue();
};
struct TJSONArrayFactory {
  static ComPtr<IJSONArray> CreateValue();
};
struct TJSONNumberFactory {
  static ComPtr<IJSONNumber> CreateValue(LONGLONG intValue);
  static ComPtr<IJSONNumber> CreateFloatValue(long double floatValue);
};
struct TJSONStringFactory {
  static ComPtr<IJSONString> CreateValue(const std::u16string& text);
};

// True for a member that is the string "true" or the boolean true.
bool JsonGetBool(IJSONObject* object, const std::u16string& name);

// Collects written text, indenting lazily at the start of each line.
class TJSONTextBuilder {
 public:
  TJSONTextBuilder(const TJSONCreateTextOption& option, int startIndent) : option_(option), indent_(startIndent) {}

  void Write(const std::u16string& text, bool noAutoLineBreak = false);
  void Write(char16_t c, bool noAutoLineBreak = false) { Write(std::u16string(1, c), noAutoLineBreak); }
  void WriteJSONString(const std::u16string& text);
  void WriteLineBreak();
  void WriteNameSeparator() { Write(option_.SpaceAfterNameSeparator ? u": " : u":", true); }
  void WriteValueSeparator() { Write(option_.SpaceAfterValueSeparator ? u", " : u",", true); }
  const std::u16string& GetText() const { return buffer_; }
  void IncrIndent() { ++indent_; }
  void DecrIndent() { --indent_; }
  int Indent() const { return indent_; }
  bool NewLine() const { return newLine_; }
  // The nesting of containers being written; the writer refuses trees deeper than its bound.
  int Depth = 0;

 private:
  void BeginToken(bool noAutoLineBreak);

  const TJSONCreateTextOption& option_;
  bool newLine_ = false;
  std::size_t lineLength_ = 0;
  std::u16string buffer_;
  int indent_;
};

// Containers nest at most this deep in parsed text, and the writer and the walk refuse deeper
// trees: far above real documents, well within the stack.
inline constexpr int kJsonMaxDepth = 512;

struct TJSONParser {
  // An object or an array, or EJsonParseError.
  static ComPtr<IJSONValue> ParseJSONText(const std::u16string& text);
  // As above, catching the error: `errorMessage` is empty on success. A value followed only by
  // stray text is handed out with the message.
  static ComPtr<IJSONValue> ParseJSONText(const std::u16string& text, std::u16string& errorMessage);
  // The file's text, its lines joined with CR LF (one after the last line too), parsed as
  // ParseJSONText(text) parses: EJsonParseError for bad text, EJsonFileError for a file that
  // cannot be read. Without an encoding it comes from the byte-order mark.
  static ComPtr<IJSONValue> LoadJSONFromFile(const std::u16string& fileName);
  static ComPtr<IJSONValue> LoadJSONFromFile(const std::u16string& fileName, TTextEncoding encoding);
};

// The float as the writer writes it: at most 15 significant digits, plain between 0.0001 and
// 10^15, else with an upper-case "E".
std::u16string JsonFloatText(long double value);
