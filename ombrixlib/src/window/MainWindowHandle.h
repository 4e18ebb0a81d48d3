// The main window's handle for the library's own windows (a message box's owner first of all).
// UI thread.
#pragma once

#include "platform/user.h"

#include "runtime/InternalApi.h"
namespace ombrixlib {

// The window of the widget that WidgetService has as "MainWindow"; null when the service, the
// widget, its window interface or a window handle object is missing.
OMBRIXLIB_INTERNAL_API HWND GetMainWindowHandle();

}  // namespace ombrixlib
