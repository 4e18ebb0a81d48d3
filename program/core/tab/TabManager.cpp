/*
 * Holds the lists that own the tab groups and the tabs, finds both by id, and announces many of
 * its changes once before and once after they are made. A tab made here goes into tabs_ or
 * waiting_ and also into listed_, an index by id that holds bare pointers, so a tab has to leave
 * the index before its last reference goes. The current, active and target groups are bare
 * pointers as well, which RemoveGroup clears when their group leaves. Shutdown saves while tabs
 * and groups are still in place and then sets closed_, which silences Announce; Terminate runs it
 * first and takes the links apart afterwards.
 */
#include "TabManager.h"

#include <algorithm>
#include <iterator>

#include "TabController.h"
#include "TabControllerClosing.h"
#include "TabControllerEco.h"
#include "TabControllerRegistry.h"
#include "TabModelSupport.h"
#include "TabSection.h"
#include "TabSessionRecord.h"
#include "core_library/DibImage.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/MainWindowLockGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel.h"

namespace tab {
namespace {

// Walks the list from the front and returns a bare pointer without adding a reference, so a caller
// that goes on to change the list must take its own. Null entries are skipped, and of two entries
// with the same id the earlier one wins.
template <class List>
auto FindById(const List& list, std::u16string_view id) -> decltype(list.front().Get()) {
  for (auto& each : list)
    if (each && each->IdText() == id) return each.Get();
  return nullptr;
}

// The mark of a tab whose browser waits to be made, shared by all of them: a variant never
// changes, and a session restores a thousand such tabs at once.
YzIVariant* WaitingMark() {
  // The static keeps the reference; callers get a borrowed pointer and must not release it.
  static const VariantPtr waiting = TextVariant(u"waiting");
  return waiting.Get();
}

}  // namespace

// Digits come out lowest first and are put in front: 305 gives "5", then "05", then "305". The
// loop tests after its body, so 0 gives "0" and not an empty text.
std::u16string TabManager::Decimal(ULONGLONG value) {
  std::u16string text;
  do {
    text.insert(text.begin(), char16_t(u'0' + value % 10));
    value /= 10;
  } while (value);
  return text;
}

// Makes six groups. The second one, index 1, is created with a fixed id and becomes the default,
// current and active group at once. A group that can't be created is left out, so the list can be
// shorter than six and the default group can be null.
TabManager::TabManager() {
  controller_ = TabController::Create(this);
  sessionFile_ = DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.tab.json");
  for (int i = 0; i < 6; ++i) {
    auto group = TabGroup::CreateTabGroup(this, i == 1);
    if (!group) continue;
    if (i == 0) group->SetProperty(u"title", TranslateText(u"ソーシャル", "TabManager", __LINE__));
    if (i == 4) group->SetProperty(u"title", TranslateText(u"調べもの", "TabManager", __LINE__));
    group->SetProperty(u"z-order", NextGroupZOrder().c_str());
    // Clears the mark after the title and z-order are set, so a freshly made group starts out as
    // unmodified.
    group->ClearModified();
    groups_.push_back(group);
    if (i == 1) defaultGroup_ = group;
  }
  currentGroup_ = activeGroup_ = defaultGroup_.Get();
  // The id is kept beside the pointer because SetCurrentGroup looks up the previous group by id: a
  // group removed in the meantime is then simply not found.
  if (currentGroup_) currentGroupId_ = currentGroup_->IdText();
  placeholder_ = Tab::Create(this, true);
}

// Does nothing more if Terminate was already called, since that runs its body once.
TabManager::~TabManager() { Terminate(); }

ComPtr<TabManager> TabManager::Create() { return ComPtr<TabManager>(Make()); }

STDMETHODIMP TabManager::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(kTabManagerGuid);
  return S_OK;
}

STDMETHODIMP TabManager::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

// Fires "TabManager.Changed" with the ids of the group and tab concerned. Listeners' answers are
// collected only when the caller passes cancel, which becomes true if one of them is "cancel";
// without it a listener has no say.
HRESULT TabManager::Announce(bool before, LPCWSTR eventName, YzITabGroup* group, YzITab* tab, bool* cancel) {
  if (cancel) *cancel = false;
  // After the shut-down nothing is fired, and cancel is already false, so a caller that asks for a
  // veto goes on.
  if (closed_) return S_FALSE;
  auto parameters = MakeParameters(
      {{u"id", kTabManagerGuid}, {u"timing", before ? u"before" : u"after"}, {u"event", eventName}});
  if (!parameters) return E_OUTOFMEMORY;
  if (group) parameters->SetValue(u"group-id", IdOf(group).c_str());
  if (tab) {
    parameters->SetValue(u"tab-id", IdOf(tab).c_str());
    bool closing = controller_ && controller_->IsTabClosing(tab) == 1;
    parameters->SetValue(u"tab-persistent", closing ? u"false" : u"true");
  }
  ComPtr<YzIStringArray> results;
  HRESULT hr = FireNow(u"TabManager.Changed", parameters.Get(), cancel ? &results : nullptr);
  if (cancel) *cancel = HasResult(results.Get(), u"cancel");
  return hr;
}

// Enters the tab under its present id. emplace leaves an existing entry alone, so a second tab
// with the same id is not indexed: it sets indexAmbiguous_ instead, and from then on lookups walk
// the lists. Only a tab that has its entry gets the IndexedBy mark that FindTabObject relies on.
void TabManager::Listed(Tab* tab) {
  auto [it, added] = listed_.emplace(tab->IdText(), tab);
  if (!added && it->second != tab) indexAmbiguous_ = true;
  else tab->SetIndexedBy(this);
}

// The mark goes first, so the tab is no longer taken as indexed. The entry is erased only if it
// points at this very tab, because another tab may hold the same id.
void TabManager::Unlisted(Tab* tab) {
  tab->SetIndexedBy(nullptr);
  auto it = listed_.find(tab->IdText());
  if (it != listed_.end() && it->second == tab) {
    listed_.erase(it);
    return;
  }
  // Listed under an id it no longer has: no entry may outlive the tab.
  std::erase_if(listed_, [tab](const auto& entry) { return entry.second == tab; });
}

// Searches tabs_, waiting_, the placeholder, the cabinet tab and last the reserved tabs, in that
// order, when the index gives no answer. The result is a bare pointer, or null if no tab has the
// id.
Tab* TabManager::FindTabObjectById(std::u16string_view id) const {
  // The index answers the common case; a tab whose id changed after it was listed, or two tabs
  // of one id, are still found by the lists themselves.
  if (!indexAmbiguous_)
    if (auto it = listed_.find(id); it != listed_.end() && it->second->IdText() == id) return it->second;
  if (Tab* found = FindById(tabs_, id)) return found;
  if (Tab* found = FindById(waiting_, id)) return found;
  if (placeholder_ && placeholder_->IdText() == id) return placeholder_.Get();
  if (cabinetTab_ && cabinetTab_->IdText() == id) return cabinetTab_.Get();
  return reserved_.Find(std::u16string(id));
}

// Tries the tab the caller expects before searching. It is taken only if this manager has indexed
// it and its id matches, so a wrong guess costs a little time but can't change the answer.
Tab* TabManager::FindTabObjectById(std::u16string_view id, YzITab* likely) const {
  if (!indexAmbiguous_)
    if (auto* own = dynamic_cast<Tab*>(likely); own && own->IndexedBy() == this && own->IdText() == id) return own;
  return FindTabObjectById(id);
}

TabGroup* TabManager::FindGroupObjectById(std::u16string_view id) const { return FindById(groups_, id); }
Tab* TabManager::FindTabObject(YzITab* tab) const {
  if (!tab) return nullptr;
  // Most tabs asked for are listed under the id they have: found by its text in place. Any
  // other case takes the whole search with a copy of the id.
  if (!indexAmbiguous_) {
    // A tab object of ours gives its id's text without a string object of it: a save and a load
    // ask for every tab of a session.
    std::u16string_view text;
    StringPtr id;
    LPCWSTR buffer = nullptr;
    if (auto* own = dynamic_cast<Tab*>(tab)) {
      // The mark is set only for a tab with an entry in listed_ and removed by Unlisted, so it
      // proves membership without comparing ids.
      if (own->IndexedBy() == this) return own;
      text = own->IdText();
    } else if (SUCCEEDED(tab->GetId(id.Put())) && id && SUCCEEDED(id->GetBuffer(&buffer)) && buffer) text = buffer;
    // Up to its first NUL, as the id's text is read everywhere.
    if (text.data())
      if (auto it = listed_.find(text); it != listed_.end() && it->second->IdText() == text) return it->second;
  }
  return FindTabObjectById(IdOf(tab));
}
TabGroup* TabManager::FindGroupObject(YzITabGroup* group) const {
  if (!group) return nullptr;
  // A session opens each of its sections through here: the id is compared in its own buffer.
  StringPtr id;
  LPCWSTR buffer = nullptr;
  if (SUCCEEDED(group->GetId(id.Put())) && id && SUCCEEDED(id->GetBuffer(&buffer)) && buffer)
    return FindGroupObjectById(std::u16string_view(buffer));
  return FindGroupObjectById(IdOf(group));
}
// Compares object identity, unlike FindGroupObject, which accepts any object that reports a known
// id.
bool TabManager::HasGroup(YzITabGroup* group) const {
  for (auto& each : groups_)
    if (static_cast<YzITabGroup*>(each.Get()) == group) return true;
  return false;
}

STDMETHODIMP TabManager::FindTab(LPCWSTR tabId, YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  if (!tabId) return E_INVALIDARG;
  Tab* found = FindTabObjectById(std::u16string_view(tabId));
  // An unknown id is answered with E_NOINTERFACE and a null out pointer; a tab that is found is
  // handed out with a reference the caller must release.
  if (!found) return E_NOINTERFACE;
  *tab = ComPtr<YzITab>(found).Detach();
  return S_OK;
}

STDMETHODIMP TabManager::FindGroup(LPCWSTR groupId, YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  if (!groupId) return E_INVALIDARG;
  TabGroup* found = FindGroupObjectById(groupId);
  if (!found) return E_NOINTERFACE;
  *group = ComPtr<YzITabGroup>(found).Detach();
  return S_OK;
}

// Gives an empty pointer when no source is set or the source fails. Callers don't treat that as an
// error: the tab is made without a browser.
ComPtr<IUnknown> TabManager::MakeBrowserObject() {
  UnknownPtr object;
  if (!browserSource_ || FAILED(browserSource_->CreateBrowser(object.Put()))) return {};
  return object;
}

STDMETHODIMP TabManager::NewTab(YzITab** tab) {
  return GuardHResult([&] { return NewTabUnguarded(tab); });
}

// The out pointer is read as well as written: the tab in it is named in the first announcement and
// released once the new one is ready. Callers must therefore pass null or a counted reference,
// never an uninitialised pointer.
HRESULT TabManager::NewTabUnguarded(YzITab** tab) {
  if (!tab) return E_POINTER;
  if (closed_) return E_ABORT;
  Announce(true, u"NewTab", nullptr, *tab);
  auto made = Tab::Create(this, false);
  if (!made) return E_FAIL;
  // Having a browser object decides the list: with one the tab goes straight to tabs_, without one
  // it waits in waiting_.
  if (auto object = MakeBrowserObject()) {
    controller_->Registry().RegisterTabBrowser(made.Get(), object.Get());
    tabs_.push_back(made);
  } else {
    waiting_.push_back(made);
  }
  Listed(made.Get());
  if (*tab) (*tab)->Release();
  *tab = ComPtr<YzITab>(made.Get()).Detach();
  Announce(false, u"NewTab", nullptr, *tab);
  return S_OK;
}

// Makes a tab at the end of the group. It starts in waiting_ with the waiting mark even if a
// browser object could be registered for it, unlike in NewTab.
HRESULT TabManager::NewWaitingTab(YzITabGroup* group, YzITab** tab) {
  if (!group) return E_INVALIDARG;
  if (!tab) return E_POINTER;
  *tab = nullptr;
  auto made = Tab::Create(this, false);
  if (!made) return E_FAIL;
  if (auto object = MakeBrowserObject()) controller_->Registry().RegisterTabBrowser(made.Get(), object.Get());
  made->StoreProperty(u"status-delay-loading", WaitingMark());
  waiting_.push_back(made);
  Listed(made.Get());
  // With three tabs in the group the new one goes in at index 3, behind the last.
  INT count = 0;
  group->GetTabCount(&count);
  HRESULT hr = group->InsertTabAt(count, made.Get());
  if (FAILED(hr)) return hr;
  *tab = ComPtr<YzITab>(made.Get()).Detach();
  return S_OK;
}

HRESULT TabManager::CreateTabFromRecord(YzITabGroup* group, YzITabSection* section, YzIDictionary* entry,
                                        bool activate, YzITab** tab) {
  if (!entry) return E_INVALIDARG;
  SavedTabRecord record(entry);
  return CreateTabFromRecord(group, section, record, activate, tab);
}

// Restores one saved tab, into the given section if there is one and otherwise wherever the group
// places it.
HRESULT TabManager::CreateTabFromRecord(YzITabGroup* group, YzITabSection* section, SavedTabRecord& entry,
                                        bool activate, YzITab** tab) {
  if (!group) return E_INVALIDARG;
  if (!tab) return E_POINTER;
  *tab = nullptr;
  auto made = Tab::CreateFromRecord(this, entry);
  if (!made) return E_FAIL;
  if (auto object = MakeBrowserObject()) controller_->Registry().RegisterTabBrowser(made.Get(), object.Get());
  made->StoreProperty(u"status-delay-loading", WaitingMark());
  waiting_.push_back(made);
  // Comes before the tab is added, so code that runs during the placement can already find it by
  // its id.
  Listed(made.Get());
  HRESULT hr = section ? section->AddTab(made.Get()) : group->AddTab(made.Get());
  if (FAILED(hr)) return hr;
  // The caller's wish alone is not enough: the tab becomes active only if the setting also reads
  // "true".
  if (activate && ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                  u"client.TabDockSetting-ActivateNewWindow") == u"true")
    group->SetActiveTab(made.Get());
  *tab = ComPtr<YzITab>(made.Get()).Detach();
  return S_OK;
}

STDMETHODIMP TabManager::CloneTab(YzITab* tab, YzITab** clone) {
  return GuardHResult([&] { return CloneTabUnguarded(tab, clone); });
}

// Copies a tab that belongs to a group and adds the copy to that same group. As in NewTab, the out
// pointer is read first and its old tab released, so it must hold null or a counted reference.
HRESULT TabManager::CloneTabUnguarded(YzITab* tab, YzITab** clone) {
  if (!clone) return E_POINTER;
  Tab* own = FindTabObject(tab);
  if (!own || !own->Group()) return E_INVALIDARG;
  Announce(true, u"CloneTab", nullptr, *clone);
  auto made = Tab::Create(this, false);
  if (!made) return E_FAIL;
  made->CopyFrom(own);
  // The copy must not count as a member of the group before AddTab has placed it there.
  made->SetGroup(nullptr);
  tabs_.push_back(made);
  Listed(made.Get());
  // Holds a reference so that the group lives through the call, whatever listeners do meanwhile.
  ComPtr<YzITabGroup> group(own->Group());
  group->AddTab(made.Get());
  if (*clone) (*clone)->Release();
  *clone = ComPtr<YzITab>(made.Get()).Detach();
  Announce(false, u"CloneTab", nullptr, *clone);
  return S_OK;
}

STDMETHODIMP TabManager::DeleteTab(YzITab* tab) {
  return GuardHResult([&] { return DeleteTabUnguarded(tab); });
}

// Checks run from cheap refusals to the veto: close protection, membership in tabs_, the
// navigation lock, then the listeners. E_ABORT means the tab was refused deletion; S_FALSE means
// it is not in tabs_, which includes a tab still in waiting_.
HRESULT TabManager::DeleteTabUnguarded(YzITab* tab) {
  if (!tab || IdOf(tab).empty()) return E_INVALIDARG;
  if (controller_->IsCloseProtected(tab) == 1) return E_ABORT;
  Tab* own = FindById(tabs_, IdOf(tab));
  if (!own) return S_FALSE;
  // The steps below can take the tab out of its lists; this reference keeps it valid up to the
  // last announcement.
  ComPtr<Tab> keep(own);
  if (controller_->IsNavigationLocked(tab) == S_OK) return E_ABORT;
  bool vetoed = false;
  Announce(true, u"DeleteTab", nullptr, tab, &vetoed);
  if (vetoed) return E_ABORT;
  // The group is asked to let the tab go only while it still belongs to this manager. If it fails,
  // the tab is not released and no second announcement follows.
  if (YzITabGroup* group = own->Group(); group && FindGroupObject(group)) {
    HRESULT hr = ComPtr<YzITabGroup>(group)->RemoveTab(own);
    if (FAILED(hr)) return hr;
  }
  controller_->Closer().ReleaseTab(own);
  Announce(false, u"DeleteTab", nullptr, own);
  return S_OK;
}

STDMETHODIMP TabManager::GetTabCount(INT* count) {
  if (!count) return E_POINTER;
  *count = INT(tabs_.size());
  return S_OK;
}

STDMETHODIMP TabManager::GetTabAt(INT index, YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  // Past the count fails cleanly and hands out nothing.
  if (index < 0 || std::size_t(index) >= tabs_.size()) return E_INVALIDARG;
  *tab = ComPtr<YzITab>(tabs_[index].Get()).Detach();
  return S_OK;
}

// Asks the current group for its activated tab. GetActiveGroupTab differs in both respects: it
// asks the active group for its active tab.
STDMETHODIMP TabManager::GetActiveTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  ComPtr<YzITabGroup> group;
  if (FAILED(GetCurrentGroupOrFirst(group.Put()))) return E_FAIL;
  return group->GetActivatedTab(tab);
}

// Brings the tab's group to the front before the tab itself. The result of SetCurrentGroup is
// ignored because S_FALSE, for a group that is already current, is an ordinary case. The lock
// spans both steps and ends with the method.
STDMETHODIMP TabManager::ActivateTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  MainWindowLockGuard lock;
  ComPtr<YzITabGroup> group;
  if (FAILED(tab->GetGroup(group.Put())) || !group) return E_FAIL;
  SetCurrentGroup(group.Get());
  return group->SetActiveTab(tab);
}

STDMETHODIMP TabManager::GetCurrentGroup(YzITabGroup** group) {
  // Group creation is off: callers take the group from the out pointer and see the refusal.
  GetCurrentGroupOrFirst(group);
  return E_ABORT;
}

// Finds the group by id, not by identity, and removes the first match.
STDMETHODIMP TabManager::RemoveGroup(YzITabGroup* group) {
  if (!group) return E_INVALIDARG;
  std::u16string id = IdOf(group);
  if (id.empty()) return E_INVALIDARG;
  for (auto it = groups_.begin(); it != groups_.end(); ++it) {
    if ((*it)->IdText() != id) continue;
    // Takes a reference before the erase, which would otherwise be free to destroy the group while
    // it is still needed.
    ComPtr<TabGroup> removed = *it;
    groups_.erase(it);
    // These pointers hold no reference, so they are cleared before the group is disposed of.
    if (currentGroup_ == removed.Get()) currentGroup_ = nullptr;
    if (activeGroup_ == removed.Get()) activeGroup_ = nullptr;
    if (targetGroup_ == removed.Get()) targetGroup_ = nullptr;
    removed->Dispose();
    // The erase has invalidated the iterator, so the loop must not go round again.
    break;
  }
  return S_FALSE;
}

STDMETHODIMP TabManager::GetGroupCount(INT* count) {
  if (!count) return E_POINTER;
  *count = INT(groups_.size());
  return S_OK;
}

STDMETHODIMP TabManager::GetGroupIndex(YzITabGroup* group, INT* index) {
  if (!index) return E_POINTER;
  for (std::size_t i = 0; i < groups_.size(); ++i)
    if (static_cast<YzITabGroup*>(groups_[i].Get()) == group) {
      *index = INT(i);
      return S_OK;
    }
  return E_INVALIDARG;
}

// Moves a group to the position it shall have afterwards. With A, B, C, D, moving A to index 2
// first leaves B, C, D and then gives B, C, A, D. The index must name an existing position, so the
// count itself is refused.
STDMETHODIMP TabManager::SetGroupIndex(YzITabGroup* group, INT index) {
  INT current = -1;
  if (!group || FAILED(GetGroupIndex(group, &current)) || index < 0 || std::size_t(index) >= groups_.size())
    return E_INVALIDARG;
  if (current == index) return S_FALSE;
  Announce(true, u"SetGroupIndex", group, nullptr);
  ComPtr<TabGroup> moved = groups_[current];
  groups_.erase(groups_.begin() + current);
  groups_.insert(groups_.begin() + index, moved);
  Announce(false, u"SetGroupIndex", group, nullptr);
  return S_OK;
}

STDMETHODIMP TabManager::GetGroup(INT index, YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  if (index < 0 || std::size_t(index) >= groups_.size()) return E_OUTOFMEMORY;
  *group = ComPtr<YzITabGroup>(groups_[index].Get()).Detach();
  return S_OK;
}

// Falls back to the first group when no current group is set, as after its removal, without making
// that group current. Fails only if there are no groups.
STDMETHODIMP TabManager::GetCurrentGroupOrFirst(YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  TabGroup* found = currentGroup_ ? currentGroup_ : (groups_.empty() ? nullptr : groups_.front().Get());
  if (!found) return E_FAIL;
  *group = ComPtr<YzITabGroup>(found).Detach();
  return S_OK;
}

STDMETHODIMP TabManager::GetActiveGroup(YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = nullptr;
  TabGroup* found = activeGroup_ ? activeGroup_ : (groups_.empty() ? nullptr : groups_.front().Get());
  if (!found) return E_FAIL;
  *group = ComPtr<YzITabGroup>(found).Detach();
  return S_OK;
}

STDMETHODIMP TabManager::GetActiveGroupTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  ComPtr<YzITabGroup> group;
  if (FAILED(GetActiveGroup(group.Put()))) return E_FAIL;
  return group->GetActiveTab(tab);
}

// Switches the front group: the previous group's activated tab has its browser set inactive, then
// the new group's tab gets its browser set active, and the group receives the next z-order. A
// group that is already current gives S_FALSE and changes nothing.
STDMETHODIMP TabManager::SetCurrentGroup(YzITabGroup* group) {
  TabGroup* own = FindGroupObject(group);
  if (!group || !own) return E_INVALIDARG;
  if (own == currentGroup_) return S_FALSE;
  // Set before the first announcement, so a listener at that moment sees the new group as active
  // and the old one still as current.
  activeGroup_ = own;
  Announce(true, u"SetCurrentGroup", group, nullptr);
  ComPtr<YzITab> previousTab;
  if (TabGroup* previous = FindGroupObjectById(currentGroupId_)) previous->GetActivatedTab(previousTab.Put());
  ComPtr<YzITab> nextTab;
  own->GetActivatedTab(nextTab.Put());
  if (auto browser = BrowserOf(previousTab.Get())) SetBrowserBool(browser.Get(), u"active", false);
  if (nextTab) {
    SetTabBool(nextTab.Get(), u"onHover", false);
    if (auto browser = BrowserOf(nextTab.Get())) SetBrowserBool(browser.Get(), u"active", true);
  }
  own->SetProperty(u"z-order", NextGroupZOrder().c_str());
  currentGroup_ = own;
  currentGroupId_ = own->IdText();
  Announce(false, u"SetCurrentGroup", group, nullptr);
  // A target holds only until the current group changes; after that GetTargetGroup answers with
  // the current group again.
  targetGroup_ = nullptr;
  return S_OK;
}

STDMETHODIMP TabManager::GetTargetGroup(YzITabGroup** group) {
  if (!group) return E_POINTER;
  if (targetGroup_) {
    *group = ComPtr<YzITabGroup>(targetGroup_).Detach();
    return S_OK;
  }
  return GetCurrentGroupOrFirst(group);
}

// Null is allowed and clears the target. A group unknown to this manager is refused.
STDMETHODIMP TabManager::SetTargetGroup(YzITabGroup* group) {
  TabGroup* own = group ? FindGroupObject(group) : nullptr;
  if (group && !own) return E_INVALIDARG;
  if (own == targetGroup_) return S_FALSE;
  Announce(true, u"SetTargetGroup", group, nullptr);
  targetGroup_ = own;
  Announce(false, u"SetTargetGroup", group, nullptr);
  return S_OK;
}

STDMETHODIMP TabManager::GetDefaultGroup(YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = defaultGroup_ ? ComPtr<YzITabGroup>(defaultGroup_.Get()).Detach() : nullptr;
  return *group ? S_OK : E_FAIL;
}

STDMETHODIMP TabManager::GetPlaceholderTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = placeholder_ ? ComPtr<YzITab>(placeholder_.Get()).Detach() : nullptr;
  return *tab ? S_OK : E_FAIL;
}

STDMETHODIMP TabManager::GetTabController(YzITabController** controller) {
  if (!controller) return E_POINTER;
  *controller = nullptr;
  if (!controller_) return E_NOINTERFACE;
  *controller = ComPtr<YzITabController>(controller_.Get()).Detach();
  return S_OK;
}

// A source that lacks the interface replaces the earlier one with null and still answers S_OK;
// tabs made after that start without a browser object.
STDMETHODIMP TabManager::SetBrowserSource(IUnknown* source) {
  if (!source) return E_INVALIDARG;
  ComPtr<YzIBrowserSource> typed;
  source->QueryInterface(__uuidof(YzIBrowserSource), typed.PutVoid());
  browserSource_ = typed;
  return S_OK;
}

// The cabinet tab's browser is ensured here, on request, so it need not exist when the program
// starts.
STDMETHODIMP TabManager::GetCabinetTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  if (!cabinetTab_) return E_NOINTERFACE;
  controller_->EnsureBrowserExists(cabinetTab_.Get());
  *tab = ComPtr<YzITab>(cabinetTab_.Get()).Detach();
  return S_OK;
}

// As in NewTab, the out pointer is read for the announcement and its old group released, so it
// must hold null or a counted reference. The new group goes last and does not become current.
HRESULT TabManager::SilentNewGroup(YzITabGroup** group, INT) {
  if (!group) return E_POINTER;
  Announce(true, u"SilentNewGroup", *group, nullptr);
  auto made = TabGroup::CreateTabGroup(this, false);
  if (!made) return E_FAIL;
  made->SetProperty(u"z-order", NextGroupZOrder().c_str());
  groups_.push_back(made);
  if (*group) (*group)->Release();
  *group = ComPtr<YzITabGroup>(made.Get()).Detach();
  Announce(false, u"SilentNewGroup", *group, nullptr);
  return S_OK;
}

// Takes the tab out of tabs_ and out of the index. A tab in waiting_ is not looked for and gives
// S_FALSE.
HRESULT TabManager::RemoveFromTabList(YzITab* tab) {
  std::u16string id = IdOf(tab);
  for (auto it = tabs_.begin(); it != tabs_.end(); ++it)
    if ((*it)->IdText() == id) {
      // Keeps the tab alive past the erase, since Unlisted still reads its id and mark.
      ComPtr<Tab> removed = *it;
      tabs_.erase(it);
      Unlisted(removed.Get());
      return S_OK;
    }
  return S_FALSE;
}

HRESULT TabManager::MoveToTabList(YzITab* tab) {
  // Searched from the newest: a tab moves on as it is placed, right after it was made, and a
  // session of many tabs would walk all the earlier ones for each.
  for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it)
    if (static_cast<YzITab*>(it->Get()) == tab) {
      // Added to the new list before it leaves the old one, so a reference exists throughout. The
      // index needs no change, as the tab stays listed under its id.
      tabs_.push_back(*it);
      // A reverse iterator's base() points one element further on; stepping ahead first makes it
      // name the very element that was found.
      waiting_.erase(std::next(it).base());
      return S_OK;
    }
  return E_INVALIDARG;
}

// The way back from tabs_: the tab also gets the waiting text again, and the result is that of
// setting it.
HRESULT TabManager::MoveToWaitingList(YzITab* tab) {
  for (auto it = tabs_.begin(); it != tabs_.end(); ++it)
    if (static_cast<YzITab*>(it->Get()) == tab) {
      ComPtr<Tab> moved = *it;
      waiting_.push_back(moved);
      tabs_.erase(it);
      return SetTabText(moved.Get(), u"status-delay-loading", u"waiting");
    }
  return E_INVALIDARG;
}

void TabManager::AdoptTab(const ComPtr<Tab>& tab) {
  tabs_.push_back(tab);
  Listed(tab.Get());
}

// Prepares the cabinet tab, which is kept in its own member and stays out of tabs_, waiting_ and
// the index, so counts and the session lists don't include it. S_FALSE means the property service
// or the browser source isn't there yet.
HRESULT TabManager::OpenStartupCabinet() {
  if (!ServiceByName<YzIPropertyService>("PropertyService") || !browserSource_) return S_FALSE;
  // Made before the tab, so that a failure here leaves cabinetTab_ as it was.
  auto object = MakeBrowserObject();
  if (!object) return E_FAIL;
  cabinetTab_ = Tab::Create(this, false);
  if (!cabinetTab_) return E_FAIL;
  controller_->Registry().RegisterTabBrowser(cabinetTab_.Get(), object.Get());
  SetTabText(cabinetTab_.Get(), u"init-browser-guid",
             ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                             u"client.ClientSetting-DefaultBrowserGuid"));
  SetTabText(cabinetTab_.Get(), u"uri",
             DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.cabinet.html"));
  if (ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.Cabinet-StartupScreen") ==
      u"true") {
    controller_->EnsureBrowserExists(cabinetTab_.Get());
    if (auto events = ServiceByName<YzIEventService>("EventService")) {
      auto empty = YziStringDictionary::Create();
      events->FireEvent(u"YzCabinetDataManager.Cabinet", u"", empty.Get(), false, false, nullptr);
    }
  }
  return S_OK;
}

// Counts the browsers of tabs_ only; waiting tabs and browsers with some other guid add to neither
// number.
HRESULT TabManager::CountBrowsersByEngine(INT* trident, INT* chromium) {
  if (!trident || !chromium) return E_POINTER;
  *trident = *chromium = 0;
  // Equal beginnings and equal lengths together make a full comparison without regard to case:
  // "{AB}" matches "{ab}", but "{AB}1" fails on its length.
  auto same = [](const std::u16string& a, const char16_t* b) {
    return StartsWithNoCase(a, b) && a.size() == std::char_traits<char16_t>::length(b);
  };
  for (auto& tab : tabs_) {
    auto browser = tab->HasBrowser() ? BrowserOf(tab.Get()) : ComPtr<YzIBrowser>();
    if (!browser) continue;
    std::u16string guid = BrowserText(browser.Get(), u"__browser-guid");
    if (same(guid, kTridentGuid)) ++*trident;
    else if (same(guid, kChromiumGuid)) ++*chromium;
  }
  return S_OK;
}

// Each tab's last picture, for the tab strip and the thumbnails of the next run. A private
// tab's page leaves nothing on disk.
void TabManager::WriteSnapshots() {
  const std::u16string folder =
      DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"user.setting.client");
  if (folder.empty()) return;
  const std::u16string thumbnails = JoinPath(folder, {u"thumbnail"});
  bool folderMade = false;
  // Walks a copy that holds references, so a change of tabs_ during the calls below can't upset
  // the loop.
  for (auto& tab : std::vector<ComPtr<Tab>>(tabs_)) {
    ComPtr<YzITabGroup> group;
    if (SUCCEEDED(tab->GetGroup(group.Put())) && group && GroupText(group.Get(), u"private") == u"true") continue;
    ComPtr<YzIVariant> snapshot;
    UnknownPtr held;
    if (FAILED(tab->GetProperty(u"snapshot-image", snapshot.Put())) || !snapshot ||
        FAILED(snapshot->GetInterface(held.Put())) || !held)
      continue;
    std::shared_ptr<DibImage> picture = CopySnapshotPicture(held.As<YzIHandle>().Get());
    std::vector<BYTE> png;
    if (!picture || FAILED(picture->SaveStream(&png, u"image/png", 0, 0, false, 0)) || png.empty()) continue;
    // The folder is made only when there is a first picture to write. CreateDirectoryW also fails
    // for a folder that exists, hence the second test.
    if (!folderMade) folderMade = CreateDirectoryW(thumbnails.c_str(), nullptr) || PathIsDirectoryW(thumbnails.c_str());
    // A tab with the id "42" gets "large-42.png", so the next run finds the picture by the tab's
    // id.
    const std::u16string path = JoinPath(thumbnails, {u"large-" + tab->IdText() + u".png"});
    // A close cut short leaves the picture of the last run, never half of one.
    tw::ReplaceFileContents(path.c_str(), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
}

// The order matters: the session, the pictures and the recently closed entries need the tabs and a
// manager that still announces, so closed_ is set after them. A failing save does not stop the
// rest.
void TabManager::Shutdown() {
  if (closed_) return;
  // Inside a save (a nested message loop): that save finishes the shut-down on its way out, so
  // nothing waits here for work only this thread can do.
  if (saving_) {
    shutdownPending_ = true;
    return;
  }
  forceSave_ = true;
  GuardHResult([&] { return SaveSessionUnguarded(true); });
  WriteSnapshots();
  // With a setting other than "all", the open tabs are put into the recently closed list. A
  // missing setting counts as "all".
  if (ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.TabManager-RestoreLastSession", u"all") != u"all") {
    // One write of the recently closed file for the whole batch.
    recent_.BeginBatch();
    for (auto& tab : std::vector<ComPtr<Tab>>(tabs_)) recent_.PushRecentlyClosed(tab.Get());
    recent_.EndBatch();
  }
  closed_ = true;
  loader_.Cancel();
  reserved_.Cancel();
}

// Takes the manager apart for good. Tabs, groups and the controller can outlive it through
// references held elsewhere, so each is told to forget its owner before the lists let go.
void TabManager::Terminate() {
  if (terminated_) return;
  // Set before any work, so a call that comes back in while this one runs returns at once.
  terminated_ = true;
  Shutdown();
  if (ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                      u"client.PersonalInfoSetting-RecentlyHistory") == u"true")
    recent_.ClearRecentlyClosed();
  // RemoveGroup erases from groups_, so the loop needs its own copy, which also keeps each group
  // alive for ForgetOwner.
  std::vector<ComPtr<TabGroup>> groups = groups_;
  for (auto& group : groups) {
    RemoveGroup(group.Get());
    group->ForgetOwner();
  }
  for (auto& tab : tabs_) {
    tab->SetGroup(nullptr);
    if (controller_) controller_->Registry().UnregisterTabBrowser(tab.Get());
  }
  for (auto& tab : waiting_) tab->SetGroup(nullptr);
  currentGroup_ = activeGroup_ = targetGroup_ = nullptr;
  if (controller_) controller_->Registry().ReleaseRegistry();
  // Must come before the lists are cleared: the index holds bare pointers, and clearing the lists
  // can destroy the tabs they point at.
  for (auto& [id, tab] : listed_) tab->SetIndexedBy(nullptr);
  for (auto& list : {&tabs_, &waiting_})
    for (auto& tab : *list) tab->ForgetOwner();
  reserved_.ForgetOwner();
  if (cabinetTab_) cabinetTab_->ForgetOwner();
  if (placeholder_) placeholder_->ForgetOwner();
  tabs_.clear();
  waiting_.clear();
  listed_.clear();
  groups_.clear();
  cabinetTab_.Reset();
  defaultGroup_.Reset();
  placeholder_.Reset();
  browserSource_.Reset();
  // The controller goes last, because its registry is still needed above to unregister the tabs'
  // browsers.
  if (controller_) controller_->ForgetOwner();
  controller_.Reset();
}

}  // namespace tab
