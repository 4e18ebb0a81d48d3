// A tab's navigation list as the engine reports it: each entry's address and title, and the
// current entry. Owned by its ChromiumBrowser, which moves the current entry for Back, Forward
// and "__hist-pos"; UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A tab's navigation list: each entry's address and title.
using NavigationList = std::vector<std::pair<std::u16string, std::u16string>>;

class BrowserHistory {
 public:
  const NavigationList& Entries() const { return entries_; }
  int Index() const { return index_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  void MoveTo(int index) { index_ = index; }

  // The list and current entry as a whole, as a session or the engine gives them.
  void Replace(NavigationList entries, int index);
  // The engine's word on one entry; false when it names no entry this list can hold.
  bool OnEntryCommitted(int64_t index, int commitType, const std::u16string& url, const std::u16string& title);
  void OnEntryChanged(int64_t index, const std::u16string& url, const std::u16string& title);
  // False for a start that names no entry.
  bool OnListPruned(int64_t start, uint32_t count);
  // The blank start page, when it is the first entry, leaves the list; the current entry stays.
  void DropLeadingBlankPage();

 private:
  NavigationList entries_;
  int index_ = -1;
};
