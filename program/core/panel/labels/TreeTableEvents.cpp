// The tree-table's scrolling: the scroll range, the scroll bar element, and its listeners for
// the scroll bar, the wheel and the drags over its View.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "LabelSupport.h"
#include "PopupSupport.h"
#include "TreeTableWidget.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITaskService.h"

namespace panel_labels {
namespace {

// Wheel steps in lines, by min(|count| + 2, 13).
constexpr int kWheelLines[] = {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377};

int IntParameter(YzIStringDictionary* parameters, const char16_t* key) {
  return ParseDecimal(popup::Text(parameters, key));
}

ComPtr<YzIStringDictionary> ParametersOf(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) parameters.Reset();
  return parameters;
}

}  // namespace

int WheelStepLines(int wheelCount) {
  if (wheelCount == 0) return 0;
  const int index = std::min(std::abs(wheelCount) + 2, 13);
  return wheelCount < 0 ? kWheelLines[index] : -kWheelLines[index];
}

void TreeTableWidget::Subscribe(const char16_t* eventId, HRESULT (TreeTableWidget::*handler)(YzIEvent*)) {
  auto listener = ComPtr<YzIEventListener>::Adopt(
      MakeEventListener([this, handler](LPCWSTR, YzIEvent* event) { return (this->*handler)(event); }));
  if (subscriptions_ && listener) subscriptions_->Add(eventId, listener.Get(), 1);
}

void TreeTableWidget::SubscribeScrollBarEvents() {
  Subscribe(u"ScrollBarWidget.Clicked", &TreeTableWidget::OnClicked);
  Subscribe(u"ScrollBarWidget.MouseMove", &TreeTableWidget::OnMouseMove);
  Subscribe(u"ScrollBarWidget.OnMouseDown", &TreeTableWidget::OnMouseDown);
  Subscribe(u"ScrollBarWidget.OnMouseUp", &TreeTableWidget::OnMouseUp);
}

void TreeTableWidget::SubscribeDragEvents() {
  Subscribe(u"TreeTableWidget.DragOver", &TreeTableWidget::OnDragOver);
  Subscribe(u"TreeTableWidget.DragLeave", &TreeTableWidget::OnDragLeave);
  Subscribe(u"TreeTableWidget.DragEnd", &TreeTableWidget::OnDragEnd);
  // The View's own area below the rows has no item to drop on: its feedback and drops go to the
  // tree's frame event.
  Subscribe(u"TreeTableWidget.DragFeedback", &TreeTableWidget::OnViewDrag);
  Subscribe(u"TreeTableWidget.DropOnItem", &TreeTableWidget::OnViewDrag);
}

int TreeTableWidget::UpdateScrollBar() {
  ComPtr<YzIXmlDocument> window = HostDocument(hostWindowId_);
  if (!window || !rows_) return 1;
  const std::u16string barId = treeName_ + u"-ScrollBar";
  ComPtr<YzIXmlElement> bar = FindById(window.Get(), barId);
  if (bar) {
    if (scrollPos_ == scrollMin_ && scrollMin_ == scrollMax_) {
      SetFlag(bar.Get(), u"visible", false);
    } else {
      SetFlag(bar.Get(), u"visible", true);
      bar->SetIntByName(u"top-weight", scrollPos_ - scrollMin_);
      bar->SetIntByName(u"bottom-weight", scrollMax_ - scrollPos_);
      bar->SetIntByName(u"knob-size", knobSize_);
    }
  }
  FireWidgetRedraw(barId, hostWindowId_);
  return 0;
}

bool TreeTableWidget::OwnsEvent(YzIStringDictionary* parameters) const {
  return popup::Text(parameters, u"id").rfind(treeName_, 0) == 0;
}

void TreeTableWidget::MoveToRows(int newPos) {
  const int oldRows = scrollPosRows_;
  scrollPos_ = std::clamp(newPos, scrollMin_, scrollMax_);
  scrollPosRows_ = int(kRowHeight * (unsigned(scrollPos_) / kRowHeight));
  if (scrollPosRows_ == oldRows) return;
  scrollOffset_ = scrollPosRows_;
  Refresh((scrollPosRows_ - oldRows) / int(kRowHeight));
}

void TreeTableWidget::ScheduleLaterUpdate() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(kLaterTask);
  auto task = ComPtr<YzITask>::Adopt(MakeTask([this, alive = std::weak_ptr<int>(liveness_)] {
    if (alive.lock()) RequestUpdate();
  }));
  if (task) tasks->PostDelayedTask(task.Get(), kLaterTask, 10, false);
}

HRESULT TreeTableWidget::OnClicked(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!scrollBarShown_ || !OwnsEvent(parameters.Get())) return S_OK;
  const int wheel = IntParameter(parameters.Get(), u"wheel-count");
  int step = 0;
  if (wheel != 0) {
    step = WheelStepLines(wheel) * lineSize_;
  } else {
    step = popup::Text(parameters.Get(), u"factor") == u"page" ? pageSize_ : lineSize_;
    if (popup::Text(parameters.Get(), u"direction") == u"dec") step = -step;
  }
  ScheduleLaterUpdate();
  MoveToRows(scrollPos_ + step);
  return S_OK;
}

HRESULT TreeTableWidget::OnMouseDown(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string knob = treeName_ + u"-ScrollBar-knob";
  if (!scrollBarShown_ || popup::Text(parameters.Get(), u"id") != knob) return S_OK;
  knobGrabOffset_ = IntParameter(parameters.Get(), u"client-y") - int(ElementRect(hostWindowId_, knob).top);
  knobDragging_ = true;
  return S_OK;
}

HRESULT TreeTableWidget::OnMouseMove(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  const std::u16string knob = treeName_ + u"-ScrollBar-knob";
  if (!scrollBarShown_ || !knobDragging_ || popup::Text(parameters.Get(), u"id") != knob) return S_OK;
  const RECT view = ViewRect();
  const RECT knobRect = ElementRect(hostWindowId_, knob);
  const int travel = IntParameter(parameters.Get(), u"client-y") - knobGrabOffset_ - int(view.top);
  const int track = int(view.bottom - view.top) - int(knobRect.bottom - knobRect.top);
  int position = scrollMin_;
  if (travel >= track)
    position = scrollMax_;
  else if (travel > 0)
    position = scrollMin_ + int((long long)(scrollMax_ - scrollMin_) * travel / track);
  const int rows = int(kRowHeight * (unsigned(std::max(position, 0)) / kRowHeight));
  const std::u16string barId = treeName_ + u"-ScrollBar";
  if (rows == scrollPosRows_) {
    if (position != scrollPos_) {
      scrollPos_ = position;
      UpdateScrollBar();
      FireWidgetRedraw(barId, hostWindowId_);
    }
    return S_OK;
  }
  const int oldRows = scrollPosRows_;
  scrollPosRows_ = rows;
  scrollPos_ = position;
  scrollOffset_ = rows;
  Refresh((rows - oldRows) / int(kRowHeight));
  FireWidgetRedraw(treeName_, hostWindowId_);
  FireWidgetRedraw(barId, hostWindowId_);
  return S_OK;
}

HRESULT TreeTableWidget::OnMouseUp(YzIEvent*) {
  knobDragging_ = false;
  return S_OK;
}

HRESULT TreeTableWidget::OnDragOver(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!scrollBarShown_ || !OwnsEvent(parameters.Get())) return S_OK;
  const RECT view = ViewRect();
  const int y = IntParameter(parameters.Get(), u"client-y");
  int position = scrollPos_;
  if (view.top - 2 < y && y < view.top + 4)
    position -= int(kRowHeight);
  else if (view.bottom - 4 < y && y < view.bottom + 2)
    position += int(kRowHeight);
  scrollPos_ = std::clamp(position, scrollMin_, scrollMax_);
  scrollPosRows_ = int(kRowHeight * (unsigned(scrollPos_) / kRowHeight));
  scrollOffset_ = scrollPosRows_;
  UpdateScrollBar();
  Refresh(0);
  return S_OK;
}

HRESULT TreeTableWidget::OnDragLeave(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (!OwnsEvent(parameters.Get())) return S_OK;
  const RECT view = ViewRect();
  const int x = IntParameter(parameters.Get(), u"client-x");
  const int y = IntParameter(parameters.Get(), u"client-y");
  if (y < view.top || y > view.bottom || x < view.left || x > view.right) SetDropTarget(u"", false, false);
  return S_OK;
}

HRESULT TreeTableWidget::OnDragEnd(YzIEvent*) {
  SetDropTarget(u"", false, false);
  return S_OK;
}

HRESULT TreeTableWidget::OnViewDrag(YzIEvent* event) {
  auto parameters = ParametersOf(event);
  if (frameDropEvent_.empty() || popup::Text(parameters.Get(), u"id") != treeName_) return S_OK;
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return S_OK;
  ComPtr<YzIStringArray> results;
  events->FireEventNow(frameDropEvent_.c_str(), parameters.Get(), results.Put());
  UINT count = 0;
  if (results) results->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> text;
    if (SUCCEEDED(results->GetAt(i, text.Put())) && text)
      event->AddResult(GetStdStringFromInterface(text.Get(), u"").c_str());
  }
  return S_OK;
}

}  // namespace panel_labels
