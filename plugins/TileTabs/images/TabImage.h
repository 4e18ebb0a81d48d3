// The strip's tabs as the frame keeps them: one TTabImage per model tab, grouped per model
// section in TTabImageSection objects that a TTabImageSectionList keeps in order, with a flat
// index over all tabs and a dictionary by tab id that ReIndex rebuilds, so that every lookup
// is O(1). Bulk changes go between BeginUpdate and EndUpdate, so that re-indexing runs once.
// The list owns its sections, the frame its tab images. UI thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "framework/FloatAnimation.h"
#include "images/TabbarImageRes.h"
#include "layout/TabGroupViewLayout.h"

class TTabImageSection;
class TTabImageSectionList;

// An unbalanced EndUpdate.
class EUpdateCacheError : public std::logic_error {
 public:
  EUpdateCacheError() : std::logic_error("Failed to Update Cache") {}
};

// One tab of the strip: what the list and the layout know of it, and the state of its look
// that the frame draws: the dim level, the close button's opacity and images, the badge, the
// spinner, and the animated horizontal position. Every change of the look goes through a
// float animation on the module's driver, or is set at once when asked.
class TTabImage {
 public:
  explicit TTabImage(ComPtr<YzITab> tab = {}, std::u16string tabId = {}, TTabbarImageRes* imageRes = nullptr);
  virtual ~TTabImage() = default;
  TTabImage(const TTabImage&) = delete;
  TTabImage& operator=(const TTabImage&) = delete;

  // s(98) x s(49).
  static TSizeD size();

  TTabImageSection* TabSection = nullptr;  // set by the section that holds it
  ComPtr<YzITab> Tab;
  int CacheIndex = -1;           // in the whole list
  int CacheIndexInSection = -1;  // in its section
  bool Active_ = false;          // the layout's view of the active tab
  const std::u16string& TabId() const { return CacheTabId_; }

  // Whether the tab is the active one; false without a handler.
  std::function<bool(const TTabImage&)> OnGetActive;
  // Raised when this tab shows its close button, so that the frame hides another's.
  std::function<void(TTabImage&)> OnCancelOtherCloseButtonHover;

  // 0.32 while loading, else 0 when active or hovered, else 0.12.
  double DimOpacity(bool hover) const;
  void UpdateDim(bool hover, bool immediate);
  void ProcessMouseEnter(bool immediate);
  void ProcessMouseLeave(bool immediate);
  void StartCloseButtonAnimation(bool hover, bool immediate);
  void StartProgress(bool hover);
  void StopProgress(bool hover);
  bool IsLoading() const { return loading_; }
  void SetPinned(bool pinned);
  void SetBookmarked(bool bookmarked);
  bool Pinned() const { return pinned_; }
  bool Bookmarked() const { return bookmarked_; }
  // The badge's image property ("TabProtected", ...), empty for none.
  std::u16string BadgeImage() const;
  // The close button's three images (normal, hovered, pressed).
  const std::u16string* CloseImages() const { return closeImages_; }
  bool BadgeVisible() const { return badgeVisible_; }

  // The first placement jumps; later animated ones slide from where the tab is.
  void SetHorzPosition(double x, bool animated, double duration, TAnimationType type);
  double TabImageLeft() const { return left_; }
  bool HorzPositionAnimationRunning() const { return position_.Running; }
  // The dim level or the close button is fading.
  bool FadeRunning() const { return dimAnimation_.Running || closeAnimation_.Running; }
  bool Visible = false;
  bool LayoutHidden = false;  // the last pass's `hidden`
  double ZPosition = 0;       // the last pass's depth
  TRectD VisibleFrame;        // the last pass's `visibleFrame`, for the cabinet icon bar
  // Where the frame's last paint drew the tab (its left edge, as drawn, and its depth); unset
  // while it was not drawn. A press is hit-tested against this: the user aimed at what was on
  // the screen, and the slides may have moved the tab on since.
  std::optional<double> PaintedLeft;
  double PaintedZPosition = 0;

  // The thumbnail shown: the tab's own once one was given, else the shared blank one.
  TBitmap* Thumbnail() const;
  bool TabImageAssigned() const { return assigned_; }
  // Shows a copy of the bitmap (a cross-fade unless immediate, left to the drawing).
  void UpdateTabImage(TBitmap* bitmap, bool immediate);
  // The cached thumbnail of the tab, while it has none of its own.
  void LoadCacheImage(class TTabImageCacheMgr& cache);
  // Back to the shared blank thumbnail (a page of "about:blank").
  void ShowBlank() {
    thumbnail_.reset();
    assigned_ = true;
  }
  int TabImageLoadRetryCount = 0;

  double Dim = 0.12;               // the dim layer's opacity
  double CloseButtonOpacity = 0;
  bool CloseButtonHover = false;    // the pointer is over the close button
  bool CloseButtonPressed = false;  // a press on it has not been released yet
  // The close button shows, or is fading in or out.
  bool CloseButtonVisible() const { return CloseButtonOpacity > 0 || closeAnimation_.Running; }
  bool uniting = false;  // its section is being dragged as a whole

 private:
  std::u16string CacheTabId_;
  TTabbarImageRes* ImageRes_;
  bool loading_ = false;
  bool pinned_ = false;
  bool bookmarked_ = false;
  bool badgeVisible_ = true;
  bool horzPosSet_ = false;
  double left_ = 0;
  const std::u16string* closeImages_;
  bool assigned_ = false;
  std::unique_ptr<TBitmap> thumbnail_;
  TFloatAnimation dimAnimation_;
  TFloatAnimation closeAnimation_;
  TFloatAnimation position_;
};

// The blank thumbnail every tab shows before it has its own: the skin's "TabBlank" drawn 1:1
// into an s(96) x s(47) bitmap, made once for the module; freed with the bar's window.
TBitmap* BlankTabBitmap(TTabbarImageRes* imageRes);
void FreeBlankTabBitmap();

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
