// An ordered run of tabs inside one tab group, with its display data; announces every tab
// that enters or leaves it as "TabGroup.Changed", and a listener may refuse a removal. UI
// thread; holds a reference of each of its tabs. The group owns its sections: the section's
// link back to its group is not counted (the group clears it when it lets the section go), so
// that a group and its sections do not keep each other alive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

class YzIPageDataManager;

namespace tab {

class TabManager;
class TabGroup;
class Tab;
class SessionJsonText;

class TabSection final : public tw::ComObject<TabSection, YzITabSection> {
 public:
  static ComPtr<TabSection> Create(TabManager* manager, TabGroup* group);

  STDMETHODIMP GetId(YzIString** id) override;
  STDMETHODIMP GetGroup(YzITabGroup** group) override;
  STDMETHODIMP AddTab(YzITab* tab) override;
  STDMETHODIMP InsertTab(INT index, YzITab* tab) override;
  STDMETHODIMP RemoveTab(YzITab* tab) override;
  STDMETHODIMP GetTabIndex(YzITab* tab, INT* index) override;
  STDMETHODIMP ReservedOperation(IUnknown* first, IUnknown* second) override;
  STDMETHODIMP GetTabCount(INT* count) override;
  STDMETHODIMP GetLiveTabCount(INT* count) override;
  STDMETHODIMP GetTab(INT index, YzITab** tab) override;
  STDMETHODIMP ContainsTab(YzITab* tab, bool* contains) override;
  STDMETHODIMP Serialize(YzIArray** tabs) override;
  // The saved tabs, with the page-data store the group's save looked up once.
  ComPtr<YzIArray> SerializeTabs(YzIPageDataManager* pages);
  // The tabs that a save keeps, in their order: not closing, restorable, not blank.
  std::vector<Tab*> SavedTabs() const;
  // SavedSectionData's object in the session file's text.
  void WriteSessionData(SessionJsonText& json, int depth) const;
  STDMETHODIMP GetSectionData(YzIStringDictionary** data) override;
  STDMETHODIMP SetSectionData(YzIStringDictionary* data) override;
  STDMETHODIMP GetProperty(LPCWSTR key, YzIString** value) override;
  STDMETHODIMP SetProperty(LPCWSTR key, LPCWSTR value) override;

  // The display data of a saved section, read as SetSectionData reads its texts, and as a
  // session saves it: every display key with its text, as GetSectionData gives them. True when
  // the section's data is now those texts alone. A load passes the section restored before
  // with its saved object when that gave true: a section of the same texts shares its data
  // (each copies it on its first change) instead of filling its own, as most sections of a
  // session are saved alike.
  // The display texts of a saved section's object, read once: each a view into the object (a
  // missing one empty), unless it is of another kind, which the restore converts.
  struct SavedDisplay {
    static constexpr std::size_t kKeys = 5;
    std::u16string_view texts[kKeys];
    bool textual[kKeys] = {};
    bool SameTexts(const SavedDisplay& other) const;
  };
  static SavedDisplay ReadSavedDisplay(const WideJsonObject& saved);
  bool RestoreSectionData(const WideJsonObject& saved, const SavedDisplay& display, TabSection* previous = nullptr,
                          const SavedDisplay* previousDisplay = nullptr);
  ComPtr<YziDictionary> SavedSectionData();
  HRESULT AddTabInternal(YzITab* tab);
  HRESULT InsertTabAt(INT index, YzITab* tab);
  HRESULT RemoveTabInternal(YzITab* tab, bool keepActivation);
  bool Holds(YzITab* tab) const;
  const std::vector<ComPtr<YzITab>>& Tabs() const { return tabs_; }
  // The id is made when first read: a restored section's id is mostly never asked for, and a
  // session makes a section for each of its tabs.
  const std::u16string& IdText() const;
  // The group lets the section go: the tabs it still holds are no longer the group's.
  void DetachGroup();
  void ForgetManager() { manager_ = nullptr; }

 private:
  friend ComObject;
  TabSection(TabManager* manager, TabGroup* group);
  ~TabSection() override;
  void DetachFromPreviousGroup(YzITab* tab);
  // The parameters of a change's "before" announcement, kept for its "after" one.
  struct Announced {
    ComPtr<YziStringDictionary> parameters;
    std::u16string groupId;
  };
  void Notify(bool before, LPCWSTR eventName, YzITab* tab, ComPtr<YzIStringArray>* results,
              Announced* announced = nullptr);
  int IndexOf(YzITab* tab) const;

  TabManager* manager_;
  StringPtr id_;
  mutable std::u16string idText_;
  mutable bool idMade_ = false;
  std::vector<ComPtr<YzITab>> tabs_;
  // The display texts, made on first use: a restored section mostly shares the one before it.
  YziStringDictionary* Data() const;
  mutable ComPtr<YziStringDictionary> data_;
  TabGroup* group_;
};

}  // namespace tab
