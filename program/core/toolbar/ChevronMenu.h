// The menu of a tool bar's hidden items, built anew each time the chevron popup is about to
// open: command entries, separators, and submenus copied from the menus registered with the
// popup plug-in, whose owners may fill them when "BasicToolBar.OnGetMenu" is fired. UI thread.
#pragma once

#include <string>

#include "core_library/YzIXml.h"

namespace toolbar {

// Sets the menu of the items from `first` on under the menu id. E_FAIL when PropertyService,
// XmlWidgetPopup or XmlService is missing; no menu is set then.
HRESULT BuildChevronMenu(const std::u16string& menuId, YzIXmlElement* root, int first);

}  // namespace toolbar
