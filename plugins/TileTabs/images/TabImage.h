// The strip's tabs as the frame keeps them: one TTabImage per model tab, grouped per model
// section in TTabImageSection objects that a TTabImageSectionList keeps in order, with a flat
// index over all tabs and a dictionary by tab id that ReIndex rebuilds, so that every lookup
// is O(1). Bulk changes go between BeginUpdate and EndUpdate, so that re-indexing runs once.
// The list owns its sections, the frame its tab images. UI thread.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "layout/TabGroupViewLayout.h"

class TTabImageSection;
class TTabImageSectionList;

// An unbalanced EndUpdate.
class EUpdateCacheError : public std::logic_error {
 public:
  EUpdateCacheError() : std::logic_error("Failed to Update Cache") {}
};

// What the list and the layout know of one tab's image; the frame's control carries the rest.
class TTabImage {
 public:
  explicit TTabImage(ComPtr<YzITab> tab = {}, std::u16string tabId = {})
      : Tab(std::move(tab)), CacheTabId_(std::move(tabId)) {}
  virtual ~TTabImage() = default;

  TTabImageSection* TabSection = nullptr;  // set by the section that holds it
  ComPtr<YzITab> Tab;
  int CacheIndex = -1;           // in the whole list
  int CacheIndexInSection = -1;  // in its section
  bool Active_ = false;
  const std::u16string& TabId() const { return CacheTabId_; }

 private:
  std::u16string CacheTabId_;
};

class TTabImageSection {
 public:
  TTabImageSection() = default;
  TTabImageSection(const TTabImageSection&) = delete;
  TTabImageSection& operator=(const TTabImageSection&) = delete;

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  int Add(TTabImage* tab);
  void Insert(int index, TTabImage* tab);
  // At the tab's cached index in the section.
  void Remove(TTabImage* tab);
  void Delete(int index);
  void Swap(int index1, int index2);
  int IndexOf(const TTabImage* tab) const { return tab ? tab->CacheIndexInSection : -1; }
  int Count() const { return static_cast<int>(List.size()); }
  TTabImage* operator[](int index) const { return List[index]; }

  TTabImageSectionList* ParentList = nullptr;
  ComPtr<YzITabSection> YzISection;

 private:
  friend class TTabImageSectionList;
  void Changed();
  void Renumber();

  std::vector<TTabImage*> List;  // not owning
  int UpdateCount = 0;
};

class TTabImageSectionList final : public ITabLayoutSections {
 public:
  TTabImageSectionList() = default;
  ~TTabImageSectionList();
  TTabImageSectionList(const TTabImageSectionList&) = delete;
  TTabImageSectionList& operator=(const TTabImageSectionList&) = delete;

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  void ReIndex();
  TTabImageSection* DefaultSection();
  void AddTab(TTabImage* tab) { DefaultSection()->Add(tab); }
  // Appended when index < 0, else inserted there.
  TTabImageSection* AddSection(int index);
  void RemoveSection(TTabImageSection* section);
  int IndexOfSection(const TTabImageSection* section) const;
  int IndexOfTab(const TTabImage* tab) const { return tab ? tab->CacheIndex : -1; }
  void RemoveTab(TTabImage* tab);
  bool IsLeftSectionEdge(const TTabImage* tab) const;
  bool IsRightSectionEdge(const TTabImage* tab) const;
  TTabImage* PrevTab(const TTabImage* tab) const;
  TTabImage* NextTab(const TTabImage* tab) const;
  void Swap(TTabImage* item1, TTabImage* item2);
  TTabImage* FindTabImageFromId(const std::u16string& tabId) const;
  void Clear();
  // Flat access; null outside the list.
  TTabImage* operator[](int index) const;
  int TabCount() const { return static_cast<int>(CacheList.size()); }
  TTabImageSection* Section(int index) const { return Sections[index].get(); }

  // What the layout reads.
  int SectionCount() const override { return static_cast<int>(Sections.size()); }
  int TabCount(int section) const override { return Sections[section]->Count(); }
  bool IsTabActive(int section, int tab) const override { return (*Sections[section])[tab]->Active_; }

  ComPtr<YzITabGroup> YzIGroup;
  bool Finishing = false;

 private:
  friend class TTabImageSection;
  bool Updating() const { return UpdateCount > 0; }

  std::vector<std::unique_ptr<TTabImageSection>> Sections;
  std::vector<TTabImage*> CacheList;
  std::map<std::u16string, TTabImage*> TabImageDict;
  int UpdateCount = 0;
};
