// The menu builder: turns a registered menu source (a layout document in the menu vocabulary:
// "menu", "folder", "item", "widget", "popup") into widget definitions, one for the menu and
// one for each folder below it, and hands them to XmlWidgetManager in one step. A long menu is
// paged (single column) or split into columns (multi-column); the last item of a page continues
// the menu at the next page. UI thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"

namespace popup {

// Per menu id, the sub-menu definition ids that its last build registered.
using BuiltDefinitions = std::map<std::u16string, std::vector<std::u16string>>;

// Rows of a menu page: from the work area of the main window's monitor, at least 10.
int GetMenuPageRows();

struct MenuBuildRequest {
  std::u16string menuId;
  YzIXmlDocument* source = nullptr;
  // A continuation: the menu it belongs to, the element whose items continue, and the index of
  // the first item of the page. Empty and 0 for a normal build.
  std::u16string homeMenuId;
  std::u16string continueElementId;
  int startIndex = 0;
};

// E_FAIL without XmlWidgetManager, PropertyService or TabManager.
HRESULT BuildMenu(BuiltDefinitions& built, const MenuBuildRequest& request);

// The definitions document a build hands to XmlWidgetManager, without registering it: S_OK
// with no document for a continuation whose element is not in the source. `tabId` is the
// target tab's id for action texts. Used by BuildMenu.
HRESULT MakeMenuDefinitions(const MenuBuildRequest& request, const std::u16string& tabId, int rowsPerPage,
                            std::vector<std::u16string>* subMenuIds, ComPtr<YzIXmlDocument>* definitions);

}  // namespace popup
