// The common controls: the notification records shared by every control, and one header per
// control model (image lists, tool bars, tool tips, tree views, status bars, progress bars, extended combo boxes).
// The models keep their state and send the notifications that the Windows controls send;
// they draw headless into the window's DC like any other window.
#pragma once

#include "platform/commctrl/common.h"
#if __has_include("platform/commctrl/imagelist.h")
#include "platform/commctrl/imagelist.h"
#endif
#if __has_include("platform/commctrl/toolbar.h")
#include "platform/commctrl/toolbar.h"
#endif
#if __has_include("platform/commctrl/tooltip.h")
#include "platform/commctrl/tooltip.h"
#endif
#if __has_include("platform/commctrl/treeview.h")
#include "platform/commctrl/treeview.h"
#endif
#if __has_include("platform/commctrl/statusbar.h")
#include "platform/commctrl/statusbar.h"
#endif
#if __has_include("platform/commctrl/progress.h")
#include "platform/commctrl/progress.h"
#endif
#if __has_include("platform/commctrl/listview.h")
#include "platform/commctrl/listview.h"
#endif
#if __has_include("platform/commctrl/hotkey.h")
#include "platform/commctrl/hotkey.h"
#endif
#if __has_include("platform/commctrl/comboboxex.h")
#include "platform/commctrl/comboboxex.h"
#endif
