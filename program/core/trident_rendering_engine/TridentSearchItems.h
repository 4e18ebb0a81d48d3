// The search items of a Trident page's context menu: item names that begin with "_" look the
// selected text up (the default engine's web search, a first-hit search, shopping, dictionaries
// and translations between English and Japanese, an encyclopedia, a map, an IT glossary). A
// fixed table gives each row its address prefix and suffix, icon and query encoding; the
// prefixes are settings (`client.IEBrowser-SearchItemPrefix<row>`) with no built-in service, and
// a row without one answers false, so that its menu item can be left out. Row 0 follows the
// default engine of SearchManager. UI thread only; the table is process-wide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class YIWindow;

struct TridentSearchItem {
  // The row 0..12; -1 for the English web search that stands in for row 0 outside Japanese.
  int32_t id = -1;
  std::u16string prefix;
  std::u16string suffix;
  std::u16string icon;
  // 256 UTF-8, 16 EUC-JP, 4096 the ANSI code page, 0 the text as it is.
  int32_t encoding = 0;
};

// The row an item name and selected text give; -1 for a name outside the table.
int GetSearchItemIndex(std::u16string_view name, std::u16string_view text);
// "_EtoJ" and "_JtoE" as the word or the translation form the text calls for; any other name as
// it is.
std::u16string MakeSearchItemName(std::u16string_view name, std::u16string_view text);
// The row's values; false for -1 or a row outside the table.
bool GetSearchItem(int index, TridentSearchItem* item);
// The address of a search for the text: prefix, the encoded text and suffix, the text shortened
// a character at a time until the whole fits in 2084 characters. `used` gets the text searched.
std::u16string BuildSearchAddress(const std::u16string& prefix, const std::u16string& suffix, std::u16string_view text,
                                  int32_t encoding, std::u16string* used = nullptr);
// Opens the search in a tab of the default engine and tells the search bar and its listeners.
bool OpenSearchUrl(const std::u16string& prefix, const std::u16string& suffix, std::u16string_view text,
                   int32_t encoding);
// The search bar of the older interface shows the text, and its search listeners hear of it in
// order; false without the bar.
bool NotifySearchListeners(const std::u16string& text, YIWindow* browser);
// Runs the item for the text: "_Web" through SearchManager when it is there, any other row by its
// address. False for a name outside the table or a row without an address.
bool SearchWithItem(std::u16string_view name, std::u16string_view text);
