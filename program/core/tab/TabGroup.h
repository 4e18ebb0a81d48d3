// One tab group of the tab manager: its sections of tabs, its text properties, the activated,
// active and target tabs, the placement of new tabs, and its "TabGroup.Changed"
// announcements. UI thread; owns its sections; the tab links are not counted (the sections
// hold the tabs).
#pragma once

#include <string>
#include <vector>

#include "TabModelSupport.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/WideJsonValue.h"
#include "core_library/YzITabModel.h"
#include "platform/com/object.h"

namespace tab {

class TabManager;
class TabSection;
class SessionJsonText;
class SharedTextVariants;

class TabGroup final : public tw::ComObject<TabGroup, YzITabGroup> {
 public:
  static ComPtr<TabGroup> CreateTabGroup(TabManager* owner, bool fixedId);

  STDMETHODIMP GetId(YzIString** id) override;
  STDMETHODIMP GetProperty(LPCWSTR key, YzIString** value) override;
  STDMETHODIMP SetProperty(LPCWSTR key, LPCWSTR value) override;
  STDMETHODIMP AddTab(YzITab* tab) override;
  STDMETHODIMP AddTabAfterActive(YzITab* tab, INT ignored) override;
  STDMETHODIMP InsertTabAt(INT index, YzITab* tab) override;
  STDMETHODIMP RemoveTab(YzITab* tab) override;
  STDMETHODIMP GetTabCount(INT* count) override;
  STDMETHODIMP GetLiveTabCount(INT* count) override;
  STDMETHODIMP GetActivatedTab(YzITab** tab) override;
  STDMETHODIMP GetActiveTab(YzITab** tab) override;
  STDMETHODIMP SetActiveTab(YzITab* tab) override;
  STDMETHODIMP GetTabIndex(YzITab* tab, INT* index) override;
  STDMETHODIMP GetTab(INT index, YzITab** tab) override;
  STDMETHODIMP GetTargetTab(YzITab** tab) override;
  STDMETHODIMP SetTargetTab(YzITab* tab) override;
  STDMETHODIMP RemoveTabSection(YzITabSection* section) override;
  STDMETHODIMP GetSectionCount(INT* count) override;
  STDMETHODIMP GetSection(INT index, YzITabSection** section) override;
  STDMETHODIMP GetSectionIndex(YzITabSection* section, INT* index) override;
  STDMETHODIMP AddTabSection(YzITab* tab) override;
  STDMETHODIMP AddEmptyTabSection(YzITabSection** section) override;
  STDMETHODIMP InsertTabSection(INT index, YzITab* tab) override;
  STDMETHODIMP MoveTab(YzITab* tab, YzITabSection* section, INT index) override;
  STDMETHODIMP FindSectionOf(YzITab* tab, YzITabSection** section) override;
  STDMETHODIMP InsertTabSection2(INT index, YzITab* tab) override;

  HRESULT SetActiveTabQuietly(YzITab* tab);
  // The group object of the session file as value objects, and loading one into this group.
  ComPtr<YzIDictionary> Serialize();
  // The same group object as the save writes it, straight into the session file's text at the
  // depth it is nested: what ValueToJsonText writes of Serialize's object.
  void WriteSession(SessionJsonText& json, int depth, YzIPageDataManager* pages);
  // Restores the group from its object of the session file's tree, whose records its tabs read
  // in place.
  void Deserialize(WideJsonObject& saved, SharedTextVariants& shared);
  HRESULT CloseSectionOf(YzITab* tab);
  bool IsModified() const;
  void ClearModified() { modified_ = false; }
  // A section's change of its tabs: the saved session no longer matches the group.
  void MarkModified() { modified_ = true; }
  static std::u16string GetColorName(INT index);
  static std::u16string GetNewTabDefaultAddress();
  const std::u16string& IdText() const { return idText_; }
  bool Holds(YzITab* tab) const;
  YzITab* ActivatedTab() const { return activated_; }
  // Sections announce through their group; they see the bookmark mark through it.
  TabManager* Owner() const { return owner_; }
  // Clears tab links that point at a tab that is going.
  void ForgetTab(YzITab* tab);
  // The manager lets the group go: the sections are taken out, with no new tab asked for.
  void Dispose();
  // The manager is going: the group and what is left of it no longer reach it.
  void ForgetOwner() { owner_ = nullptr; }
  // While a saved group loads, its sections hold their "AddTab" announcements: the group makes
  // one pair for the loaded tabs once they are all in place, instead of two per tab.
  bool HoldsAddAnnouncements() const { return holdingAdds_; }
  void NoteHeldAdd(TabSection* section, YzITab* tab);
  // A section that leaves the group while it names the held additions is named by its id.
  void LetHeldSectionGo(TabSection* section);

 private:
  friend ComObject;
  // The work of the operations that other modules call; the operation answers what it throws
  // as an HRESULT.
  HRESULT RemoveTabUnguarded(YzITab* tab);
  HRESULT AddTabUnguarded(YzITab* tab);
  HRESULT SetActiveTabUnguarded(YzITab* tab);
  TabGroup(TabManager* owner, bool fixedId);
  ~TabGroup() override;
  // Whether a change is announced now: activations always, others once the bookmarks are in.
  bool Heard(bool activation) const;
  void Notify(bool before, LPCWSTR eventName, TextPairs extra, bool activation = false);
  void DetachFromPreviousGroup(YzITab* tab);
  HRESULT RemoveSectionProcedure(TabSection* section, bool closeTabs, YzITab* closeOf);
  ComPtr<TabSection> NewSection();
  TabSection* SectionOf(YzITab* tab) const;
  int SectionIndex(YzITabSection* section) const;
  std::vector<YzITab*> AllTabs() const;
  HRESULT InsertSection(INT index, YzITab* tab, bool announcedAdd);
  void AnnounceHeldAdds();
  // Loading's first steps: the group's texts, then its tabs section by section.
  void DeserializeTabs(WideJsonObject& saved, SharedTextVariants& shared);

  TabManager* owner_;
  StringPtr id_;
  std::u16string idText_;
  bool fixedId_;
  ComPtr<YziStringDictionary> properties_;
  std::vector<ComPtr<TabSection>> sections_;
  YzITab* activated_ = nullptr;
  YzITab* active_ = nullptr;
  YzITab* target_ = nullptr;
  bool modified_ = false;
  bool disposing_ = false;
  bool holdingAdds_ = false;
  // The last tab added while the announcements were held, and its section: the section while
  // it is the group's (its id read only for the announcement), else the id it had.
  TabSection* heldSection_ = nullptr;
  std::u16string heldSectionId_, heldTabId_;
};

}  // namespace tab
