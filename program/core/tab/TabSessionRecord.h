// A saved tab's record as the tab model reads it: a dictionary of value objects (a record a
// caller hands over, a recently closed tab's), or an object of the session file's parsed tree,
// read in place. A session of a thousand tabs made a value object of every record and text
// first, only to read them once into the tabs and drop them. Both kinds read alike: a member
// of the tree gives what the value object made of it would give. UI thread; borrows the record.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/WideJsonValue.h"

class YzIDictionary;

namespace tab {

// The text variants of one load, shared by the tabs that hold the same text under a key: a
// variant never changes, and most tabs of a session have the same engine and refresh texts.
class SharedTextVariants {
 public:
  VariantPtr Get(std::u16string_view key, std::u16string_view text);

 private:
  struct Entry {
    std::u16string key, text;
    VariantPtr variant;
    std::size_t hits = 0, misses = 0;
  };
  // A key whose texts differ from tab to tab (an address, a title) is no longer compared after
  // this many misses without a hit.
  static constexpr std::size_t kMostMisses = 8;
  // The keys a record has are few; past this many, texts are not shared.
  static constexpr std::size_t kMostKeys = 32;
  std::vector<Entry> entries_;
};

class SavedTabRecord {
 public:
  // Which members a visit gives.
  enum class Members { kAll, kHistory, kOthers };

  explicit SavedTabRecord(YzIDictionary* record) : dictionary_(record) {}
  // An object of a tree that ParseJsonToObjectTree read, whose texts hold no NUL: they are read
  // whole.
  // `shared`, when given, lends the texts of the load's earlier records.
  explicit SavedTabRecord(WideJsonObject& record, SharedTextVariants* shared = nullptr)
      : object_(&record), shared_(shared) {}

  // The member's text, as ValueText gives it of the member's value object; empty when missing.
  std::u16string Text(std::u16string_view key) const;
  void SetText(const char16_t* key, std::u16string_view text);
  void Remove(const char16_t* key);
  // Each member as a tab stores it, in key order: the back and forward history as a variant of
  // the history's value object, any other member as a text variant of its text.
  void VisitProperties(Members which, const std::function<void(std::u16string_view key, VariantPtr value)>& visit) const;

 private:
  void VisitDictionary(Members which, const std::function<void(std::u16string_view, VariantPtr)>& visit) const;
  void VisitObject(Members which, const std::function<void(std::u16string_view, VariantPtr)>& visit) const;

  YzIDictionary* dictionary_ = nullptr;
  WideJsonObject* object_ = nullptr;
  SharedTextVariants* shared_ = nullptr;
};

// For the members of such a tree: the text ValueText gives of the value object that the member
// stands for (a string as it is, a JSON null as none).
std::u16string JsonMemberText(const WideJsonValue& member);
// The member's text when it is a string object (a boolean is one too), none for a JSON null,
// else the empty text: what a group keeps of each member of its saved object.
bool JsonMemberStringText(const WideJsonValue& member, std::u16string_view& text);
// A member of a saved object as TextIn and ArrayIn read a dictionary: its text, or its array;
// empty or null when it is missing or of another kind.
std::u16string SavedText(const WideJsonObject& object, std::u16string_view key);
WideJsonArray* SavedArray(WideJsonObject& object, std::u16string_view key);
const WideJsonArray* SavedArray(const WideJsonObject& object, std::u16string_view key);
// The object's member; null when it is missing.
const WideJsonValue* JsonMember(const WideJsonObject& object, std::u16string_view key);
WideJsonValue* JsonMember(WideJsonObject& object, std::u16string_view key);
// The same for a key written out, whose length is known without a count of its units.
template <std::size_t N>
const WideJsonValue* JsonMember(const WideJsonObject& object, const char16_t (&key)[N]) {
  return JsonMember(object, std::u16string_view(key, N - 1));
}
template <std::size_t N>
WideJsonValue* JsonMember(WideJsonObject& object, const char16_t (&key)[N]) {
  return JsonMember(object, std::u16string_view(key, N - 1));
}

}  // namespace tab
