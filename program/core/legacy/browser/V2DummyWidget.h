// V2DummyWidget: the widget through which the core's layout places a window that old-interface
// code made (a plug-in's tool bar, panel or dock, an old browser's view). The hosted window
// parts (widget/HostedWindow.h) record the layout's changes and apply them when an update ends;
// it adds the count of active-frame holds that old code asks for. UI thread; the count is atomic.
#pragma once

#include "HostedWindow.h"
#include "platform/com/object.h"

class V2DummyWidget final : public tw::ComObject<V2DummyWidget, HostedWidgetElement, HostedWindow> {
 public:
  V2DummyWidget() = default;

  STDMETHODIMP HoldActiveFrame(bool hold) override;
  int HoldCount() const { return holdCount_; }

 private:
  friend ComObject;
  ~V2DummyWidget() override = default;
  const char16_t* OwnUpdateName() const override { return u"V2DummyWidget"; }

  int holdCount_ = 0;
};
