// The drop source of drags that start in a widget window: one per window. It ends the drag on
// Escape or at the button's release and reports the end and every cursor move to the window as
// drag stages of the dragged widget. UI thread (OLE calls it inside DoDragDrop).
#pragma once

#include <string>

#include "WidgetDragHost.h"
#include "platform/com/object.h"

class WidgetDropSource final : public tw::ComObject<WidgetDropSource, IDropSource> {
 public:
  explicit WidgetDropSource(WidgetDragHost* host) : host_(host) {}  // borrowed for the object's life

  // What the drag start fills in: the dragged widget's "id", the window it starts in, the
  // widget's "drag-cursor".
  void SetDragSource(const std::u16string& widgetId, const std::u16string& sourceWindowId,
                     const std::u16string& dragCursor);

  STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  STDMETHODIMP GiveFeedback(DWORD effect) override;

 private:
  void Report(UINT code, POINT client);
  // Reports a move when the point differs from the last one reported.
  void ReportMoveTo(POINT client);

  WidgetDragHost* host_;
  std::u16string sourceWindowId_;
  std::u16string widgetId_;
  std::u16string dragCursor_;
  POINT last_{0, 0};  // the last reported cursor point, client coordinates
};
