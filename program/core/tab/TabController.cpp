/*
 * Builds the parts that do the tab model's work, forwards the interface's calls to them, and
 * enters the client's window and group actions with ActionManager. The parts share one raw pointer
 * to the manager, which may go first: ForgetOwner cuts that tie, and the methods here that need
 * the manager then do without it. Pins, locks and closing marks are kept as text properties on the
 * tabs and groups themselves, so these methods hold no state of their own. Their yes/no answers
 * come in two forms, S_OK/S_FALSE and 1/0, which are numerically opposite, so callers must know
 * which form a method uses.
 */
#include "TabController.h"

#include <algorithm>

#include "TabControllerClosing.h"
#include "TabControllerEco.h"
#include "TabControllerEvents.h"
#include "TabControllerGroups.h"
#include "TabControllerOpener.h"
#include "TabControllerRegistry.h"
#include "TabControllerSavedTab.h"
#include "TabControllerSelection.h"
#include "TabControllerStartup.h"
#include "TabFocusManager.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/Settings.h"

namespace tab {
// The parts are built in the order the header declares them, each given a controller that is still
// under construction. They may keep the reference, but must not count on parts that are built
// later.
TabController::TabController(TabManager* owner)
    : owner_(owner),
      registry_(std::make_unique<TabBrowserRegistry>(*this)),
      opener_(std::make_unique<TabOpener>(*this)),
      savedTabs_(std::make_unique<SavedTabOpener>(*this)),
      closer_(std::make_unique<TabCloser>(*this)),
      groupActions_(std::make_unique<TabGroupActions>(*this)),
      selection_(std::make_unique<TabSelection>(*this)),
      startup_(std::make_unique<TabStartup>(*this)),
      eco_(std::make_unique<TabEcoMode>(*this)),
      focus_(std::make_unique<TabFocusManager>(owner, this)),
      events_(std::make_unique<TabControllerEvents>(*this)) {
  // Subscribing waits for the constructor's body because an event may reach any part, and by now
  // all of them exist. The result of RegisterActions is dropped: without ActionManager the
  // controller still works, only without its actions.
  events_->Subscribe();
  RegisterActions();
  eco_->ScheduleMemoryEcoMode();
}

// Everything that could call back is stopped here, while the parts still exist; the members
// themselves are destroyed only after this body. The focus manager goes first because it was given
// both the manager and this controller as plain pointers.
TabController::~TabController() {
  focus_.reset();
  // The repeating tasks hold no reference on the controller.
  CancelTasks();
  // The memory eco mode is scheduled apart from the tasks that CancelTasks ends, so it needs its
  // own cancel.
  eco_->CancelMemoryEcoMode();
  events_->CancelWatches();
  registry_->ReleaseRegistry();
  events_->Unsubscribe();
}

// Delayed work and the focus manager end before the pointer is cleared, since both could still
// reach the manager. A second call does no harm: focus_ is tested and the pointer is already null.
// Afterwards RequestFocus does nothing and GetRecentlyClosedList gives an empty array.
void TabController::ForgetOwner() {
  CancelTasks();
  if (focus_) focus_->Cancel();
  focus_.reset();
  owner_ = nullptr;
}

void TabController::CancelTasks() {
  eco_->CancelTasks();
  closer_->CancelTasks();
}

HRESULT TabController::RegisterActions() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return E_FAIL;
  // The tab bar's and the closing reactions carry these out, at once, with the action's
  // arguments as their parameters.
  auto fire = [](LPCWSTR event, LPCWSTR owner) {
    // The two captured pointers are string literals, which live as long as the module, so the
    // stored action may keep them without a copy. EventService is looked up at each run, and
    // without it the action does nothing.
    return [event, owner](YzIStringDictionary* args) {
      if (auto events = ServiceByName<YzIEventService>("EventService")) events->FireEvent(event, owner, args, true, false, nullptr);
    };
  };
  // The controller goes with the manager, which outlives the registry's runs of these: each run
  // asks the manager for the controller of the moment instead of keeping this one.
  auto controller = [](auto step) {
    return [step](YzIStringDictionary*) {
      auto manager = PluginByName<YzITabManager>("TabManager");
      // Both the manager and the controller are held by reference until the step returns, so a
      // step that closes tabs or groups cannot lose them midway. Without either one the action is
      // silently skipped.
      ComPtr<YzITabController> current;
      if (manager && SUCCEEDED(manager->GetTabController(current.Put())) && current) step(manager.Get(), current.Get());
    };
  };
  // The two group-stepping actions ask the browser area for an update after the selection has
  // moved, so that it is drawn for the new group.
  auto updateBrowserArea = [] {
    auto parameters = MakeParameters({{u"target-id", u"BrowserAreaWidget"}, {u"window-id", u"MainWindow"}});
    FireNow(u"XmlWidget.Update", parameters.Get());
  };
  // The names are the keys under which ActionManager finds the actions. Those that fire an event
  // leave the work to whoever listens to it; the others call the controller directly.
  const std::pair<LPCWSTR, ActionFunction> table[] = {
      {u"NewWindow", fire(u"TabBar.NewTab", u"ActionNewWindow")},
      {u"Close", fire(u"TabBar.CloseTab", u"")},
      {u"CloseLeftward", fire(u"Tab.Action.CloseLeftward", u"")},
      {u"CloseRightward", fire(u"Tab.Action.CloseRightward", u"")},
      {u"NextWindow", controller([](YzITabManager*, YzITabController* c) { c->SelectNextCreatedTab(); })},
      {u"PreviousWindow", controller([](YzITabManager*, YzITabController* c) { c->SelectPreviousCreatedTab(); })},
      {u"PopRecentlyHistory", fire(u"TabManager.Action.PopRecentlyHistory", u"")},
      // The manager gives no current group for a new one: nothing is created.
      {u"NewGroup", controller([](YzITabManager* m, YzITabController*) {
         ComPtr<YzITabGroup> group;
         m->GetCurrentGroup(group.Put());
       })},
      {u"CloseGroup", controller([](YzITabManager*, YzITabController* c) { c->CloseGroup(); })},
      {u"NextGroup", controller([updateBrowserArea](YzITabManager*, YzITabController* c) {
         c->SelectNextGroup();
         updateBrowserArea();
       })},
      {u"PreviousGroup", controller([updateBrowserArea](YzITabManager*, YzITabController* c) {
         c->SelectPreviousGroup();
         updateBrowserArea();
       })},
      {u"CloseAllGroup", controller([](YzITabManager*, YzITabController* c) { c->CloseAllGroup(); })},
      {u"CloseAllGroupExceptActive", controller([](YzITabManager* m, YzITabController* c) {
         // The closing call keeps the manager's target group, so the current group is made the
         // target just for that call. The target is null afterwards, whatever it was before.
         ComPtr<YzITabGroup> current;
         m->GetCurrentGroupOrFirst(current.Put());
         m->SetTargetGroup(current.Get());
         c->CloseAllGroupExceptTarget();
         m->SetTargetGroup(nullptr);
       })},
  };
  // MakeAction hands over its reference, hence Adopt, which adds none. An action that cannot be
  // made is left out and the rest are still entered; S_OK therefore means that ActionManager was
  // found, not that each entry succeeded.
  for (const auto& [name, handler] : table)
    if (auto action = ComPtr<YzIAction>::Adopt(MakeAction(handler))) actions->RegisterAction(1, name, action.Get(), nullptr);
  return S_OK;
}

ComPtr<TabController> TabController::Create(TabManager* owner) { return ComPtr<TabController>(Make(owner)); }

// --- the parts' answers ---

STDMETHODIMP TabController::GetTabBrowser(YzITab* tab, IUnknown** browserObject) {
  return registry_->GetTabBrowser(tab, browserObject);
}

// Lookup by number finds nothing: the output is cleared and the call fails for any number.
// FindTabByBrowserId is the lookup that works, by text id.
STDMETHODIMP TabController::FindBrowserById(INT, IUnknown** object) {
  if (object) *object = nullptr;
  return E_INVALIDARG;
}

STDMETHODIMP TabController::EnsureBrowserExists(YzITab* tab) { return registry_->EnsureBrowserExists(tab); }

STDMETHODIMP TabController::LoadTabBrowserLater(YzITab* tab, INT delayMs) {
  // A negative delay is raised to 0 before the cast, as -1 would otherwise become 4294967295 ms as
  // a UINT. Once the manager has gone nothing is queued, yet the answer is still S_OK.
  if (!tab) return E_INVALIDARG;
  if (owner_) owner_->Loader().QueueBrowserLoad(tab, UINT(std::max(delayMs, 0)));
  return S_OK;
}

STDMETHODIMP TabController::UnloadTab(YzITab* tab) { return registry_->UnloadTab(tab); }
STDMETHODIMP TabController::SuspendTab(YzITab* tab) { return registry_->SuspendTab(tab); }
STDMETHODIMP TabController::FindTabByBrowserId(LPCWSTR browserId, YzITab** tab) {
  return registry_->FindTabByBrowserId(browserId, tab);
}

// S_FALSE is a success code, so SUCCEEDED is true for two non-null objects although the answer is
// no.
STDMETHODIMP TabController::ReservedCheck(IUnknown* first, IUnknown* second) { return first && second ? S_FALSE : E_INVALIDARG; }

// Creates nothing and fails for any input, with the output cleared so that the caller does not
// read a stale pointer.
STDMETHODIMP TabController::NewGroupWithTab(YzITab*, LPCWSTR, YzITabGroup** group) {
  if (group) *group = nullptr;
  return E_FAIL;
}

STDMETHODIMP TabController::CreateTab(YzIStringDictionary* options, YzITab** tab) { return opener_->CreateTab(options, tab); }
STDMETHODIMP TabController::OpenUriDefault(LPCWSTR uri) { return OpenUri(uri, nullptr, nullptr, nullptr); }
STDMETHODIMP TabController::OpenUri(LPCWSTR uri, YzITabGroup* group, YzIStringDictionary* options, YzITab** tab) {
  return opener_->OpenUri(uri, group, options, tab);
}
STDMETHODIMP TabController::OpenTabsAnnounced(YzITabGroup* group, YzIArray* tabs, INT index) {
  return OpenTabs(group, tabs, index, FALSE);
}
STDMETHODIMP TabController::OpenTabs(YzITabGroup* group, YzIArray* tabs, INT index, BOOL quiet) {
  return savedTabs_->OpenTabs(group, tabs, index, quiet);
}

STDMETHODIMP TabController::CloseAllTab() { return closer_->CloseAllTab(); }
STDMETHODIMP TabController::CloseAllTabExceptTarget() { return closer_->CloseAllTabExceptTarget(); }
STDMETHODIMP TabController::CloseReadTabs() { return closer_->CloseReadTabs(); }
STDMETHODIMP TabController::CloseLeftwardTabs() { return closer_->CloseLeftwardTabs(); }
STDMETHODIMP TabController::CloseRightwardTabs() { return closer_->CloseRightwardTabs(); }
STDMETHODIMP TabController::CloseAllGroup() { return closer_->CloseAllGroup(); }
STDMETHODIMP TabController::CloseAllGroupExceptTarget() { return closer_->CloseAllGroupExceptTarget(); }
STDMETHODIMP TabController::CloseLeftwardGroups() { return closer_->CloseLeftwardGroups(); }
STDMETHODIMP TabController::CloseRightwardGroups() { return closer_->CloseRightwardGroups(); }
STDMETHODIMP TabController::CloseGroup() { return closer_->CloseGroup(); }
INT TabController::ChooseNextActiveTab(INT index, YzITab* closing, INT count, YzITabGroup* group) {
  return closer_->ChooseNextActiveTab(index, closing, count, group);
}
HRESULT TabController::EnsureGroupHasTab(YzITabGroup* group, YzITab** tab) { return closer_->EnsureGroupHasTab(group, tab); }
HRESULT TabController::MarkTabClosing(YzITab* tab) { return closer_->MarkTabClosing(tab); }

STDMETHODIMP TabController::SelectPreviousGroup() { return selection_->SelectGroupBy(-1); }
STDMETHODIMP TabController::SelectNextGroup() { return selection_->SelectGroupBy(1); }
STDMETHODIMP TabController::CreateGroup(YzITabGroup** group) { return CreateGroupWithOptions(nullptr, group); }
STDMETHODIMP TabController::CreateGroupWithOptions(YzIStringDictionary* options, YzITabGroup** group) {
  return groupActions_->CreateGroupWithOptions(options, group);
}
STDMETHODIMP TabController::FindOrCreateGroupByName(LPCWSTR name, YzITabGroup** group) {
  return groupActions_->FindOrCreateGroupByName(name, group);
}
STDMETHODIMP TabController::RenameGroup(YzITabGroup* group) { return groupActions_->RenameGroup(group); }
STDMETHODIMP TabController::AddGroupToBookmarks(YzITabGroup* group) { return groupActions_->AddGroupToBookmarks(group); }
STDMETHODIMP TabController::GetGroupForNewTab(YzITabGroup** group) { return groupActions_->GetGroupForNewTab(group); }

STDMETHODIMP TabController::SaveSnapshotTask() { return eco_->SaveSnapshotTask(); }

// Dropped without an error for a null tab and once ForgetOwner has removed the focus manager.
void TabController::RequestFocus(YzITab* tab) {
  if (focus_ && tab) focus_->RequestFocus(tab);
}

bool TabController::BookmarksLoaded() const { return events_->BookmarksLoaded(); }

// --- the tabs' and groups' own states ---

STDMETHODIMP TabController::GetPreviousCreatedTab(YzITab* tab, YzITab** previous) {
  return selection_->NeighbourByCreation(tab, false, previous);
}
STDMETHODIMP TabController::GetNextCreatedTab(YzITab* tab, YzITab** next) { return selection_->NeighbourByCreation(tab, true, next); }
STDMETHODIMP TabController::SelectPreviousTab() { return selection_->SelectNeighbour(false); }
STDMETHODIMP TabController::SelectNextTab() { return selection_->SelectNeighbour(true); }
STDMETHODIMP TabController::SelectPreviousCreatedTab() { return selection_->SelectNeighbourByCreation(false); }
STDMETHODIMP TabController::SelectNextCreatedTab() { return selection_->SelectNeighbourByCreation(true); }

// Pinned and iconized share the one property "status-pin", so a tab is never both. Test for S_OK
// here, not with SUCCEEDED, which is also true for S_FALSE.
STDMETHODIMP TabController::IsTabPinned(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-pin") == u"pinned" ? S_OK : S_FALSE;
}
// FALSE empties the shared property, so it also ends the iconized state. SetTabIconized has no off
// switch of its own; this is the way back to a normal tab.
STDMETHODIMP TabController::SetTabPinned(YzITab* tab, BOOL pinned) {
  if (!tab) return E_INVALIDARG;
  return SetTabText(tab, u"status-pin", pinned ? u"pinned" : u"");
}
STDMETHODIMP TabController::IsTabIconized(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-pin") == u"iconized" ? S_OK : S_FALSE;
}
STDMETHODIMP TabController::SetTabIconized(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return SetTabText(tab, u"status-pin", u"iconized");
}
// Answers 1 for yes and 0 for no, the reverse of IsTabPinned: 1 equals S_FALSE and 0 equals S_OK.
// Any text other than the two known ones counts as normal.
STDMETHODIMP TabController::IsNormalTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  std::u16string pin = TabText(tab, u"status-pin");
  return pin != u"pinned" && pin != u"iconized" ? 1 : 0;
}

STDMETHODIMP TabController::ReservedQuery(IUnknown* value, INT* result) {
  if (!value) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = 0;
  return S_OK;
}
STDMETHODIMP TabController::ReservedNotify(IUnknown* value) { return value ? S_FALSE : E_INVALIDARG; }
STDMETHODIMP TabController::ReservedQuery2(IUnknown* value, INT* result) { return ReservedQuery(value, result); }

// Any text in the property counts as locked, so both kinds, "locked" and "lock", answer S_OK.
// CheckNavigationLock tells them apart.
STDMETHODIMP TabController::IsNavigationLocked(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-navi-lock").empty() ? S_FALSE : S_OK;
}

// The low 16 bits choose the state asked for: 0 any, 1 unlocked, 2 "locked", 4 "lock". Bit 0x10000
// adds the condition that the client's setting is not "none". For example, 0x10002 on a "locked"
// tab gives S_OK, but S_FALSE when the setting is "none"; 3 is refused, as the states do not
// combine.
STDMETHODIMP TabController::CheckNavigationLock(YzITab* tab, DWORD mode) {
  if (!tab) return E_INVALIDARG;
  if (mode > 0x1FFFF) return E_INVALIDARG;
  std::u16string lock = TabText(tab, u"status-navi-lock");
  bool matches = false;
  switch (mode & 0xFFFF) {
    case 0: matches = true; break;
    case 1: matches = lock.empty(); break;
    case 2: matches = lock == u"locked"; break;
    case 4: matches = lock == u"lock"; break;
    default: return E_INVALIDARG;
  }
  // The setting is read only when the extra bit is present, and it can only turn a match into a
  // mismatch, never the other way round.
  if (mode >= 0x10000 && ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                         u"client.TabDockSetting-TabLockWithNavigationLockEx") == u"none")
    matches = false;
  return matches ? S_OK : S_FALSE;
}

STDMETHODIMP TabController::SetNavigationLock(YzITab* tab, DWORD mode) {
  if (!tab) return E_INVALIDARG;
  // 0x80000000 toggles: an unlocked tab gets mode 2, and a tab locked in either way gets mode 1,
  // which unlocks it.
  if (mode == 0x80000000u) mode = IsNavigationLocked(tab) == S_FALSE ? 2 : 1;
  // An address already kept wins over the current one. A tab locked at A that has since moved to B
  // and is then given mode 4 keeps A; after an unlock the kept address is empty, so the next lock
  // takes the tab's current address.
  std::u16string lockUri = TabText(tab, u"lock-uri");
  if (lockUri.empty()) lockUri = TabText(tab, u"uri");
  switch (mode) {
    case 1:
      SetTabText(tab, u"lock-uri", u"");
      return SetTabText(tab, u"status-navi-lock", u"");
    case 2:
    // Here 0x10000 by itself is a full mode, the same as 2, and not an extra bit as in
    // CheckNavigationLock; 0x10002 and 0 are refused.
    case 0x10000:
      SetTabText(tab, u"lock-uri", lockUri);
      return SetTabText(tab, u"status-navi-lock", u"locked");
    case 4:
      SetTabText(tab, u"lock-uri", lockUri);
      return SetTabText(tab, u"status-navi-lock", u"lock");
    default:
      return E_INVALIDARG;
  }
}

STDMETHODIMP TabController::IsGroupLocked(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  return GroupText(group, u"lock").empty() ? S_FALSE : S_OK;
}

// Group locks use the same two words as tab locks, but the mode must be exactly 1, 2 or 4: there
// is no "any" mode and no setting to consult.
STDMETHODIMP TabController::CheckGroupLock(YzITabGroup* group, DWORD mode) {
  if (!group) return E_INVALIDARG;
  std::u16string lock = GroupText(group, u"lock");
  switch (mode) {
    case 1: return lock.empty() ? S_OK : S_FALSE;
    case 2: return lock == u"locked" ? S_OK : S_FALSE;
    case 4: return lock == u"lock" ? S_OK : S_FALSE;
    default: return E_INVALIDARG;
  }
}

// Unlike SetNavigationLock, this has no toggle and keeps no address. The group's own SetProperty
// result is passed on.
STDMETHODIMP TabController::SetGroupLock(YzITabGroup* group, DWORD mode) {
  if (!group) return E_INVALIDARG;
  switch (mode) {
    case 1: return group->SetProperty(u"lock", u"");
    case 2: return group->SetProperty(u"lock", u"locked");
    case 4: return group->SetProperty(u"lock", u"lock");
    default: return E_INVALIDARG;
  }
}

// Gives 1 when the tab has a delay-loading text and 0 when it has none. The output is optional, so
// a caller may ask for the yes or no alone; a string put there belongs to the caller, who must
// release it.
STDMETHODIMP TabController::GetDelayLoading(YzITab* tab, YzIString** state) {
  if (!tab) return E_INVALIDARG;
  if (state) *state = nullptr;
  std::u16string text = TabText(tab, u"status-delay-loading");
  if (text.empty()) return 0;
  if (state) *state = YziString::FromStdString(text);
  return 1;
}

// Any text in the mark means that closing is under way. The answer is 1 for yes, so it must not be
// compared with S_OK.
STDMETHODIMP TabController::IsTabClosing(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  return TabText(tab, u"status-delay-closing").empty() ? 0 : 1;
}

STDMETHODIMP TabController::IsGroupClosing(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  return GroupText(group, u"status-delay-closing").empty() ? 0 : 1;
}

// The order decides: the manager's placeholder tab is protected even if it carries the
// close-anyway mark, while on other tabs that mark overrides a navigation lock. Either kind of
// lock protects; a pin by itself does not.
STDMETHODIMP TabController::IsCloseProtected(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  ComPtr<YzITab> placeholder;
  if (owner_ && SUCCEEDED(owner_->GetPlaceholderTab(placeholder.Put())) && placeholder.Get() == tab) return 1;
  if (TabText(tab, u"status-allow-close-anyway") == u"true") return 0;
  // Turns the S_OK/S_FALSE answer into this method's 1/0; returned directly, it would mean the
  // opposite.
  return IsNavigationLocked(tab) == S_OK ? 1 : 0;
}

// The default group counts as protected even when empty. In other groups one protected tab is
// enough, and the search stops there.
STDMETHODIMP TabController::GroupHasProtectedTab(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  ComPtr<YzITabGroup> defaultGroup;
  if (owner_ && SUCCEEDED(owner_->GetDefaultGroup(defaultGroup.Put())) && defaultGroup.Get() == group) return 1;
  // Starting at 0 means that a failed count reads as an empty group, which gives 0.
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    // The comparison with 1 matters: an error code is also non-zero and would pass as a yes in a
    // plain truth test.
    if (SUCCEEDED(group->GetTab(i, tab.Put())) && tab && IsCloseProtected(tab.Get()) == 1) return 1;
  }
  return 0;
}


STDMETHODIMP TabController::GetRecentlyClosedList(YzIArray** entries) {
  if (!entries) return E_POINTER;
  auto array = YziArray::Create();
  if (!array) return E_FAIL;
  // Without a manager the list is empty rather than an error, so callers get an array either way.
  if (owner_)
    for (auto& entry : owner_->Recent().RecentlyClosed()) array->Add(entry.Get());
  *entries = ComPtr<YzIArray>(std::move(array)).Detach();
  return S_OK;
}

STDMETHODIMP TabController::GetControllerMode(INT* mode) {
  if (!mode) return E_POINTER;
  *mode = controllerMode_;
  return S_OK;
}
// Any number is accepted and kept as given; until the first call the mode is 1, and so is the
// option below.
STDMETHODIMP TabController::SetControllerMode(INT mode) {
  controllerMode_ = mode;
  return S_OK;
}
STDMETHODIMP TabController::GetControllerOption(INT* option) {
  if (!option) return E_POINTER;
  *option = controllerOption_;
  return S_OK;
}
STDMETHODIMP TabController::SetControllerOption(INT option) {
  controllerOption_ = option;
  return S_OK;
}
}  // namespace tab
