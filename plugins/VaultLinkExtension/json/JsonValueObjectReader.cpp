/*
 * Parses JSON in one forward pass over UTF-16 text and builds the core's value objects as it goes.
 * Reader keeps the containers still open on a stack of its own; each finished value goes through
 * Put into the innermost one, or becomes the root when none is open. Dictionaries are filled at
 * once, while array elements are gathered and stored when the array closes. A syntax error ends
 * the pass immediately, whereas a container that could not be made may only set a flag that is
 * examined at the end. TJsonValueObjectReader then checks that the root is of the wanted kind.
 */
#include "json/JsonValueObjectReader.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/YzIServices.h"
#include "platform/utf16.h"

namespace {

// The core's reader refuses text nested deeper than this.
constexpr std::size_t kMaxDepth = 10000;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Gives -1 for a character that is no hexadecimal digit, which callers test as a negative value.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Overflow and underflow keep strtod's answers (infinity, zero or a denormal), read in the C
// locale whatever the process's locale is.
double ConvertOutOfRange(const std::string& text) {
  // Made once, on the first number out of range, and kept for the life of the process.
  static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return strtod_l(text.c_str(), nullptr, cLocale);
}

// One open container: a dictionary filled as its members come, or the elements of an array,
// which is made when it closes so that its capacity is the element count (nulls included).
struct OpenContainer {
  bool isArray = false;
  ComPtr<YzIDictionary> dictionary;
  std::u16string key;  // of the member being read
  // The elements that are not null, in order; count below also includes the nulls. For [1,null,2]
  // this holds two elements and count is 3.
  std::vector<UnknownPtr> elements;
  std::size_t count = 0;
};

class Reader {
 public:
  // The text is not copied: p_ and end_ point into it, so it must outlive the reader. The wrapper
  // must not be null, since GetMakers calls it at once; Read checks this beforehand.
  Reader(std::u16string_view text, IServiceCoreWrap* serviceCore, bool localDictionaries)
      : p_(text.data()), end_(text.data() + text.size()), serviceCore_(serviceCore), localDictionaries_(localDictionaries) {
    GetMakers();
  }

  // The root value and whether it is an array; false when the text holds no whole value.
  bool Parse(UnknownPtr& root, bool& rootIsArray, bool& rootIsObject);

 private:
  void SkipSpace() {
    while (p_ != end_ && IsSpace(*p_)) ++p_;
  }
  // An int, so that -1 for the end of the text cannot be mistaken for any character, U+FFFF
  // included.
  int Peek() const { return p_ == end_ ? -1 : *p_; }
  // On a mismatch the characters already matched stay consumed; that does no harm, as callers then
  // give up the whole parse.
  bool Expect(std::u16string_view rest) {
    for (char16_t c : rest) {
      if (p_ == end_ || *p_ != c) return false;
      ++p_;
    }
    return true;
  }
  bool ParseString(std::u16string& text);
  bool ParseCodePoint(std::u16string& text);
  bool ParseNumber(double& number);
  bool OpenMember(OpenContainer& open);

  // A document makes its objects by the thousand: the builders and the factory are looked up
  // once for the whole read, not through the wrapper for each object.
  void GetMakers() {
    serviceCore_->GetStringBuilder(strings_.Put());
    serviceCore_->GetVariantBuilder(variants_.Put());
    serviceCore_->GetFactoryService(factory_.Put());
    dictionaryContract_ = tw::Utf8ToUtf16(MakeContract("YzIDictionary"));
    arrayContract_ = tw::Utf8ToUtf16(MakeContract("YzIArray"));
  }
  template <class T>
  ComPtr<T> Made(const std::u16string& contract) {
    UnknownPtr made;
    if (factory_ && SUCCEEDED(factory_->CreateInstance(contract.c_str(), made.Put())) && made) return made.As<T>();
    return {};
  }
  UnknownPtr MakeText(const std::u16string& text) {
    ComPtr<YzIString> made;
    if (strings_ && SUCCEEDED(strings_->CreateString(made.Put(), text.c_str()))) return UnknownPtr(made.Get());
    return {};
  }
  UnknownPtr MakeNumber(double number, bool inArray);
  ComPtr<YzIDictionary> MakeDictionary() {
    if (!localDictionaries_) return Made<YzIDictionary>(dictionaryContract_);
    ComPtr<YzIDictionary> made;
    serviceCore_->CreateLocalDictionary(made.Put());
    return made;
  }
  ComPtr<YzIArray> MakeArray(std::size_t capacity) {
    ComPtr<YzIArray> made = Made<YzIArray>(arrayContract_);
    // Reserve takes a UINT, so a larger count skips the reservation instead of being cut to a
    // wrong one. The capacity is only raised here; the elements are added later.
    if (made && capacity > 0 && capacity <= 0xFFFFFFFFu) made->Reserve(UINT(capacity));
    return made;
  }
  // Stores a finished value (null for a JSON null) in the innermost container, or as the root.
  void Put(UnknownPtr value, bool isArray, bool isObject);

  const char16_t* p_;
  const char16_t* end_;
  IServiceCoreWrap* serviceCore_;
  bool localDictionaries_;
  ComPtr<YzIStringBuilder> strings_;
  ComPtr<YzIVariantBuilder> variants_;
  ComPtr<YzIFactoryService> factory_;
  std::u16string dictionaryContract_, arrayContract_;
  std::vector<OpenContainer> open_;
  std::string number_;
  UnknownPtr root_;
  bool rootIsArray_ = false;
  bool rootIsObject_ = false;
  bool failed_ = false;  // a value object could not be made
};

UnknownPtr Reader::MakeNumber(double number, bool inArray) {
  // Seventeen significant digits are enough to bring back the same double, but they show its
  // binary rounding: [0.1] holds the text "0.10000000000000001", while [1.0] holds "1".
  if (inArray) return MakeText(tw::Utf8ToUtf16(tw::NarrowFormat("%.*g", 17, number)));
  ComPtr<YzIVariant> made;
  if (variants_) variants_->FromDouble(made.Put(), number);
  return UnknownPtr(made.Get());
}

// Where the value goes depends on open_ alone, so a container that closes must be popped before it
// is put. The two flags matter only for a root; inside a container they are ignored.
void Reader::Put(UnknownPtr value, bool isArray, bool isObject) {
  if (open_.empty()) {
    root_ = std::move(value);
    rootIsArray_ = isArray;
    rootIsObject_ = isObject;
    return;
  }
  OpenContainer& open = open_.back();
  if (open.isArray) {
    // A null is dropped here although it has already been counted, so it still adds to the array's
    // capacity.
    if (value) open.elements.push_back(std::move(value));
    return;
  }
  if (!open.dictionary) return;
  // A repeated key keeps its last value, and a last value of null leaves the key out.
  if (value) {
    open.dictionary->SetValue(open.key.c_str(), value.Get());
  } else {
    open.dictionary->Remove(open.key.c_str());
  }
}

bool Reader::ParseCodePoint(std::u16string& text) {
  auto hex4 = [this](int& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = p_ == end_ ? -1 : HexValue(*p_);
      if (digit < 0) return false;
      ++p_;
      value = value * 16 + digit;
    }
    return true;
  };
  int unit = 0;
  if (!hex4(unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    int low = 0;
    if (!Expect(u"\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    text.push_back(char16_t(unit));
    text.push_back(char16_t(low));
    return true;
  }
  text.push_back(char16_t(unit));
  return true;
}

// Expects p_ just after the opening quote and leaves it just after the closing one. Stretches
// without escapes are appended in one piece: for a\nb the run "a", the line feed, then the run
// "b". A raw control character below 0x20 or a missing closing quote fails, with text partly
// filled.
bool Reader::ParseString(std::u16string& text) {
  text.clear();
  for (;;) {
    const char16_t* run = p_;
    while (p_ != end_ && *p_ != u'"' && *p_ != u'\\' && *p_ >= 0x20) ++p_;
    text.append(run, p_);
    if (p_ == end_ || *p_ < 0x20) return false;
    if (*p_++ == u'"') return true;
    if (p_ == end_) return false;
    switch (*p_++) {
      case u'"': text.push_back(u'"'); break;
      case u'\\': text.push_back(u'\\'); break;
      case u'/': text.push_back(u'/'); break;
      case u'b': text.push_back(0x08); break;
      case u'f': text.push_back(0x0C); break;
      case u'n': text.push_back(0x0A); break;
      case u'r': text.push_back(0x0D); break;
      case u't': text.push_back(0x09); break;
      case u'u':
        if (!ParseCodePoint(text)) return false;
        break;
      default:
        return false;
    }
  }
}

bool Reader::ParseNumber(double& number) {
  number_.clear();
  // Takes every character that could belong to a number and leaves the grammar to from_chars,
  // which must then use all of them. "1-2" is collected whole, but conversion stops at the minus,
  // so it is refused.
  while (p_ != end_ && ((*p_ >= u'0' && *p_ <= u'9') || *p_ == u'+' || *p_ == u'-' || *p_ == u'.' || *p_ == u'e' ||
                        *p_ == u'E'))
    number_.push_back(char(*p_++));
  const char* begin = number_.data();
  const char* end = begin + number_.size();
  number = 0;
  const auto result = std::from_chars(begin, end, number, std::chars_format::general);
  if (result.ptr != end) return false;
  // from_chars leaves number unchanged in this case, hence the second conversion: 1e999 becomes
  // infinity.
  if (result.ec == std::errc::result_out_of_range) {
    number = ConvertOutOfRange(number_);
  } else if (result.ec != std::errc()) {
    return false;
  }
  return true;
}

// Called after an opening brace and after each comma, so a quoted key must follow both; {"a":1,}
// therefore fails. The key is written straight into the container, where Put finds it once the
// value is complete.
bool Reader::OpenMember(OpenContainer& open) {
  SkipSpace();
  if (Peek() != u'"') return false;
  ++p_;
  if (!ParseString(open.key)) return false;
  SkipSpace();
  if (Peek() != u':') return false;
  ++p_;
  return true;
}

// Works with a loop instead of recursion, so deep nesting takes heap memory and not call stack.
// For {"a":[1,null]} the dictionary opens with key a, then the array opens with count 1; 1 is
// stored as text, the comma makes count 2 and the null is dropped. The closing bracket makes an
// array of capacity 2 with one element and puts it under a; the closing brace makes the dictionary
// the root.
bool Reader::Parse(UnknownPtr& root, bool& rootIsArray, bool& rootIsObject) {
  std::u16string text;
  for (;;) {
    SkipSpace();
    const int c = Peek();
    if (c == -1) return false;
    ++p_;
    bool opened = false;
    switch (c) {
      case u'n':
        if (!Expect(u"ull")) return false;
        Put(UnknownPtr(), false, false);
        break;
      case u't':
        if (!Expect(u"rue")) return false;
        Put(MakeText(u"true"), false, false);
        break;
      case u'f':
        if (!Expect(u"alse")) return false;
        Put(MakeText(u"false"), false, false);
        break;
      case u'"':
        if (!ParseString(text)) return false;
        Put(MakeText(text), false, false);
        break;
      case u'[':
      case u'{': {
        if (open_.size() >= kMaxDepth) return false;
        const bool isArray = c == u'[';
        // Empty containers are finished here, because the loop would otherwise expect a value and
        // refuse the bracket. That refusal is also what makes [1,] fail.
        SkipSpace();
        if (Peek() == (isArray ? u']' : u'}')) {
          ++p_;
          if (isArray) {
            Put(UnknownPtr(MakeArray(0).Get()), true, false);
          } else {
            Put(UnknownPtr(MakeDictionary().Get()), false, true);
          }
          break;
        }
        OpenContainer open;
        open.isArray = isArray;
        if (!isArray) {
          open.dictionary = MakeDictionary();
          if (!open.dictionary) failed_ = true;
        }
        open_.push_back(std::move(open));
        if (isArray) {
          // The first element is counted on opening and each later one at its comma.
          ++open_.back().count;
        } else if (!OpenMember(open_.back())) {
          return false;
        }
        opened = true;
        break;
      }
      default:
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
          // Steps back to the first character, which ParseNumber needs as the sign or leading
          // digit.
          --p_;
          double number = 0;
          if (!ParseNumber(number)) return false;
          Put(MakeNumber(number, !open_.empty() && open_.back().isArray), false, false);
          break;
        }
        return false;
    }
    // A container just opened needs its first value next, not a comma or a bracket.
    if (opened) continue;

    // After a value: a comma opens the next member, a closing bracket ends the container.
    for (;;) {
      // With nothing left open the root is complete, and whatever follows it stays unread.
      if (open_.empty()) {
        root = std::move(root_);
        rootIsArray = rootIsArray_;
        rootIsObject = rootIsObject_;
        return !failed_;
      }
      OpenContainer& open = open_.back();
      SkipSpace();
      const int next = Peek();
      if (next == u',') {
        ++p_;
        if (open.isArray) {
          ++open.count;
        } else if (!OpenMember(open)) {
          return false;
        }
        break;
      }
      if (next != (open.isArray ? u']' : u'}')) return false;
      ++p_;
      // Taken out and popped before Put, so that the value lands in the parent, whose own key is
      // still waiting for it. The reference open is no longer valid after the pop.
      OpenContainer closed = std::move(open);
      open_.pop_back();
      if (closed.isArray) {
        ComPtr<YzIArray> array = MakeArray(closed.count);
        if (!array) failed_ = true;
        if (array)
          for (const UnknownPtr& element : closed.elements) array->Add(element.Get());
        Put(UnknownPtr(array.Get()), true, false);
      } else {
        Put(UnknownPtr(closed.dictionary.Get()), false, true);
      }
    }
  }
}

}  // namespace

UnknownPtr TJsonValueObjectReader::Read(std::u16string_view text, bool wantArray) {
  if (!serviceCore_) return {};
  Reader reader(text, serviceCore_, localDictionaries_);
  UnknownPtr root;
  bool isArray = false, isObject = false;
  // A root that is text, a number or null sets neither flag and so is refused for both kinds.
  if (!reader.Parse(root, isArray, isObject) || (wantArray ? !isArray : !isObject)) return {};
  return root;
}

ComPtr<YzIDictionary> TJsonValueObjectReader::ReadDictionary(std::u16string_view text) {
  return Read(text, false).As<YzIDictionary>();
}

ComPtr<YzIArray> TJsonValueObjectReader::ReadArray(std::u16string_view text) { return Read(text, true).As<YzIArray>(); }
