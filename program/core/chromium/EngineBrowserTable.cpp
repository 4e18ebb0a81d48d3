#include "EngineBrowserTable.h"

#include "ChromiumBrowser.h"

uint32_t EngineBrowserTable::TabIdOf(ChromiumBrowser* browser) const {
  std::lock_guard lock(lock_);
  auto it = tabIdOfBrowser_.find(browser);
  return it == tabIdOfBrowser_.end() ? 0 : it->second;
}

bool EngineBrowserTable::HasEntry(ChromiumBrowser* browser) const {
  std::lock_guard lock(lock_);
  return tabIdOfBrowser_.count(browser) != 0;
}

void EngineBrowserTable::Bind(ChromiumBrowser* browser, uint32_t tabId) {
  std::lock_guard lock(lock_);
  UnbindLocked(browser);
  tabIdOfBrowser_[browser] = tabId;
  browsersByTabId_.emplace(tabId, browser);
  browsersByKey_[browser->Key()] = browser;
}

void EngineBrowserTable::Unbind(ChromiumBrowser* browser) {
  std::lock_guard lock(lock_);
  UnbindLocked(browser);
}

void EngineBrowserTable::UnbindIf(const std::function<bool(ChromiumBrowser*)>& pick) {
  std::lock_guard lock(lock_);
  std::vector<ChromiumBrowser*> picked;
  for (const auto& [browser, tabId] : tabIdOfBrowser_) {
    if (pick(browser)) picked.push_back(browser);
  }
  for (ChromiumBrowser* browser : picked) UnbindLocked(browser);
}

void EngineBrowserTable::UnbindAll() {
  std::lock_guard lock(lock_);
  tabIdOfBrowser_.clear();
  browsersByTabId_.clear();
}

ComPtr<ChromiumBrowser> EngineBrowserTable::FindByTabId(uint32_t tabId) const {
  std::lock_guard lock(lock_);
  // Each engine tab id names one browser; the index answers without a walk of every tab.
  auto it = browsersByTabId_.find(tabId);
  return it != browsersByTabId_.end() && it->second ? ComPtr<ChromiumBrowser>(it->second) : ComPtr<ChromiumBrowser>();
}

ChromiumBrowser* EngineBrowserTable::FindByKey(uint32_t key) const {
  std::lock_guard lock(lock_);
  auto it = browsersByKey_.find(key);
  return it == browsersByKey_.end() ? nullptr : it->second;
}

std::vector<ChromiumBrowser*> EngineBrowserTable::EntryBrowsers() const {
  std::lock_guard lock(lock_);
  std::vector<ChromiumBrowser*> browsers;
  for (const auto& [browser, tabId] : tabIdOfBrowser_) browsers.push_back(browser);
  return browsers;
}

std::vector<ChromiumBrowser*> EngineBrowserTable::AllBrowsers() const {
  std::lock_guard lock(lock_);
  std::vector<ChromiumBrowser*> browsers;
  for (const auto& [key, browser] : browsersByKey_) browsers.push_back(browser);
  return browsers;
}

bool EngineBrowserTable::AnyWaiting() const {
  std::lock_guard lock(lock_);
  for (const auto& [browser, tabId] : tabIdOfBrowser_) {
    if (tabId == 0) return true;
  }
  return false;
}

void EngineBrowserTable::Forget(ChromiumBrowser* browser) {
  {
    std::lock_guard lock(lock_);
    UnbindLocked(browser);
    browsersByKey_.erase(browser->Key());
  }
  requestedTabs_.erase(browser->Key());
  for (auto it = shownOfFrame_.begin(); it != shownOfFrame_.end();) {
    it = it->second == browser ? shownOfFrame_.erase(it) : std::next(it);
  }
}

ChromiumBrowser* EngineBrowserTable::ShownOf(int frame) const {
  auto it = shownOfFrame_.find(frame);
  return it == shownOfFrame_.end() ? nullptr : it->second;
}

void EngineBrowserTable::UnbindLocked(ChromiumBrowser* browser) {
  auto it = tabIdOfBrowser_.find(browser);
  if (it == tabIdOfBrowser_.end()) return;
  auto [first, last] = browsersByTabId_.equal_range(it->second);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == browser) {
      browsersByTabId_.erase(entry);
      break;
    }
  }
  tabIdOfBrowser_.erase(it);
}
