/*
 * Counts active-frame holds, never below zero, and forwards every request.
 */
#include "browser/V2DummyWidget.h"

STDMETHODIMP V2DummyWidget::HoldActiveFrame(bool hold) {
  if (hold) ++holdCount_;
  else if (holdCount_ > 0) --holdCount_;
  return HostedWindow::HoldActiveFrame(hold);
}
