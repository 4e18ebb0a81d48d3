// The tab manager's recently closed tabs, newest first, and their file "recently-tab.json":
// recorded once the file has been read at start-up, so that a start never writes over the list
// it has not read yet. Part of TabManager, which owns it. UI thread.
#pragma once

#include <deque>
#include <string>

#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"

namespace tab {

class TabManager;

class RecentlyClosedTabs {
 public:
  // The file is the profile's "recently-tab.json" (none without the directory service).
  explicit RecentlyClosedTabs(TabManager& owner);
  RecentlyClosedTabs(const RecentlyClosedTabs&) = delete;
  RecentlyClosedTabs& operator=(const RecentlyClosedTabs&) = delete;

  // Reads the file (but the entries of tabs open again) and starts recording.
  HRESULT LoadRecentlyClosed();
  // Records a tab that closes: not a private group's, an empty page's or an unrestorable one.
  HRESULT PushRecentlyClosed(YzITab* tab);
  // Opens the entry of the tab id (the newest for an empty id) again, in the blank active tab
  // or in a new one; S_FALSE when there is none.
  HRESULT LoadRecentlyTab(const std::u16string& tabId);
  HRESULT ClearRecentlyClosed();
  ComPtr<YzIDictionary> FindRecentlyClosed(const std::u16string& tabId) const;
  const std::deque<ComPtr<YzIDictionary>>& RecentlyClosed() const { return entries_; }
  // The setting's number of entries the file keeps, 50 when unset.
  static UINT RecentlyClosedLimit();
  // Pushes between the two calls write the file once, at the end.
  void BeginBatch() { batching_ = true; }
  void EndBatch();

 private:
  HRESULT Write();

  TabManager& owner_;
  const std::u16string file_;
  std::deque<ComPtr<YzIDictionary>> entries_;
  bool recording_ = false;
  bool batching_ = false;
};

}  // namespace tab
