// How the legacy engine manager turns a request template and search words into an address and
// opens it: its own placeholders ("{1}" to "{9}", "{all}", "{searchTerms}", "{ex}"), the form
// encoding of the words by the Encode code, POST requests, and the placement of the result in a
// new tab (in the search-result group when asked) or in the active tab. UI thread; the last
// new-tab search is remembered for the process.
#pragma once

#include <string>

#include "ombrixlib/YIBrowser.h"

namespace legacy_search {

// The text in the form of the Encode code: unchanged for 0, form-escaped EUC-JP, UTF-8 or ANSI
// bytes for 16, 256 and 4096, empty for any other code.
std::u16string LegacyEncode(const std::u16string& text, LONG encode);

// The request with its placeholders replaced: the keyword cut to 255 characters and split at
// every space and ideographic space, each word encoded; the choice encoded too when asked. A
// request of a single token gets the words appended.
std::u16string BuildLegacyAddress(const std::u16string& request, const std::u16string& keyword,
                                  const std::u16string& choice, LONG encode, bool encodeChoice);

struct LegacyOpening {
  UINT method = 0;  // 0 GET, else POST
  bool newTab = false;
  bool activate = false;
  std::u16string keyword;      // for the search-result group's title
  std::u16string fromTabGuid;  // the tab the search came from, when known
};

// Opens the built address; the old-interface window of the tab it went to, with a reference
// for the caller, or null. A new-tab search of the same address within 500 ms of the last one
// opens nothing.
YIWindow* OpenLegacySearch(const std::u16string& built, const LegacyOpening& opening);

}  // namespace legacy_search
