// The legacy engine manager's two stores of the engine list: the XML files "<language>_
// SearchEngineList.xml" (the shipped default list and the user's copy) and the numbered user
// settings `client.SearchBarSetting-Item%d`, with the comparisons that keep them in step. The
// engines are OmbrixLib YISearchEngine objects, one reference each. No state; UI thread.
#pragma once

#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"
#include "ombrixlib/YSearchEngine.h"

namespace search_engine_list {

using EngineList = std::vector<ComPtr<YISearchEngine>>;

// What one list file held; `read` is false when the file could not be loaded.
struct EngineFile {
  EngineList engines;
  std::u16string version;
  bool oem = false;
  bool read = false;
};

// The engine's text through one of its getters; empty for none.
std::u16string EngineText(YISearchEngine* engine, void (STDMETHODCALLTYPE YISearchEngine::*getter)(WCHAR**));

EngineFile ReadEngineFile(const std::u16string& path);
// Writes the list as a `SearchEngine` root with the version and one `Engine` per engine; true
// when the file was stored.
bool WriteEngineFile(const std::u16string& path, const EngineList& engines, const std::u16string& version);

// The engine as the JSON object of the user settings (every value a JSON string), with its
// 1-based position as "Order"; a list-type engine's choices go in "ListBox" as a JSON object of
// value to shown text, in choice order.
std::u16string EngineToSettingText(YISearchEngine* engine, std::size_t order);
// A new engine of the stored item's text (its "ListBox" choices included); null for a text that
// is no JSON object.
ComPtr<YISearchEngine> EngineFromSettingText(const std::u16string& text);

// Writes the items from index 0, then the count and the engine-icon folder, into the user layer
// or the defaults layer.
void WriteEnginesToStore(YzIPropertyService* properties, const EngineList& engines, bool defaultsLayer,
                         const std::u16string& iconFolder);
// The stored items as engines in index order; unreadable ones are left out.
EngineList ReadEnginesFromStore(YzIPropertyService* properties);
// True when the stored list is not the one given: another count, an unreadable item, or at one
// index another Guid, Request, Encode, Method, Shortcut or SmartSearch.
bool StoreDiffersFrom(YzIPropertyService* properties, const EngineList& engines);
// True when both lists have the same engines by Guid, Shortcut and SmartSearch, in order.
bool SameEngines(const EngineList& first, const EngineList& second);

// Sets the engine's Guid, ActionName, Name, Request, Icon, Shortcut, Encode, Method and Embed
// from the record's texts of those names, as SearchManager hands out its engines.
void ApplyEngineRecord(YISearchEngine* engine, YzIStringDictionary* record);

// A copy of the fields that the default list renews (no item of choices).
ComPtr<YISearchEngine> CopyEngine(YISearchEngine* engine);
// The first engine of the Guid; null when there is none.
YISearchEngine* FindByGuid(const EngineList& engines, const std::u16string& guid);

}  // namespace search_engine_list
