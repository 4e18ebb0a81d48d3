// What the strip asks of the core about one tab: whether the bookmark store holds its address,
// and whether its navigation is locked (shown as protected); and the opening of what is dropped
// on the bar. UI thread.
#pragma once

#include "framework/ServiceCoreWrap.h"

#include <string>

class IDataObject;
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

// The setting that names an outside link-redirect service ("http://", a host and "/"): a
// dropped link through it opens the address it wraps. Empty unwraps nothing.
inline constexpr char16_t kLinkRedirectPrefixKey[] = u"client.TabDockSetting-LinkRedirectPrefix";
// The address that a dropped text opens: a ".url" file's address, a ".lnk" file's target, or a
// text that starts with a link prefix ("ttp:" completed to "http:", a link through the redirect
// service unwrapped); empty for anything else, so that plain paths and words open nothing.
std::u16string NormalizeDroppedLink(IServiceCoreWrap* core, const std::u16string& text);
// Opens each link the drag object brings in a new tab, in order: its file names when it has
// any, else its address, else the lines of its text.
void OpenDroppedLinks(IServiceCoreWrap* core, IDataObject* dragObject);
