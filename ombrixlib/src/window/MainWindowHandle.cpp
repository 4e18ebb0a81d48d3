/*
 * Finds the main window's handle through its widget name.
 */
#include "window/MainWindowHandle.h"

#include "core_library/WindowHelpers.h"

namespace ombrixlib {

HWND GetMainWindowHandle() { return GetWidgetHwnd(u"MainWindow"); }

}  // namespace ombrixlib
