// The commands of the bookmark bar's buttons and menus that open pages (one link, a popup
// frame, every bookmark of a folder or feed) and that change the store (add the current page,
// new folder, delete, rename, update a feed), with the enable and sort marks of the context
// menus. Each takes the event's parameters. UI thread only.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"
#include "core_library/YzIXml.h"

class YzITabGroup;

namespace bookmark_bar {

HRESULT OpenLink(YzIStringDictionary* parameters);
HRESULT OpenOmbrixFSLink(YzIStringDictionary* parameters);
HRESULT OpenInPopupFrame(YzIStringDictionary* parameters);
HRESULT OpenAllItems(YzIStringDictionary* parameters);
HRESULT OpenFolderItems(YzIStringDictionary* parameters);
HRESULT OpenFolderInTabs(const std::u16string& id, YzITabGroup* group);
HRESULT OpenFeedInTabs(const std::u16string& id, YzITabGroup* group);

HRESULT AddToBookmarkBar();
HRESULT AddFolder(YzIStringDictionary* parameters);
HRESULT DeleteItem(YzIStringDictionary* parameters);
HRESULT RenameItem(YzIStringDictionary* parameters);
HRESULT UpdateFeed(YzIStringDictionary* parameters);

void EnableItemMenuEntries(YzIXmlDocument* menu, const std::u16string& id);
void MarkSortEntries(YzIXmlDocument* menu);
bool IsSorted();

}  // namespace bookmark_bar
