/*
 * Keeps a group's tabs as an ordered list of sections and presents them to callers as one row with
 * a running index. Adding puts neighbours of the same host into one section; removing goes through
 * the section and then finds a successor for the activated tab, or asks the controller for a tab
 * when the group has run empty. The sections hold the tabs, while the activated, active and target
 * links are plain pointers that must be cleared once no section holds their tab. Changes are
 * announced before and after they happen, and since a listener may change the group or drop it,
 * the longer methods hold references to themselves and their tabs.
 */
#include "TabGroup.h"

#include <algorithm>

#include "TabController.h"
#include "TabManager.h"
#include "TabSection.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/HResultGuard.h"
#include "core_library/ReservedNames.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TabGroupColors.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlHelpers.h"
#include "core_library/YzIDirectoryService.h"

namespace tab {
namespace {

// Empty if the host cannot be read, so two such addresses compare equal and their tabs share a
// section.
std::u16string HostOf(const std::u16string& uri) {
  std::u16string host;
  if (FAILED(GetUrlHost(uri, host))) return {};
  return host;
}

}  // namespace

TabGroup::TabGroup(TabManager* owner, bool fixedId)
    : owner_(owner), fixedId_(fixedId), properties_(YziStringDictionary::Create()) {
  // The fixed id makes the group findable under the same name in every run; other groups get a
  // fresh GUID.
  if (fixedId) {
    idText_ = kDefaultGroupId;
  } else {
    CStringW guid = CreateGuidString();
    idText_.assign(guid.GetString(), guid.GetLength());
  }
  id_ = StringPtr::Adopt(YziString::FromStdString(idText_));
}

TabGroup::~TabGroup() {
  // Disposed groups have no sections left; any other group lets its sections go quietly, since
  // nothing may be announced for an object that is being destroyed.
  activated_ = active_ = target_ = nullptr;
  for (auto& section : sections_) section->DetachGroup();
  sections_.clear();
}

ComPtr<TabGroup> TabGroup::CreateTabGroup(TabManager* owner, bool fixedId) {
  return ComPtr<TabGroup>(Make(owner, fixedId));
}

void TabGroup::Dispose() {
  if (disposing_) return;
  // Stops a second entry and makes RemoveSectionProcedure return before it asks for a new tab or
  // activates another.
  disposing_ = true;
  ComPtr<TabGroup> self(this);
  // Written straight to the dictionary, so it is not announced as SetProperty would do.
  properties_->SetValue(u"_no_create_initial_tab", u"true");
  activated_ = active_ = target_ = nullptr;
  // Takes the front section afresh each round, since listeners may change the list in between. The
  // local reference keeps the section usable after it has left the list.
  while (!sections_.empty()) {
    ComPtr<TabSection> first = sections_.front();
    RemoveSectionProcedure(first.Get(), false, nullptr);
    // Sections that someone else still holds must not reach a manager that is going.
    if (owner_ && owner_->IsClosed()) first->ForgetManager();
    // A section the procedure could not find is dropped all the same.
    if (!sections_.empty() && sections_.front().Get() == first.Get()) {
      first->DetachGroup();
      sections_.erase(sections_.begin());
    }
  }
}

// Activation is announced as long as the manager is open; other changes wait until the controller
// has its bookmarks loaded, so the building of groups before that goes unannounced.
bool TabGroup::Heard(bool activation) const {
  if (!owner_ || owner_->IsClosed()) return false;
  if (activation) return true;
  auto* controller = owner_->Controller();
  return controller && controller->BookmarksLoaded();
}

void TabGroup::Notify(bool before, LPCWSTR eventName, TextPairs extra, bool activation) {
  if (!Heard(activation)) return;
  auto parameters = MakeParameters({{u"id", idText_},
                                    {u"timing", before ? u"before" : u"after"},
                                    {u"group-id", idText_},
                                    {u"event", eventName}});
  if (!parameters) return;
  // Set after the common values, so an extra of the same key would replace one of them. Listeners
  // tell the changes apart by `event` and `timing`, as the event name is the same for all.
  for (const auto& [key, value] : extra) parameters->SetValue(key, value.c_str());
  FireNow(u"TabGroup.Changed", parameters.Get());
}

ComPtr<TabSection> TabGroup::NewSection() { return TabSection::Create(owner_, this); }

// Compares the objects themselves; FindSectionOf compares ids instead.
TabSection* TabGroup::SectionOf(YzITab* tab) const {
  for (auto& section : sections_)
    if (section->Holds(tab)) return section.Get();
  return nullptr;
}

int TabGroup::SectionIndex(YzITabSection* section) const {
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (static_cast<YzITabSection*>(sections_[i].Get()) == section) return int(i);
  return -1;
}

// The pointers carry no reference: they are good only while the sections still hold the tabs.
std::vector<YzITab*> TabGroup::AllTabs() const {
  std::vector<YzITab*> all;
  for (auto& section : sections_)
    for (auto& tab : section->Tabs()) all.push_back(tab.Get());
  return all;
}

bool TabGroup::Holds(YzITab* tab) const { return SectionOf(tab) != nullptr; }

void TabGroup::ForgetTab(YzITab* tab) {
  // A tab that has only moved to another section of this group keeps its links.
  if (Holds(tab)) return;
  if (activated_ == tab) activated_ = nullptr;
  if (active_ == tab) active_ = nullptr;
  if (target_ == tab) target_ = nullptr;
}

STDMETHODIMP TabGroup::GetId(YzIString** id) {
  if (!id) return E_POINTER;
  *id = StringPtr(id_).Detach();
  return S_OK;
}

STDMETHODIMP TabGroup::GetProperty(LPCWSTR key, YzIString** value) {
  if (!key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  return properties_->GetValue(key, value);
}

STDMETHODIMP TabGroup::SetProperty(LPCWSTR key, LPCWSTR value) {
  if (!key || !value) return E_INVALIDARG;
  StringPtr current;
  // An unchanged value is neither announced nor counted as a modification.
  if (SUCCEEDED(properties_->GetValue(key, current.Put())) && current && TextOf(current.Get()) == value) return S_OK;
  std::u16string name(key), text(value);
  Notify(true, u"SetProperty", {{u"key", name}, {u"value", text}});
  properties_->SetValue(key, value);
  // Other keys are stored and announced but do not mark the group as modified.
  if (name == u"name" || name == u"title" || name == u"z-order") modified_ = true;
  Notify(false, u"SetProperty", {{u"key", name}, {u"value", text}});
  return S_OK;
}

STDMETHODIMP TabGroup::AddTab(YzITab* tab) {
  return GuardHResult([&] { return AddTabUnguarded(tab); });
}

HRESULT TabGroup::AddTabUnguarded(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  if (Holds(tab)) return S_FALSE;
  modified_ = true;
  // Only the last section is compared, so the order of adding is kept: hosts A, A, B, A give three
  // sections, with two, one and one tabs.
  if (!sections_.empty()) {
    TabSection* last = sections_.back().Get();
    if (last->Tabs().empty()) return last->AddTabInternal(tab);
    YzITab* lastTab = last->Tabs().back().Get();
    std::u16string compared = TabText(lastTab, u"uri");
    // A tab with a browser is judged by where it is heading, which may differ from the address
    // stored in the tab.
    if (auto browser = BrowserOf(lastTab)) compared = BrowserText(browser.Get(), u"navigating-uri");
    if (HostOf(compared) == HostOf(TabText(tab, u"uri"))) return last->AddTabInternal(tab);
  }
  auto section = NewSection();
  if (!section) return E_OUTOFMEMORY;
  sections_.push_back(section);
  return section->AddTabInternal(tab);
}

STDMETHODIMP TabGroup::AddTabAfterActive(YzITab* tab, INT) {
  if (!tab) return E_INVALIDARG;
  if (Holds(tab)) return S_FALSE;
  TabSection* section = activated_ ? SectionOf(activated_) : nullptr;
  // Without an activated tab that a section holds, the tab is placed by the normal rule.
  if (!section) return AddTab(tab);
  modified_ = true;
  const auto& tabs = section->Tabs();
  if (tabs.empty()) return section->AddTabInternal(tab);
  std::u16string activeId = IdOf(activated_);
  std::size_t i = 0;
  for (; i < tabs.size(); ++i) {
    std::u16string id = IdOf(tabs[i].Get());
    if (id.empty()) return E_FAIL;
    if (id == activeId) break;
  }
  if (i == tabs.size()) return section->AddTabInternal(tab);
  // Skips the tabs opened from the active one, so that a new tab lands behind its earlier
  // siblings. With A active, B opened from A and C from elsewhere, the new tab goes to index 2,
  // before C.
  for (++i; i < tabs.size(); ++i)
    if (TabText(tabs[i].Get(), u"opener-id") != activeId) return SUCCEEDED(section->InsertTab(INT(i), tab)) ? S_OK : E_FAIL;
  // Everything behind the active tab was opened from it, so the end of the section is the place.
  section->AddTabInternal(tab);
  return S_OK;
}

// Makes the tab this group's before a section takes it in. A tab without a group is first moved to
// the manager's tab list; one that already names this group is left alone.
void TabGroup::DetachFromPreviousGroup(YzITab* tab) {
  if (!owner_) return;
  Tab* own = owner_->FindTabObject(tab);
  if (!own) return;
  YzITabGroup* previous = own->Group();
  if (!previous) {
    owner_->MoveToTabList(tab);
    own->SetGroup(this);
    return;
  }
  if (IdOf(previous) == idText_) return;
  ComPtr<YzITabGroup> old(previous);
  // The flag is set just for the removal, so that it does not stay on the tab in its new group.
  SetTabBool(tab, u"status-allow-close-anyway", true);
  HRESULT removed = old->RemoveTab(tab);
  SetTabBool(tab, u"status-allow-close-anyway", false);
  INT count = 0;
  // The old group goes too if this was its last tab and it is marked to get no new one. A count
  // that cannot be read is taken as zero.
  if (SUCCEEDED(removed) && (FAILED(old->GetTabCount(&count)) || count == 0) &&
      GroupText(old.Get(), u"_no_create_initial_tab") == u"true")
    owner_->RemoveGroup(old.Get());
  own->SetGroup(this);
}

STDMETHODIMP TabGroup::InsertTabAt(INT index, YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  if (Holds(tab)) return S_FALSE;
  INT count = 0;
  GetTabCount(&count);
  if (index < 0 || index > count) return E_INVALIDARG;
  modified_ = true;
  ComPtr<YzITab> keep(tab);
  DetachFromPreviousGroup(tab);
  // The index runs over all sections. With sections of two and three tabs, index 3 leaves 1 after
  // the first section and lands at 1 in the second; index 2 becomes the start of the second, not
  // the end of the first.
  INT remaining = index;
  for (auto& section : sections_) {
    INT inSection = INT(section->Tabs().size());
    if (inSection > remaining) return section->InsertTab(remaining, tab) == S_OK ? S_OK : E_FAIL;
    remaining -= inSection;
  }
  // The count itself: the end of the last section, or a first section.
  if (!sections_.empty()) return sections_.back()->AddTabInternal(tab) == S_OK ? S_OK : E_FAIL;
  auto section = NewSection();
  if (!section) return E_OUTOFMEMORY;
  sections_.push_back(section);
  return section->AddTabInternal(tab);
}

STDMETHODIMP TabGroup::RemoveTab(YzITab* tab) {
  return GuardHResult([&] { return RemoveTabUnguarded(tab); });
}

HRESULT TabGroup::RemoveTabUnguarded(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  TabSection* holder = SectionOf(tab);
  if (!holder) return S_FALSE;
  ComPtr<TabGroup> self(this);
  ComPtr<YzITab> keep(tab);
  INT count = 0;
  GetTabCount(&count);
  INT chosen = -1;
  auto* controller = owner_ ? owner_->Controller() : nullptr;
  if (tab == activated_ && controller) {
    INT index = -1;
    GetTabIndex(tab, &index);
    // Asked while the tab is still in its place, since the choice depends on its index. The answer
    // is looked up after the removal, among the tabs that are left.
    chosen = controller->ChooseNextActiveTab(index, tab, count);
  }
  if (tab == target_) target_ = nullptr;
  // Held by reference and noted with its position, because the section may leave the group along
  // with its last tab.
  ComPtr<TabSection> noted(activated_ ? SectionOf(activated_) : nullptr);
  int notedPosition = noted ? SectionIndex(noted.Get()) : -1;
  HRESULT hr = ComPtr<TabSection>(holder)->RemoveTab(tab);
  if (hr != S_OK) return hr;
  if (disposing_) return S_OK;
  // While the activated tab's section is still here with tabs in it, no successor is chosen at
  // group level.
  if (noted && SectionIndex(noted.Get()) >= 0 && !noted->Tabs().empty()) return S_OK;
  if (!noted && activated_) return S_OK;
  if (sections_.empty()) {
    ComPtr<YzITab> given;
    // The group has run empty: the controller may supply a tab, which is then activated. If it
    // supplies none, the group stays empty.
    if (controller && SUCCEEDED(controller->EnsureGroupHasTab(this, given.Put())) && given) SetActiveTab(given.Get());
    return S_OK;
  }
  ComPtr<YzITab> next;
  if (chosen >= 0) GetTab(chosen, next.Put());
  if (!next) {
    // Without a usable choice, the section that moved up into the old place gives its first tab.
    // If the last of three sections went, position 2 is cut to 1.
    int position = notedPosition < 0 ? 0 : notedPosition;
    if (position >= int(sections_.size())) position = int(sections_.size()) - 1;
    if (!sections_[position]->Tabs().empty()) next = sections_[position]->Tabs().front();
  }
  if (next) SetActiveTab(next.Get());
  return S_OK;
}

STDMETHODIMP TabGroup::GetTabCount(INT* count) {
  if (!count) return E_POINTER;
  INT total = 0;
  for (auto& section : sections_) total += INT(section->Tabs().size());
  *count = total;
  return S_OK;
}

STDMETHODIMP TabGroup::GetLiveTabCount(INT* count) {
  if (!count) return E_POINTER;
  INT total = 0;
  for (auto& section : sections_) {
    INT live = 0;
    // A section that cannot tell its count adds nothing.
    if (SUCCEEDED(section->GetLiveTabCount(&live))) total += live;
  }
  *count = total;
  return S_OK;
}

STDMETHODIMP TabGroup::GetActivatedTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  if (!activated_) return E_FAIL;
  *tab = ComPtr<YzITab>(activated_).Detach();
  return S_OK;
}

// Falls back to the first tab of the first section that has one. If there are sections but no
// tabs, it returns S_OK with a null tab, so callers must check the pointer as well.
STDMETHODIMP TabGroup::GetActiveTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  if (active_) {
    *tab = ComPtr<YzITab>(active_).Detach();
    return S_OK;
  }
  if (sections_.empty()) return E_FAIL;
  for (auto& section : sections_)
    if (!section->Tabs().empty()) {
      *tab = ComPtr<YzITab>(section->Tabs().front()).Detach();
      return S_OK;
    }
  return S_OK;
}

STDMETHODIMP TabGroup::SetActiveTab(YzITab* tab) {
  return GuardHResult([&] { return SetActiveTabUnguarded(tab); });
}

HRESULT TabGroup::SetActiveTabUnguarded(YzITab* tab) {
  if (!tab || !Holds(tab)) return E_INVALIDARG;
  auto* controller = owner_ ? owner_->Controller() : nullptr;
  // Activating the activated tab again only makes sure it has a browser; S_FALSE tells that
  // nothing changed.
  if (tab == activated_) {
    HRESULT hr = controller ? controller->EnsureBrowserExists(tab) : S_OK;
    return FAILED(hr) ? hr : S_FALSE;
  }
  ComPtr<TabGroup> self(this);
  // The listeners and the browser's creation below may remove either tab, so both are held to the
  // end.
  ComPtr<YzITab> keep(tab);
  ComPtr<YzITab> previous(activated_);
  bool closed = !owner_ || owner_->IsClosed();
  modified_ = true;
  // Set ahead of the announcements, while `activated_` follows later: in between, GetActiveTab
  // gives the new tab and GetActivatedTab the old one.
  active_ = tab;
  std::u16string oldId = IdOf(previous.Get()), newId = IdOf(tab);
  if (!closed) {
    if (previous) Notify(true, u"PreSetActiveTab", {{u"old-tab-id", oldId}, {u"new-tab-id", newId}}, true);
    else Notify(true, u"PreSetActiveTab", {{u"new-tab-id", newId}}, true);
  }
  if (owner_) SetTabText(tab, u"z-order", owner_->NextZOrder());
  SetTabText(tab, u"first-tab", u"");
  if (controller) {
    // The browser has to exist before its `active` flag can be set below.
    HRESULT hr = controller->EnsureBrowserExists(tab);
    if (FAILED(hr)) return hr;
  }
  bool current = false;
  if (owner_) {
    ComPtr<YzITabGroup> currentGroup;
    current = SUCCEEDED(owner_->GetCurrentGroupOrFirst(currentGroup.Put())) &&
              currentGroup.Get() == static_cast<YzITabGroup*>(this);
  }
  // Only the group now shown switches the flags of its browsers; another group just records its
  // choice. The old page is switched off before the new one goes on.
  if (current) {
    if (auto browser = previous ? BrowserOf(previous.Get()) : ComPtr<YzIBrowser>()) SetBrowserBool(browser.Get(), u"active", false);
    if (auto browser = BrowserOf(tab)) SetBrowserBool(browser.Get(), u"active", true);
  }
  // Ends the run of tabs opened from the earlier active tab, so AddTabAfterActive starts counting
  // siblings anew from this activation.
  for (YzITab* each : AllTabs()) SetTabText(each, u"opener-id", u"");
  // A listener may have removed the group from the manager. This is asked after each announcement,
  // and the activation stops there if the group is gone.
  auto stillHeld = [&] { return owner_ && owner_->FindGroupObjectById(idText_) == this; };
  if (!closed) {
    if (previous) Notify(true, u"SetActiveTab", {{u"old-tab-id", oldId}, {u"new-tab-id", newId}}, true);
    else Notify(true, u"SetActiveTab", {{u"new-tab-id", newId}}, true);
    if (!stillHeld()) return E_FAIL;
  }
  activated_ = tab;
  if (!closed) {
    if (previous) Notify(false, u"SetActiveTab", {{u"old-tab-id", oldId}, {u"new-tab-id", newId}}, true);
    else Notify(false, u"SetActiveTab", {{u"new-tab-id", newId}}, true);
    if (!stillHeld()) return E_FAIL;
  }
  // Comes last, as the focus timer gives the focus only to a tab that is its group's active one.
  if (current && controller) controller->RequestFocus(tab);
  return S_OK;
}

// Counts on across the sections: after a section of two tabs, the second tab of the next one has
// index 3. GetTab is the reverse.
STDMETHODIMP TabGroup::GetTabIndex(YzITab* tab, INT* index) {
  if (!tab) return E_INVALIDARG;
  if (!index) return E_POINTER;
  INT position = 0;
  for (auto& section : sections_)
    for (auto& each : section->Tabs()) {
      if (each.Get() == tab) {
        *index = position;
        return S_OK;
      }
      ++position;
    }
  return E_INVALIDARG;
}

STDMETHODIMP TabGroup::GetTab(INT index, YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  if (index < 0) return E_FAIL;
  INT remaining = index;
  for (auto& section : sections_) {
    INT inSection = INT(section->Tabs().size());
    if (remaining < inSection) {
      *tab = ComPtr<YzITab>(section->Tabs()[remaining]).Detach();
      return S_OK;
    }
    remaining -= inSection;
  }
  return E_FAIL;
}

STDMETHODIMP TabGroup::GetTargetTab(YzITab** tab) {
  if (!tab) return E_POINTER;
  if (target_) {
    *tab = ComPtr<YzITab>(target_).Detach();
    return S_OK;
  }
  // With no target set, the activated tab serves as the target, and its E_FAIL is passed on if
  // there is none.
  return GetActivatedTab(tab);
}

STDMETHODIMP TabGroup::SetTargetTab(YzITab* tab) {
  // Null clears the target; clearing it twice gives S_FALSE without an announcement.
  if (tab == target_) return S_FALSE;
  if (tab && !Holds(tab)) return E_INVALIDARG;
  if (tab) Notify(true, u"SetTargetTab", {{u"tab-id", IdOf(tab)}});
  else Notify(true, u"SetTargetTab", {});
  target_ = tab;
  if (tab) Notify(false, u"SetTargetTab", {{u"tab-id", IdOf(tab)}});
  else Notify(false, u"SetTargetTab", {});
  return S_OK;
}

HRESULT TabGroup::RemoveSectionProcedure(TabSection* sectionPointer, bool closeTabs, YzITab*) {
  ComPtr<TabGroup> self(this);
  ComPtr<TabSection> section(sectionPointer);
  // Read before anything is taken out, like the position and the count, because the links are
  // cleared and the list shrinks below.
  bool heldActive = active_ && section->Holds(active_);
  int position = SectionIndex(section.Get());
  int formerCount = int(sections_.size());
  modified_ = true;
  if (target_ && section->Holds(target_)) target_ = nullptr;
  if (closeTabs) {
    // Works on a copy, since each removal changes the section's own list.
    std::vector<ComPtr<YzITab>> tabs = section->Tabs();
    for (auto& each : tabs) section->RemoveTab(each.Get());
  } else {
    std::u16string sectionId = section->IdText();
    Notify(true, u"RemoveTabSection", {{u"section-id", sectionId}});
    if (position >= 0) {
      section->DetachGroup();
      sections_.erase(sections_.begin() + position);
    }
    Notify(false, u"RemoveTabSection", {{u"section-id", sectionId}});
  }
  // Tabs that left with the section are no longer this group's.
  for (YzITab** link : {&activated_, &active_, &target_})
    if (*link && !Holds(*link)) *link = nullptr;
  // A group that is being disposed of gets neither a new tab nor another active one.
  if (disposing_) return S_OK;
  auto* controller = owner_ ? owner_->Controller() : nullptr;
  INT live = 0;
  // Live tabs decide here, not the plain count; a failed count is treated like none.
  if (FAILED(GetLiveTabCount(&live)) || live == 0) {
    ComPtr<YzITab> given;
    if (controller && SUCCEEDED(controller->EnsureGroupHasTab(this, given.Put())) && given) SetActiveTab(given.Get());
    return S_OK;
  }
  if (!heldActive) return S_OK;
  INT count = 0;
  GetTabCount(&count);
  // No single tab is leaving, so index and tab are passed as none and the group is named instead.
  INT chosen = controller ? controller->ChooseNextActiveTab(-1, nullptr, count, this) : -1;
  ComPtr<YzITab> next;
  if (count > 0 && chosen >= 0) GetTab(chosen, next.Put());
  if (!next && !sections_.empty()) {
    int at = position < 0 ? 0 : position;
    // If the last section went, the one before it takes over: position 2 of 3 becomes 1. Otherwise
    // the section that moved up to the position is used. The clamp covers lists that changed
    // further in the meantime.
    if (at >= formerCount - 1) --at;
    at = std::clamp(at, 0, int(sections_.size()) - 1);
    if (!sections_[at]->Tabs().empty()) next = sections_[at]->Tabs().front();
  }
  if (next) SetActiveTab(next.Get());
  return S_OK;
}

STDMETHODIMP TabGroup::RemoveTabSection(YzITabSection* section) {
  if (!section) return E_INVALIDARG;
  int index = SectionIndex(section);
  if (index < 0) {
    // A section of another group still gets its announcements; nothing is taken out.
    Notify(true, u"RemoveTabSection", {{u"section-id", IdOf(section)}});
    Notify(false, u"RemoveTabSection", {{u"section-id", IdOf(section)}});
    return S_OK;
  }
  return RemoveSectionProcedure(sections_[index].Get(), false, nullptr);
}

STDMETHODIMP TabGroup::GetSectionCount(INT* count) {
  if (!count) return E_POINTER;
  *count = INT(sections_.size());
  return S_OK;
}

STDMETHODIMP TabGroup::GetSection(INT index, YzITabSection** section) {
  if (!section) return E_POINTER;
  *section = nullptr;
  if (index < 0 || std::size_t(index) >= sections_.size()) return E_OUTOFMEMORY;
  *section = ComPtr<YzITabSection>(sections_[index].Get()).Detach();
  return S_OK;
}

STDMETHODIMP TabGroup::GetSectionIndex(YzITabSection* section, INT* index) {
  if (!section) return E_INVALIDARG;
  if (!index) return E_POINTER;
  int found = SectionIndex(section);
  // A section that is not in this group also gives S_OK and leaves `index` as the caller set it.
  if (found >= 0) *index = found;
  return S_OK;
}

// Opens a new section whatever the tab's host, unlike AddTab. The section's id is first known in
// the second announcement.
STDMETHODIMP TabGroup::AddTabSection(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  modified_ = true;
  Notify(true, u"AddTabSection", {{u"tab-id", IdOf(tab)}});
  auto section = NewSection();
  if (!section) return E_OUTOFMEMORY;
  sections_.push_back(section);
  section->AddTabInternal(tab);
  Notify(false, u"AddTabSection", {{u"section-id", section->IdText()}, {u"tab-id", IdOf(tab)}});
  return S_OK;
}

STDMETHODIMP TabGroup::AddEmptyTabSection(YzITabSection** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  modified_ = true;
  Notify(true, u"AddEmptyTabSection", {});
  auto section = NewSection();
  if (!section) return E_OUTOFMEMORY;
  sections_.push_back(section);
  // Its id is read only for a listener: a restored section's is mostly never asked for.
  if (Heard(false)) Notify(false, u"AddEmptyTabSection", {{u"section-id", section->IdText()}});
  *out = ComPtr<YzITabSection>(section.Get()).Detach();
  return S_OK;
}

HRESULT TabGroup::InsertSection(INT index, YzITab* tab, bool announcedAdd) {
  if (!tab || index < 0 || std::size_t(index) > sections_.size()) return E_INVALIDARG;
  ComPtr<YzITab> keep(tab);
  modified_ = true;
  Notify(true, u"InsertTabSection", {{u"tab-id", IdOf(tab)}});
  // A tab of this group leaves its old section first, so that two sections never hold it at once;
  // `keep` carries it across the gap.
  if (TabSection* holder = SectionOf(tab)) ComPtr<TabSection>(holder)->RemoveTabInternal(tab, true);
  auto section = NewSection();
  if (!section) return E_OUTOFMEMORY;
  // The tab's old section may have gone with it: past the end means the end.
  std::size_t at = std::min<std::size_t>(std::size_t(index), sections_.size());
  sections_.insert(sections_.begin() + at, section);
  if (announcedAdd) section->AddTab(tab);
  else section->AddTabInternal(tab);
  Notify(false, u"InsertTabSection", {{u"section-id", section->IdText()}, {u"tab-id", IdOf(tab)}});
  return S_OK;
}

STDMETHODIMP TabGroup::InsertTabSection(INT index, YzITab* tab) { return InsertSection(index, tab, false); }
STDMETHODIMP TabGroup::InsertTabSection2(INT index, YzITab* tab) { return InsertSection(index, tab, true); }

STDMETHODIMP TabGroup::MoveTab(YzITab* tab, YzITabSection* target, INT index) {
  if (!tab || !target) return E_INVALIDARG;
  modified_ = true;
  TabSection* from = SectionOf(tab);
  if (!from) return E_FAIL;
  int targetIndex = SectionIndex(target);
  if (targetIndex < 0) return E_INVALIDARG;
  // Held by reference, since taking the tab out may change the list of sections.
  ComPtr<TabSection> to(sections_[targetIndex]);
  INT current = 0;
  from->GetTabIndex(tab, &current);
  if (to.Get() == from && current == index) return S_OK;
  ComPtr<YzITab> keep(tab);
  // The tab is taken out before the insertion, so `index` counts without it: in a section A, B, C,
  // moving A to index 2 puts it behind C.
  ComPtr<TabSection>(from)->RemoveTabInternal(tab, true);
  to->InsertTabAt(index, tab);
  return S_OK;
}

STDMETHODIMP TabGroup::FindSectionOf(YzITab* tab, YzITabSection** out) {
  if (!tab) return E_INVALIDARG;
  if (!out) return E_POINTER;
  *out = nullptr;
  // Matches by id, so another object with the same id finds the section too.
  std::u16string id = IdOf(tab);
  for (auto& section : sections_)
    for (auto& each : section->Tabs())
      if (IdOf(each.Get()) == id) {
        *out = ComPtr<YzITabSection>(section.Get()).Detach();
        return S_OK;
      }
  return E_FAIL;
}

HRESULT TabGroup::SetActiveTabQuietly(YzITab* tab) {
  if (tab && !Holds(tab)) return E_INVALIDARG;
  // Sets both links at once, with no announcement, z-order or browser creation; null clears them.
  // The focus is still requested if this is the current group.
  active_ = activated_ = tab;
  if (tab && owner_) {
    ComPtr<YzITabGroup> current;
    if (SUCCEEDED(owner_->GetCurrentGroupOrFirst(current.Put())) && current.Get() == static_cast<YzITabGroup*>(this))
      if (auto* controller = owner_->Controller()) controller->RequestFocus(tab);
  }
  return S_OK;
}

HRESULT TabGroup::CloseSectionOf(YzITab* tab) {
  TabSection* section = tab ? SectionOf(tab) : nullptr;
  if (!section) return E_INVALIDARG;
  // Has the tabs removed one by one, where RemoveTabSection takes the section out whole.
  return RemoveSectionProcedure(section, true, tab);
}

bool TabGroup::IsModified() const {
  // The group's own changes settle it at once; otherwise one tab with unsaved session data is
  // enough.
  if (modified_) return true;
  for (YzITab* each : AllTabs())
    if (Tab* own = owner_ ? owner_->FindTabObject(each) : nullptr; own && own->IsSessionDirty()) return true;
  return false;
}

std::u16string TabGroup::GetColorName(INT index) { return GetTabGroupColorName(index); }

std::u16string TabGroup::GetNewTabDefaultAddress() {
  if (!ServiceByName<YzIPropertyService>("PropertyService")) return u"about:blank";
  std::u16string kind =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.ClientSetting-NewTab");
  if (kind == u"newtab_blank") return u"about:blank";
  std::u16string home =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.ClientSetting-HomePage");
  // A home page on the build's own unreachable site counts as none.
  if (IsUnreachableVendorAddress(home)) home.clear();
  // The home page also stands in for the site-updates page while that setting is off, so
  // `newtab_siteupdates` then gives the home page. With it on, an unknown kind gives an empty
  // address.
  if (kind == u"newtab_homepage" || !ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                     u"client.SiteUpdates-EnableSiteUpdates", false))
    return home;
  if (kind != u"newtab_siteupdates") return {};
  return DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.siteupdats.html");
}

}  // namespace tab
