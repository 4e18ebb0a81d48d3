// Filtering by a search text typed in romaji (plug-in "MigemoSearchPlugin"): each word also
// matches its kana and kanji writings, and a text matches when it matches every word. Without
// the dictionary the plug-in falls back to a case-insensitive substring test; the side panels
// filter without romaji when the plug-in is missing. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIMigemoSearch : public IUnknown {
 public:
  STDMETHOD(SetSearchText)(LPCWSTR text) = 0;
  // S_OK when the text matches the search text, S_FALSE otherwise.
  STDMETHOD(Match)(LPCWSTR text) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIMigemoSearch, "66DC0BF6-4BEF-4A82-98AD-95873C861ABB")
