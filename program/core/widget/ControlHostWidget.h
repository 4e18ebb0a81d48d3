// ControlHostWidget: places a window that somebody else made (a plug-in module's YzIControl
// window, a component's native control) in the widget tree. The owner hands it the window and
// registers it with WidgetService under the widget name, or keeps it and hands it out; the
// layout then moves, sizes, shows and re-parents the window through YzIWindow. It never creates,
// subclasses or destroys the window, which outlives it. UI thread.
#pragma once

#include "HostedWindow.h"
#include "platform/com/object.h"

class ControlHostWidget final : public tw::ComObject<ControlHostWidget, HostedWidgetElement, HostedWindow> {
 public:
  ControlHostWidget() = default;

  void SetWindowHandle(HWND window) { SetWindow(window); }
  void ClearWindowHandle() { ClearWindow(); }

 private:
  friend ComObject;
  ~ControlHostWidget() override = default;
  const char16_t* OwnUpdateName() const override { return u"YzControlWidget"; }
};
