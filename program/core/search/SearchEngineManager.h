// The built-in plug-in "SearchEngineManager": its own copy of the stored engine list (one
// record per Request), renewed at every "Option.Closed", and a search with one engine chosen by
// Guid whose address opens in a new tab. UI thread, which delivers its event; no lock.
#pragma once

#include <vector>

#include "SearchEngineRecord.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzISearchEngineManager.h"
#include "platform/com/object.h"

namespace search {

// The template with "1" to "9", "all" and "searchTerms" filled from the keyword and escaped as
// URL text; other names give nothing.
std::u16string ExpandEngineTemplate(const std::u16string& request, const std::u16string& keyword);

class SearchEngineManager final
    : public tw::ComObject<SearchEngineManager, YzISearchEngineManager, CorePluginPart> {
 public:
  SearchEngineManager();

  STDMETHODIMP ReservedQuery(IUnknown* input, IUnknown** result) override;
  STDMETHODIMP ReservedGet(IUnknown** result) override;
  STDMETHODIMP RunSearch(YzIStringDictionary* parameters) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;

  const std::vector<SearchEngineRecord>& Records() const { return records_; }

 private:
  ~SearchEngineManager() override;

  void LoadRecords();

  std::vector<SearchEngineRecord> records_;
  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzIEventListener> listener_;
};

}  // namespace search

IUnknown* CreateSearchEngineManager();
