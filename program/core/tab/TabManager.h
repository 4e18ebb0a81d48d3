// The root of the tab model, the built-in plug-in "TabManager": owns every tab and group,
// the tab controller, the delayed browser loader, the reserved tabs and the cabinet tab, knows
// the current, active and target group, and announces its changes as "TabManager.Changed".
// UI thread; the delayed loader's queue is the one structure under a lock.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Tab.h"
#include "TabDelayedLoader.h"
#include "TabGroup.h"
#include "TabRecentlyClosed.h"
#include "TabReservedTabs.h"
#include "core_library/RefHolder.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace tab {

class TabController;
class SavedTabRecord;

inline constexpr char16_t kTabManagerGuid[] = u"{62C8A7E7-0481-46B5-8B35-7C9A263D0599}";

class TabManager final : public tw::ComObject<TabManager, YzITabManager, YzIPlugin> {
 public:
  static ComPtr<TabManager> Create();

  // YzITabManager
  STDMETHODIMP FindTab(LPCWSTR tabId, YzITab** tab) override;
  STDMETHODIMP FindGroup(LPCWSTR groupId, YzITabGroup** group) override;
  STDMETHODIMP NewTab(YzITab** tab) override;
  STDMETHODIMP CloneTab(YzITab* tab, YzITab** clone) override;
  STDMETHODIMP DeleteTab(YzITab* tab) override;
  STDMETHODIMP GetTabCount(INT* count) override;
  STDMETHODIMP GetTabAt(INT index, YzITab** tab) override;
  STDMETHODIMP GetActiveTab(YzITab** tab) override;
  STDMETHODIMP ActivateTab(YzITab* tab) override;
  STDMETHODIMP GetCurrentGroup(YzITabGroup** group) override;
  STDMETHODIMP RemoveGroup(YzITabGroup* group) override;
  STDMETHODIMP GetGroupCount(INT* count) override;
  STDMETHODIMP GetGroupIndex(YzITabGroup* group, INT* index) override;
  STDMETHODIMP SetGroupIndex(YzITabGroup* group, INT index) override;
  STDMETHODIMP GetGroup(INT index, YzITabGroup** group) override;
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** group) override;
  STDMETHODIMP GetActiveGroup(YzITabGroup** group) override;
  STDMETHODIMP GetActiveGroupTab(YzITab** tab) override;
  STDMETHODIMP SetCurrentGroup(YzITabGroup* group) override;
  STDMETHODIMP GetTargetGroup(YzITabGroup** group) override;
  STDMETHODIMP SetTargetGroup(YzITabGroup* group) override;
  STDMETHODIMP GetDefaultGroup(YzITabGroup** group) override;
  STDMETHODIMP GetPlaceholderTab(YzITab** tab) override;
  STDMETHODIMP GetTabController(YzITabController** controller) override;
  STDMETHODIMP SetBrowserSource(IUnknown* source) override;
  STDMETHODIMP GetCabinetTab(YzITab** tab) override;
  // YzIPlugin
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  bool IsClosed() const { return closed_; }
  TabController* Controller() const { return controller_.Get(); }
  ULONGLONG TakeTabCounter() { return tabCounter_++; }
  YzIBrowserSource* BrowserSource() const { return browserSource_.Get(); }

  HRESULT Announce(bool before, LPCWSTR eventName, YzITabGroup* group, YzITab* tab, bool* cancel = nullptr);
  HRESULT SilentNewGroup(YzITabGroup** group, INT flag);
  HRESULT NewWaitingTab(YzITabGroup* group, YzITab** tab);
  HRESULT CreateTabFromRecord(YzITabGroup* group, YzITabSection* section, YzIDictionary* entry, bool activate,
                              YzITab** tab);
  HRESULT CreateTabFromRecord(YzITabGroup* group, YzITabSection* section, SavedTabRecord& entry, bool activate,
                              YzITab** tab);
  Tab* FindTabObjectById(std::u16string_view id) const;
  // The same, with the tab that likely has the id looked at first: found without a look-up
  // when the index holds it under that id.
  Tab* FindTabObjectById(std::u16string_view id, YzITab* likely) const;
  TabGroup* FindGroupObjectById(std::u16string_view id) const;
  Tab* FindTabObject(YzITab* tab) const;
  TabGroup* FindGroupObject(YzITabGroup* group) const;
  bool HasGroup(YzITabGroup* group) const;
  HRESULT RemoveFromTabList(YzITab* tab);
  HRESULT MoveToTabList(YzITab* tab);
  HRESULT MoveToWaitingList(YzITab* tab);
  std::u16string NextZOrder() { return std::u16string(Decimal(tabZOrder_++)); }
  std::u16string NextGroupZOrder() { return std::u16string(Decimal(groupZOrder_++)); }
  ULONGLONG ZOrderCounter() const { return tabZOrder_; }

  // The delayed browser loader, the reserved tabs and the recently closed ones, parts of the
  // manager.
  DelayedBrowserLoader& Loader() { return loader_; }
  ReservedTabs& Reserve() { return reserved_; }
  RecentlyClosedTabs& Recent() { return recent_; }

  HRESULT OpenStartupCabinet();
  HRESULT CountBrowsersByEngine(INT* trident, INT* chromium);
  void Shutdown();
  void Terminate();

  // The session file (TabManagerSession.cpp).
  HRESULT SaveSession();
  HRESULT LoadSession();
  // Reads a session file's object into root: false unless it reads, parses and holds its groups
  // ("TabManager") in the right structure.
  static bool ReadSessionFile(const std::u16string& path, WideJsonValue& root);
  static bool ValidateSessionGroups(const WideJsonArray& groups);
  static bool HasDuplicateTabIds(const WideJsonArray& groups);
  static bool ShellMoveFile(const std::u16string& from, const std::u16string& to);
  // Marks the session as changed, so that the next save writes it.
  void MarkSessionChanged() { forceSave_ = true; }
  // Leaves the stored session as it is for the rest of this run: no save writes it, not even the
  // last one. For a start whose user chose not to restore the tabs, which stay for a later one.
  void KeepStoredSession() { keepStoredSession_ = true; }
  // Tests stop a save between two of its file steps; the hook gets the step's number.
  using SaveStepHook = void (*)(int step);
  static void SetSaveStepHookForTesting(SaveStepHook hook);

  const std::vector<ComPtr<Tab>>& TabList() const { return tabs_; }
  const std::vector<ComPtr<Tab>>& WaitingList() const { return waiting_; }
  const std::vector<ComPtr<TabGroup>>& Groups() const { return groups_; }
  const std::u16string& SessionFilePath() const { return sessionFile_; }
  // For a start that puts a chosen backup in place of the session: the session as it is, when it
  // still reads, is kept first as the current timed backup if that name is free, and the timed
  // backups there now are never rewritten by this run's saves, which would put the restored
  // tabs over a newer backup the user may still want.
  void KeepBackupsBeforeRestore();

 private:
  void WriteSnapshots();
  friend ComObject;
  friend class ReservedTabs;  // makes the reserved tabs' browsers and hands a taken one over
  // Puts a tab made elsewhere (a reserved one) into the tab list.
  void AdoptTab(const ComPtr<Tab>& tab);
  // The work of the operations that other modules call; the operation answers what it throws
  // as an HRESULT.
  HRESULT DeleteTabUnguarded(YzITab* tab);
  HRESULT CloneTabUnguarded(YzITab* tab, YzITab** clone);
  HRESULT NewTabUnguarded(YzITab** tab);
  TabManager();
  ~TabManager() override;
  static std::u16string Decimal(ULONGLONG value);
  ComPtr<IUnknown> MakeBrowserObject();
  // The index of the two tab lists by id; two tabs of one id make it fall back on the lists.
  void Listed(Tab* tab);
  void Unlisted(Tab* tab);

  ComPtr<TabController> controller_;
  ComPtr<YzIBrowserSource> browserSource_;
  ComPtr<Tab> placeholder_;
  std::u16string sessionFile_;
  bool closed_ = false;
  bool terminated_ = false;
  ULONGLONG tabCounter_ = 0;
  std::vector<ComPtr<Tab>> tabs_;
  std::vector<ComPtr<TabGroup>> groups_;
  ComPtr<TabGroup> defaultGroup_;
  std::vector<ComPtr<Tab>> waiting_;
  // Looked up by a tab's own id text too, so that finding a tab object makes no copy of its id.
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view id) const noexcept { return std::hash<std::u16string_view>{}(id); }
  };
  std::unordered_map<std::u16string, Tab*, IdHash, std::equal_to<>> listed_;  // not counted: the lists hold the tabs
  bool indexAmbiguous_ = false;
  TabGroup* currentGroup_ = nullptr;
  std::u16string currentGroupId_;
  TabGroup* activeGroup_ = nullptr;
  TabGroup* targetGroup_ = nullptr;
  ULONGLONG tabZOrder_ = 0;
  ULONGLONG groupZOrder_ = 0;
  DelayedBrowserLoader loader_{*this};
  ReservedTabs reserved_{*this};
  ComPtr<Tab> cabinetTab_;
  // The session file.
  HRESULT SaveSessionUnguarded(bool final);
  void WriteBackups(const std::u16string& folder, const std::u16string& name);
  std::vector<std::u16string> backupsBeforeRestore_;  // the timed backups this run leaves as they are
  bool saving_ = false;
  bool forceSave_ = false;
  bool keepStoredSession_ = false;
  bool shutdownPending_ = false;
  // Set by a load that restored fewer tabs than the session it read or than the backup it
  // fell back past: the saves that follow keep "tab.json.bak", which still holds them.
  bool keepSessionBackup_ = false;
  RecentlyClosedTabs recent_{*this};
};

}  // namespace tab
