// The module's side of the IE7 compatibility view: it opens the user's list and hands the
// settings' switches to the compatibility list at start, adds the two actions that toggle a
// site and the use of Microsoft's list, and answers the events that reload the list, switch a
// site and ask for the engine's user agent. UI thread.
#pragma once

#include <functional>
#include <string>

#include "IEBrowserSettings.h"
#include "TridentBrowserView.h"
#include "ombrixlib/YIBrowser.h"
#include "core_library/RefHolder.h"

// From InitializePlugin: `settings` is the module's own and outlives the compatibility part;
// userAgentInEffect answers the engine's user agent for "BrowserEngine.GetUserAgentBase".
void InitializeIe7Compatibility(IEBrowserSettings& settings, std::function<std::u16string()> userAgentInEffect);
// From FinalizePlugin: the list's database, events and protocol clients go.
void CloseIe7Compatibility();

// The page's current address (its YyxAlloc text taken over); empty without a page.
std::u16string GetPageAddress(YIBrowser* page);
std::u16string GetActivePageAddress();
// The active page is the Trident engine's and shows an "http:" or "https:" address.
bool IsActiveTridentWebPage();
