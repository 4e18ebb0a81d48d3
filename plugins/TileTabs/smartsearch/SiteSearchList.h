// Where the smart search's page-search button sends its words: the site list files (entries of
// a search address and the address patterns of the sites it serves), the search form the page
// declares, or a search address derived from addresses of the same site the tab visited before;
// and the encode code of a character set name. UI thread; the list owns its entries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/RegExpWrap.h"
#include "framework/ServiceCoreWrap.h"

inline constexpr char16_t kSiteSearchListFileName[] = u"site_search_list.json";
// What the client settings folder gets when it has no list: the default engine's own site.
extern const char kDefaultSiteSearchList[];

class TSiteSearchItem {
 public:
  std::u16string Query;   // the search address, with "{searchTerms}" where the words go
  std::u16string Encode;  // the character set of the words
  std::vector<std::u16string> SiteList;
  // Any pattern found anywhere in the address, ignoring case.
  bool IsMatch(const std::u16string& address) const;

 private:
  friend class TSiteSearchList;
  std::vector<ComPtr<IRegExpWrap>> Patterns_;
};

class TSiteSearchList {
 public:
  enum class TReadResult { Missing, Read, ParseError };
  void Clear() { Items_.clear(); }
  // Appends the entries of the file in its order; an entry that cannot be read (no query, a
  // pattern that is no regular expression) is left out. Nothing for a missing file or one that
  // is not JSON.
  TReadResult ReadFile(const std::u16string& path);
  // The base settings folder's list, then the client folder's (written with the default entry
  // first when it is missing); a file that is not JSON is named in a message box owned by
  // `owner` and adds nothing.
  void Load(IServiceCoreWrap* serviceCore, HWND owner);
  // The last entry that serves the address: the client folder's list wins over the base
  // folder's, and later entries over earlier ones.
  const TSiteSearchItem* FindItem(const std::u16string& address) const;
  std::size_t Count() const { return Items_.size(); }

 private:
  std::vector<TSiteSearchItem> Items_;
};

// The site of an address: its host without the first label when that leaves a name with a dot
// ("www.example.com" gives "example.com", "example.com" stays whole).
std::u16string SiteOfAddress(const std::u16string& address);
// The shorter site ends the longer one, ignoring case; two empty sites are not the same.
bool IsSameSite(const std::u16string& site, const std::u16string& other);

struct TPageSearchTemplate {
  std::u16string Request;  // the address with "{searchTerms}" for the words
  std::u16string Words;    // the words the address searched for
};
// A search address made from an address of the active address's site that searched for words
// (its text holds "search" or "cse?", its query a "query", "q", "p", "search" or "s" parameter);
// none otherwise.
std::optional<TPageSearchTemplate> DerivePageSearchTemplate(const std::u16string& address,
                                                            const std::u16string& activeAddress);

// What the page-search target is found from.
struct TPageSearchSources {
  std::u16string ActiveUri;
  std::u16string FormUrl, FormCharset, FormReferrer;  // the tab's "search_form_*" properties
  std::vector<std::u16string> BackHistory;            // newest first, as the browser lists them
};
struct TPageSearchTarget {
  std::u16string Request, Charset;  // both empty when the site cannot be searched
};
// The site list's entry, else the page's own search form, else a derived template. Only an
// http or https address is taken: the page's form and the visited addresses come from pages,
// and the request is opened from the browser's side.
TPageSearchTarget ResolvePageSearchTarget(const TSiteSearchList& list, const TPageSearchSources& sources);
TPageSearchSources ReadPageSearchSources(IServiceCoreWrap* serviceCore);
bool IsWebAddress(const std::u16string& address);

// The core's encode code of a character set name: 16 EUC-JP, 4096 Shift_JIS (and "URL_ENCODE"),
// 256 UTF-8 and any other name.
DWORD EncodeOfCharset(const std::u16string& name);
