// The drop target registered for every widget window's handle: it reads the payload of
// whatever is dragged over the window and reports enter, over, leave and drop to the window,
// whose elements choose the drop effect. UI thread (OLE and the display backend call it there).
#pragma once

#include "WidgetDragData.h"
#include "WidgetDragHost.h"
#include "core_library/RefHolder.h"
#include "platform/com/object.h"
#include "platform/shell/dragdrop.h"

class WidgetDropTarget final : public tw::ComObject<WidgetDropTarget, IDropTarget> {
 public:
  explicit WidgetDropTarget(WidgetDragHost* host);  // borrowed for the object's life

  STDMETHODIMP DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  STDMETHODIMP DragLeave() override;
  STDMETHODIMP Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  const WidgetDragData& Payload() const { return payload_; }

 private:
  void Report(UINT code, POINT client);
  POINT ToClient(POINTL screen) const;

  WidgetDragHost* host_;
  ComPtr<IDropTargetHelper> dropImage_;
  WidgetDragData payload_;  // of the drag now over the window, replaced at every DragEnter
  // The last DragOver's client point and effect, kept from drag to drag.
  POINT last_{0, 0};
  DWORD lastEffect_ = DROPEFFECT_NONE;
};
