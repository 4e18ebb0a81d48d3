/*
 * Holds the main window's active frame for as long as the guard lives: the constructor finds the
 * window and takes the hold, the destructor releases it through the same pointer, and if a lookup
 * step fails both do nothing.
 */
#include "core_library/MainWindowLockGuard.h"

#include "core_library/ServiceLookup.h"
#include "core_library/YzIWidgetService.h"

MainWindowLockGuard::MainWindowLockGuard() {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return;
  UnknownPtr widget;
  if (FAILED(widgets->Find(u"MainWindow", widget.Put())) || !widget) return;
  window_ = widget.As<YzIWindow>();
  if (window_) window_->HoldActiveFrame(true);
}

MainWindowLockGuard::~MainWindowLockGuard() {
  if (window_) window_->HoldActiveFrame(false);
}
