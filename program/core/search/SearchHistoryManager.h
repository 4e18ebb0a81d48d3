// The built-in plug-in "SearchHistoryManager": the words the user searched for, newest first, at
// most 50 after every addition. Read from the user settings when made, written back at
// "Client.Finalize" ("before") and emptied by "SearchBar.ClearHistory". UI thread, which
// delivers its events; owns its list, no lock.
#pragma once

#include <string>
#include <vector>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RecentTexts.h"
#include "core_library/YzISearchHistoryManager.h"
#include "platform/com/object.h"

namespace search {

class SearchHistoryManager final
    : public tw::ComObject<SearchHistoryManager, YzISearchHistoryManager, CorePluginPart, YzIEventListener> {
 public:
  static constexpr std::size_t kMostWords = 50;

  SearchHistoryManager();

  STDMETHODIMP AddWord(LPCWSTR word) override;
  STDMETHODIMP RemoveAt(LPCWSTR index) override;
  STDMETHODIMP Clear() override;
  STDMETHODIMP GetWords(YzIStringArray** words) override;
  STDMETHODIMP GetSuggestions(LPCWSTR text, YzIArray** suggestions) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

 private:
  ~SearchHistoryManager() override;

  RecentTexts words_{u"SearchBarHistory", u"SearchCount", kMostWords};
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace search

IUnknown* CreateSearchHistoryManager();
