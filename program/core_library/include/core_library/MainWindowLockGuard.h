// MainWindowLockGuard: keeps the main window's frame drawn active while it lives, so that
// exchanging or showing windows over it (a popup menu, a new tab's page) does not make the frame
// flicker to inactive. The main window counts the holds, so guards nest. Lives on the UI thread,
// in one scope; holds one reference of the "MainWindow" widget's window, or nothing when
// WidgetService or the main window is missing.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzIWindow.h"

class MainWindowLockGuard {
 public:
  MainWindowLockGuard();
  ~MainWindowLockGuard();
  MainWindowLockGuard(const MainWindowLockGuard&) = delete;
  MainWindowLockGuard& operator=(const MainWindowLockGuard&) = delete;

 private:
  ComPtr<YzIWindow> window_;
};
