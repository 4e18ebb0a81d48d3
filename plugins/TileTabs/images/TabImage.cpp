/*
 * Keeps the strip's tab images in ordered sections and runs the look of each one. Every change to
 * a section ends in Changed, which has the list rebuild its flat order, indexes and id dictionary,
 * or waits for EndUpdate while a batch is open. Neighbour, edge and id lookups read those cached
 * results, so they are current only after the rebuild. Sections hold plain pointers to tab images
 * they do not own. Each TTabImage drives its dimming, close button and horizontal slide by
 * animations, and shows a shared blank picture until a thumbnail is assigned.
 */
#include "images/TabImage.h"

#include <algorithm>

#include "images/SharedBitmap.h"
#include "images/ThumbnailCache.h"
#include "layout/ModuleDpi.h"

// --- a section ---

void TTabImageSection::EndUpdate() {
  if (--UpdateCount < 0) {
    // The count is put back to zero before the throw, so an unmatched call leaves later batches
    // working.
    UpdateCount = 0;
    throw EUpdateCacheError();
  }
  if (UpdateCount == 0) Changed();
}

// After every change: the list re-indexes, or a section on its own renumbers its tabs.
void TTabImageSection::Changed() {
  if (UpdateCount > 0) return;
  if (ParentList) {
    // A change in one section shifts the numbers of all tabs after it, hence the whole list is
    // re-indexed. During a batch of the list its own EndUpdate does that once.
    if (!ParentList->Updating()) ParentList->ReIndex();
  } else {
    Renumber();
  }
}

void TTabImageSection::Renumber() {
  for (int i = 0; i < Count(); ++i) List[i]->CacheIndexInSection = i;
}

int TTabImageSection::Add(TTabImage* tab) {
  List.push_back(tab);
  // The tab is not taken out of a section it was in before; the caller removes it there first.
  tab->TabSection = this;
  Changed();
  return Count() - 1;
}

void TTabImageSection::Insert(int index, TTabImage* tab) {
  // Out-of-range positions are clamped: with three tabs, 9 appends and -1 puts the tab in front.
  // AddSection differs, as a negative index appends there.
  List.insert(List.begin() + std::clamp(index, 0, Count()), tab);
  tab->TabSection = this;
  Changed();
}

void TTabImageSection::Remove(TTabImage* tab) {
  const int index = IndexOf(tab);
  // The slot must really hold the tab, so an outdated index cannot delete a different one.
  if (index >= 0 && index < Count() && List[index] == tab) Delete(index);
}

void TTabImageSection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The back link is cut while the slot still exists. The tab's cached indexes keep their last
  // values, so TabSection tells whether they count.
  List[index]->TabSection = nullptr;
  List.erase(List.begin() + index);
  Changed();
}

void TTabImageSection::Swap(int index1, int index2) {
  if (index1 < 0 || index2 < 0 || index1 >= Count() || index2 >= Count()) return;
  std::swap(List[index1], List[index2]);
  Changed();
}

// --- the list ---

// The tab images may be gone already (their owner frees them first), so they are not touched.
TTabImageSectionList::~TTabImageSectionList() { Finishing = true; }

void TTabImageSectionList::EndUpdate() {
  if (--UpdateCount < 0) {
    UpdateCount = 0;
    throw EUpdateCacheError();
  }
  if (UpdateCount == 0) ReIndex();
}

// Numbers the tabs across all sections: with sections of three and two tabs, the second section's
// first tab gets CacheIndex 3 and CacheIndexInSection 0. Tabs with an empty id cannot be found by
// id, and of two tabs with the same id the later one is found.
void TTabImageSectionList::ReIndex() {
  if (Finishing) return;
  CacheList.clear();
  TabImageDict.clear();
  for (const auto& section : Sections) {
    for (int i = 0; i < section->Count(); ++i) {
      TTabImage* tab = section->List[i];
      tab->CacheIndex = static_cast<int>(CacheList.size());
      tab->CacheIndexInSection = i;
      CacheList.push_back(tab);
      if (!tab->TabId().empty()) TabImageDict[tab->TabId()] = tab;
    }
  }
}

TTabImageSection* TTabImageSectionList::DefaultSection() {
  // The default section is whichever stands first, so a section inserted at 0 takes over that
  // part.
  if (Sections.empty()) AddSection(-1);
  return Sections.front().get();
}

TTabImageSection* TTabImageSectionList::AddSection(int index) {
  auto section = std::make_unique<TTabImageSection>();
  section->ParentList = this;
  // The plain pointer is taken before the move empties the unique_ptr; the list stays the owner.
  TTabImageSection* made = section.get();
  if (index < 0 || index >= SectionCount()) Sections.push_back(std::move(section));
  else Sections.insert(Sections.begin() + index, std::move(section));
  if (!Updating()) ReIndex();
  return made;
}

void TTabImageSectionList::RemoveSection(TTabImageSection* section) {
  auto found = std::find_if(Sections.begin(), Sections.end(), [&](const auto& s) { return s.get() == section; });
  if (found == Sections.end()) return;
  // The tabs outlive the section and end up in none. Their back links are cleared before the erase
  // frees the section they point to.
  for (TTabImage* tab : section->List) tab->TabSection = nullptr;
  Sections.erase(found);
  if (!Updating()) ReIndex();
}

int TTabImageSectionList::IndexOfSection(const TTabImageSection* section) const {
  for (int i = 0; i < SectionCount(); ++i)
    if (Sections[i].get() == section) return i;
  return -1;
}

void TTabImageSectionList::RemoveTab(TTabImage* tab) {
  if (tab && tab->TabSection) tab->TabSection->Remove(tab);
}

bool TTabImageSectionList::IsLeftSectionEdge(const TTabImage* tab) const {
  return tab && tab->TabSection && tab->CacheIndexInSection == 0;
}

bool TTabImageSectionList::IsRightSectionEdge(const TTabImage* tab) const {
  return tab && tab->TabSection && tab->CacheIndexInSection == tab->TabSection->Count() - 1;
}

TTabImage* TTabImageSectionList::PrevTab(const TTabImage* tab) const {
  // CacheIndex runs through the whole list, so neighbours are found across section borders; the
  // index operator answers null before the first tab and after the last.
  return tab ? (*this)[tab->CacheIndex - 1] : nullptr;
}

TTabImage* TTabImageSectionList::NextTab(const TTabImage* tab) const {
  return tab ? (*this)[tab->CacheIndex + 1] : nullptr;
}

void TTabImageSectionList::Swap(TTabImage* item1, TTabImage* item2) {
  if (!item1 || !item2 || !item1->TabSection || !item2->TabSection) return;
  TTabImageSection* first = item1->TabSection;
  TTabImageSection* second = item2->TabSection;
  const int i1 = item1->CacheIndexInSection, i2 = item2->CacheIndexInSection;
  if (i1 < 0 || i2 < 0 || i1 >= first->Count() || i2 >= second->Count()) return;
  // The batch holds back the re-index that the section's own Swap would start, so the indexes are
  // rebuilt once, in EndUpdate. The branch for two sections writes the lists directly and depends
  // on that rebuild.
  BeginUpdate();
  if (first == second) {
    first->Swap(i1, i2);
  } else {
    first->List[i1] = item2;
    second->List[i2] = item1;
    item2->TabSection = first;
    item1->TabSection = second;
  }
  EndUpdate();
}

TTabImage* TTabImageSectionList::FindTabImageFromId(const std::u16string& tabId) const {
  auto found = TabImageDict.find(tabId);
  return found == TabImageDict.end() ? nullptr : found->second;
}

void TTabImageSectionList::Clear() {
  // Clears the back links before the sections are freed, as the tab images live on.
  for (const auto& section : Sections)
    for (TTabImage* tab : section->List) tab->TabSection = nullptr;
  Sections.clear();
  CacheList.clear();
  TabImageDict.clear();
}

TTabImage* TTabImageSectionList::operator[](int index) const {
  return index >= 0 && index < TabCount() ? CacheList[static_cast<std::size_t>(index)] : nullptr;
}

// --- one tab's look ---

namespace {

// The three sets list their states in the same order, so one state index fits whichever set is in
// use.
const std::u16string kCloseImages[3] = {u"TabClose", u"TabCloseHovered", u"TabClosePressed"};
const std::u16string kProtectedImages[3] = {u"TabProtectedReady", u"TabProtectedHovered", u"TabProtectedPressed"};
const std::u16string kBookmarkedImages[3] = {u"TabBookmarkedReady", u"TabBookmarkedHovered", u"TabBookmarkedPressed"};

constexpr double kCloseFade = 0.15, kPositionSlide = 0.3;

}  // namespace

// The animations read and write this object's members through captured this pointers, so a tab
// image must stay at its address. Each starts from the current value, which lets an interrupted
// fade or slide turn round without a jump.
TTabImage::TTabImage(ComPtr<YzITab> tab, std::u16string tabId, TTabbarImageRes* imageRes)
    : Tab(std::move(tab)), CacheTabId_(std::move(tabId)), ImageRes_(imageRes), closeImages_(kCloseImages) {
  dimAnimation_.GetValue = [this] { return Dim; };
  dimAnimation_.SetValue = [this](double v) { Dim = v; };
  dimAnimation_.StartFromCurrent = true;
  closeAnimation_.GetValue = [this] { return CloseButtonOpacity; };
  closeAnimation_.SetValue = [this](double v) { CloseButtonOpacity = v; };
  closeAnimation_.StartFromCurrent = true;
  closeAnimation_.Duration = kCloseFade;
  position_.GetValue = [this] { return left_; };
  position_.SetValue = [this](double v) { left_ = v; };
  position_.StartFromCurrent = true;
  position_.AnimationType = TAnimationType::Out;
  position_.Interpolation = TInterpolationType::Quadratic;
  position_.Duration = kPositionSlide;
  position_.OnFinish = [this] {
    // A tab the layout hides stays visible while it slides to its place and disappears only at the
    // end.
    if (LayoutHidden) Visible = false;
  };
}

TSizeD TTabImage::size() { return TSizeD(ScaleInt(98), ScaleInt(49)); }

double TTabImage::DimOpacity(bool hover) const {
  // Loading comes first: such a tab is dimmed at 0.32 even when active or hovered.
  if (loading_) return 0.32;
  if ((OnGetActive && OnGetActive(*this)) || hover) return 0;
  return 0.12;
}

void TTabImage::UpdateDim(bool hover, bool immediate) {
  // The running fade is stopped first, or it would overwrite a level set at once. If the pointer
  // leaves while Dim is 0.05, the new fade runs from 0.05 to 0.12.
  dimAnimation_.StopAtCurrent();
  const double level = DimOpacity(hover);
  if (immediate) {
    Dim = level;
    return;
  }
  dimAnimation_.StopValue = level;
  dimAnimation_.Start();
}

void TTabImage::ProcessMouseEnter(bool immediate) {
  UpdateDim(true, immediate);
  StartCloseButtonAnimation(true, immediate);
}

void TTabImage::ProcessMouseLeave(bool immediate) {
  UpdateDim(false, immediate);
  StartCloseButtonAnimation(false, immediate);
}

void TTabImage::StartCloseButtonAnimation(bool hover, bool immediate) {
  const double target = hover ? 1 : 0;
  closeAnimation_.StopAtCurrent();
  if (pinned_ || bookmarked_) {
    // The badge and the close button share the corner: one shows at a time, without a fade.
    badgeVisible_ = !hover;
    CloseButtonOpacity = target;
  } else if (immediate) {
    CloseButtonOpacity = target;
  } else {
    closeAnimation_.StopValue = target;
    closeAnimation_.Start();
  }
  // Only entering is reported, so the owner can end the hover look of the other tabs.
  if (hover && OnCancelOtherCloseButtonHover) OnCancelOtherCloseButtonHover(*this);
}

void TTabImage::StartProgress(bool hover) {
  // The flag is changed before UpdateDim because DimOpacity reads it; StopProgress relies on the
  // same order.
  loading_ = true;
  UpdateDim(hover, false);
}

void TTabImage::StopProgress(bool hover) {
  loading_ = false;
  UpdateDim(hover, false);
}

void TTabImage::SetPinned(bool pinned) {
  if (pinned == pinned_) return;
  pinned_ = pinned;
  closeImages_ = pinned ? kProtectedImages : kCloseImages;
}

void TTabImage::SetBookmarked(bool bookmarked) {
  if (bookmarked == bookmarked_) return;
  bookmarked_ = bookmarked;
  closeImages_ = bookmarked ? kBookmarkedImages : kCloseImages;
}

std::u16string TTabImage::BadgeImage() const {
  // The combined badge is tested first, as either single test below would also match such a tab.
  if (pinned_ && bookmarked_) return u"TabBadgeBookmarkedProtected";
  if (bookmarked_) return u"TabBookmarked";
  if (pinned_) return u"TabProtected";
  return {};
}

void TTabImage::SetHorzPosition(double x, bool animated, double duration, TAnimationType type) {
  // The first placement is never animated, since there is no earlier position to slide from.
  const bool placedBefore = horzPosSet_;
  horzPosSet_ = true;
  if (!LayoutHidden) Visible = true;
  if (placedBefore && animated) {
    // A repeated layout with the same target lets the slide go on instead of starting its duration
    // anew.
    if (position_.Running && position_.StopValue == x) return;
    // With a slide from 0 to 100 now at 40, a new target of 200 starts from 40.
    position_.StopAtCurrent();
    position_.AnimationType = type;
    position_.StopValue = x;
    position_.Duration = duration;
    position_.Start();
    return;
  }
  // A slide still running would move the tab away from x again, so it is stopped before left_ is
  // set.
  position_.StopAtCurrent();
  left_ = x;
  if (LayoutHidden) Visible = false;
}

namespace {

std::unique_ptr<TBitmap>& BlankSlot() {
  static std::unique_ptr<TBitmap> blank;
  return blank;
}

}  // namespace

TBitmap* BlankTabBitmap(TTabbarImageRes* imageRes) {
  std::unique_ptr<TBitmap>& blank = BlankSlot();
  // One blank picture serves all tabs. It is made with the first caller's skin and the scale of
  // that moment, and later arguments have no effect until FreeBlankTabBitmap drops it.
  if (!blank) {
    blank = std::make_unique<TBitmap>(ScaleInt(96), ScaleInt(47), Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(blank.get());
    graphics.Clear(Gdiplus::Color(0, 0, 0, 0));
    if (TBitmap* skin = imageRes ? imageRes->Image(u"TabBlank") : nullptr) graphics.DrawImage(skin, 0, 0);
  }
  return blank.get();
}

// GDI+ objects must go before GdiplusShutdown, so this has to be called before it; the static slot
// would otherwise live until the module ends. A later BlankTabBitmap call makes a new picture.
void FreeBlankTabBitmap() { BlankSlot().reset(); }

// The caller only borrows the result: it may be the blank shared by other tabs, and a tab's own
// bitmap is freed when UpdateTabImage replaces it.
TBitmap* TTabImage::Thumbnail() const { return thumbnail_ ? thumbnail_.get() : BlankTabBitmap(ImageRes_); }

void TTabImage::UpdateTabImage(TBitmap* bitmap, bool) {
  if (!bitmap) return;
  // The picture is copied at its own size, so the caller keeps its bitmap and may free it.
  thumbnail_ = DrawnAt(bitmap, int(bitmap->GetWidth()), int(bitmap->GetHeight()));
  assigned_ = true;
}

void TTabImage::LoadCacheImage(TTabImageCacheMgr& cache) {
  // A cached picture does not replace one already assigned. After a miss assigned_ stays false, so
  // a later call looks again.
  if (assigned_) return;
  if (TBitmap* cached = cache.GetCache(TabId())) UpdateTabImage(cached, true);
}
