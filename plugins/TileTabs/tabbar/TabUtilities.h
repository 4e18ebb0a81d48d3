// What the strip asks of the core about one tab: whether the bookmark store holds its address,
// and whether its navigation is locked (shown as protected). UI thread.
#pragma once

#include "framework/ServiceCoreWrap.h"

#include <string>

class YzIString;
class YzITab;

// The string's text; empty for none.
std::u16string StringText(YzIString* text);

// False for an empty address or without a bookmark store.
bool IsTabBookmarked(IServiceCoreWrap* core, YzITab* tab);
// False without a tab controller.
bool IsTabNavigationLocked(IServiceCoreWrap* core, YzITab* tab);
// Fires `eventName` with "tab-id" = the tab's id, posted to the UI thread's queue when `post` is
// set, else at once; nothing for no tab or an empty id.
void FireTabEvent(IServiceCoreWrap* core, const char16_t* eventName, YzITab* tab, bool post);
// The tab's page runs `command` without parameters; nothing without a page.
void ExecuteTabBrowserCommand(IServiceCoreWrap* core, const char16_t* command, YzITab* tab);
