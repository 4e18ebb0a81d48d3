// The tab strip's menus, prepared just before the popup plug-in shows them (checks, auto-refresh
// items, the move-to-group submenu, and the lists of closed tabs and of the group's tabs built
// anew), and the mouse commands on a tab, chosen by the user's settings.
#include <climits>
#include <string>

#include "TabBarWidget.h"
#include "TabGroup.h"
#include "TabModelSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIPopupFrameManager.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace tab {
namespace {

using widget_access::Parameter;

// Shortened cuts every shown title to this width, so closed tabs, popup frames and the group's
// tabs all get names of the same greatest width.
constexpr int kMenuTextWidth = 100;
constexpr DWORD kToggleLock = 0x80000000u;

// The line comes in as an argument because __LINE__ written in here would be the same for every
// text; each caller passes its own.
LPCWSTR Translate(LPCWSTR text, int line) { return TranslateText(text, "TabBarWidget", line); }

// The standard library has no to_u16string, so the digits are made as plain characters and widened
// one by one. That is exact here, since std::to_string gives only ASCII digits and perhaps a minus
// sign.
std::u16string Decimal(LONGLONG value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// Gives an empty pointer when the popup plug-in, the menu or its XML form is missing; OnShowMenu
// then leaves the menu alone and returns S_OK. The callers edit the document in place and do not
// register it again, so their changes count on getting the popup's own document here.
ComPtr<YzIXmlDocument> RegisteredMenu(YzIXmlWidgetPopup* popup, LPCWSTR menuId) {
  UnknownPtr source;
  if (!popup || FAILED(popup->GetMenuSource(menuId, source.Put())) || !source) return {};
  return source.As<YzIXmlDocument>();
}

// An id that is not in the menu is passed over without an error, so a skin may leave items out. A
// caller that must know whether the item was there has to look it up itself, as tick does below.
void SetCheck(YzIXmlDocument* menu, const std::u16string& id, bool checked) {
  if (auto item = widget_access::FindElement(menu, id)) item->SetBoolByName(u"check", checked);
}

void SetEnabled(YzIXmlDocument* menu, const std::u16string& id, bool enabled) {
  if (auto item = widget_access::FindElement(menu, id)) item->SetBoolByName(u"enabled", enabled);
}

// Ticks the one item that matches the tab's interval in seconds. With an interval of 60,
// AutoRefresh60 is ticked and SetAutoRefresh is not; with 45 no fixed item matches, so
// SetAutoRefresh takes the tick. A null tab counts as interval 0, which is the stopped state.
void UpdateAutoRefreshMenu(YzIXmlDocument* menu, YzITab* tab) {
  bool inRange = false;
  const ULONGLONG interval = tab ? ParseUnsigned(TabText(tab, u"auto-refresh"), 0xFFFFFFFFull, &inRange) : 0;
  const bool disableAll = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                          u"client.StdActions-DisableAllAutoRefresh", false);
  SetCheck(menu, u"DisableAllAutoRefresh", disableAll);
  SetCheck(menu, u"DisableActiveAutoRefresh",
           ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                           u"client.StdActions-DisableActiveAutoRefresh", false));
  // Turning off refresh for all tabs already covers the active one, so the narrower item is greyed
  // while the wider setting is on. Its own check still shows the stored value.
  SetEnabled(menu, u"DisableActiveAutoRefresh", !disableAll);
  // An item the skin left out counts as not ticked, so the custom item takes the tick then.
  bool ticked = false;
  // Sets the check both ways, since the menu document lives on between showings and an old tick
  // would otherwise stay. Only an item that was really found sets ticked.
  auto tick = [&](const std::u16string& id, bool on) {
    if (!on) return SetCheck(menu, id, false);
    if (auto item = widget_access::FindElement(menu, id)) {
      item->SetBoolByName(u"check", true);
      ticked = true;
    }
  };
  tick(u"StopAutoRefresh", interval == 0);
  // These seconds are part of the item ids, as in AutoRefresh15 or AutoRefresh300. A new fixed
  // interval needs a menu item with the matching id as well as an entry here, or it will be shown
  // as a custom one.
  for (ULONGLONG seconds : {15ull, 30ull, 60ull, 180ull, 300ull})
    tick(u"AutoRefresh" + Decimal(LONGLONG(seconds)), interval == seconds);
  SetCheck(menu, u"SetAutoRefresh", !ticked);
}

// The end marker is handed over as the place to insert, which puts the new element after its
// brothers; items therefore appear in the order of the calls. The result is empty on failure, so
// callers test it before setting anything.
ComPtr<YzIXmlElement> AppendItem(YzIXmlDocument* document, YzIXmlElement* parent) {
  ComPtr<YzIXmlElement> end, item;
  document->GetEndMarker(end.Put());
  if (FAILED(document->CreateElement(parent, end.Get(), item.Put())) || !item) return {};
  item->SetTextByName(u"@tagname", u"item");
  return item;
}

// Rebuilds the submenu inside the registered menu rather than making a new document. Without a tab
// the entries are still made, but their command carries an empty tab-id. A menu that lacks the
// submenu item is left as it is and counts as success.
HRESULT FillMoveGroupMenu(YzIXmlDocument* menu, YzITab* tab, YzITabManager* manager) {
  auto item = widget_access::FindElement(menu, u"tool-menu-move-group");
  const std::u16string tabId = tab ? IdOf(tab) : std::u16string();
  ComPtr<YzITabGroup> current;
  manager->GetCurrentGroupOrFirst(current.Put());
  const std::u16string currentId = current ? IdOf(current.Get()) : std::u16string();
  if (!item) return S_OK;
  // Each removal moves the next child to place 0, so the first child is taken until none is left.
  // The break matters: if a removal failed, the same child would come back for ever.
  while (ComPtr<YzIXmlElement> child = widget_access::Child(item.Get(), 0))
    if (FAILED(menu->RemoveElement(child.Get()))) break;
  INT count = 0;
  manager->GetGroupCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITabGroup> group;
    if (FAILED(manager->GetGroup(i, group.Put())) || !group) continue;
    const std::u16string groupId = IdOf(group.Get());
    std::u16string name = GroupText(group.Get(), u"title");
    // A group without a title goes by the colour name that belongs to its position, so the
    // fallback name depends on the order of the groups and not on the group itself.
    if (name.empty()) name = TabGroup::GetColorName(i);
    auto entry = AppendItem(menu, item.Get());
    if (!entry) return E_FAIL;
    const bool isCurrent = groupId == currentId;
    entry->SetTextByName(u"name", name.c_str());
    // The command is text with both ids written in at this moment, so it still names the same tab
    // and group if the current group changes while the menu is open.
    const std::u16string command = u"TabController.MoveGroup({'tab-id':'" + tabId + u"', 'group-id':'" + groupId + u"' })";
    entry->SetTextByName(u"event", command.c_str());
    // The current group stays in the list as a ticked but disabled entry, because moving a tab
    // into the group it is in would do nothing useful.
    entry->SetBoolByName(u"enabled", !isCurrent);
    entry->SetBoolByName(u"check", isCurrent);
  }
  return S_OK;
}

// A new menu document with its "menu" root, for a list built anew.
ComPtr<YzIXmlDocument> NewMenuDocument(ComPtr<YzIXmlElement>* root) {
  // On success both the returned document and the root are set; callers test only the document, so
  // every failure here has to return an empty one.
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIXmlDocument> document;
  if (!xml || FAILED(xml->CreateDocument(u"<menu/>", document.Put())) || !document) return {};
  if (FAILED(document->GetRoot(root->Put())) || !*root) return {};
  (*root)->SetTextByName(u"@tagname", u"menu");
  return document;
}

// The builders call this as their last step. A build that fails halfway therefore leaves the menu
// registered earlier in place instead of showing a partly filled one.
HRESULT RegisterMenu(LPCWSTR menuId, YzIXmlDocument* document) {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!popup) return E_FAIL;
  return popup->SetMenuSource(menuId, document);
}

// Only the visible name is cut. Ids, commands and drag data are made from the full texts.
std::u16string Shortened(const std::u16string& text) {
  const CStringW shortened = EllipsizeTextToWidth(CStringW(text.c_str()), kMenuTextWidth);
  return std::u16string(shortened.GetString(), shortened.GetLength());
}

// A recently closed entry's text: saved tabs are dictionaries of value objects.
std::u16string EntryText(IUnknown* entry, LPCWSTR key) {
  // The dictionary of value objects is tried first, and an entry of the other kind is read as a
  // plain string dictionary. A key missing from the first kind gives an empty text, so the menu
  // item is still made.
  if (auto values = UnknownPtr(entry).As<YzIDictionary>()) {
    UnknownPtr value;
    if (FAILED(values->GetValue(key, value.Put())) || !value) return {};
    return ValueText(value.Get());
  }
  return Parameter(UnknownPtr(entry).As<YzIStringDictionary>().Get(), key);
}

// OnMenuClosed uses this list to decide which menus end the hold on a target tab. A new menu that
// works on the target tab has to be added here, or the target will outlive it.
bool IsTabMenu(const std::u16string& id) {
  return id == u"tab-menu" || id == u"tab-menu2" || id == u"tab-menu3" || id == u"tabhover-popup" ||
         id == u"tab-drag-popup";
}

}  // namespace

// Builds the whole list from scratch: the clear command, a separator, then one item for each
// closed tab in the order of the controller's list.
HRESULT BuildRecentlyClosedMenu() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return E_FAIL;
  ComPtr<YzIArray> entries;
  controller->GetRecentlyClosedList(entries.Put());
  UINT count = 0;
  if (entries) entries->GetCount(&count);
  // The limit is 50 unless the setting has a text, and is then cut to the number of entries. With
  // no setting and 80 entries, 50 are shown; with a setting of 20 and 7 entries, 7 are shown.
  ULONGLONG limit = 50;
  const std::u16string setting = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                 u"client.RecentlyHistoryManagerSetting-ItemMax");
  if (!setting.empty()) limit = ParseUnsigned(setting);
  // This cut also guards the loop below: when no list came back, count is 0, so the limit becomes
  // 0 and entries is never used. It keeps the index within UINT too.
  if (limit > ULONGLONG(count)) limit = ULONGLONG(count);

  ComPtr<YzIXmlElement> root;
  auto menu = NewMenuDocument(&root);
  if (!menu) return E_FAIL;
  if (auto clear = AppendItem(menu.Get(), root.Get())) {
    clear->SetTextByName(u"id", u"undotab-menu-clear");
    clear->SetTextByName(u"name", Translate(u"閉じたタブの一覧をクリア(&C)", __LINE__));
    clear->SetTextByName(u"event", u"TabManager.Action.ClearRecentlyTab");
    clear->SetBoolByName(u"enabled", limit != 0);
  }
  if (auto separator = AppendItem(menu.Get(), root.Get())) {
    separator->SetTextByName(u"id", u"undotab-menu-sep");
    separator->SetTextByName(u"name", u"-");
  }
  for (ULONGLONG i = 0; i < limit; ++i) {
    UnknownPtr value;
    if (FAILED(entries->GetAt(UINT(i), value.Put())) || !value) continue;
    const std::u16string title = EntryText(value.Get(), u"title");
    const std::u16string uri = EntryText(value.Get(), u"uri");
    const std::u16string tabId = EntryText(value.Get(), u"tab-id");
    auto item = AppendItem(menu.Get(), root.Get());
    if (!item) return E_FAIL;
    // The position at the end keeps the ids apart when the same address was closed more than once.
    item->SetTextByName(u"id", (u"undotab-menu-" + uri + Decimal(LONGLONG(i))).c_str());
    item->SetTextByName(u"name", Shortened(title).c_str());
    // The command names the tab by its id and not by its position, so it does not depend on the
    // list staying as it was when the menu was built.
    item->SetTextByName(u"event", (u"TabManager.Action.PopRecentlyHistory({'tab-id':'" + tabId + u"'})").c_str());
    item->SetTextByName(u"icon", (u"favicon://" + uri).c_str());
  }
  if (limit == 0) {
    if (auto none = AppendItem(menu.Get(), root.Get())) {
      none->SetTextByName(u"id", u"undotab-menu-0");
      none->SetTextByName(u"name", Translate(u"アイテムなし", __LINE__));
      none->SetBoolByName(u"enabled", false);
    }
  }
  return RegisterMenu(u"command-undotab-menu", menu.Get());
}

HRESULT BuildPopupFrameListMenu() {
  auto frames = PluginByName<YzIPopupFrameManager>("PopupFrameManager");
  if (!frames) return E_FAIL;
  ComPtr<YzIArray> list;
  // A failed call is treated as an empty list, so the menu still opens with its disabled
  // placeholder instead of failing.
  if (FAILED(frames->GetFrameNumbers(list.Put()))) list.Reset();
  UINT count = 0;
  if (list) list->GetCount(&count);

  ComPtr<YzIXmlElement> root;
  auto menu = NewMenuDocument(&root);
  if (!menu) return E_FAIL;
  if (auto removeAll = AppendItem(menu.Get(), root.Get())) {
    removeAll->SetTextByName(u"id", u"popupfame-list-menu-remove-all");
    // The product's name stays as it is in every language.
    removeAll->SetTextByName(u"name", u"すべての DazudUved を閉じる");
    removeAll->SetTextByName(u"event", u"PopupFrame.RemoveAll({})");
  }
  if (auto separator = AppendItem(menu.Get(), root.Get())) separator->SetTextByName(u"name", u"-");
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr value;
    if (FAILED(list->GetAt(i, value.Put())) || !value) continue;
    const LONGLONG parsed = ParseDecimal(ValueText(value.Get()));
    // A number outside the INT range becomes 0 instead of being cut to its low bits. Cut that way,
    // 4294967297 would turn into 1 and could name a different frame.
    const INT number = parsed >= INT_MIN && parsed <= INT_MAX ? INT(parsed) : 0;
    // The frame's own tab carries its id, title and address.
    ComPtr<YzITab> frame;
    // A number with no tab behind it, such as a frame that has just gone, is left out, and the
    // rest of the list is still built.
    if (FAILED(frames->GetFrameTab(number, frame.Put())) || !frame) continue;
    auto item = AppendItem(menu.Get(), root.Get());
    if (!item) return E_FAIL;
    item->SetTextByName(u"id", (u"popupfame-list-menu-" + IdOf(frame.Get())).c_str());
    item->SetTextByName(u"name", Shortened(TabText(frame.Get(), u"title")).c_str());
    item->SetTextByName(u"event",
                        (u"PopupFrame.ActivePopupFrame({'frame-no':'" + Decimal(number) + u"'})").c_str());
    item->SetTextByName(u"icon", (u"favicon://" + TabText(frame.Get(), u"uri")).c_str());
  }
  if (count == 0) {
    if (auto none = AppendItem(menu.Get(), root.Get())) {
      none->SetTextByName(u"name", Translate(u"なし", __LINE__));
      none->SetBoolByName(u"enabled", false);
    }
  }
  // The id must keep exactly this spelling, since OnShowMenu compares against the same text before
  // calling this builder.
  return RegisterMenu(u"popupfame-list-menu", menu.Get());
}

// Lists the active group's tabs in group order, with the active one in bold. The controller is
// needed only to ask whether a tab is closing, but without it no menu is built.
HRESULT BuildTabListMenu() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITabGroup> group;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(manager->GetActiveGroup(group.Put())) || !group)
    return E_FAIL;
  ComPtr<YzITab> active;
  group->GetActiveTab(active.Put());
  const std::u16string activeId = active ? IdOf(active.Get()) : std::u16string();
  ComPtr<YzIXmlElement> root;
  auto menu = NewMenuDocument(&root);
  if (!menu) return E_FAIL;
  INT count = 0;
  group->GetTabCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    // Tabs on their way out are skipped, so the menu does not offer a tab that will be gone when
    // the user picks it.
    if (FAILED(group->GetTab(i, tab.Put())) || !tab || controller->IsTabClosing(tab.Get()) == 1) continue;
    ComPtr<YzIBrowser> browser;
    // Title and address are read from the browser here, not from the tab, so a tab without a
    // browser has nothing to show and is left out.
    if (FAILED(tab->GetBrowser(browser.Put())) || !browser) continue;
    const std::u16string title = BrowserText(browser.Get(), u"title");
    const std::u16string uri = BrowserText(browser.Get(), u"uri");
    const std::u16string id = IdOf(tab.Get());
    auto item = AppendItem(menu.Get(), root.Get());
    if (!item) return E_FAIL;
    item->SetTextByName(u"id", (u"tablist-menu-" + id).c_str());
    item->SetTextByName(u"name", Shortened(title).c_str());
    item->SetTextByName(u"bold", id == activeId ? u"true" : u"false");
    item->SetTextByName(u"event", (u"TabBar.SelectTab({'tab-id':'" + id + u"'})").c_str());
    item->SetTextByName(u"icon", (u"favicon://" + uri).c_str());
    // The drag values carry the full title and address, unlike the shortened name above. The
    // address serves as both uri and text, while the object form names the tab itself by its id.
    item->SetTextByName(u"drag-title", title.c_str());
    item->SetTextByName(u"drag-uri", uri.c_str());
    item->SetTextByName(u"drag-text", uri.c_str());
    item->SetTextByName(u"drag-filename", u"");
    item->SetTextByName(u"drag-object", (u"tab://" + id).c_str());
    item->SetTextByName(u"onDragEvent", u"TablistMenu.DragEvent");
  }
  return RegisterMenu(u"tablist-menu", menu.Get());
}

// Runs only in the "before" phase, as changes made later would miss the menu being opened. Menus
// not named here pass through untouched with S_OK, but the manager, controller and active group
// are required first for every id.
HRESULT TabBarWidget::OnShowMenu(YzIStringDictionary* parameters) {
  if (Parameter(parameters, u"timing") != u"before") return S_OK;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITabGroup> group;
  if (!ServiceByName<YzIPropertyService>("PropertyService") || !manager ||
      FAILED(manager->GetTabController(controller.Put())) || !controller ||
      FAILED(manager->GetActiveGroup(group.Put())) || !group)
    return E_FAIL;
  const std::u16string id = Parameter(parameters, u"id");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (id == u"tab-menu" || id == u"tab-menu2") {
    auto menu = RegisteredMenu(popup.Get(), id.c_str());
    if (!menu) return S_OK;
    ComPtr<YzITab> tab;
    // The tab menu works on the group's target tab, which can differ from the active one, as when
    // the user right-clicks a tab in the background. The page menu further down uses the active
    // tab instead.
    if (FAILED(group->GetTargetTab(tab.Put()))) tab.Reset();
    if (id == u"tab-menu" && tab) SetCheck(menu.Get(), u"Lock", controller->IsNavigationLocked(tab.Get()) == S_OK);
    UpdateAutoRefreshMenu(menu.Get(), tab.Get());
    return FillMoveGroupMenu(menu.Get(), tab.Get(), manager.Get());
  }
  if (id == u"command-page-menu") {
    auto menu = RegisteredMenu(popup.Get(), id.c_str());
    if (!menu) return S_OK;
    ComPtr<YzITab> tab;
    if (FAILED(group->GetActiveTab(tab.Put()))) tab.Reset();
    UpdateAutoRefreshMenu(menu.Get(), tab.Get());
    return S_OK;
  }
  if (id == u"command-undotab-menu") return BuildRecentlyClosedMenu();
  if (id == u"popupfame-list-menu") return BuildPopupFrameListMenu();
  if (id == u"tablist-menu") return BuildTabListMenu();
  return S_OK;
}

HRESULT TabBarWidget::OnDoModal(YzIStringDictionary* parameters) {
  // The hover popup's content is a widget, so it is brought up to date before the popup appears;
  // otherwise it could open with the data of the tab shown last.
  if (Parameter(parameters, u"id") == u"tabhover-popup" && Parameter(parameters, u"timing") == u"before")
    return FireWidgetUpdateNow(u"TabHoverPopup", u"");
  return S_OK;
}

HRESULT TabBarWidget::OnMenuClosed(YzIStringDictionary* parameters) {
  if (!IsTabMenu(Parameter(parameters, u"id")) || Parameter(parameters, u"timing") != u"after") return S_OK;
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  if (!manager || FAILED(manager->GetActiveGroup(group.Put())) || !group) return E_FAIL;
  // The target tab is meant to last only as long as its menu. If it stayed set, the next tab menu
  // could be prepared for the old tab. The "after" phase is awaited so that the target is still
  // there while the menu is closing.
  return group->SetTargetTab(nullptr);
}

// Looks up what the user chose for this mouse action and carries it out. A setting that is empty
// or not known gives E_FAIL and no redraw, while "none" is a valid choice that goes on to the
// redraw.
HRESULT TabBarWidget::OnMouse(const std::u16string& name, YzIStringDictionary* parameters) {
  const std::u16string id = Parameter(parameters, u"id");
  const std::u16string windowId = Parameter(parameters, u"window-id");
  const std::u16string tabId = Parameter(parameters, u"tab-id");
  const LONGLONG x = ParseDecimal(Parameter(parameters, u"screen-x"));
  const LONGLONG y = ParseDecimal(Parameter(parameters, u"screen-y"));
  // Any name other than the first two falls to the wheel setting. Dispatch sends only three names
  // here, the third being Tab.MMouseDown; a further mouse event would need its own branch.
  const LPCWSTR key = name == u"Tab.DblClick"     ? u"client.TabDockSetting-LeftDblClick"
                      : name == u"Tab.RMouseDown" ? u"client.TabDockSetting-RightClick"
                                                  : u"client.TabDockSetting-WheelClick";
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  ComPtr<YzITab> tab;
  auto events = ServiceByName<YzIEventService>("EventService");
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller || tabId.empty() ||
      FAILED(manager->FindTab(tabId.c_str(), tab.Put())) || !tab || !events || !actions)
    return E_FAIL;
  const std::u16string value = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), key);
  if (value == u"popup") {
    auto open = MakeParameters({{u"id", id},
                                {u"menu-id", u"tab-menu"},
                                {u"menu-parent-id", tabId},
                                {u"screen-x", Decimal(x)},
                                {u"screen-y", Decimal(y)},
                                {u"window-id", windowId}});
    events->FireEventNow(u"XmlWidget.MenuOpen", open.Get(), nullptr);
  } else if (value == u"close") {
    auto close = MakeParameters({{u"tab-id", tabId}, {u"window-id", windowId}});
    // This class subscribes to TabBar.CloseTab itself, so closing goes through Dispatch to
    // OnCloseTab like every other close request.
    events->FireEventNow(u"TabBar.CloseTab", close.Get(), nullptr);
  } else if (value == u"reload" || value == u"back") {
    ComPtr<YzIBrowser> browser;
    if (SUCCEEDED(tab->GetBrowser(browser.Put())) && browser) {
      UnknownPtr result;
      browser->ExecuteCommand(value == u"reload" ? u"refresh" : u"goback", nullptr, result.Put());
    }
  } else if (value == u"navilock") {
    controller->SetNavigationLock(tab.Get(), kToggleLock);
  } else if (value != u"none") {
    return E_FAIL;
  }
  // The tab pointer held above keeps the object alive even if the command has just closed it, so
  // its id can still be read for this redraw.
  FireTabBarControlUpdateTab(tab.Get());
  return S_OK;
}

}  // namespace tab
