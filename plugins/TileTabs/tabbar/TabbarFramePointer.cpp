// The strip's pointer: presses activate a tab, the close button closes one, hover shows a tab's
// close button, a drag reorders tabs (and makes sections in the gaps between them) in the
// frame's lists until its release commits it to the model, and touch drags scroll the strip.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core_library/YzITabModel.h"
#include "layout/ModuleDpi.h"
#include "platform/kernel/time.h"
#include "tabbar/InputMessage.h"
#include "tabbar/TabUtilities.h"
#include "tabbar/TabbarFrame.h"

namespace {

constexpr double kMouseDragStart = 3, kTouchDragStart = 10;
constexpr DWORD kHoverIgnoredAfterTouch = 200;
constexpr DWORD kRightClickIgnoredAfterTouchDrop = 500;
constexpr int kSectionGapZone = 16;
constexpr int kTabWidth = 98;
constexpr double kDragMoveDuration = 0.2;
constexpr double kHoverLayoutDuration = 0.35;
constexpr double kFlickStart = 30, kFlickCancel = 5;

bool IsSet(const TPointD& point) { return point.X != -1 || point.Y != -1; }

// The tab's rectangle in the strip with its left edge there.
TRectD TabRectAt(double left) {
  const TSizeD size = TTabImage::size();
  return BoundsD(left, ScaleInt(5), size.cx, size.cy);
}

// The tab's rectangle in the strip where the layout has it now.
TRectD TabRect(const TTabImage& image) { return TabRectAt(image.TabImageLeft()); }

bool Intersects(const TRectD& a, const TRectD& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

TTabImage* TTabbarFrame::FindTabImageAt(const TPointD& point) const {
  TPointD at = point;
  // A maximised window's top edge is the screen's: the strip reaches up to it.
  if (window_ && IsZoomed(GetAncestor(window_, GA_ROOT)) && at.Y < ScaleInt(5)) at.Y = ScaleInt(5);
  TTabImage* found = nullptr;
  double foundDepth = 0;
  for (const auto& image : images_) {
    const std::optional<double> left = HitLeft(*image);
    if (!left) continue;
    const TRectD rect = TabRectAt(*left);
    if (at.X < rect.Left || at.X >= rect.Right || at.Y < rect.Top || at.Y >= rect.Bottom) continue;
    const double depth = Painted_ ? image->PaintedZPosition : image->ZPosition;
    if (!found || depth >= foundDepth) {
      found = image.get();
      foundDepth = depth;
    }
  }
  return found;
}

// The paint and the press come in that order on this thread, but the slides' ticks may move
// the tabs in between: the press goes where the screen showed the tab.
std::optional<double> TTabbarFrame::HitLeft(const TTabImage& image) const {
  if (Painted_) return image.PaintedLeft;
  if (!image.Visible) return std::nullopt;
  return image.TabImageLeft();
}

bool TTabbarFrame::PtInCloseButton(const TTabImage& image, const TPointD& point) const {
  const std::optional<double> tabLeft = HitLeft(image);
  if (!tabLeft) return false;
  TBitmap* button = ImageRes_ ? ImageRes_->Image(image.CloseImages()[0]) : nullptr;
  const double width = button ? button->GetWidth() : 16, height = button ? button->GetHeight() : 16;
  const double left = *tabLeft + ScaleInt(kTabWidth) - width - 1, top = ScaleInt(5) + 1;
  return point.X >= left && point.X < left + width && point.Y >= top && point.Y < top + height;
}

void TTabbarFrame::TabScrollBoxMouseDown(int button, const TPointD& point) {
  ExecutingMouseEvent_ = false;
  MouseDownTab_ = nullptr;
  if (button == 3) {
    RunTabAction(FindTabImageAt(point), u"Tab.MMouseDown", point);
    return;
  }
  if (button != 1) return;
  dragTarget_ = nullptr;
  WaitUpdateTabbar_ = false;
  MouseDirectionOrigin_ = TPointD(-1, -1);
  AutoScrollTimer_.SetEnabled(false);
  MouseDownPoint_ = point;
  ActivatingTab_ = nullptr;
  TTabImage* image = FindTabImageAt(point);
  if (!image) return;
  if (PtInCloseButton(*image, point)) {
    image->CloseButtonPressed = true;
    ScrollBoxCloseButtonCaptureImage_ = image;
    Invalidate();
    return;
  }
  image->StartCloseButtonAnimation(false, false);
  ActivatingTab_ = MouseDownTab_ = image;
  SetActiveTabImage(image, true);
}

void TTabbarFrame::TabScrollBoxClick() {
  TTabImage* image = ScrollBoxCloseButtonCaptureImage_;
  if (!image || !window_) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(window_, &cursor);
  const TPointD at(cursor.x - StripLeft(), cursor.y);
  if (!PtInCloseButton(*image, at)) {
    image->CloseButtonPressed = false;
    Invalidate();
    return;
  }
  if ((!image->CloseButtonVisible() && !IsTouchInput()) || !image->Tab) return;
  FireTabEvent(ServiceCore_.Get(), u"TabBar.CloseTab", image->Tab.Get(), false);
  UpdateCloseBtnTimer_.SetEnabled(true);
}

void TTabbarFrame::TabScrollBoxMouseMove(const TPointD& point) {
  if (point.X < 0 && point.Y < 0) return;
  const bool moved = point.X != LastMouseMove_.X || point.Y != LastMouseMove_.Y;
  const bool touch = IsTouchInput() || (TouchSeen_ && timeGetTime() - LastTouchMessage_ <= kHoverIgnoredAfterTouch);
  if (moved && (!dragTarget_ || !IsSet(MouseDownPoint_))) {
    const double start = touch ? kTouchDragStart : kMouseDragStart;
    if (ActivatingTab_ && IsSet(MouseDownPoint_) && std::abs(point.X - MouseDownPoint_.X) > start) {
      StartDragging();
      // The move that starts the drag takes the tab along too: on a busy machine the moves of a
      // quick drag come together, and this one may be the last before the pointer rests.
      MoveDraggedTab(point.X >= MouseDirectionOrigin_.X, point);
      ScrollFollowsLayout();
    } else if (touch) {
      SetHoveredTab(nullptr);
    } else {
      TTabImage* under = FindTabImageAt(point);
      if (!ScrollBox_.Scrolling()) SetHoveredTab(under);
      // A close button that shows under the pointer holds its place: the tabs spreading under
      // a pointer that came onto it would carry it away, and the click meant for it would go
      // to the neighbour that slid there.
      if (!(under && under->CloseButtonVisible() && PtInCloseButton(*under, point))) {
        if (layout_.mouseMoved(point)) layoutSubviews(true, kHoverLayoutDuration);
        else layoutSubviews(false);
        ScrollFollowsLayout();
      }
    }
  } else if (moved && point.X != LastMouseMove_.X) {
    const int direction = AutoScrollDirection(point.X);
    AutoScrollTag_ = direction > 0 ? 1 : 0;
    AutoScrollTimer_.SetEnabled(direction != 0);
    MoveDraggedTab(point.X >= MouseDirectionOrigin_.X, point);
    ScrollFollowsLayout();
  }
  if (moved) LastMouseMove_ = point;
  if (touch) return;
  TTabImage* image = FindTabImageAt(point);
  // Only the close button under the pointer is lit.
  for (const auto& other : images_)
    if (other.get() != image && other->CloseButtonHover) {
      other->CloseButtonHover = false;
      Invalidate();
    }
  if (image) {
    const bool over = PtInCloseButton(*image, point);
    if (over && !image->CloseButtonVisible()) image->StartCloseButtonAnimation(true, true);
    if (image->CloseButtonHover != over) Invalidate();
    image->CloseButtonHover = over;
  }
}

void TTabbarFrame::StartDragging() {
  ExecutingMouseEvent_ = false;
  dragTarget_ = ActivatingTab_;
  WaitUpdateTabbar_ = true;
  ActivatingTab_ = nullptr;
  DragOrigin_ = TPointD(MouseDownPoint_.X - dragTarget_->TabImageLeft(), MouseDownPoint_.Y - ScaleInt(5));
  layout_.startDragging(TabList_.IndexOfTab(dragTarget_));
  layoutSubviews(false);
  MouseDirectionOrigin_ = MouseDownPoint_;
  TTabImageSection* section = dragTarget_->TabSection;
  for (const auto& image : images_)
    image->uniting = section && image->TabSection == section && section->Count() > 1 &&
                     !dragTarget_->HorzPositionAnimationRunning();
}

int TTabbarFrame::AutoScrollDirection(double pointerX) const {
  if (!dragTarget_ || !window_) return 0;
  if (ScrollBox_.Width - 2 * ScaleInt(kScrollBoxMargin) >= layout_.contentWidth()) return 0;
  const TSizeD size = TTabImage::size();
  const TRectD frame = BoundsD(pointerX - DragOrigin_.X, ScaleInt(5), size.cx, size.cy);
  if (layout_.shouldScrollLeft(frame)) return -1;
  if (layout_.shouldScrollRight(frame)) return 1;
  return 0;
}

void TTabbarFrame::AutoScrollTimerTimer() {
  AutoScrollTimer_.SetEnabled(false);
  if (!dragTarget_ || !window_) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(window_, &cursor);
  const TPointD at(cursor.x - StripLeft(), cursor.y);
  const double d = std::abs(at.X - dragTarget_->TabImageLeft() - TTabImage::size().cx / 2);
  const double step = 2 * std::min(d / 50, 10.0);
  const int direction = AutoScrollDirection(at.X);
  if (direction == 0) return;
  ScrollBox_.SetViewportX(ScrollBox_.ViewportX() + direction * step);
  MoveDraggedTab(direction > 0, at);
  if (AutoScrollDirection(at.X) != 0) AutoScrollTimer_.SetEnabled(true);
}

bool TTabbarFrame::MoveDraggedTab(bool right, const TPointD& point) {
  if (!dragTarget_) return false;
  const double raw = point.X - DragOrigin_.X;
  double left = layout_.dragged(TPointD(raw, point.Y)).X;
  const double box = ScrollBox_.Width, margin = layout_.sideMargin, width = ScaleInt(kTabWidth);
  if (left <= margin && raw <= margin) left = std::max(0.0, raw);
  if (left >= box - width - margin && raw >= box - width - margin) left = std::min(box - width, raw);
  dragTarget_->SetHorzPosition(left, false, kDragMoveDuration, TAnimationType::Out);
  // The first tab in the move's direction that the dragged one overlaps.
  const TRectD dragged = TabRect(*dragTarget_);
  TTabImage* neighbour = nullptr;
  for (TTabImage* at = right ? TabList_.NextTab(dragTarget_) : TabList_.PrevTab(dragTarget_); at && !neighbour;
       at = right ? TabList_.NextTab(at) : TabList_.PrevTab(at))
    if (Intersects(TabRect(*at), dragged)) neighbour = at;
  bool changed = false;
  if (neighbour && neighbour->TabSection) {
    const double centre = TabRect(*neighbour).Left + width / 2;
    if (right ? dragged.Right > centre : dragged.Left <= centre) {
      TTabImageSection* from = dragTarget_->TabSection;
      TTabImageSection* to = neighbour->TabSection;
      // One step at a time: each keeps the sections' indexes true for the next.
      from->Remove(dragTarget_);
      to->Insert(to->IndexOf(neighbour) + (right ? 1 : 0), dragTarget_);
      if (from->Count() == 0) TabList_.RemoveSection(from);
      changed = true;
    }
  } else if (!neighbour) {
    changed = MoveIntoSectionGap();
  }
  if (changed) {
    layout_.startDragging(TabList_.IndexOfTab(dragTarget_));
    layoutSubviews(true, kDragMoveDuration);
    MouseDirectionOrigin_ = point;
  } else {
    Invalidate();
  }
  return changed;
}

// A dragged tab let down in the gap beside a section's first or last tab starts a section of
// its own there (or joins the section beyond the gap when that one holds nothing else).
bool TTabbarFrame::MoveIntoSectionGap() {
  const TRectD dragged = TabRect(*dragTarget_);
  for (TTabImage* side : {TabList_.PrevTab(dragTarget_), TabList_.NextTab(dragTarget_)}) {
    if (!side) continue;
    TRectD near = TabRect(*side);
    near.Top -= 1;
    near.Bottom += 1;
    if (Intersects(near, dragged)) return false;
  }
  const double zone = ScaleInt(kSectionGapZone);
  auto holdsOnlyDragged = [&](int index) {
    if (index < 0 || index >= TabList_.SectionCount()) return false;
    TTabImageSection* section = TabList_.Section(index);
    return section->Count() == 0 || (section->Count() == 1 && (*section)[0] == dragTarget_);
  };
  for (int s = 0; s < TabList_.SectionCount(); ++s) {
    TTabImageSection* section = TabList_.Section(s);
    if (section->Count() == 0 || holdsOnlyDragged(s)) continue;
    TTabImage* first = (*section)[0] == dragTarget_ && section->Count() > 1 ? (*section)[1] : (*section)[0];
    TTabImage* last = (*section)[section->Count() - 1] == dragTarget_ ? (*section)[section->Count() - 2]
                                                                       : (*section)[section->Count() - 1];
    const double firstLeft = TabRect(*first).Left, lastRight = TabRect(*last).Right;
    int target = -1;
    bool fresh = false;
    if (dragged.Right <= firstLeft - 1 && dragged.Right > firstLeft - 1 - zone) {
      fresh = !holdsOnlyDragged(s - 1);
      target = fresh ? s : s - 1;
    } else if (dragged.Left >= lastRight + 1 && dragged.Left < lastRight + 1 + zone) {
      fresh = !holdsOnlyDragged(s + 1);
      target = s + 1;
    }
    if (target < 0) continue;
    TTabImageSection* into = fresh ? TabList_.AddSection(target) : TabList_.Section(target);
    TTabImageSection* from = dragTarget_->TabSection;
    const bool moves = into != from;
    if (moves) {
      from->Remove(dragTarget_);
      into->Add(dragTarget_);
      if (from->Count() == 0) TabList_.RemoveSection(from);
    } else if (fresh) {
      TabList_.RemoveSection(into);
    }
    return moves;
  }
  return false;
}

void TTabbarFrame::TabScrollBoxMouseUp(int button, const TPointD& point) {
  ScrollBoxCloseButtonCaptureImage_ = nullptr;
  if (ActivatingTab_ && ActivatingTab_ == ActiveTab_) {
    ActivatingTab_ = nullptr;
    HideTitleForm(0.2);
  }
  TTabImage* under = FindTabImageAt(point);
  TTabImage* counted = button == 1 && under == MouseDownTab_ ? under : nullptr;
  if (counted && counted == ClickedTab_ && timeGetTime() - LastTabClickedTime_ <= GetDoubleClickTime()) {
    RunTabAction(counted, u"Tab.DblClick", point);
    counted = nullptr;
  }
  ClickedTab_ = counted;
  LastTabClickedTime_ = counted ? timeGetTime() : 0;
  MouseDownPoint_ = DragOrigin_ = MouseDirectionOrigin_ = TPointD(-1, -1);
  for (const auto& image : images_) image->CloseButtonPressed = false;
  if (dragTarget_) CommitDrag();
  WaitUpdateTabbar_ = false;
  dragTarget_ = nullptr;
  MouseDownTab_ = nullptr;
  AutoScrollTimer_.SetEnabled(false);
  Invalidate();
}

// The drag's place goes to the model: into its model section at its index there, or as a new
// section at its section's index; then the strip follows the model again.
void TTabbarFrame::CommitDrag() {
  TTabImage* dragged = dragTarget_;
  ExecutingMouseEvent_ = false;
  layout_.stopDragging();
  dragTarget_ = nullptr;
  for (const auto& image : images_) image->uniting = false;
  TTabImageSection* section = dragged->TabSection;
  ComPtr<YzITabGroup> group = TabList_.YzIGroup;
  if (group && dragged->Tab && section) {
    if (section->YzISection) group->MoveTab(dragged->Tab.Get(), section->YzISection.Get(), section->IndexOf(dragged));
    else group->InsertTabSection(TabList_.IndexOfSection(section), dragged->Tab.Get());
  }
  WaitUpdateTabbar_ = false;
  UpdateTabbar(false, true);
  layoutSubviews(true);
  ScrollFollowsLayout();
}

void TTabbarFrame::TabScrollBoxBeforeMouseUp() {
  ExecutingMouseEvent_ = !ScrollBox_.Moved();
  if (TouchSeen_ && timeGetTime() - LastTouchEventDrop_ <= kRightClickIgnoredAfterTouchDrop) ExecutingMouseEvent_ = false;
}

void TTabbarFrame::TabScrollBoxAfterMouseUp(int button, const TPointD& point) {
  if (ExecutingMouseEvent_ && button == 2) RunTabAction(FindTabImageAt(point), u"Tab.RMouseDown", point);
  ExecutingMouseEvent_ = false;
}

void TTabbarFrame::SetHoveredTab(TTabImage* image) {
  if (IsTouchInput()) image = nullptr;
  if (image == HoveredTab_) {
    if (image && !image->CloseButtonVisible()) image->StartCloseButtonAnimation(true, false);
    return;
  }
  TTabImage* old = HoveredTab_;
  HoveredTab_ = image;
  if (old) {
    old->CloseButtonHover = false;
    old->ProcessMouseLeave(image != nullptr);
  }
  if (image) {
    image->ProcessMouseEnter(old != nullptr);
    ShowTitle(image, false);
  }
  KeepRepainting();
}

void TTabbarFrame::TabScrollBoxMouseEnter(const TPointD& point) {
  if (layout_.mouseEntered(point)) layoutSubviews(true);
  ScrollFollowsLayout();
}

void TTabbarFrame::TabScrollBoxMouseLeave() {
  SetHoveredTab(nullptr);
  // A close button lit while the strip scrolled, or shown for a tab that was no hovered one,
  // goes with the pointer as well.
  for (const auto& image : images_) {
    image->CloseButtonHover = false;
    if (image->CloseButtonVisible()) image->StartCloseButtonAnimation(false, false);
  }
  HideTitleForm(0.15);
  LastMouseMove_ = TPointD(-1, -1);
  if (layout_.mouseExited()) layoutSubviews(true);
  // The open tab menu took the pointer: the centring waits until it closes.
  if (ShowingTabMenu_) DelayMouseLeaveFlag_ = true;
  else ActiveCenterTimer_.SetEnabled(true);
}

// Scroll follows the layout: the view stands where the layout's progress puts it, without
// telling the layout back.
void TTabbarFrame::ScrollFollowsLayout() {
  const double middle = ScrollBox_.Width;
  const double x = (layout_.contentWidth() - middle) * layout_.progress + ScaleInt(kExtraContentWidth);
  ScrollStopChange_ = true;
  ScrollBox_.SetViewportX(x);
  ScrollBox_.StopScrolling();
  LastScroll_ = ScrollBox_.ViewportX();
  ScrollStopChange_ = false;
}

// The wheel or a touch drag moved the view: the layout scrolls by as much.
void TTabbarFrame::ScrollPositionChanged(double, double newX) {
  if (ScrollStopChange_) return;
  HideTitleForm(0.2);
  if (newX != LastScroll_) {
    layout_.move(newX - LastScroll_);
    LastScroll_ = newX;
  }
  layoutSubviews(dragTarget_ != nullptr);
}

void TTabbarFrame::TouchEventDown(double x, double y) {
  TouchSeen_ = true;
  LastTouchMessage_ = timeGetTime();
  FlickMouseDownPoint_ = TPointD(x, y);
  FlickingTab_ = nullptr;
  ShowFlickWipe(nullptr);
  POINT at{LONG(std::lround(x)), LONG(std::lround(y))};
  if (window_) ScreenToClient(window_, &at);
  TTabImage* image = FindTabImageAt(TPointD(at.x - StripLeft(), at.y));
  TouchCapturedTab_ = ActivatingTab_ = image;
  if (image) SetActiveTabImage(image, true);
  ScrollBox_.AniMouseDown(at.x - StripLeft());
}

// A finger that goes down 30 pixels from where it touched flicks the tab there away; back up
// to 5 pixels below it, the flick is off.
void TTabbarFrame::TouchEventMove(double x, double y) {
  TouchSeen_ = true;
  LastTouchMessage_ = timeGetTime();
  if (FlickingTab_ && y <= FlickMouseDownPoint_.Y + kFlickCancel) {
    FlickingTab_ = nullptr;
    ShowFlickWipe(nullptr);
  } else if (!FlickingTab_ && !dragTarget_ && IsSet(FlickMouseDownPoint_) && y >= FlickMouseDownPoint_.Y + kFlickStart &&
             !ScrollBox_.Scrolling()) {
    POINT down{LONG(std::lround(FlickMouseDownPoint_.X)), LONG(std::lround(FlickMouseDownPoint_.Y))};
    if (window_) ScreenToClient(window_, &down);
    FlickingTab_ = FindTabImageAt(TPointD(down.x - StripLeft(), down.y));
    ShowFlickWipe(FlickingTab_);
  }
  POINT at{LONG(std::lround(x)), 0};
  if (window_) ScreenToClient(window_, &at);
  if (!dragTarget_ && !FlickingTab_ && ScrollBox_.Pressed()) ScrollBox_.AniMouseMove(at.x - StripLeft());
}

void TTabbarFrame::TouchEventUp(double x, double y) {
  TouchSeen_ = true;
  LastTouchMessage_ = timeGetTime();
  FlickMouseDownPoint_ = TPointD(-1, -1);
  ShowFlickWipe(nullptr);
  TTabImage* flicked = std::exchange(FlickingTab_, nullptr);
  POINT at{LONG(std::lround(x)), LONG(std::lround(y))};
  if (window_) ScreenToClient(window_, &at);
  const TPointD point(at.x - StripLeft(), at.y);
  if (ScrollBox_.Pressed()) ScrollBox_.AniMouseUp(point.X);
  if (dragTarget_) {
    TabScrollBoxMouseUp(1, point);
    LastTouchEventDrop_ = timeGetTime();
    return;
  }
  if (flicked) {
    if (flicked->Tab) FireTabEvent(ServiceCore_.Get(), u"TabBar.CloseTab", flicked->Tab.Get(), true);
    return;
  }
  TTabImage* image = FindTabImageAt(point);
  if (image && image == TouchCapturedTab_) {
    if (image == TouchWaitDblClickTab_ && timeGetTime() < TouchWaitDblClickTime_ + GetDoubleClickTime()) {
      RunTabAction(image, u"Tab.DblClick", point);
    } else {
      TouchWaitDblClickTab_ = image;
      TouchWaitDblClickTime_ = timeGetTime();
      TouchCapturedTab_ = nullptr;
      return;
    }
  }
  TouchWaitDblClickTab_ = TouchCapturedTab_ = nullptr;
  TouchWaitDblClickTime_ = 0;
}

bool TTabbarFrame::IsHitTestTranparent(POINT formPoint) const {
  if (ButtonAt(formPoint) == kNoButton && !FindTabImageAt(TPointD(formPoint.x - StripLeft(), formPoint.y))) return true;
  // The top edge of a window that is not maximised stays the window's, for resizing it.
  const bool maximised = window_ && IsZoomed(GetAncestor(window_, GA_ROOT));
  return !maximised && formPoint.y < ScaleInt(5);
}
