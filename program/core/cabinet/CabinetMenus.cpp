/*
 * Turns lists of sites, tabs and closed pages into plain menu entries, writes those as elements of
 * a new popup document, and fires the event that opens a menu at a screen point. The steps that
 * build entries call no service themselves: tab titles and translations reach them as callbacks,
 * and favicon paths are looked up only while the elements are written. OpenSiteMenu runs the whole
 * path in one call, whereas the popup of closed sites is filled in OnShowMenu. A document has to
 * be registered under its menu id before the open event names that id, and OpenSiteMenu keeps to
 * that order.
 */
#include "CabinetMenus.h"

#include <algorithm>

#include "BarContent.h"
#include "BrowserSupport.h"
#include "CabinetManager.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/utf16.h"
#include "core_library/ScreenDpi.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "platform/user.h"

namespace cabinet {
namespace {

// Attribute numbers by which the element setters here address a menu element; WriteMenuEntries and
// the code that edits an existing item must use the same ones.
constexpr INT kAttrTag = 0, kAttrId = 32, kAttrName = 286, kAttrIcon = 288, kAttrCheck = 296, kAttrEvent = 298,
              kAttrClosable = 777, kAttrClosedEvent = 778;

// The pointer returned points into `entries`, so it holds only while that vector is not changed.
// With the same host listed twice the first one wins, and null means that the host is not listed.
template <typename Entry>
const Entry* FindListedHost(const std::vector<Entry>& entries, const std::u16string& host) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.host == host; });
  return it == entries.end() ? nullptr : &*it;
}

// The command with each "%s" replaced by the next value, written for the command's reader.
std::u16string MenuCommand(std::u16string format, std::initializer_list<std::u16string> values) {
  // `at` moves past each inserted text, so a "%s" inside a value is never taken for the next
  // placeholder. If CommandValue leaves them as they are, the values "a%s" and "b" turn
  // "'%s','%s'" into "'a%s','b'".
  std::size_t at = 0;
  for (const std::u16string& value : values) {
    at = format.find(u"%s", at);
    // Values beyond the last placeholder are dropped, and placeholders without a value stay in the
    // text, so the counts of both have to match at each call.
    if (at == std::u16string::npos) break;
    // The search goes on after the converted text, whose length may differ from that of the value.
    const std::u16string text = CommandValue(value);
    format.replace(at, 2, text);
    at += text.size();
  }
  return format;
}

// Only the name is set; with id and event empty, WriteMenuEntries leaves those attributes out. The
// tag stays "item".
MenuEntry Separator() { return MenuEntry{.name = u"-"}; }

// `name` is the key given to the translation as well as the text in the source, so changing its
// wording changes what is looked up. `shorten` stays off: these names are written at full length.
MenuEntry FixedItem(const SiteMenuSources& sources, const char16_t* id, const char16_t* name, std::u16string event) {
  return MenuEntry{.id = id, .name = sources.translate(name), .event = std::move(event)};
}

// One entry for each of the site's open tabs; its close button closes that tab.
void AddOpenTabs(const SiteMenuSources& sources, const SiteEntry& site, std::vector<MenuEntry>& menu) {
  // The title is asked for by tab id while the menu is built, not taken from the site list; with
  // the callback OpenSiteMenu passes, a tab that has gone by then gets an empty name.
  for (const SiteTab& tab : site.tabs)
    menu.push_back(MenuEntry{.id = u"cabinet-site-menu-open-" + tab.tabId,
                             .name = sources.tabTitle(tab.tabId),
                             .shorten = true,
                             .iconAddress = tab.url,
                             .event = MenuCommand(u"CabinetDataManager.SiteMenu.Open({'id':'%s', 'is-archive': 'false'})", {tab.tabId}),
                             .closable = true,
                             .closedEvent = MenuCommand(u"CabinetDataManager.SiteMenu.CloseSite({'host':'%s', 'tab-id':'%s'})",
                                                    {site.host, tab.tabId})});
}

// `site` may be null, since the open top sites' menu is built for an unlisted host too. The first
// item is then still added, with the host alone and an empty tab id.
void AddCloseItems(const SiteMenuSources& sources, const std::u16string& host, const SiteEntry* site,
                   std::vector<MenuEntry>& menu) {
  const std::u16string first = site && !site->tabs.empty() ? site->tabs.front().tabId : u"";
  menu.push_back(FixedItem(sources, u"cabinet-site-menu-close", u"タブを閉じる",
                       MenuCommand(u"CabinetDataManager.SiteMenu.CloseSite({'host':'%s', 'tab-id':'%s'})", {host, first})));
  // With one tab the item above already closes everything the site has open; from two tabs on,
  // both items appear.
  if (site && site->tabs.size() >= 2)
    menu.push_back(FixedItem(sources, u"cabinet-site-menu-close-all", u"タブをすべて閉じる",
                         MenuCommand(u"CabinetDataManager.SiteMenu.CloseSiteAll({'host':'%s'})", {host})));
}

// The rename and remove items that every top site's menu ends with.
void AddTopSiteItems(const SiteMenuSources& sources, const std::u16string& host, std::vector<MenuEntry>& menu) {
  menu.push_back(FixedItem(sources, u"cabinet-site-menu-rename", u"名称を変更",
                       MenuCommand(u"CabinetDataManager.SiteMenu.StartRenameSite({'host':'%s'})", {host})));
  menu.push_back(Separator());
  menu.push_back(FixedItem(sources, u"cabinet-site-menu-remove-from-topsites", u"お気にタブから取り除く",
                       MenuCommand(u"CabinetDataManager.SiteMenu.RemoveFromTopSites({'host':'%s'})", {host})));
}

// The folder has no command of its own, and its children are added by the caller, which knows
// whether they are closed pages or open tabs.
MenuEntry ChangeFirstFolder(const SiteMenuSources& sources) {
  MenuEntry folder = FixedItem(sources, u"cabinet-site-menu-change-first", u"先頭のページを変更", u"");
  folder.tag = u"folder";
  return folder;
}

// The order is pages, separator, folder, then the common top site items; nothing is open here, so
// there are no close items. For an unlisted host the pages are missing and the folder is empty,
// but the rest of the menu remains.
void BuildArchiveMenu(const SiteMenuSources& sources, const std::u16string& host, std::vector<MenuEntry>& menu) {
  const ArchiveEntry* site = FindListedHost(sources.archives, host);
  if (site)
    for (const ArchiveItem& page : site->items)
      menu.push_back(MenuEntry{
          .id = u"cabinet-site-menu-open-f",
          .name = page.title,
          .shorten = true,
          .iconAddress = page.url,
          .event = MenuCommand(u"CabinetDataManager.SiteMenu.Open({'host':'%s', 'url':'%s', 'is-archive': 'true'})", {host, page.url})});
  menu.push_back(Separator());
  MenuEntry folder = ChangeFirstFolder(sources);
  if (site) {
    // operator[] adds a default entry for a host that has none, which is why the map is not const
    // in SiteMenuSources. It is reached only for a listed site, so an unknown host adds nothing.
    const std::u16string representative = sources.hostInfo[host].representativeUrl;
    for (const ArchiveItem& page : site->items)
      folder.children.push_back(MenuEntry{
          .id = u"cabinet-site-menu-change-first-f",
          .name = page.title,
          .shorten = true,
          .check = representative == page.url,
          .event = MenuCommand(u"CabinetDataManager.SiteMenu.SelectRepresentative({'host':'%s', 'url':'%s', 'is-archive': 'true'})",
                           {host, page.url})});
  }
  // The folder is moved into the menu, so its children must be complete by now.
  menu.push_back(std::move(folder));
  AddTopSiteItems(sources, host, menu);
}

void BuildOpenTopSiteMenu(const SiteMenuSources& sources, const std::u16string& host, std::vector<MenuEntry>& menu) {
  const SiteEntry* site = FindListedHost(sources.topSites, host);
  if (site) AddOpenTabs(sources, *site, menu);
  menu.push_back(Separator());
  MenuEntry folder = ChangeFirstFolder(sources);
  if (site) {
    const std::u16string representative = sources.hostInfo[host].representativeUrl;
    // The index is needed because the first tab is ticked while no representative is stored. For
    // tabs A and B, an empty representative gives true, false, and B's address gives false, true.
    // An address that matches no tab leaves all unticked, and two tabs at the same address are
    // both ticked.
    for (std::size_t i = 0; i < site->tabs.size(); ++i) {
      const SiteTab& tab = site->tabs[i];
      folder.children.push_back(MenuEntry{
          .id = u"cabinet-site-menu-change-first-" + tab.tabId,
          .name = sources.tabTitle(tab.tabId),
          .shorten = true,
          .check = representative.empty() ? i == 0 : representative == tab.url,
          .event = MenuCommand(u"CabinetDataManager.SiteMenu.SelectRepresentative({'host': '%s', 'url':'%s', 'is-archive': 'false'})",
                           {host, tab.url})});
    }
  }
  menu.push_back(std::move(folder));
  AddTopSiteItems(sources, host, menu);
  // Comes after the top site items, so the close items end this menu; `site` is passed on even
  // when it is null.
  AddCloseItems(sources, host, site, menu);
}

// Gives an empty text without a service, without an address, or on any result other than exactly
// S_OK, so a success code such as S_FALSE also counts as no icon.
std::u16string FaviconPath(YzIGraphicResourceService* resources, const std::u16string& address) {
  StringPtr path;
  if (!resources || address.empty() || resources->GetResourcePath((u"favicon://" + address).c_str(), path.Put(), 0) != S_OK)
    return {};
  return tab::TextOf(path.Get());
}

}  // namespace

std::vector<MenuEntry> BuildSiteMenu(const SiteMenuSources& sources, const std::u16string& host, bool isArchive,
                                     bool fromOpenedTabs) {
  std::vector<MenuEntry> menu;
  // Tested before `isArchive`, so a call with both flags set gets the menu of the open tabs.
  if (fromOpenedTabs) {
    // A site no longer among the other open tabs gets an empty menu.
    if (const SiteEntry* site = FindListedHost(sources.openedTabs, host)) {
      AddOpenTabs(sources, *site, menu);
      menu.push_back(Separator());
      AddCloseItems(sources, host, site, menu);
    }
  } else if (isArchive) {
    BuildArchiveMenu(sources, host, menu);
  } else {
    BuildOpenTopSiteMenu(sources, host, menu);
  }
  return menu;
}

MenuEntry RecentArchiveMenuEntry(const ArchiveEntry& entry, int number) {
  const std::u16string address = entry.items.empty() ? u"http://" + entry.host : entry.items.front().url;
  // The number goes only into the id, which it keeps distinct among the items; the digits are
  // ASCII, so the conversion to UTF-16 is exact.
  return MenuEntry{.id = u"cabinet-recent-archives-" + tw::Utf8ToUtf16(std::to_string(number)),
                   .name = entry.name,
                   .shorten = true,
                   .iconAddress = address,
                   .event = MenuCommand(u"BookmarkBar.OpenLink({'uri':'%s'})", {address})};
}

// Works depth first, calling itself for the children of each element. A failure ends it at once
// and leaves the elements already made in the document, so callers register the document only
// after success.
HRESULT WriteMenuEntries(YzIXmlDocument* document, YzIXmlElement* parent, const std::vector<MenuEntry>& entries,
                         YzIGraphicResourceService* resources, int maxWidth) {
  if (!document || !parent) return E_INVALIDARG;
  // Fetched once for each parent and given as the position of every new element, which keeps the
  // entries in the order of the vector.
  ComPtr<YzIXmlElement> end;
  document->GetEndMarker(end.Put());
  for (const MenuEntry& entry : entries) {
    ComPtr<YzIXmlElement> element;
    if (FAILED(document->CreateElement(parent, end.Get(), element.Put())) || !element) return E_FAIL;
    element->SetText(kAttrTag, entry.tag.c_str());
    if (!entry.id.empty()) element->SetText(kAttrId, entry.id.c_str());
    // Only titles and site names are cut to the width; a fixed item name or the "-" of a separator
    // is written unchanged.
    const std::u16string name =
        entry.shorten ? std::u16string(EllipsizeTextToWidth(CStringW(entry.name.c_str()), maxWidth).GetString()) : entry.name;
    element->SetText(kAttrName, name.c_str());
    if (!entry.iconAddress.empty()) element->SetText(kAttrIcon, FaviconPath(resources, entry.iconAddress).c_str());
    // Three states: an entry without a value gets no check attribute at all, which differs from
    // one that is written as "false".
    if (entry.check) element->SetText(kAttrCheck, *entry.check ? u"true" : u"false");
    if (!entry.event.empty()) element->SetText(kAttrEvent, entry.event.c_str());
    if (entry.closable) element->SetText(kAttrClosable, u"true");
    if (!entry.closedEvent.empty()) element->SetText(kAttrClosedEvent, entry.closedEvent.c_str());
    // An entry without children makes this a call with an empty list, which adds nothing and
    // returns S_OK, so leaves need no test.
    if (HRESULT written = WriteMenuEntries(document, element.Get(), entry.children, resources, maxWidth); FAILED(written))
      return written;
  }
  return S_OK;
}

HRESULT GetPageAreaRect(RECT* rect) {
  ComPtr<YzIXmlDocument> tree = bookmark_bar::WindowTree(u"MainWindow");
  ComPtr<YzIXmlElement> area;
  // A null `rect` gives E_POINTER too. The order matters: `tree` is tested before it is used for
  // the search, and `area` is tested apart from the result code.
  if (!rect || !tree || FAILED(tree->FindElementById(u"BrowserAreaWidget", area.Put())) || !area) return E_POINTER;
  area->GetOwnRectByName(u"rect", rect, 0, 0, 0, 0);
  return S_OK;
}

POINT PagePointOnScreen(int x, int y) {
  // Zeroed because GetPageAreaRect leaves it alone on failure; the point is then counted from the
  // client corner of the main window.
  RECT area{0, 0, 0, 0};
  GetPageAreaRect(&area);
  POINT corner{area.left, area.top};
  // Client to screen coordinates; a null target window means the screen.
  if (HWND window = GetWidgetHwnd(u"MainWindow")) MapWindowPoints(window, nullptr, &corner, 1);
  // Only the offset within the page is scaled, as the corner is in pixels already. With the corner
  // at (208, 150) and 150 % scaling, the page point (20, 10) gives (238, 165).
  return POINT{corner.x + ScaleByDpi(x), corner.y + ScaleByDpi(y)};
}

namespace {

// NewMenu fills this by position, so the order of the fields must match its initializer list.
struct MenuServices {
  ComPtr<YzIXmlWidgetPopup> popup;
  ComPtr<YzIXmlService> xml;
  ComPtr<YzIGraphicResourceService> resources;
  ComPtr<YzIPropertyService> properties;
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> root;
  int maxWidth = 100;
};

// The services a built menu needs and a new document for it; nullopt when one is missing.
std::optional<MenuServices> NewMenu() {
  // The two empty braces stand for `document` and `root`, which are made below; `maxWidth` keeps
  // its default until the setting is read.
  MenuServices menu{PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup"), ServiceByName<YzIXmlService>("XmlService"),
                    ServiceByName<YzIGraphicResourceService>("GraphicResourceService"),
                    ServiceByName<YzIPropertyService>("PropertyService"), {}, {}};
  // The order of the tests carries the steps: the document is created only when all services are
  // there, and its root is asked for only when the document exists.
  if (!menu.popup || !menu.xml || !menu.resources || !menu.properties ||
      FAILED(menu.xml->CreateDocument(u"", menu.document.Put())) || !menu.document ||
      FAILED(menu.document->GetRoot(menu.root.Put())) || !menu.root)
    return std::nullopt;
  menu.root->SetText(kAttrTag, u"menu");
  menu.maxWidth = int(ReadSettingNumber(menu.properties.Get(), u"client.ClientSetting-MaxMenuWidth", 100));
  return menu;
}

// `events` must not be null; both callers test it first. The menu is named only by its id, so its
// content must come from a source registered under that id.
void OpenMenuAt(YzIEventService* events, const std::u16string& menuId, POINT screen) {
  // The event carries texts only. Coordinates may be negative, as on a monitor left of the primary
  // one, and keep their sign.
  const auto number = [](LONG value) { return tw::Utf8ToUtf16(std::to_string(value)); };
  auto open = tab::MakeParameters({{u"id", u""},
                                   {u"menu-id", menuId},
                                   {u"window-id", u"MainWindow"},
                                   {u"menu-owner-id", u""},
                                   {u"menu-hold-id", u""},
                                   {u"screen-x", number(screen.x)},
                                   {u"screen-y", number(screen.y)}});
  events->FireEvent(u"XmlWidget.MenuOpen", u"", open.Get(), false, false, nullptr);
}

// A missing or empty parameter counts as 0, so a command without a point opens its menu at the
// corner of the page area.
int Coordinate(YzIStringDictionary* parameters, LPCWSTR key) {
  const std::u16string text = chromium_browser::DictText(parameters, key);
  return text.empty() ? 0 : int(tab::ParseDecimal(text));
}

}  // namespace

// Opens a menu by id without building it; p1 and p2 are the point in page units.
void CabinetManager::ShowCabinetMenu(YzIStringDictionary* parameters, const std::u16string& menuId) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  OpenMenuAt(events.Get(), menuId, PagePointOnScreen(Coordinate(parameters, u"p1"), Coordinate(parameters, u"p2")));
}

void CabinetManager::OpenSiteMenu(YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  std::optional<MenuServices> menu = NewMenu();
  if (!events || !tabs || !menu) return;
  const auto text = [parameters](LPCWSTR key) { return chromium_browser::DictText(parameters, key); };
  // Holds references to the manager's lists and, through the lambda, to `tabs`; it must not
  // outlive this call. The lists are those last sent to the page, so the menu agrees with what the
  // user sees there.
  const SiteMenuSources sources{
      sentTopSites_, sentArchives_, sentOpenedTabs_, store_.hostInfo,
      [&tabs](const std::u16string& tabId) {
        ComPtr<YzITab> tab;
        return SUCCEEDED(tabs->FindTab(tabId.c_str(), tab.Put())) && tab ? tab::TabText(tab.Get(), u"title") : std::u16string();
      },
      [](const char16_t* name) { return std::u16string(TranslateText(name, "CabinetDataManager", 0)); }};
  // p3 is the host, p4 asks for the closed sites and p5 for the other open tabs. Only the exact
  // text "true" sets a flag; anything else, also a missing parameter, counts as false.
  const std::vector<MenuEntry> entries = BuildSiteMenu(sources, text(u"p3"), text(u"p4") == u"true", text(u"p5") == u"true");
  // Returning here leaves the source registered earlier in place and opens nothing.
  if (FAILED(WriteMenuEntries(menu->document.Get(), menu->root.Get(), entries, menu->resources.Get(), menu->maxWidth))) return;
  // The same id serves every site, so the source of the site asked for before is removed first.
  menu->popup->RemoveMenuSource(kSiteMenuId);
  menu->popup->SetMenuSource(kSiteMenuId, menu->document.Get());
  OpenMenuAt(events.Get(), kSiteMenuId, PagePointOnScreen(Coordinate(parameters, u"p1"), Coordinate(parameters, u"p2")));
}

void CabinetManager::OnShowMenu(YzIEvent* event) {
  // The other timings of the event are ignored: the items must be in place before the menu shows.
  if (tab::EventParameter(event, u"timing") != u"before") return;
  const std::u16string id = tab::EventParameter(event, u"id");
  if (id == kRecentArchivesMenuId) {
    std::optional<MenuServices> menu = NewMenu();
    if (!menu) return;
    std::vector<MenuEntry> entries;
    // The list is read anew from ArchivedSites(), not from the one last sent to the page. The
    // number is the count of entries made so far, so the ids run 0, 1, 2.
    for (const ArchiveEntry& entry : ArchivedSites()) entries.push_back(RecentArchiveMenuEntry(entry, int(entries.size())));
    if (FAILED(WriteMenuEntries(menu->document.Get(), menu->root.Get(), entries, menu->resources.Get(), menu->maxWidth)))
      return;
    menu->popup->RemoveMenuSource(kRecentArchivesMenuId);
    menu->popup->SetMenuSource(kRecentArchivesMenuId, menu->document.Get());
  } else if (id == u"tabgroupbar-popup-menu") {
    MarkPrivateBrowseItem();
  }
}

// Unlike the menus built here, this one already has a source; its document is fetched and one item
// in it changed in place.
void CabinetManager::MarkPrivateBrowseItem() {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto tabs = PluginByName<YzITabManager>("TabManager");
  UnknownPtr source;
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> item;
  if (!popup || !tabs || FAILED(popup->GetMenuSource(u"tabgroupbar-popup-menu", source.Put())) ||
      !(document = source.As<YzIXmlDocument>()) || FAILED(document->FindElementById(u"PrivateBrowse", item.Put())) || !item)
    return;
  ComPtr<YzITabGroup> current;
  // Reset on failure, so that the null tests below are enough to tell whether there is a current
  // group.
  if (FAILED(tabs->GetCurrentGroupOrFirst(current.Put()))) current.Reset();
  const std::u16string currentId = current ? tab::IdOf(current.Get()) : u"";
  bool otherPublic = false;
  INT count = 0;
  if (FAILED(tabs->GetGroupCount(&count))) count = 0;
  // Stops at the first group that is neither the current one nor private. With a private current
  // group A, a private B and an ordinary C, it ends after C with true; a sole group leaves it
  // false.
  for (INT i = 0; i < count && !otherPublic; ++i) {
    ComPtr<YzITabGroup> group;
    otherPublic = SUCCEEDED(tabs->GetGroup(i, group.Put())) && group && tab::IdOf(group.Get()) != currentId &&
                  tab::GroupText(group.Get(), u"private") != u"true";
  }
  // Written on each showing, also as false, because the document keeps the mark from the time
  // before.
  item->SetBool(kAttrCheck, current && tab::GroupText(current.Get(), u"private") == u"true");
  item->SetBool(308, otherPublic);  // enabled only while another group is not private
}

// Run as a posted task for the page's Cabinet.help command; without a tab manager or controller it
// does nothing.
void CabinetManager::OpenHelpPage() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!tabs || FAILED(tabs->GetTabController(controller.Put())) || !controller) return;
  controller->OpenUriDefault(MakeRelocateUrl(u"6400").GetString());
}

}  // namespace cabinet
