// The engine's record of its browsers: each live browser by its key, the engine tab each one is
// bound to (0 while it waits for the answer that names its tab), the keys whose engine tab was
// asked for, and the browser each frame shows. Thread: any for the tab ids and keys (the
// listener threads read them, under the table's lock); the UI thread for the rest. Owned by
// ChromiumEngine; borrows the browsers, which leave the table when they go.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "core_library/RefHolder.h"

class ChromiumBrowser;

class EngineBrowserTable {
 public:
  // 0 for a browser without an engine tab.
  uint32_t TabIdOf(ChromiumBrowser* browser) const;
  // The browser has an entry, bound or waiting.
  bool HasEntry(ChromiumBrowser* browser) const;
  void Bind(ChromiumBrowser* browser, uint32_t tabId);
  void Unbind(ChromiumBrowser* browser);
  // Unbinds every browser that `pick` chooses; `pick` runs under the table's lock.
  void UnbindIf(const std::function<bool(ChromiumBrowser*)>& pick);
  void UnbindAll();
  ComPtr<ChromiumBrowser> FindByTabId(uint32_t tabId) const;
  ChromiumBrowser* FindByKey(uint32_t key) const;
  // The browsers with an entry, bound or waiting.
  std::vector<ChromiumBrowser*> EntryBrowsers() const;
  // Every live browser this table has seen.
  std::vector<ChromiumBrowser*> AllBrowsers() const;
  // Some browser still waits for its engine tab.
  bool AnyWaiting() const;
  // A browser that goes leaves every table.
  void Forget(ChromiumBrowser* browser);

  // --- engine tabs asked for (UI thread) ---
  void AddRequest(uint32_t key) { requestedTabs_.insert(key); }
  bool HasRequest(uint32_t key) const { return requestedTabs_.count(key) != 0; }
  void DropRequest(uint32_t key) { requestedTabs_.erase(key); }
  void ClearRequests() { requestedTabs_.clear(); }

  // --- the browser each frame shows (UI thread) ---
  void SetShown(int frame, ChromiumBrowser* browser) { shownOfFrame_[frame] = browser; }
  ChromiumBrowser* ShownOf(int frame) const;
  void ClearShown() { shownOfFrame_.clear(); }

 private:
  // The caller holds lock_.
  void UnbindLocked(ChromiumBrowser* browser);

  mutable std::recursive_mutex lock_;
  std::unordered_map<ChromiumBrowser*, uint32_t> tabIdOfBrowser_;        // under lock_
  std::unordered_multimap<uint32_t, ChromiumBrowser*> browsersByTabId_;  // the same pairs, under lock_
  std::unordered_map<uint32_t, ChromiumBrowser*> browsersByKey_;         // under lock_
  std::set<uint32_t> requestedTabs_;
  std::map<int, ChromiumBrowser*> shownOfFrame_;
};
