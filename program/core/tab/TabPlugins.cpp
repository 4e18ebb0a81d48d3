// The factories of the tab model's built-in plug-ins, for the module's plug-in table.
#include "BrowserAreaWidget.h"
#include "BrowserManager.h"
#include "FullScreenAddressBar.h"
#include "TabBarWidget.h"
#include "TabManager.h"

// Detach hands the new object's reference to the caller, who must release it. The cast names one
// interface because a class with several COM interfaces has several IUnknown bases, and a direct
// conversion would be ambiguous.
IUnknown* CreateTabManager() { return static_cast<YzITabManager*>(tab::TabManager::Create().Detach()); }
IUnknown* CreateBrowserManager() { return static_cast<YzIBrowserManager*>(tab::BrowserManager::Create().Detach()); }
IUnknown* CreateBrowserAreaWidget() { return static_cast<YzIPlugin*>(tab::BrowserAreaWidget::Create().Detach()); }
IUnknown* CreateTabBarWidget() { return static_cast<YzIPlugin*>(tab::TabBarWidget::Create().Detach()); }
IUnknown* CreateFullScreenAddressBar() { return static_cast<YzIPlugin*>(tab::FullScreenAddressBar::Create().Detach()); }
