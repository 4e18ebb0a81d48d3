#include "TabSessionRecord.h"

#include <cstdint>
#include <cstring>

#include "TabModelSupport.h"
#include "core_library/ValueConversions.h"

namespace tab {
namespace {

std::uint64_t UnitsAt(const char16_t* text) {
  std::uint64_t units;
  std::memcpy(&units, text, sizeof units);
  return units;
}

// Equal texts, compared as their bytes. A record's keys and most of its shared texts are a
// few dozen units: compared in place, four at a time (the last four overlapping the ones
// before), where a call of the library's comparison for each cost more than the comparison.
bool SameUnits(std::u16string_view a, std::u16string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  if (size < 4) return size == 0 || (a[0] == b[0] && a[size - 1] == b[size - 1] && a[size / 2] == b[size / 2]);
  if (size > 64) return std::memcmp(a.data(), b.data(), size * sizeof(char16_t)) == 0;
  for (std::size_t i = 0; i + 4 < size; i += 4)
    if (UnitsAt(a.data() + i) != UnitsAt(b.data() + i)) return false;
  return UnitsAt(a.data() + size - 4) == UnitsAt(b.data() + size - 4);
}

// The property a history member is kept under; null for any other member.
const char16_t* HistoryProperty(std::u16string_view key) {
  static constexpr std::u16string_view kBack = u"back-history", kForward = u"forward-history";
  if (SameUnits(key, kBack)) return u"__back-history";
  if (SameUnits(key, kForward)) return u"__forward-history";
  return nullptr;
}

constexpr const char16_t* kHistoryKeys[] = {u"back-history", u"forward-history"};

VariantPtr HistoryVariant(IUnknown* history) { return VariantPtr(YziVariant::Create(YziVariant::Value(history))); }

UnknownPtr ValueObjectOf(const WideJsonValue& member) { return UnknownPtr::Adopt(JsonMemberToValueObject(member)); }

// The text variant a member's value object gives, made without the object where it is text.
VariantPtr JsonTextVariant(std::u16string_view key, const WideJsonValue& member, SharedTextVariants* shared) {
  if (const std::u16string* text = member.GetPayload<std::u16string>())
    return shared ? shared->Get(key, *text) : TextVariant(*text);
  if (member.IsBool()) return TextVariant(member.BoolValue() ? u"true" : u"false");
  return ValueTextVariant(ValueObjectOf(member).Get());
}

}  // namespace

VariantPtr SharedTextVariants::Get(std::u16string_view key, std::u16string_view text) {
  for (Entry& entry : entries_)
    if (SameUnits(entry.key, key)) {
      if (entry.hits == 0 && entry.misses >= kMostMisses) return TextVariant(text);
      if (entry.variant && SameUnits(entry.text, text)) {
        ++entry.hits;
      } else {
        ++entry.misses;
        entry.variant = TextVariant(text);
        entry.text.assign(text);
      }
      return entry.variant;
    }
  VariantPtr made = TextVariant(text);
  if (entries_.size() < kMostKeys) entries_.push_back(Entry{std::u16string(key), std::u16string(text), made});
  return made;
}

std::u16string SavedTabRecord::Text(std::u16string_view key) const {
  if (object_) return SavedText(*object_, key);
  UnknownPtr value;
  const std::u16string name(key);
  if (!dictionary_ || FAILED(dictionary_->GetValue(name.c_str(), value.Put())) || !value) return {};
  return ValueText(value.Get());
}

void SavedTabRecord::SetText(const char16_t* key, std::u16string_view text) {
  if (object_) (*object_)[std::u16string(key)] = WideJsonValue::FromString(std::u16string(text));
  else if (dictionary_) dictionary_->SetValue(key, StringPtr::Adopt(YziString::FromStdString(std::u16string(text))).Get());
}

void SavedTabRecord::Remove(const char16_t* key) {
  if (object_) object_->erase(key);
  else if (dictionary_) dictionary_->Remove(key);
}

void SavedTabRecord::VisitProperties(Members which,
                                     const std::function<void(std::u16string_view, VariantPtr)>& visit) const {
  if (object_) VisitObject(which, visit);
  else if (dictionary_) VisitDictionary(which, visit);
}

void SavedTabRecord::VisitDictionary(Members which,
                                     const std::function<void(std::u16string_view, VariantPtr)>& visit) const {
  if (which == Members::kHistory) {
    for (const char16_t* key : kHistoryKeys) {
      UnknownPtr history;
      if (SUCCEEDED(dictionary_->GetValue(key, history.Put())) && history)
        visit(HistoryProperty(key), HistoryVariant(history.Get()));
    }
    return;
  }
  const auto each = [&](const CStringW& key, IUnknown* value) {
    const std::u16string_view name(key.GetString(), std::size_t(key.GetLength()));
    if (const char16_t* history = HistoryProperty(name)) {
      if (which == Members::kAll) visit(history, HistoryVariant(value));
      return;
    }
    visit(name, ValueTextVariant(value));
  };
  // A record of the core's own is read in place: storing into a tab changes no record.
  if (const auto* own = dynamic_cast<const YziDictionary*>(dictionary_)) own->ReadEntries(each);
  else ::VisitDictionary(dictionary_, each);
}

void SavedTabRecord::VisitObject(Members which, const std::function<void(std::u16string_view, VariantPtr)>& visit) const {
  if (which == Members::kHistory) {
    for (const char16_t* key : kHistoryKeys)
      if (const WideJsonValue* history = JsonMember(*object_, key); history && !history->IsNull())
        visit(HistoryProperty(key), HistoryVariant(ValueObjectOf(*history).Get()));
    return;
  }
  for (const auto& [key, member] : *object_) {
    // The value objects hold no member for a JSON null.
    if (member.IsNull()) continue;
    if (const char16_t* history = HistoryProperty(key.View())) {
      if (which == Members::kAll) visit(history, HistoryVariant(ValueObjectOf(member).Get()));
      continue;
    }
    visit(key.View(), JsonTextVariant(key.View(), member, shared_));
  }
}

std::u16string JsonMemberText(const WideJsonValue& member) {
  if (const std::u16string* text = member.GetPayload<std::u16string>()) return *text;
  if (member.IsBool()) return member.BoolValue() ? u"true" : u"false";
  if (member.IsNull()) return {};
  return ValueText(ValueObjectOf(member).Get());
}

bool JsonMemberStringText(const WideJsonValue& member, std::u16string_view& text) {
  text = {};
  if (member.IsNull()) return false;
  if (const std::u16string* held = member.GetPayload<std::u16string>()) text = *held;
  else if (member.IsBool()) text = member.BoolValue() ? u"true" : u"false";
  return true;
}

std::u16string SavedText(const WideJsonObject& object, std::u16string_view key) {
  const WideJsonValue* member = JsonMember(object, key);
  return member ? JsonMemberText(*member) : std::u16string();
}

WideJsonArray* SavedArray(WideJsonObject& object, std::u16string_view key) {
  WideJsonValue* member = JsonMember(object, key);
  return member ? member->GetPayload<WideJsonArray>() : nullptr;
}

const WideJsonArray* SavedArray(const WideJsonObject& object, std::u16string_view key) {
  const WideJsonValue* member = JsonMember(object, key);
  return member ? member->GetPayload<WideJsonArray>() : nullptr;
}

const WideJsonValue* JsonMember(const WideJsonObject& object, std::u16string_view key) {
  // A saved record has a handful of members, mostly told apart by their length: a scan of them
  // costs less than the search by halves, which compares the texts at every step.
  for (const auto& member : object)
    if (SameUnits(member.first.View(), key)) return &member.second;
  return nullptr;
}

WideJsonValue* JsonMember(WideJsonObject& object, std::u16string_view key) {
  return const_cast<WideJsonValue*>(JsonMember(static_cast<const WideJsonObject&>(object), key));
}

}  // namespace tab
