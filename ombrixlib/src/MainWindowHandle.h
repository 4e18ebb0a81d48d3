// The main window's handle for the library's own windows (a message box's owner first of all).
// UI thread.
#pragma once

#include "platform/user.h"

namespace ombrixlib {

// The window of the widget that WidgetService has as "MainWindow"; null when the service, the
// widget, its window interface or a window handle object is missing.
HWND GetMainWindowHandle();

}  // namespace ombrixlib
