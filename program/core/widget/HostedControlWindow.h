// A plug-in module's control window (YzIControl) hosted in the widget tree: its window is made
// as a child of the main window and placed by a ControlHostWidget registered under the control's
// own id, which the element that shows it names in "widget-id". The tab strip and the cabinet's
// icon bar host theirs this way. UI thread.
#pragma once

#include <string>

#include "core_library/YzIControl.h"
#include "platform/base.h"

// Creates the control's window under `parent` and registers its host widget; the control's id,
// empty when the control gave none (then nothing is registered).
std::u16string HostControlWindow(YzIControl* control, HWND parent);
// Unregisters the host widget of the id; false when none was registered under it.
bool UnhostControlWindow(const std::u16string& widgetId);
