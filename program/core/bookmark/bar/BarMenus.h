// The bookmark bar's popup menus, built from the store as widget menu documents and registered
// with XmlWidgetPopup under their menu ids: the right-click menus of a bookmark, a folder and a
// feed, a folder's drop-down with its entries, a feed's entries, the label menus of the
// file-organiser mode and the menu bar's bookmarks menu; and the title menu's bookmark tree,
// which the menu bar shares. UI thread only.
#pragma once

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"

namespace bookmark_bar {

// "Bookmarkbar-lmenu-" or "Bookmarkbar-rmenu-" followed by the item id.
std::u16string MakeBarMenuId(const std::u16string& itemId, bool left);
// Registers the document under the id, replacing any other; false without XmlWidgetPopup.
bool RegisterMenu(const std::u16string& menuId, YzIXmlDocument* document);
// A new document whose root is a "menu"; none without XmlService.
ComPtr<YzIXmlDocument> NewMenuDocument();
// An "item" entry: "-" makes a separator (no command, no "enabled").
ComPtr<YzIXmlElement> AddMenuItem(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                                  bool disabled, const std::u16string& command);

// Each gives the registered menu id, empty when nothing was registered.
std::u16string BuildItemContextMenu(const std::u16string& id);
std::u16string BuildFolderContextMenu(const std::u16string& id);
std::u16string BuildFeedContextMenu(const std::u16string& id);
std::u16string BuildFolderMenu(const std::u16string& folderId, const std::u16string& requestedId);

HRESULT FillFolderMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& folderId, size_t start);
HRESULT AddFolderMenuEntry(YzIXmlElement* element, const std::u16string& id);
void AttachContextMenus(YzIXmlElement* element);
HRESULT FillFeedMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& feedId);

// The file-organiser mode's menus.
std::u16string BuildWorkTrayMenu();
std::u16string BuildRibbonMenu();
std::u16string BuildLabelMenu(const std::u16string& id);
std::u16string BuildLabelGroupMenu(const std::u16string& id);
HRESULT FillLabelMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& labelId, bool header);
HRESULT FillLabelGroupMenu(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& groupId);
// Registers "MenuBarWidget.Favorite.Popup-menu".
void BuildBookmarksMenu();
// Copies the entries of the registered menu into the element.
void CopyMenuEntries(YzIXmlElement* element, const std::u16string& menuId);

// The title menu's and the menu bar's bookmark part in the folder mode.
void BuildBookmarkMenu(YzIXmlElement* menu);
HRESULT BuildBookmarkFolderItems(YzIXmlElement* menu, const std::u16string& folderId);
std::u16string BuildBookmarkItemMenu(const std::u16string& id);

// The item's favicon image id ("favicon://" + its address).
std::u16string LoadItemFavicon(const std::u16string& id, BYTE flags);
// Whether the item is in the ribbon label, pending star toggles first.
bool IsRibbonItem(const std::u16string& id);

}  // namespace bookmark_bar
