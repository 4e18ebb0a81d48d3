// SearchBarEngineList: the search bar's own list of legacy engines. It fills itself from the
// legacy engine list ("searchenginemanager.yx") at first use, keeps its order as "Action:" keys
// of the "SearchBarSetting" section, hands new engines to the legacy list, and keeps the
// favicons of its engines when the favicon cache is cleared. UI thread; holds one reference of
// each engine and its event subscription.
#pragma once

#include <string>
#include <vector>

#include "core_library/EventSubscriptions.h"
#include "ombrixlib/YISearchEngineManager.h"

class YIProfileSetting;

inline constexpr char16_t kSearchBarSection[] = u"SearchBarSetting";
inline constexpr char16_t kProductEngineGuid[] = u"{49C21CFA-639D-47DE-9642-E6EA065A4E2B}";

// The legacy engine list, as the legacy client hands it out; null without it.
ComPtr<YISearchEngineManager> LegacyEngineManager();
// The INI profile module with the search bar's section chosen; null without it.
ComPtr<YIProfileSetting> SearchBarProfile();
// The first of "USER0000" to "USER9999" that no engine of the legacy list has; empty when all are
// taken or the list is missing.
std::u16string MakeUserActionName();
// A text an engine hands out through a getter.
std::u16string EngineText(YISearchEngine* engine, void (STDMETHODCALLTYPE YISearchEngine::*getter)(WCHAR**));
// A pre-installable engine made of an engine dictionary of SearchManager; null without one.
ComPtr<YISearchEngine2> EngineFromDictionary(YzIStringDictionary* dictionary);

class SearchBarEngineList {
 public:
  static constexpr int kSavedKeys = 100;

  SearchBarEngineList();
  ~SearchBarEngineList();
  SearchBarEngineList(const SearchBarEngineList&) = delete;
  SearchBarEngineList& operator=(const SearchBarEngineList&) = delete;

  void Clear();
  int GetButtonLimit() const { return buttonLimit_; }
  ComPtr<YISearchEngine> CreateEngine();
  // Before the entry at the index (0 to the count), and into the legacy list.
  void Insert(int index, YISearchEngine* engine);
  // Appended unless an entry has its action name; handed to the legacy list only when that has
  // no engine of the action name, so that adding twice never duplicates it there.
  void Add(YISearchEngine* engine);
  int GetCount();
  // The entry with a new reference; an index outside the list throws std::out_of_range.
  ComPtr<YISearchEngine> GetAt(int index);
  void Remove(int index);
  YIWindow* Search(const WCHAR* actionName, const WCHAR* keyword, const WCHAR* choice, bool newTab, bool activate);
  // The order as "List%d" keys, stale keys after it emptied, then the legacy list's file.
  void Save();
  void LoadAll();
  // The saved order, after the product's engine.
  void Load();
  ComPtr<YISearchEngine> FindByActionName(const std::u16string& name);
  // True when the favicon file is the one kept for an entry's icon.
  bool IsFaviconInUse(const std::u16string& favicon);

 private:
  void Ensure();
  void AddProductEngine(YISearchEngineManager* manager);

  bool loaded_ = false;
  std::vector<ComPtr<YISearchEngine>> entries_;
  int buttonLimit_ = 3;
  ComPtr<EventSubscriptions> subscriptions_;
};
