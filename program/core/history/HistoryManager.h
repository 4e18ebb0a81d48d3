// The built-in plug-in "HistoryManager": the browsing history. It records a visit whenever a page
// engine reports a finished top-level load ("Browser.Changed" with "OnBrowseComplete"), reads
// "lastvisited.json" of the client settings folder on first use, writes it within five seconds of
// a change, as the session is saved, so that a crash loses no more than those seconds, and at
// "Client.Finalize", after dropping the entries older than the kept number of days. Imported
// visits come through its YzIHistoryImport face, a batch at a time. Lives on the
// UI thread, which delivers its events; owns its HistoryStore, no lock.
#pragma once

#include <string>

#include "HistoryImport.h"
#include "HistoryStore.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzIHistoryManager.h"
#include "platform/com/object.h"

namespace history {

class HistoryManager final
    : public tw::ComObject<HistoryManager, YzIHistoryManager, CorePluginPart, YzIEventListener, YzIHistoryImport> {
 public:
  HistoryManager();

  STDMETHODIMP Add(YzIStringDictionary* entry) override;
  STDMETHODIMP RemoveEntry(LPCWSTR id) override;
  STDMETHODIMP Get(LPCWSTR uri, YzIStringDictionary** entry) override;
  STDMETHODIMP FindFirst(LONGLONG from, LONGLONG to) override;
  STDMETHODIMP FindNext(YzIStringDictionary** entry) override;
  STDMETHODIMP Clear() override;
  STDMETHODIMP GetAll(YzIStringArray** uris) override;
  STDMETHODIMP GetUrisInRange(LONGLONG from, LONGLONG to, YzIStringArray** uris) override;
  STDMETHODIMP Query(LPCWSTR text, YzIArray** entries) override;
  STDMETHODIMP GetEntries(YzIArray** entries) override;
  STDMETHODIMP GetById(LPCWSTR id, YzIStringDictionary** entry) override;

  STDMETHODIMP MergeImported(const ImportedVisit* visits, std::size_t count) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

  // "lastvisited.json" of the client settings folder; empty without DirectoryService.
  static std::u16string HistoryFilePath();
  // Where a history file that could not be read is kept, beside it.
  static std::u16string DamagedCopyPath(const std::u16string& historyPath);

 private:
  ~HistoryManager() override;

  void EnsureLoaded();
  HRESULT OnBrowserChanged(YzIEvent* event);
  void OnClientFinalize();
  // A change to the history in memory: the file is written within kSaveDelayMs.
  void NoteChanged();
  void SaveNow();
  // Writes the history in memory over the file, keeping an unreadable one aside first.
  void WriteFile(const std::u16string& path);

  HistoryStore store_;
  // A history file was there and could not be read: it is kept aside before it is replaced.
  bool damagedFileSeen_ = false;
  ComPtr<EventSubscriptions> subscriptions_;
  bool saveScheduled_ = false;
  WeakSelf<HistoryManager> self_{this};
};

// The number of days of history kept at exit, from `client.HistoryPanelSetting-MaxHistoryDays`:
// a missing, empty, non-numeric or out-of-range value keeps the shipped 10.
int KeptHistoryDays(YzIPropertyService* properties);
// The oldest visit time kept with that many days at `now`: visits within the last `days` x 86400
// seconds stay; no days keep nothing.
std::int64_t OldestKeptVisit(int days, std::int64_t now);

}  // namespace history

IUnknown* CreateHistoryManager();
