/*
 * Holds an ordered run of a group's tabs and a small dictionary of display texts. A tab that joins
 * is first taken out of its previous group, or moved to the manager's tab list when it had none; a
 * tab that leaves may pass activation to a neighbour, and the section leaves its group when no
 * live tab remains. The public AddTab, InsertTab and RemoveTab wrap these steps in "before" and
 * "after" announcements, which the internal ones do not fire. The id and the dictionary are made
 * at first use. Both the manager and the group can be null, and the code checks for that before
 * using them.
 */
#include "TabSection.h"

#include <algorithm>
#include <vector>

#include "TabController.h"
#include "TabGroup.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "TabSessionJson.h"
#include "TabSessionRecord.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/YzIPageDataManager.h"

namespace tab {
namespace {
// The order matters: the arrays of SavedDisplay are indexed by it, and a new key needs
// SavedDisplay::kKeys raised to match.
constexpr const char16_t* kDisplayKeys[] = {u"pos-x", u"pos-y", u"title", u"color", u"search-word"};

// The text a restore stores for a saved display value: a missing one is empty and a text is
// read up to its first NUL. False for a value of another kind, which is converted instead.
bool SavedDisplayText(const WideJsonObject& saved, const char16_t* key, std::u16string_view& text) {
  text = {};
  const WideJsonValue* value = JsonMember(saved, key);
  if (!value || value->IsNull()) return true;
  // A saved number such as 12 under "pos-x" gives false here, and RestoreSectionData then turns it
  // into text with JsonMemberText.
  if (!value->IsString() && !value->IsBool()) return false;
  return JsonMemberStringText(*value, text);
}

}  // namespace

TabSection::TabSection(TabManager* manager, TabGroup* group) : manager_(manager), group_(group) {}

const std::u16string& TabSection::IdText() const {
  // Made once and kept, so each later call returns the same id.
  if (!idMade_) {
    idMade_ = true;
    CStringW guid = CreateGuidString();
    idText_.assign(guid.GetString(), guid.GetLength());
  }
  return idText_;
}

YziStringDictionary* TabSection::Data() const {
  // Also made by a mere read such as GetProperty. RestoreSectionData therefore treats a missing
  // dictionary and an empty one alike.
  if (!data_) data_ = YziStringDictionary::Create();
  return data_.Get();
}

TabSection::~TabSection() {
  if (manager_) {
    // Tabs still held when the section dies go with it: each is marked as closing before its
    // browser is queued for unloading.
    for (auto& tab : tabs_) {
      if (auto* controller = manager_->Controller()) controller->MarkTabClosing(tab.Get());
      manager_->Loader().QueueBrowserUnload(tab.Get(), 500);
    }
  }
  // Comes after the loop but still in the body, while tabs_ exists for DetachGroup to walk.
  DetachGroup();
}

void TabSection::DetachGroup() {
  if (group_) group_->LetHeldSectionGo(this);
  // Only a tab whose group is still this one is cleared; one that has since moved elsewhere keeps
  // its new link.
  if (manager_ && group_)
    for (auto& tab : tabs_)
      if (Tab* own = manager_->FindTabObject(tab.Get()); own && own->Group() == group_) own->SetGroup(nullptr);
  // With the group null a second call does nothing, so the destructor may follow an earlier
  // detach.
  group_ = nullptr;
}

ComPtr<TabSection> TabSection::Create(TabManager* manager, TabGroup* group) {
  return ComPtr<TabSection>(Make(manager, group));
}

int TabSection::IndexOf(YzITab* tab) const {
  // Compares interface pointers, not ids: a tab is found only by the same YzITab pointer that was
  // added. The result is -1 when it is not held.
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].Get() == tab) return int(i);
  return -1;
}

bool TabSection::Holds(YzITab* tab) const { return IndexOf(tab) >= 0; }

STDMETHODIMP TabSection::GetId(YzIString** id) {
  if (!id) return E_POINTER;
  // Made when first asked for: a restored section's id is mostly read as text.
  if (!id_) id_ = StringPtr::Adopt(YziString::FromStdString(IdText()));
  *id = StringPtr(id_).Detach();
  return S_OK;
}

STDMETHODIMP TabSection::GetGroup(YzITabGroup** group) {
  if (!group) return E_POINTER;
  *group = group_ ? ComPtr<YzITabGroup>(static_cast<YzITabGroup*>(group_)).Detach() : nullptr;
  return S_OK;
}

STDMETHODIMP TabSection::AddTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  // Listeners run during the announcements and could drop the last other reference to the section.
  ComPtr<TabSection> self(this);
  // While the group holds its add announcements none is fired here; a successful add is noted with
  // the group instead.
  if (group_ && group_->HoldsAddAnnouncements()) {
    HRESULT hr = AddTabInternal(tab);
    if (SUCCEEDED(hr)) group_->NoteHeldAdd(this, tab);
    return hr;
  }
  Announced announced;
  Notify(true, u"AddTab", tab, nullptr, &announced);
  HRESULT hr = AddTabInternal(tab);
  Notify(false, u"AddTab", tab, nullptr, &announced);
  return hr;
}

STDMETHODIMP TabSection::InsertTab(INT index, YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  if (Holds(tab)) return S_FALSE;
  // An index equal to the count is allowed and appends: with 3 tabs, 0 to 3 are valid.
  if (index < 0 || std::size_t(index) > tabs_.size()) return E_INVALIDARG;
  ComPtr<TabSection> self(this);
  Announced announced;
  Notify(true, u"InsertTab", tab, nullptr, &announced);
  // The index was checked before the listeners ran, and the list may have shrunk since;
  // InsertTabAt clamps it for that reason.
  InsertTabAt(index, tab);
  Notify(false, u"InsertTab", tab, nullptr, &announced);
  return S_OK;
}

STDMETHODIMP TabSection::RemoveTab(YzITab* tab) {
  if (!tab) return E_INVALIDARG;
  if (!Holds(tab)) return S_FALSE;
  ComPtr<TabSection> self(this);
  // The list may hold the last reference, and the tab is still needed for the "after"
  // announcement.
  ComPtr<YzITab> keep(tab);
  ComPtr<YzIStringArray> results;
  Notify(true, u"RemoveTab", tab, &results);
  // A listener stops the removal by putting "canceled" in the results; the tab then stays and no
  // "after" announcement follows.
  if (HasResult(results.Get(), u"canceled")) return E_ABORT;
  HRESULT hr = RemoveTabInternal(tab, false);
  Notify(false, u"RemoveTab", tab, nullptr);
  return hr;
}

STDMETHODIMP TabSection::GetTabIndex(YzITab* tab, INT* index) {
  if (!tab) return E_INVALIDARG;
  if (!index) return E_POINTER;
  int found = IndexOf(tab);
  if (found < 0) return E_INVALIDARG;
  *index = found;
  return S_OK;
}

STDMETHODIMP TabSection::ReservedOperation(IUnknown* first, IUnknown*) { return first ? E_NOTIMPL : E_INVALIDARG; }

STDMETHODIMP TabSection::GetTabCount(INT* count) {
  if (!count) return E_POINTER;
  *count = INT(tabs_.size());
  return S_OK;
}

STDMETHODIMP TabSection::GetLiveTabCount(INT* count) {
  if (!count) return E_POINTER;
  auto* controller = manager_ ? manager_->Controller() : nullptr;
  INT live = 0;
  // Tabs that are closing are left out; without a controller there is nobody to ask, and every tab
  // counts as live.
  for (auto& tab : tabs_)
    if (!controller || controller->IsTabClosing(tab.Get()) != 1) ++live;
  *count = live;
  return S_OK;
}

STDMETHODIMP TabSection::GetTab(INT index, YzITab** tab) {
  if (!tab) return E_POINTER;
  *tab = nullptr;
  // Callers can tell the cases apart: an index out of range gives E_ACCESSDENIED, an empty slot
  // E_FAIL.
  if (index < 0 || std::size_t(index) >= tabs_.size()) return E_ACCESSDENIED;
  if (!tabs_[index]) return E_FAIL;
  *tab = ComPtr<YzITab>(tabs_[index]).Detach();
  return S_OK;
}

STDMETHODIMP TabSection::ContainsTab(YzITab* tab, bool* contains) {
  if (!tab) return E_INVALIDARG;
  if (!contains) return E_POINTER;
  *contains = Holds(tab);
  return S_OK;
}

STDMETHODIMP TabSection::Serialize(YzIArray** out) {
  if (!out) return E_POINTER;
  // The temporary holder lives until the end of this statement, so the plain pointer stays valid
  // for the whole of SerializeTabs.
  auto array = SerializeTabs(PluginByName<YzIPageDataManager>("PageDataManager").Get());
  if (!array) return E_OUTOFMEMORY;
  *out = array.Detach();
  return S_OK;
}

// Picks the tabs worth saving, in list order: known to the manager, not closing, not marked
// unrestorable and not on the blank page. Without a manager the result is empty. The pointers are
// borrowed, so they are for use at once and not for keeping.
std::vector<Tab*> TabSection::SavedTabs() const {
  std::vector<Tab*> saved;
  auto* controller = manager_ ? manager_->Controller() : nullptr;
  for (auto& tab : tabs_) {
    Tab* own = manager_ ? manager_->FindTabObject(tab.Get()) : nullptr;
    if (!own) continue;
    // A tab that is not the manager's own object, but is resolved to one, is asked through its
    // interface in the other branch.
    if (static_cast<YzITab*>(own) == tab.Get()) {
      // The manager's own tab is read in place: a save of many tabs made three texts for each.
      if ((controller && !own->PropertyTextIs(u"status-delay-closing", u"")) ||
          own->PropertyTextIs(u"restorable", u"false") || own->PropertyTextIs(u"uri", u"about:blank"))
        continue;
    } else if ((controller && controller->IsTabClosing(tab.Get()) == 1) ||
               TabText(tab.Get(), u"restorable") == u"false" || TabText(tab.Get(), u"uri") == u"about:blank") {
      continue;
    }
    saved.push_back(own);
  }
  return saved;
}

ComPtr<YzIArray> TabSection::SerializeTabs(YzIPageDataManager* pages) {
  auto array = YziArray::Create();
  if (!array) return {};
  // A tab that fails to serialize is left out and the rest are still saved.
  for (Tab* own : SavedTabs())
    if (auto saved = own->Serialize(pages)) array->Add(saved.Get());
  return ComPtr<YzIArray>(std::move(array));
}

STDMETHODIMP TabSection::GetSectionData(YzIStringDictionary** out) {
  if (!out) return E_POINTER;
  auto copy = YziStringDictionary::Create();
  if (!copy) return E_OUTOFMEMORY;
  // Only the display keys are copied, so a value stored under another key through SetProperty does
  // not appear, and changes to the copy do not reach the section.
  for (const char16_t* key : kDisplayKeys) {
    StringPtr value;
    Data()->GetValue(key, value.Put());
    copy->SetValue(key, TextOf(value.Get()).c_str());
  }
  *out = ComPtr<YzIStringDictionary>(std::move(copy)).Detach();
  return S_OK;
}

STDMETHODIMP TabSection::SetSectionData(YzIStringDictionary* data) {
  if (!data) return E_INVALIDARG;
  // Every display key is written, also those the given dictionary lacks; to change a single value,
  // use SetProperty.
  for (const char16_t* key : kDisplayKeys) {
    StringPtr value;
    data->GetValue(key, value.Put());
    Data()->SetValue(key, TextOf(value.Get()).c_str());
  }
  return S_OK;
}

TabSection::SavedDisplay TabSection::ReadSavedDisplay(const WideJsonObject& saved) {
  static_assert(std::size(kDisplayKeys) == SavedDisplay::kKeys);
  SavedDisplay display;
  // The texts are views into the saved tree, which must outlive the returned value.
  for (std::size_t i = 0; i < SavedDisplay::kKeys; ++i)
    display.textual[i] = SavedDisplayText(saved, kDisplayKeys[i], display.texts[i]);
  return display;
}

bool TabSection::SavedDisplay::SameTexts(const SavedDisplay& other) const {
  // A value that is not textual never counts as the same, because its text was not read: two
  // sections that both saved the number 12 are restored separately.
  for (std::size_t i = 0; i < kKeys; ++i)
    if (!textual[i] || !other.textual[i] || texts[i] != other.texts[i]) return false;
  return true;
}

bool TabSection::RestoreSectionData(const WideJsonObject& saved, const SavedDisplay& display, TabSection* previous,
                                    const SavedDisplay* previousDisplay) {
  INT count = 0;
  // Sharing replaces the whole dictionary, so it is allowed only while there are no entries to
  // lose.
  const bool fresh = !data_ || (SUCCEEDED(data_->GetCount(&count)) && count == 0);
  if (fresh && previous && previousDisplay && display.SameTexts(*previousDisplay)) {
    ComPtr<YzIStringDictionary> shared;
    // A clone of the concrete dictionary is one of its own kind, sharing the entries.
    if (SUCCEEDED(previous->Data()->Clone(shared.Put())) && shared) {
      data_ = ComPtr<YziStringDictionary>(static_cast<YziStringDictionary*>(shared.Get()));
      return true;
    }
  }
  // Read straight from the saved object: a session may restore a section for each of its tabs.
  for (std::size_t i = 0; i < SavedDisplay::kKeys; ++i) {
    // A saved text is handed over from the tree, whose texts end with a NUL.
    const std::u16string_view text = display.texts[i];
    // The view of a missing key has a null pointer, hence the literal for an empty text. Only a
    // value that is present can be non-textual, so the other branch may dereference JsonMember's
    // result.
    if (display.textual[i]) Data()->SetValue(kDisplayKeys[i], text.empty() ? u"" : text.data());
    else Data()->SetValue(kDisplayKeys[i], JsonMemberText(*JsonMember(saved, kDisplayKeys[i])).c_str());
  }
  // True when the dictionary started out empty, false when the saved values were laid over earlier
  // entries.
  return fresh;
}

ComPtr<YziDictionary> TabSection::SavedSectionData() {
  // The key texts are made once: every section of a save has the same keys.
  static const auto* keyTexts = new std::vector<CStringW>(std::begin(kDisplayKeys), std::end(kDisplayKeys));
  auto saved = YziDictionary::Create();
  if (!saved) return {};
  saved->Reserve(std::size(kDisplayKeys));
  // The texts are shared, not copied: a string object never changes.
  for (std::size_t i = 0; i < std::size(kDisplayKeys); ++i) {
    StringPtr value;
    if (FAILED(Data()->GetValue(kDisplayKeys[i], value.Put())) || !value)
      value = StringPtr::Adopt(YziString::FromChars(u""));
    // The dictionary takes over the reference that Detach gives up.
    if (value) saved->AdoptValue((*keyTexts)[i], value.Detach());
  }
  return saved;
}

void TabSection::WriteSessionData(SessionJsonText& json, int depth) const {
  // As SavedSectionData holds them: every display key, a missing text as the empty one.
  StringPtr values[std::size(kDisplayKeys)];
  std::vector<SessionJsonText::Member> members;
  members.reserve(std::size(kDisplayKeys));
  for (std::size_t i = 0; i < std::size(kDisplayKeys); ++i) {
    LPCWSTR buffer = nullptr;
    if (FAILED(Data()->GetValue(kDisplayKeys[i], values[i].Put())) || !values[i] || FAILED(values[i]->GetBuffer(&buffer)) ||
        !buffer)
      buffer = u"";
    // Only the bare pointer is stored; the values array keeps the string objects alive until the
    // JSON has been written.
    members.push_back({kDisplayKeys[i], buffer});
  }
  json.Object(members, depth);
}

STDMETHODIMP TabSection::GetProperty(LPCWSTR key, YzIString** value) {
  if (!key) return E_INVALIDARG;
  if (!value) return E_POINTER;
  return Data()->GetValue(key, value);
}

STDMETHODIMP TabSection::SetProperty(LPCWSTR key, LPCWSTR value) {
  if (!key || !value) return E_INVALIDARG;
  Data()->SetValue(key, value);
  return S_OK;
}

HRESULT TabSection::AddTabInternal(YzITab* tab) {
  if (Holds(tab)) return S_FALSE;
  // The tab leaves its old group before it joins this list, so that the old group's removal is
  // over by then.
  DetachFromPreviousGroup(tab);
  tabs_.emplace_back(tab);
  if (group_) group_->MarkModified();
  return S_OK;
}

// Does not look for a tab that is already held; InsertTab does so before calling.
HRESULT TabSection::InsertTabAt(INT index, YzITab* tab) {
  DetachFromPreviousGroup(tab);
  // An index past the end appends: no tab is lost and nothing lands outside the list.
  std::size_t at = index < 0 ? 0 : std::min<std::size_t>(std::size_t(index), tabs_.size());
  tabs_.insert(tabs_.begin() + at, ComPtr<YzITab>(tab));
  if (group_) group_->MarkModified();
  return S_OK;
}

// Three cases: a tab of another group is removed from it and linked to this one, a tab already in
// this group is left alone, and a tab without a group goes to the manager's tab list first. A tab
// the manager does not know is skipped.
void TabSection::DetachFromPreviousGroup(YzITab* tab) {
  if (!manager_) return;
  Tab* own = manager_->FindTabObject(tab);
  if (!own) return;
  YzITabGroup* previous = own->Group();
  if (previous) {
    // Groups are compared by id text. A section without a group treats any previous group as a
    // different one.
    if (!group_ || IdOf(previous) != group_->IdText()) {
      ComPtr<YzITabGroup> old(previous);
      // The flag is up only during the removal and is taken down whether or not that succeeded.
      SetTabBool(tab, u"status-allow-close-anyway", true);
      HRESULT removed = old->RemoveTab(tab);
      SetTabBool(tab, u"status-allow-close-anyway", false);
      INT count = 0;
      // A group left without tabs goes too: one that falls from 2 tabs to 1 stays, one that falls
      // to 0 is removed. A count that cannot be read is taken as 0.
      if (SUCCEEDED(removed) && (FAILED(old->GetTabCount(&count)) || count == 0)) manager_->RemoveGroup(old.Get());
      // Set after the removal, because RemoveTabInternal clears the group of the tab it takes out.
      own->SetGroup(group_);
    }
    return;
  }
  manager_->MoveToTabList(tab);
  own->SetGroup(group_);
}

// With keepActivation the group is neither given a new active tab nor told to forget this one, so
// the caller has to see to both.
HRESULT TabSection::RemoveTabInternal(YzITab* tab, bool keepActivation) {
  int index = IndexOf(tab);
  if (index < 0) return S_FALSE;
  // RemoveTabSection at the end may drop the group's reference, and the code must not outlive its
  // object.
  ComPtr<TabSection> self(this);
  ComPtr<YzITab> keep(tab);
  bool wasActivated = false;
  int successor = -1;
  if (group_) {
    ComPtr<YzITab> activated;
    if (SUCCEEDED(group_->GetActivatedTab(activated.Put())) && activated.Get() == tab) {
      wasActivated = true;
      std::size_t n = tabs_.size();
      // The successor is a position in the list after the erase. Removing index 2 of 4 picks 1,
      // the left neighbour; removing index 0 of 3 picks 0, where the former second tab then
      // stands. A sole tab has none.
      if (index > 0) successor = index - 1;
      else if (n >= 2) successor = 0;
    }
  }
  if (manager_) {
    if (Tab* own = manager_->FindTabObject(tab)) own->SetGroup(nullptr);
  }
  tabs_.erase(tabs_.begin() + index);
  // Whichever way the tab left (a close of a tab in the background changes no activation), the
  // saved session still holds it until the group is saved again.
  if (group_) group_->MarkModified();
  // Done after the erase, which the successor's position assumes; the bounds and the group are
  // checked once more before use.
  if (!keepActivation && wasActivated && successor >= 0 && std::size_t(successor) < tabs_.size() && group_)
    group_->SetActiveTab(tabs_[successor].Get());
  // The group's links to the tab are not counted: none may outlive its membership.
  if (group_ && !keepActivation) group_->ForgetTab(tab);
  INT live = 0;
  // Closing tabs do not keep the section in its group, and a count that fails is taken as 0.
  if (group_ && (FAILED(GetLiveTabCount(&live)) || live == 0)) group_->RemoveTabSection(this);
  return S_OK;
}

void TabSection::Notify(bool before, LPCWSTR eventName, YzITab* tab, ComPtr<YzIStringArray>* results,
                        Announced* announced) {
  // Without a manager, or once it is closed, changes go unannounced and the results stay as the
  // caller passed them.
  if (!manager_ || manager_->IsClosed()) return;
  std::u16string groupId = group_ ? group_->IdText() : std::u16string();
  // Listeners read copies of the parameters (an event they keep copies them at the fire's end),
  // so the "after" announcement may reuse the "before" one's with its timing changed; a
  // section moved to another group meanwhile announces afresh.
  if (announced && announced->parameters && announced->groupId == groupId) {
    announced->parameters->SetValue(u"timing", before ? u"before" : u"after");
    FireNow(u"TabGroup.Changed", announced->parameters.Get(), results);
    return;
  }
  auto parameters = MakeParameters({{u"id", groupId},
                                    {u"timing", before ? u"before" : u"after"},
                                    {u"section-id", IdText()},
                                    {u"group-id", groupId},
                                    {u"tab-id", IdOf(tab)},
                                    {u"event", eventName}});
  // The group id is kept beside the parameters so that the "after" call can tell whether they
  // still fit.
  if (announced) *announced = {parameters, groupId};
  FireNow(u"TabGroup.Changed", parameters.Get(), results);
}

}  // namespace tab
