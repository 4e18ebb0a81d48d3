// What a Trident page's script reads of `navigator` and `window.clientInformation`: the page
// window class's two getters are replaced (entries 25 and 63 of its operation table, once per
// process) by getters that wrap the real navigator, and the wrapper answers appCodeName,
// appVersion and userAgent as the page's requests go out (the thread's user agent, else the
// installed Internet Explorer's with the version the compatibility list gives the page). The
// patch and its saved getters are process-wide and permanent; a wrapper lives on the page's
// thread as long as the page holds it.
#pragma once

#include <string>

#include "TridentBrowserView.h"
#include "platform/web_window.h"

// Replaces the window class's navigator getters, the first time; a later call for any window of
// the class writes nothing. The first call's option record is kept (a copy) and read at every
// rewrite. On the page's thread.
void InstallNavigatorOverride(IHTMLWindow2* window, const TridentBrowserOptions* options);
// The same for the page a view shows, while its options ask for the override.
void InstallNavigatorOverrideFor(IWebBrowser2* control, const TridentBrowserOptions* options);

// The text a navigator property answers for the page, from what the real navigator answered;
// the id is the property's dispatch id. Exposed for the rewrite's table tests.
std::u16string RewriteNavigatorText(DISPID id, const std::u16string& answered, const std::u16string& threadAgent,
                                    const std::u16string& pageAddress, const TridentBrowserOptions* options);
