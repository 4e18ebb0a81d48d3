/*
 * Keeps serialized records of closed tabs in a deque, newest first, and mirrors them to a JSON
 * file as the array "LastClosedTab". Loading appends the saved entries and turns recording on;
 * until then a push is refused with S_FALSE. An accepted push goes to the front, trims the tail
 * and rewrites the whole file, unless a batch is open, whose end writes once. Reopening takes an
 * entry out of the deque and feeds it to the blank active tab or to a new one. The limit is read
 * from the settings at each use, so a change counts from the next push or write.
 */
#include "TabRecentlyClosed.h"

#include <algorithm>
#include <set>

#include "TabController.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/YzIDirectoryService.h"

namespace tab {

namespace {

// Empty without a settings folder: a bare name would be written in whatever folder the process
// was started from.
std::u16string RecentlyClosedFile() {
  const auto folder =
      FindDirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.setting.client");
  if (!folder || folder->empty()) return {};
  return JoinPath(*folder, {u"recently-tab.json"});
}

}  // namespace

// The path is worked out once, here. When it is empty, loading skips the read and Write returns
// E_FAIL, while the list in memory still works.
RecentlyClosedTabs::RecentlyClosedTabs(TabManager& owner) : owner_(owner), file_(RecentlyClosedFile()) {}

UINT RecentlyClosedTabs::RecentlyClosedLimit() {
  bool ok = false;
  UINT limit = ParseUnsigned32(ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                               u"client.RecentlyHistoryManagerSetting-ItemMax"),
                               &ok);
  // A setting of 0 that parses is kept as 0: nothing is then read at load and the file is written
  // with an empty array.
  return ok ? limit : 50;
}

HRESULT RecentlyClosedTabs::LoadRecentlyClosed() {
  UINT limit = RecentlyClosedLimit();
  if (limit > 0 && !file_.empty()) {
    auto root = ComPtr<YzIDictionary>::FromHolder(ParseJsonToDictionary(ReadUtf8TextFile(file_.c_str())));
    // The restored session's tabs wait for their browsers: they are open all the same.
    std::set<std::u16string> open;
    for (auto* list : {&owner_.TabList(), &owner_.WaitingList()})
      for (auto& tab : *list) open.insert(tab->IdText());
    // Entries of open tabs are skipped below, and the cap makes room for as many again: with a
    // limit of 50 and 3 open tabs up to 53 entries stay in memory, of which Write saves the first
    // 50.
    std::size_t most = std::size_t(limit) + open.size();
    VisitArray(ArrayIn(root.Get(), u"LastClosedTab").Get(), [&](IUnknown* item) {
      auto entry = UnknownPtr(item).As<YzIDictionary>();
      if (!entry || entries_.size() >= most) return;
      if (open.count(TextIn(entry.Get(), u"tab-id"))) return;
      entries_.push_back(entry);
    });
  }
  // Set even when there was no file or the limit is 0, since otherwise no later close would be
  // recorded.
  recording_ = true;
  return S_OK;
}

HRESULT RecentlyClosedTabs::Write() {
  if (file_.empty()) return E_FAIL;
  UINT limit = RecentlyClosedLimit();
  auto entries = YziArray::Create();
  auto root = YziDictionary::Create();
  if (!entries || !root) return E_OUTOFMEMORY;
  // The newest entries are at the front, so a list longer than the limit loses its oldest ones in
  // the file.
  for (std::size_t i = 0; i < entries_.size() && i < limit; ++i) entries->Add(entries_[i].Get());
  root->SetValue(u"LastClosedTab", entries.Get());
  return SaveValueAsJsonFile(file_.c_str(), root.Get()) ? S_OK : E_FAIL;
}

HRESULT RecentlyClosedTabs::PushRecentlyClosed(YzITab* tab) {
  if (!recording_ || !tab) return S_FALSE;
  Tab* own = owner_.FindTabObject(tab);
  if (!own) return S_FALSE;
  if (YzITabGroup* group = own->Group(); group && GroupText(group, u"private") == u"true") return S_FALSE;
  std::u16string title = TabText(tab, u"title"), uri = TabText(tab, u"uri");
  if (uri.empty() || uri == u"http://" || (title == u"about:blank" && uri == u"about:blank")) return S_FALSE;
  if (TabText(tab, u"restorable") == u"false") return S_FALSE;
  // Serialized before the list is touched: a failure leaves the entries as they were.
  auto saved = own->Serialize();
  if (!saved) return E_FAIL;
  entries_.push_front(saved);
  // The loader keeps the limit plus the open tabs; memory keeps no more either.
  std::size_t most = std::size_t(RecentlyClosedLimit()) + owner_.TabList().size() + owner_.WaitingList().size();
  while (entries_.size() > most) entries_.pop_back();
  if (batching_) return S_OK;
  // The result is dropped on purpose of the return value: the entry is in memory either way, so a
  // failed save does not fail the push.
  Write();
  return S_OK;
}

ComPtr<YzIDictionary> RecentlyClosedTabs::FindRecentlyClosed(const std::u16string& tabId) const {
  for (auto& entry : entries_)
    if (TextIn(entry.Get(), u"tab-id") == tabId) return entry;
  return {};
}

HRESULT RecentlyClosedTabs::LoadRecentlyTab(const std::u16string& tabId) {
  TabController* controller = owner_.Controller();
  // Checked before an entry is taken out, so a call without a controller leaves the list as it
  // was.
  if (entries_.empty() || !controller) return S_FALSE;
  ComPtr<YzIDictionary> entry;
  if (tabId.empty()) {
    entry = entries_.front();
    entries_.pop_front();
  } else {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const ComPtr<YzIDictionary>& e) { return TextIn(e.Get(), u"tab-id") == tabId; });
    if (it == entries_.end()) return S_FALSE;
    entry = *it;
    entries_.erase(it);
  }
  // Holds the manager, and with it this object, while listeners and the creation of the tab run.
  ComPtr<TabManager> keep(&owner_);
  owner_.Announce(true, u"LoadRecentlyTab", nullptr, nullptr);
  // From here the entry carries no id, so the tab filled from it does not find the closed tab's id
  // there.
  entry->Remove(u"tab-id");
  ComPtr<YzITab> active;
  // The active tab is reused only when it shows the blank page and its navigation is not locked;
  // otherwise a new tab is made below.
  if (SUCCEEDED(owner_.GetActiveTab(active.Put())) && active && TabText(active.Get(), u"uri") == u"about:blank" &&
      controller->IsNavigationLocked(active.Get()) != S_OK) {
    if (Tab* own = owner_.FindTabObject(active.Get())) {
      controller->SuspendTab(active.Get());
      SetTabText(active.Get(), u"uri", TextIn(entry.Get(), u"uri"));
      SetTabText(active.Get(), u"init-browser-guid", TextIn(entry.Get(), u"init-browser-guid"));
      own->Deserialize(entry.Get());
      // Asked for last, when the tab already holds the restored address and browser guid.
      controller->EnsureBrowserExists(active.Get());
      return S_OK;
    }
  }
  ComPtr<YzITabGroup> group;
  if (FAILED(owner_.GetCurrentGroupOrFirst(group.Put())) || !group) return E_FAIL;
  ComPtr<YzITab> made;
  HRESULT hr = owner_.CreateTabFromRecord(group.Get(), nullptr, entry.Get(), true, made.Put());
  owner_.Announce(false, u"LoadRecentlyTab", nullptr, nullptr);
  return hr;
}

HRESULT RecentlyClosedTabs::ClearRecentlyClosed() {
  entries_.clear();
  // Writes the empty list at once, batch or not; without a file the result is E_FAIL although
  // memory has been cleared.
  return Write();
}

void RecentlyClosedTabs::EndBatch() {
  batching_ = false;
  if (recording_) Write();
}

}  // namespace tab
