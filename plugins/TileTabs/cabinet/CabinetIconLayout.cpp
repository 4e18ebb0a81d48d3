/*
 * Computes where each site icon goes from the areas of the tabs below it. Layout groups
 * neighbouring tabs of equal key into runs, lets the run's leader cover the whole run, and then
 * pushes leaders apart from both ends towards the icon with the highest z. CorrectGaps settles
 * what is left between neighbours, using margins that depend on whether an icon has room for its
 * title and wires. Those same room tests are open to the painter, so changing a width here changes
 * both placing and drawing.
 */
#include "cabinet/CabinetIconLayout.h"

#include <algorithm>

#include "layout/ModuleDpi.h"

namespace {

double S(int n) { return ScaleInt(n); }
double Width(const TRectD& r) { return r.Right - r.Left; }

TRectD Union(const TRectD& a, const TRectD& b) {
  return TRectD{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

}  // namespace

// The icon stays owned by Icons_. The pointer survives further layouts as long as the tab is in
// their input, because icons are reused by id.
TCabinetIcon2* TCabinetIconLayout::FindIcon(const std::u16string& tabId) const {
  auto found = Icons_.find(tabId);
  return found == Icons_.end() ? nullptr : found->second.get();
}

double TCabinetIconLayout::ContentWidth(const TCabinetIcon2& icon, bool title) const {
  const double wf = Metrics_.FaviconBaseWidth;
  const double text = title && Metrics_.TextWidth ? Metrics_.TextWidth(icon.Title) : 0;
  // With a base of 16 and a text of 73, unscaled, the titled content is 4 + 16 + 3 + 73 + 4 = 100;
  // without a title it is 24.
  return title ? S(4) + wf + S(3) + text + S(4) : S(4) + wf + S(4);
}

bool TCabinetIconLayout::CanDrawTitle(const TCabinetIcon2& icon, double w) const {
  // Asks for room for 25 of text, not for the whole title, as a longer one can be cut. With a base
  // of 16, unscaled, the limit is 52.
  return !icon.Title.empty() && w >= S(4) + Metrics_.FaviconBaseWidth + S(3) + S(25) + S(4);
}

bool TCabinetIconLayout::CanDrawLines(const TCabinetIcon2& icon, double w) const {
  const bool title = CanDrawTitle(icon, w);
  const double gap = title ? 0 : S(4);
  // Keeps 8 on each side for the wires. With a base of 16, unscaled, an untitled icon needs 4 + 8
  // + 24 + 4 + 8 + 2 = 50, and one with a titled content of 100 needs 118.
  return w >= gap + S(8) + ContentWidth(icon, title) + gap + S(8) + S(2);
}

TCabinetIconLayout::TContent TCabinetIconLayout::ContentRect(const TCabinetIcon2& icon, bool lines, bool text) const {
  const double b = text ? ContentWidth(icon, true) : Metrics_.FaviconBaseWidth;
  double left = (Width(icon.visibleArea) - b) / 2;
  if (lines) left = std::max(left, S(8));
  TContent content{left, left + b};
  if (text) {
    content.Left += S(4);
    content.Right -= S(4);
  }
  return content;
}

double TCabinetIconLayout::LeftMargin(const TCabinetIcon2& icon, bool lines, bool text) const {
  // Wires reach the icon's edge, so an icon with wires has no free margin to count.
  if (lines || Width(icon.compoundVisibleArea) <= 24) return 0;
  return ContentRect(icon, lines, text).Left;
}

double TCabinetIconLayout::RightMargin(const TCabinetIcon2& icon, bool lines, bool text) const {
  if (lines || Width(icon.compoundVisibleArea) <= S(24)) return 0;
  return Width(icon.compoundVisibleArea) - ContentRect(icon, lines, text).Right;
}

double TCabinetIconLayout::GetRequiredLeftMargin(const TCabinetIcon2& icon, const TCabinetIcon2* previous) const {
  if (!previous) return 0;
  const double w = Width(icon.compoundVisibleArea), pw = Width(previous->compoundVisibleArea);
  const bool t = CanDrawTitle(icon, w), l = CanDrawLines(icon, w);
  const bool pt = CanDrawTitle(*previous, pw), pl = CanDrawLines(*previous, pw);
  const double g = l && pl ? S(2) : S(4);
  const double gap = std::max(0.0, icon.compoundVisibleArea.Left - previous->compoundVisibleArea.Right);
  // Counts the empty space already between the two contents. Touching icons without wires and with
  // margins of 1 each lack 4 - 2 = 2; enough space gives 0.
  return std::max(0.0, g - (RightMargin(*previous, pl, pt) + gap + LeftMargin(icon, l, t)));
}

void TCabinetIconLayout::UpdateAreaWithMinLeft(TCabinetIcon2& icon, double minLeft) const {
  for (TRectD* area : {&icon.compoundVisibleArea, &icon.visibleArea})
    if (area->Left < minLeft) {
      // Moves the left edge without letting the right one fall behind it. With a limit of 50 and a
      // base of 16, an area from 40 to 60 becomes 50 to 60 and then widens to the right, to 70,
      // for the minimum of 20 below.
      area->Left = minLeft;
      area->Right = std::max(area->Right, area->Left);
    }
  TRectD& c = icon.compoundVisibleArea;
  if (Width(c) < Metrics_.FaviconBaseWidth + S(4)) c.Right = c.Left + Metrics_.FaviconBaseWidth + S(4);
}

void TCabinetIconLayout::UpdateAreaWithMaxRight(TCabinetIcon2& icon, double maxRight) const {
  TRectD& c = icon.compoundVisibleArea;
  if (c.Right > maxRight) {
    c.Right = maxRight;
    c.Left = std::min(c.Left, c.Right);
  }
  // A minimum width is regained to the left, since the right edge is the limit here. With a limit
  // of 100 and a minimum of 20, an area from 95 to 140 becomes 95 to 100 and then 80 to 100.
  if (Width(c) < Metrics_.MinHoveredWidth) c.Left = c.Right - Metrics_.MinHoveredWidth;
  icon.visibleArea.Right = std::min(icon.visibleArea.Right, c.Right);
  icon.visibleArea.Left = c.Left;
}

void TCabinetIconLayout::ShrinkAreaFromRight(TCabinetIcon2& icon, double right) const {
  TRectD& c = icon.compoundVisibleArea;
  if (right < c.Right) {
    c.Right = right;
    c.Left = std::min(c.Left, c.Right);
  }
  // The left edge gives way here too, so a strong cut can push the icon over its own left
  // neighbour.
  if (Width(c) < Metrics_.MinHoveredWidth) c.Left = c.Right - Metrics_.MinHoveredWidth;
  icon.visibleArea.Left = c.Left;
  icon.visibleArea.Right = std::min(icon.visibleArea.Right, c.Right);
}

void TCabinetIconLayout::Layout(const std::vector<TCabinetIconInput>& tabs, double x0) {
  // Icons are taken out of the old map as their tabs turn up again; those left over are destroyed
  // on return.
  std::map<std::u16string, std::unique_ptr<TCabinetIcon2>> old = std::move(Icons_);
  Icons_.clear();
  List_.clear();
  double maxZ = 0;
  TCabinetIcon2* maxZIcon = nullptr;
  int runCount = 0;
  std::u16string lastKey;
  for (const TCabinetIconInput& tab : tabs) {
    std::unique_ptr<TCabinetIcon2> icon;
    if (auto found = old.find(tab.TabId); found != old.end()) {
      icon = std::move(found->second);
      old.erase(found);
    } else if (tab.CanMakeIcon && !Icons_.count(tab.TabId)) {
      icon = std::make_unique<TCabinetIcon2>();
      icon->TabId = tab.TabId;
    }
    // A repeated id is ignored, so List_ holds no icon twice.
    if (icon && !Icons_.count(tab.TabId)) {
      icon->Title = tab.Title;
      icon->zPosition = tab.Z;
      icon->DragTarget = tab.DragTarget;
      if (tab.Z > maxZ) {
        maxZ = tab.Z;
        maxZIcon = icon.get();
      }
      icon->visibleArea = icon->compoundVisibleArea = tab.Area;
      // A change of key starts a new run. Keys a, a, b give visible, hidden, visible and the run
      // numbers 1, 1, 2.
      icon->Visible = tab.Key != lastKey;
      if (icon->Visible) ++runCount;
      icon->DomainId = runCount;
      List_.push_back(icon.get());
      Icons_[tab.TabId] = std::move(icon);
    }
    lastKey = tab.Key;
  }
  // Each run's leader spans the visible parts of the run's tabs.
  TCabinetIcon2* leader = nullptr;
  for (std::size_t i = 0; i < List_.size(); ++i) {
    if (!leader || List_[i]->DomainId != leader->DomainId) leader = List_[i];
    leader->compoundVisibleArea = Union(leader->compoundVisibleArea, List_[i]->visibleArea);
  }
  if (List_.empty()) return;
  const std::size_t count = List_.size();
  std::size_t centre = count / 2;
  // The icon with the highest z above 0 is the meeting point of the two sweeps; without one it is
  // the middle of the list.
  if (maxZIcon) centre = std::size_t(std::find(List_.begin(), List_.end(), maxZIcon) - List_.begin());
  // The sweep up to the centre pushes overlapping icons to the right, starting from the strip's
  // left edge.
  double minLeft = 0;
  for (std::size_t i = 0; i <= centre; ++i)
    if (List_[i]->Visible) {
      UpdateAreaWithMinLeft(*List_[i], minLeft);
      minLeft = List_[i]->compoundVisibleArea.Right;
    }
  std::size_t start = centre + 1;
  for (std::size_t i = centre + 1; i < count; ++i)
    if (List_[i]->Visible) {
      start = i;
      break;
    }
  // Stands for no limit, so the last icon keeps its right edge; the others are pushed left from
  // there.
  double maxRight = 1e9;
  for (std::size_t i = count; i-- > start;)
    if (List_[i]->Visible) {
      UpdateAreaWithMaxRight(*List_[i], maxRight);
      maxRight = List_[i]->compoundVisibleArea.Left;
    }
  CorrectGaps(centre, start);
  for (TCabinetIcon2* icon : List_) {
    if (!icon->Visible) continue;
    // The offset goes into the result alone; the areas stay relative to the strip.
    icon->Left = icon->compoundVisibleArea.Left + x0;
    icon->Width = Width(icon->compoundVisibleArea);
    icon->Placed = true;
  }
}

// Neighbours closer than their margins need are pulled apart, but only by a few pixels: a
// greater shortfall means icons too narrow to part, which stay as the tabs put them.
void TCabinetIconLayout::CorrectGaps(std::size_t centre, std::size_t start) {
  const std::size_t count = List_.size();
  auto nearlyMissing = [](double m) { return m >= 1 && m <= 4; };
  for (std::size_t i = 0; i <= centre && i < count; ++i) {
    if (!List_[i]->Visible) continue;
    TCabinetIcon2* next = nullptr;
    for (std::size_t j = i + 1; j < count && !next; ++j)
      if (List_[j]->Visible) next = List_[j];
    if (!next) continue;
    TCabinetIcon2& icon = *List_[i];
    // Any overlap is cut first, so that the shortfall below is measured between areas that do not
    // cross.
    ShrinkAreaFromRight(icon, next->compoundVisibleArea.Left);
    if (const double m = GetRequiredLeftMargin(*next, &icon); nearlyMissing(m)) {
      ShrinkAreaFromRight(icon, next->compoundVisibleArea.Left - m);
      // Measured again because the cut may have cost the icon its title or wires and so changed
      // its margins. What is still lacking is made up by moving the right neighbour.
      if (const double m2 = GetRequiredLeftMargin(*next, &icon); nearlyMissing(m2))
        UpdateAreaWithMinLeft(*next, icon.compoundVisibleArea.Right + m2);
    }
  }
  std::size_t last = start;
  // Goes back to the last visible icon before `start`, so the second pass also covers the pair
  // where the two sweeps meet.
  for (std::size_t i = start; i-- > 0;)
    if (List_[i]->Visible) {
      last = i;
      break;
    }
  for (std::size_t i = count; i-- > last;) {
    if (!List_[i]->Visible) continue;
    TCabinetIcon2* previous = nullptr;
    for (std::size_t j = i; j-- > 0 && !previous;)
      if (List_[j]->Visible) previous = List_[j];
    if (!previous) continue;
    TCabinetIcon2& icon = *List_[i];
    // The mirror of the first pass: the left neighbour gives way both times, and the icon nearer
    // the right end stays put.
    ShrinkAreaFromRight(*previous, icon.compoundVisibleArea.Left);
    if (const double m = GetRequiredLeftMargin(icon, previous); nearlyMissing(m)) {
      ShrinkAreaFromRight(*previous, icon.compoundVisibleArea.Left - m);
      if (const double m2 = GetRequiredLeftMargin(icon, previous); nearlyMissing(m2))
        UpdateAreaWithMaxRight(*previous, previous->compoundVisibleArea.Right - m2);
    }
  }
}
