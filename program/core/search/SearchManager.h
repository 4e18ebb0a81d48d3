// The built-in plug-in "SearchManager": runs a search with an engine of the legacy engine
// manager (asked for through "SearchManagerHelper.QueryEngineInfo") and opens its address in a
// tab, relays the find-in-page commands as events, and keeps its own copy of the engine list
// with the built-in default engine. UI thread, which delivers its events; the list's lock guards
// the map and the order.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "SearchEngineRecord.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace search {

// The installation's default search provider: its address up to the first "/" after the host,
// and its channel values for typed and for smart (selection) searches.
inline constexpr char16_t kDefaultProviderAddress[] = u"https://search.ombrix.example/";
inline constexpr char16_t kNormalChannel[] = u"channel=tw_typed";
inline constexpr char16_t kSmartChannel[] = u"channel=tw_smart";

// The engine the browser ships as its default, with the overrides of "central.ini" applied.
SearchEngineRecord BuiltInDefaultEngine(YzIPropertyService* properties);

class SearchManager final
    : public tw::ComObject<SearchManager, YzISearchManager, YzIEventListener, CorePluginPart> {
 public:
  SearchManager();

  STDMETHODIMP Search(LPCWSTR id, LPCWSTR words, YzIStringDictionary* parameters) override;
  STDMETHODIMP AddSearchProvider(LPCWSTR uri) override;
  STDMETHODIMP AddEngine(YzIStringDictionary* engine) override;
  STDMETHODIMP GetSearchEngineList(YzIStringArray** list) override;
  STDMETHODIMP GetEngines(LPCWSTR property, LPCWSTR value, YzIStringArray** guids) override;
  STDMETHODIMP GetEngine(LPCWSTR guid, YzIStringDictionary** engine) override;

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;

 private:
  ~SearchManager() override;

  // The search (SearchManagerSearch.cpp).
  HRESULT FireFindCommand(LPCWSTR eventName, const std::u16string& words, YzIStringDictionary* parameters);
  HRESULT DefaultEngineSearch(const std::u16string& words, YzIStringDictionary* parameters);
  HRESULT RunSearch(const SearchEngineRecord& engine, const std::u16string& words, YzIStringDictionary* parameters);

  // The list (SearchManagerEngines.cpp).
  void LoadEngines();
  void EnsureDefaultEngine();
  // Adds the record unless its Guid is there; the caller holds the lock.
  void InsertRecord(SearchEngineRecord record, bool atFront);
  // False without PropertyService.
  bool SaveEngines();
  void NotifyEngineAdded(const std::u16string& guid);

  std::mutex lock_;
  std::map<std::u16string, SearchEngineRecord> engines_;  // by upper-case Guid
  std::vector<std::u16string> order_;
  ComPtr<EventSubscriptions> subscriptions_;
};

// The engine's Request, method and encoding from the legacy engine manager, through the helper
// event; the error of the firing, or E_FAIL without EventService or three answers.
HRESULT QueryEngineDetails(const std::u16string& actionName, SearchEngineRecord* engine);

// The tab group named "SearchResultGroup", made (and named) when there is none yet; null when
// the controller makes none.
ComPtr<YzITabGroup> SearchResultGroup(YzITabController* controller);

// The Guid in upper case, as the list keys it.
std::u16string UpperText(std::u16string text);

}  // namespace search

IUnknown* CreateSearchManager();
