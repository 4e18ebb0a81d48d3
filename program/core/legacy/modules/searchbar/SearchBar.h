// SearchBar: the search providers pages offer. It fetches the OpenSearch descriptions a page's
// link elements announce and records them on the tabs that show the page (the legacy browser's
// "OpenSearch" value), and runs the requests of old-interface code to add a provider (from a
// description address, or a name with a ready template), each ending in a confirmation and a
// new engine of the legacy engine list. UI thread; owns the bar's engine list and description
// cache.
#pragma once

#include <map>
#include <string>

#include "modules/searchbar/OpenSearchCache.h"
#include "modules/searchbar/SearchBarEngineList.h"

class YIBrowser;
class YIValueArray;

// The template with the parameters appended: '&' after a template that already has a query,
// names and values percent-encoded (UTF-8), except a value that is exactly one placeholder
// ("{searchTerms}"), which the search run fills in.
std::u16string BuildProviderRequest(const std::u16string& searchTemplate,
                                    const std::multimap<std::u16string, std::u16string>& parameters);
// The engine encoding of an OpenSearch input encoding: 16 EUC-JP, 4096 Shift_JIS, else 256 UTF-8.
LONG EncodingOfInputEncoding(const std::u16string& inputEncoding);

class SearchBar {
 public:
  SearchBar();
  ~SearchBar();
  SearchBar(const SearchBar&) = delete;
  SearchBar& operator=(const SearchBar&) = delete;

  // The process's bar, while one lives.
  static SearchBar* Current();

  // Each value of `links` holds the attributes of one link element of the browser's page.
  bool OnPageLinks(YIBrowser* browser, YIValueArray* links);
  // A description loaded for the page at the location: appended to the "OpenSearch" value of
  // every tab that shows it.
  void OnSearchProviderLoaded(YOpenSearchItemData* item, const std::u16string& location);
  bool AddSearchProviderFromUrl(const std::u16string& address);
  bool AddSearchProviderDirect(const std::u16string& name, const std::u16string& searchTemplate,
                               const std::u16string& icon);

  SearchBarEngineList& Engines() { return engines_; }
  OpenSearchCache& Cache() { return cache_; }

  // The new engine of the item, added to the lists and saved; null when none was made.
  ComPtr<YISearchEngine> InstallSearchProvider(YOpenSearchItemData* item);

 private:
  // True when the user was told that the provider exists, or agreed to add it and it was added.
  bool ConfirmSearchProvider(YOpenSearchItemData* item);
  bool IsAlreadyAdded(YOpenSearchItemData* item);

  SearchBarEngineList engines_;
  OpenSearchCache cache_;
};
