#include "SearchEngineRecord.h"

#include "core_library/Settings.h"
#include "core_library/ValueConversions.h"
#include "platform/utf16.h"

namespace search {
namespace {

// Digits only, as the stored numbers are written; anything else reads as 0.
DWORD UnsignedOrZero(const std::u16string& text) {
  if (text.empty() || text.size() > 10) return 0;
  unsigned long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + unsigned(c - u'0');
  }
  return value > 0xFFFFFFFFull ? 0 : DWORD(value);
}

}  // namespace

std::u16string ItemKey(std::size_t index) {
  return tw::WideFormat(u"client.SearchBarSetting-Item%d", int(index));
}

std::u16string DictionaryText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

SearchEngineRecord RecordFromDictionary(YzIStringDictionary* dictionary) {
  SearchEngineRecord record;
  record.guid = DictionaryText(dictionary, u"Guid");
  record.actionName = DictionaryText(dictionary, u"ActionName");
  record.name = DictionaryText(dictionary, u"Name");
  record.request = DictionaryText(dictionary, u"Request");
  record.icon = DictionaryText(dictionary, u"Icon");
  record.shortcut = DictionaryText(dictionary, u"Shortcut");
  record.method = UnsignedOrZero(DictionaryText(dictionary, u"Method"));
  record.encode = UnsignedOrZero(DictionaryText(dictionary, u"Encode"));
  record.embed = DictionaryText(dictionary, u"Embed") == u"true";
  record.smartSearch = DictionaryText(dictionary, u"SmartSearch") == u"true";
  return record;
}

ComPtr<YziStringDictionary> RecordToDictionary(const SearchEngineRecord& record) {
  auto dictionary = YziStringDictionary::Create();
  if (!dictionary) return {};
  const std::pair<LPCWSTR, std::u16string> entries[] = {
      {u"Guid", record.guid},
      {u"ActionName", record.actionName},
      {u"Name", record.name},
      {u"Request", record.request},
      {u"Icon", record.icon},
      {u"Shortcut", record.shortcut},
      {u"Method", tw::WideFormat(u"%lu", static_cast<unsigned long>(record.method))},
      {u"Encode", tw::WideFormat(u"%lu", static_cast<unsigned long>(record.encode))},
      {u"Embed", record.embed ? u"true" : u"false"},
      {u"SmartSearch", record.smartSearch ? u"true" : u"false"},
  };
  for (const auto& [key, value] : entries) dictionary->SetValue(key, value.c_str());
  return dictionary;
}

ComPtr<YzIStringDictionary> ParseEngineItem(const std::u16string& text) {
  if (text.empty()) return {};
  try {
    return ComPtr<YzIStringDictionary>::FromHolder(PtreeJsonTextToValue(text));
  } catch (...) {
    // A hand-edited or damaged item is skipped, as a missing one is.
    return {};
  }
}

std::vector<ComPtr<YzIStringDictionary>> ReadStoredEngines(YzIPropertyService* properties, bool countFromUserOnly) {
  std::vector<ComPtr<YzIStringDictionary>> items;
  if (!properties) return items;
  const long long count =
      ReadSettingNumber(properties, kCountKey, 0, countFromUserOnly ? SettingLayer::User : SettingLayer::Both);
  for (long long i = 0; i < count; ++i) {
    const std::optional<std::u16string> text = FindSettingText(properties, ItemKey(std::size_t(i)).c_str());
    if (!text) continue;
    if (auto item = ParseEngineItem(*text)) items.push_back(std::move(item));
  }
  return items;
}

}  // namespace search
