/*
 * Records visited pages and answers queries about them, with the entries held in store_ and saved
 * as one JSON file. The file is read on first use by EnsureLoaded, which has to come before visits
 * are added, since each write replaces the whole file. Visits arrive from finished page loads,
 * from Add and from importers; NoteChanged then schedules one delayed write for the changes that
 * gather meanwhile. At "Client.Finalize" the history is pruned or wiped and written a last time.
 */
#include "HistoryManager.h"

#include <limits>

#include "TabModelSupport.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace history {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Applies when the setting is missing or cannot be read as a number.
constexpr int kShippedHistoryDays = 10;
// A change is on disk within this long, as the session is.
constexpr UINT kSaveDelayMs = 5000;
constexpr const char16_t* kSaveTaskName = u"HistoryManager.Save";

// The dictionary holds text, so the time and count become decimal strings, which Add can parse
// back. The result is null if no dictionary can be made, and callers must check for that.
ComPtr<YziStringDictionary> EntryDictionary(const HistoryEntry& entry) {
  auto dictionary = YziStringDictionary::Create();
  if (!dictionary) return dictionary;
  dictionary->SetValue(u"id", entry.id.c_str());
  dictionary->SetValue(u"uri", entry.uri.c_str());
  dictionary->SetValue(u"name", entry.name.c_str());
  dictionary->SetValue(u"favicon", entry.favicon.c_str());
  dictionary->SetValue(u"lastvisit", tw::WideFormat(u"%lld", static_cast<long long>(entry.lastvisit)).c_str());
  dictionary->SetValue(u"count", tw::WideFormat(u"%d", entry.count).c_str());
  return dictionary;
}

HRESULT HandOutEntry(const HistoryEntry& entry, YzIStringDictionary** out) {
  auto dictionary = EntryDictionary(entry);
  if (!dictionary) return E_FAIL;
  *out = ComPtr<YzIStringDictionary>(std::move(dictionary)).Detach();
  return S_OK;
}

// A new array of entry dictionaries; out untouched when one cannot be made.
HRESULT HandOutEntries(const std::vector<const HistoryEntry*>& entries, YzIArray** out) {
  auto array = YziArray::Create();
  if (!array) return E_FAIL;
  for (const HistoryEntry* entry : entries) {
    auto dictionary = EntryDictionary(*entry);
    if (!dictionary || FAILED(array->Add(static_cast<YzIStringDictionary*>(dictionary.Get())))) return E_FAIL;
  }
  *out = ComPtr<YzIArray>(std::move(array)).Detach();
  return S_OK;
}

HRESULT HandOutUris(const std::vector<const HistoryEntry*>& entries, YzIStringArray** out) {
  auto array = YziStringArray::Create();
  if (!array) return E_OUTOFMEMORY;
  for (const HistoryEntry* entry : entries) array->Add(entry->uri.c_str());
  *out = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

// A missing key and an empty value look the same to the caller: both give empty text.
std::u16string DictionaryValue(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

// An unsigned decimal text as seconds; 0 when it is missing, no number or out of range.
std::int64_t ParseSeconds(const std::u16string& text) {
  bool ok = false;
  const ULONGLONG value = tab::ParseUnsigned(text, ULONGLONG(std::numeric_limits<std::int64_t>::max()), &ok);
  return ok ? std::int64_t(value) : 0;
}

// More lenient than ParseSeconds: a sign and trailing text are accepted, so "-3" gives -3 and "12
// visits" gives 12. Text without a leading number gives 0, and so does "3000000000", which does
// not fit 32 bits.
std::int32_t ParseCount(const std::u16string& text) {
  if (text.empty()) return 0;
  char16_t* end = nullptr;
  const long long value = tw::WideToInt64(text.c_str(), &end, 10);
  if (end == text.c_str() || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return 0;
  return std::int32_t(value);
}

// Listeners are called during this call, so a "before" event reaches them while the store is still
// unchanged.
void FireNowIfPossible(LPCWSTR name, LPCWSTR timing) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"event", name);
  parameters->SetValue(u"timing", timing);
  tab::FireNow(name, parameters.Get());
}

// The text stored with a visit is the path the resource service gives for the page's favicon
// address. Without the service, or when it fails, the visit is stored with an empty icon.
std::u16string FaviconReference(const std::u16string& uri) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return {};
  StringPtr path;
  if (FAILED(resources->GetResourcePath((u"favicon://" + uri).c_str(), path.Put(), 0))) return {};
  return tab::TextOf(path.Get());
}

}  // namespace

// Zero and negative numbers are passed through on purpose for the callers, who treat them as "keep
// nothing"; they do not fall back to 10. Spaces around the number are ignored, so " 7 " gives 7.
int KeptHistoryDays(YzIPropertyService* properties) {
  if (!properties) return kShippedHistoryDays;
  const auto text = FindSettingText(properties, u"client.HistoryPanelSetting-MaxHistoryDays");
  if (!text) return kShippedHistoryDays;
  const std::u16string trimmed(tw::WideTrim(*text));
  char16_t* end = nullptr;
  const long long days = tw::WideToInt64(trimmed.c_str(), &end, 10);
  if (end == trimmed.c_str() || days < std::numeric_limits<int>::min() || days > std::numeric_limits<int>::max())
    return kShippedHistoryDays;
  return int(days);
}

// With 10 days and a now of 1000000000 the limit is 1000000000 - 864000 = 999136000. For zero or
// fewer days it is the largest time there is, so every earlier visit counts as too old. The
// product is taken in 64 bits, because 30000 days already exceed a 32-bit int.
std::int64_t OldestKeptVisit(int days, std::int64_t now) {
  if (days <= 0) return std::numeric_limits<std::int64_t>::max();
  return now - std::int64_t(days) * kSecondsPerDay;
}

// Empty when the settings folder is unknown; the writers check for that and then write nothing.
std::u16string HistoryManager::HistoryFilePath() {
  const std::u16string folder =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.setting.client");
  if (folder.empty()) return {};
  return tab::JoinPath(folder, {u"lastvisited.json"});
}

std::u16string HistoryManager::DamagedCopyPath(const std::u16string& historyPath) {
  return historyPath.empty() ? std::u16string() : historyPath + u".damaged";
}

HistoryManager::HistoryManager() : subscriptions_(EventSubscriptions::Make()) {
  if (!subscriptions_) return;
  subscriptions_->Add(u"Browser.Changed", static_cast<YzIEventListener*>(this), 0);
  subscriptions_->Add(u"Client.Finalize", static_cast<YzIEventListener*>(this), 0);
}

// Ends the subscriptions, for which this object is itself the listener, and takes back a save that
// is still waiting.
HistoryManager::~HistoryManager() {
  if (subscriptions_) subscriptions_->RemoveAll();
  if (saveScheduled_)
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kSaveTaskName);
}

// Changes at 0, 1 and 4 seconds share the write at 5 seconds; one at 6 seconds leads to another at
// about 11.
void HistoryManager::NoteChanged() {
  // The first change since the last write sets the time: a steady stream of visits is still
  // written every few seconds.
  if (saveScheduled_) return;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  // The task holds a handle rather than a reference, so a waiting save does not keep the manager
  // alive and does nothing once it is gone.
  auto task = ComPtr<YzITask>::Adopt(MakeTask([self = self_.Handle()] {
    if (HistoryManager* me = self.Get()) me->SaveNow();
  }));
  // The flag is set after a successful post, so if posting fails the next change tries again.
  if (task && SUCCEEDED(tasks->PostDelayedTask(task.Get(), kSaveTaskName, kSaveDelayMs, false))) saveScheduled_ = true;
}

void HistoryManager::SaveNow() {
  // Cleared before anything can return, or later changes would wait for a save that is no longer
  // scheduled.
  saveScheduled_ = false;
  // A history the user has wiped at every exit never reaches the disk while the browser runs.
  if (ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.PersonalInfoSetting-IEBrowserHistory", false))
    return;
  const std::u16string path = HistoryFilePath();
  if (!path.empty()) WriteFile(path);
}

void HistoryManager::WriteFile(const std::u16string& path) {
  // One unreadable read must not cost the whole history: the file is kept aside before the
  // history in memory replaces it.
  if (damagedFileSeen_) {
    MoveFileExW(path.c_str(), DamagedCopyPath(path).c_str(), MOVEFILE_REPLACE_EXISTING);
    // Cleared so that the next write does not move the new, readable file over the copy of the
    // damaged one.
    damagedFileSeen_ = false;
  }
  WriteUtf8TextFile(path.c_str(), store_.Serialize().c_str());
}

// Does nothing once the store is loaded. A damaged file is remembered until WriteFile has set it
// aside; a successful load clears the mark, and other outcomes leave it as it was.
void HistoryManager::EnsureLoaded() {
  if (store_.loaded()) return;
  const auto outcome = store_.Load(HistoryFilePath());
  if (outcome == HistoryStore::LoadOutcome::kDamaged) damagedFileSeen_ = true;
  if (outcome == HistoryStore::LoadOutcome::kLoaded) damagedFileSeen_ = false;
}

// Keys missing from the dictionary become empty text or 0. The history is loaded before the
// "before" event, so a listener sees the complete old state.
STDMETHODIMP HistoryManager::Add(YzIStringDictionary* entry) {
  if (!entry) return E_INVALIDARG;
  return GuardHResult([&] {
    EnsureLoaded();
    FireNowIfPossible(u"HistoryManager.Update", u"before");
    HistoryEntry visit;
    visit.uri = DictionaryValue(entry, u"uri");
    visit.name = DictionaryValue(entry, u"name");
    visit.favicon = DictionaryValue(entry, u"favicon");
    visit.lastvisit = ParseSeconds(DictionaryValue(entry, u"lastvisit"));
    visit.count = ParseCount(DictionaryValue(entry, u"count"));
    store_.AddVisit(std::move(visit));
    NoteChanged();
    FireNowIfPossible(u"HistoryManager.Update", u"after");
    return S_OK;
  });
}

STDMETHODIMP HistoryManager::MergeImported(const ImportedVisit* visits, std::size_t count) {
  // A null pointer is accepted with a count of 0, which is an empty batch.
  if (!visits && count) return E_INVALIDARG;
  return GuardHResult([&] {
    EnsureLoaded();
    // A whole batch is one change for the history's listeners, however many pages it brings.
    const std::size_t changed = store_.MergeImported(std::span(visits, count), [] {
      FireNowIfPossible(u"HistoryManager.Update", u"before");
    });
    if (!changed) return S_FALSE;
    NoteChanged();
    FireNowIfPossible(u"HistoryManager.Update", u"after");
    return S_OK;
  });
}

// The result is S_OK whether or not the id was known, and no update event is raised.
STDMETHODIMP HistoryManager::RemoveEntry(LPCWSTR id) {
  if (!id) return E_INVALIDARG;
  // Written back whole: the history on disk must be in memory before any of it is.
  EnsureLoaded();
  store_.RemoveById(id);
  NoteChanged();
  return S_OK;
}

STDMETHODIMP HistoryManager::Get(LPCWSTR uri, YzIStringDictionary** entry) {
  if (!uri) return E_INVALIDARG;
  if (!entry) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    EnsureLoaded();
    const HistoryEntry* found = store_.FindByUri(uri);
    // An unknown address gives S_FALSE and leaves the caller's pointer untouched.
    if (!found) return S_FALSE;
    return HandOutEntry(*found, entry);
  });
}

// Starts a walk that FindNext continues. The position is kept in store_, so there is one walk per
// manager: a second FindFirst replaces the first caller's range.
STDMETHODIMP HistoryManager::FindFirst(LONGLONG from, LONGLONG to) {
  return GuardHResult([&] {
    EnsureLoaded();
    return store_.FindFirst(from, to) ? S_OK : S_FALSE;
  });
}

// S_FALSE marks the end of the walk. The history is not loaded here, as FindFirst has done that.
STDMETHODIMP HistoryManager::FindNext(YzIStringDictionary** entry) {
  if (!entry) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const HistoryEntry* next = store_.FindNext();
    if (!next) return S_FALSE;
    return HandOutEntry(*next, entry);
  });
}

// The file is not touched during the call; the change reaches the disk with a later write,
// scheduled by NoteChanged or made at "Client.Finalize".
STDMETHODIMP HistoryManager::Clear() {
  return GuardHResult([&] {
    FireNowIfPossible(u"HistoryManager.Clear", u"before");
    store_.Clear();
    NoteChanged();
    FireNowIfPossible(u"HistoryManager.Clear", u"after");
    return S_OK;
  });
}

STDMETHODIMP HistoryManager::GetAll(YzIStringArray** uris) {
  if (!uris) return E_POINTER;
  return GuardHResult([&] {
    EnsureLoaded();
    return HandOutUris(store_.MostVisited(), uris);
  });
}

STDMETHODIMP HistoryManager::GetUrisInRange(LONGLONG from, LONGLONG to, YzIStringArray** uris) {
  if (!uris) return E_POINTER;
  return GuardHResult([&] {
    EnsureLoaded();
    return HandOutUris(store_.InRange(from, to), uris);
  });
}

STDMETHODIMP HistoryManager::Query(LPCWSTR text, YzIArray** entries) {
  if (!text) return E_INVALIDARG;
  if (!entries) return E_POINTER;
  return GuardHResult([&] {
    EnsureLoaded();
    return HandOutEntries(store_.Query(text), entries);
  });
}

STDMETHODIMP HistoryManager::GetEntries(YzIArray** entries) {
  if (!entries) return E_POINTER;
  return GuardHResult([&] {
    EnsureLoaded();
    // The pointers lead into the store's own entries. They hold because nothing changes the store
    // before HandOutEntries has copied the texts.
    std::vector<const HistoryEntry*> all;
    all.reserve(store_.AllEntries().size());
    for (const auto& [time, entry] : store_.AllEntries()) all.push_back(&entry);
    return HandOutEntries(all, entries);
  });
}

STDMETHODIMP HistoryManager::GetById(LPCWSTR id, YzIStringDictionary** entry) {
  if (!id) return E_INVALIDARG;
  if (!entry) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    EnsureLoaded();
    const HistoryEntry* found = store_.FindById(id);
    // An unknown id gives S_OK with the pointer untouched, where Get gives S_FALSE for an unknown
    // address. Callers have to set the pointer to null beforehand and test it.
    if (!found) return S_OK;
    return HandOutEntry(*found, entry);
  });
}

STDMETHODIMP HistoryManager::GetGUID(YzIString** guid) { return HandOutText(guid, u"{D619BC2D-6F84-4C99-9EB0-8C80467CA993}"); }

STDMETHODIMP HistoryManager::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string id = eventId;
    if (id == u"Browser.Changed") return OnBrowserChanged(event);
    if (id == u"Client.Finalize") {
      OnClientFinalize();
      return S_OK;
    }
    return S_FALSE;
  });
}

// Turns a finished page load into a visit. The tab is looked up first because it tells whether the
// page is private; if no tab is found, nothing is recorded. The cases that are passed over give
// S_OK, since they are no errors.
HRESULT HistoryManager::OnBrowserChanged(YzIEvent* event) {
  if (tab::EventParameter(event, u"event") != u"OnBrowseComplete") return S_OK;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return S_OK;
  ComPtr<YzITab> tab;
  const std::u16string browserId = tab::EventParameter(event, u"browser-id");
  if (FAILED(controller->FindTabByBrowserId(browserId.c_str(), tab.Put())) || !tab) return S_OK;
  // Private tabs leave no trace, also those of a private group.
  if (tab::IsPrivateTab(tab.Get())) return S_OK;
  // The address in the event comes first, the tab's own text fills in when it is empty. Empty tabs
  // and "about:blank" are no visits.
  std::u16string uri = tab::EventParameter(event, u"uri");
  if (uri.empty()) uri = tab::TabText(tab.Get(), u"uri");
  if (uri.empty() || uri == u"about:blank") return S_OK;
  HistoryEntry visit;
  visit.uri = uri;
  visit.name = tab::EventParameter(event, u"title");
  visit.favicon = FaviconReference(uri);
  visit.lastvisit = HistoryNow();
  // The stored history must be in memory before the visit joins it, because the next write
  // replaces the file with what the store holds.
  EnsureLoaded();
  store_.AddVisit(std::move(visit));
  NoteChanged();
  return S_OK;
}

// Has two courses: with the clean-up setting on, the history is wiped without being read;
// otherwise it is loaded, even if this session never used it, and pruned to the days to keep. Both
// end in a direct write.
void HistoryManager::OnClientFinalize() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const std::u16string path = HistoryFilePath();
  if (ReadSettingFlag(properties.Get(), u"client.PersonalInfoSetting-IEBrowserHistory", false)) {
    store_.Clear();
    // The copy of an unreadable history is history too.
    DeleteFileW(DamagedCopyPath(path).c_str());
    // Otherwise WriteFile would move the unreadable file to the name just deleted and so bring
    // that history back.
    damagedFileSeen_ = false;
  } else {
    EnsureLoaded();
    const int days = KeptHistoryDays(properties.Get());
    // For zero or fewer days the store is emptied outright instead of being compared with a limit.
    if (days <= 0) store_.Clear();
    else store_.PruneOlderThan(OldestKeptVisit(days, HistoryNow()));
  }
  // The write below covers the waiting changes, so the scheduled save is taken back.
  if (saveScheduled_) {
    if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kSaveTaskName);
    saveScheduled_ = false;
  }
  if (path.empty()) return;
  WriteFile(path);
}

}  // namespace history

IUnknown* CreateHistoryManager() {
  // The manager is also an event listener, so the cast names the interface to return. The caller
  // takes over the reference that Detach gives up.
  return static_cast<YzIHistoryManager*>(history::HistoryManager::Make().Detach());
}
