// What the strip asks of the core about one tab: whether the bookmark store holds its address,
// and whether its navigation is locked (shown as protected). UI thread.
#pragma once

#include "framework/ServiceCoreWrap.h"

class YzITab;

// False for an empty address or without a bookmark store.
bool IsTabBookmarked(IServiceCoreWrap* core, YzITab* tab);
// False without a tab controller.
bool IsTabNavigationLocked(IServiceCoreWrap* core, YzITab* tab);
