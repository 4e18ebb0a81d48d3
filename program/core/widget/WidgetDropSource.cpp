#include "WidgetDropSource.h"

#include "WidgetDataObject.h"
#include "platform/gdi/icon.h"
#include "platform/user.h"

void WidgetDropSource::SetDragSource(const std::u16string& widgetId, const std::u16string& sourceWindowId,
                                     const std::u16string& dragCursor) {
  widgetId_ = widgetId;
  sourceWindowId_ = sourceWindowId;
  dragCursor_ = dragCursor;
}

STDMETHODIMP WidgetDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(host_->DragWindowHandle(), &point);
  if (escapePressed) {
    Report(kDragEnd, point);
    return DRAGDROP_S_CANCEL;
  }
  if (!(keyState & MK_LBUTTON)) {
    // A busy thread may find the last moves and the release together: the drag still goes to
    // where the button came up before it ends, or a splitter would stay where the drag began.
    ReportMoveTo(point);
    Report(kDragEnd, point);
    return DRAGDROP_S_DROP;
  }
  ReportMoveTo(point);
  return S_OK;
}

void WidgetDropSource::ReportMoveTo(POINT client) {
  if (client.x == last_.x && client.y == last_.y) return;
  last_ = client;
  Report(kDragMove, client);
}

STDMETHODIMP WidgetDropSource::GiveFeedback(DWORD) {
  if (dragCursor_ == u"sizewe") {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    return S_OK;
  }
  if (dragCursor_ == u"sizens") {
    SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    return S_OK;
  }
  return DRAGDROP_S_USEDEFAULTCURSORS;
}

void WidgetDropSource::Report(UINT code, POINT client) {
  WidgetDataObject* data = host_->CurrentDragDataObject();
  if (!data) return;
  ComPtr<YzIXmlElement> element = host_->FindDragElement(widgetId_);
  if (!element) return;
  host_->NotifyDragSource(element.Get(), sourceWindowId_, host_->DragWindowHandle(), code, client.x, client.y,
                          widgetId_, data->Texts(), data->Direction());
}
