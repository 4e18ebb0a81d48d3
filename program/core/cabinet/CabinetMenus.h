// The popup menus the cabinet opens over its page: the menu of a site the user asks for on the
// page, and the items of the cabinet bar's popup of closed top sites. The menus are described as
// plain entries first, so that what a menu holds is a function of the lists the page was given,
// and then written into a popup document. UI thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CabinetSiteLists.h"
#include "CabinetStore.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIXml.h"
#include "platform/base.h"

namespace cabinet {

struct MenuEntry {
  std::u16string tag = u"item";  // "item" or "folder"
  std::u16string id;
  std::u16string name;  // "-" for a separator
  bool shorten = false;  // a title or site name, fitted to the menu's width
  std::u16string iconAddress;  // the page whose favicon the item shows; empty for none
  std::optional<bool> check;
  std::u16string event;
  bool closable = false;
  std::u16string closedEvent;
  std::vector<MenuEntry> children;
  bool operator==(const MenuEntry&) const = default;
};

// What the site menu is made from: the lists the page was last given, the sites' names and
// representative pages, a tab's title by its id, and the translation of a fixed item name.
struct SiteMenuSources {
  const std::vector<SiteEntry>& topSites;
  const std::vector<ArchiveEntry>& archives;
  const std::vector<SiteEntry>& openedTabs;
  std::map<std::u16string, HostInfo>& hostInfo;
  std::function<std::u16string(const std::u16string& tabId)> tabTitle;
  std::function<std::u16string(const char16_t* text)> translate;
};

// The menu of the site `host`: of the other open tabs (`fromOpenedTabs`), of the closed top
// sites (`isArchive`), else of the open top sites. Every text pasted into an item's command is
// written so that the command's reader gives it back as it was.
std::vector<MenuEntry> BuildSiteMenu(const SiteMenuSources& sources, const std::u16string& host, bool isArchive,
                                     bool fromOpenedTabs);

// The item of a closed top site in the cabinet bar's popup, numbered `number`.
MenuEntry RecentArchiveMenuEntry(const ArchiveEntry& entry, int number);

// Appends the entries under `parent`; titles are fitted to `maxWidth`, icons are the resource
// service's favicon paths.
HRESULT WriteMenuEntries(YzIXmlDocument* document, YzIXmlElement* parent, const std::vector<MenuEntry>& entries,
                         YzIGraphicResourceService* resources, int maxWidth);

// The page area of the main window in its client coordinates; E_POINTER when the widget
// service, the window, its tree or the area is missing (the rectangle is then left alone).
HRESULT GetPageAreaRect(RECT* rect);

// The screen point of a point of the page given in 96-DPI page units.
POINT PagePointOnScreen(int x, int y);

}  // namespace cabinet
