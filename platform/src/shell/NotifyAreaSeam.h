// The seam between the model of the notification icons and the display's notification area:
// the display names the host that shows icons where no test set one, and asks for the recorded
// icons again when a notification area appears. Any thread.
#pragma once

#include "platform/shell/notifyicon.h"

namespace tw::shell {

// The display's host: asked each time an icon changes while no host is set; null while the
// display shows no notification area.
using NotifyAreaProvider = NotifyAreaHost* (*)();
void SetNotifyAreaProvider(NotifyAreaProvider provider);
// Docks every recorded icon anew with the current host (a new notification area has none).
void DockAllIcons();

}  // namespace tw::shell
