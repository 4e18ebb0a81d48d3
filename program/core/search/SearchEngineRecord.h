// One search engine as the search plug-ins keep it, its dictionary forms, and the reading of the
// engine list that the user settings hold as `client.SearchBarSetting-Count` and one JSON
// object per engine in `client.SearchBarSetting-Item%d`. No state; UI thread.
#pragma once

#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIServices.h"

namespace search {

inline constexpr char16_t kCountKey[] = u"client.SearchBarSetting-Count";
inline constexpr char16_t kDefaultEngineAction[] = u"TarnwickSearch";
inline constexpr char16_t kBuiltInEngineGuid[] = u"{49C21CFA-639D-47DE-9642-E6EA065A4E2B}";

struct SearchEngineRecord {
  std::u16string guid, actionName, name, request, icon, shortcut, security;
  DWORD method = 0;
  DWORD encode = 0;
  bool embed = false;
  bool smartSearch = false;
};

std::u16string ItemKey(std::size_t index);
// The dictionary's text of the key; empty when it has none.
std::u16string DictionaryText(YzIStringDictionary* dictionary, LPCWSTR key);
// The record of an engine's dictionary: missing texts empty, Method and Encode as unsigned
// decimals (0 when not a number), the flags true only for "true". The Guid as it is written.
SearchEngineRecord RecordFromDictionary(YzIStringDictionary* dictionary);
// "Guid", the texts, "Method" and "Encode" as decimals, "Embed" and "SmartSearch" as
// "true"/"false".
ComPtr<YziStringDictionary> RecordToDictionary(const SearchEngineRecord& record);
// The stored item's dictionary; null when it is missing or no JSON object.
ComPtr<YzIStringDictionary> ParseEngineItem(const std::u16string& text);

// The stored engines in index order from 0 to Count - 1, the Count read from `countLayer`, each
// item from the user value else the default; missing and unreadable items are left out.
std::vector<ComPtr<YzIStringDictionary>> ReadStoredEngines(YzIPropertyService* properties, bool countFromUserOnly);

}  // namespace search
