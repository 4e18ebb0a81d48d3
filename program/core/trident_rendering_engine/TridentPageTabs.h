// The tab operations of a Trident page: the tab controller, the page's tab found through the
// browser list, and the navigation lock the tab controller keeps for it. UI thread.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YIBrowser.h"

// TabManager's tab controller, or null.
ComPtr<YzITabController> GetTabController();
// The tab that shows the page (its browser id from BrowserManager's browser list), or null.
ComPtr<YzITab> FindTabOfPage(YIBrowser* page);
// Whether the browser of the active tab is the page's (also when neither can be found).
bool IsActiveTabPage(YIBrowser* page);
// The page's tab exists and the controller holds it locked with the lock setting (0x10002).
bool IsTabNavigationLocked(YIBrowser* page);
