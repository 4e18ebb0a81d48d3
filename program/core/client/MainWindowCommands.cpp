// The commands of the main window's widgets: action buttons and menu items run their actions,
// the tab-group bar its group operations, the tool-bar line opens the panel view menu, and the
// title, page and tab-group menus are filled just before they open.
#include <string>

#include "ClientSettings.h"
#include "ClientWidgetFactory.h"
#include "MenuDocuments.h"
#include "PopupSupport.h"
#include "TabModelAccess.h"
#include "TitleMenuBuilders.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"

namespace client {

namespace {

constexpr char16_t kTitleMenu[] = u"title-menu";
constexpr char16_t kPageMenu[] = u"command-page-menu";
constexpr char16_t kBookmarksMenu[] = u"MenuBarWidget.Favorite.Popup-menu";

// The title-menu entries that need the bookmark store.
constexpr const char16_t* kBookmarkEntries[] = {u"bookmark-add", u"ombrixpass-sync-start", u"data-import",
                                                u"data-recovery", u"customize", u"command-pass-menu"};

std::u16string GroupId(YzITabGroup* group) {
  ComPtr<YzIString> id;
  if (!group || FAILED(group->GetId(id.Put()))) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

// Appends deep copies of the children of the menu's root as the last children of the target.
void CopyMenuItems(YzIXmlElement* target, const char16_t* menuId) {
  ComPtr<YzIXmlDocument> source = RegisteredMenu(PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup").Get(), menuId);
  ComPtr<YzIXmlElement> root = widget_access::Root(source.Get());
  ComPtr<YzIXmlDocument> document;
  if (!root || !target || FAILED(target->GetDocument(document.Put())) || !document) return;
  widget_access::CopyChildren(document.Get(), target, root.Get());
}

// Checks the items of the sub-menu whose "value" is the page's current value of the property.
void MarkCheckedItems(YzIBrowser* browser, YzIXmlDocument* menu, const char16_t* name) {
  UnknownPtr value;
  if (FAILED(browser->GetProperty(name, value.Put()))) value.Reset();
  const std::u16string current = CStringToStdString(ValueToCString(RefHolder::Create(value.Detach()), CStringW()));
  ComPtr<YzIXmlElement> subMenu = widget_access::FindElement(menu, name);
  for (int i = 0, n = widget_access::ChildCount(subMenu.Get()); i < n; ++i) {
    ComPtr<YzIXmlElement> item = widget_access::Child(subMenu.Get(), i);
    if (!item) continue;
    const std::u16string itemValue = widget_access::OwnTextByName(item.Get(), u"value");
    item->SetTextByName(u"property-mode", u"check");
    item->SetBoolByName(u"check", itemValue == current);
  }
}

}  // namespace

HRESULT ClientWidgetFactory::OnActionButtonDoAction(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return E_FAIL;
  const std::u16string actionId = DictionaryText(parameters.Get(), u"action-id");
  if (actionId.empty()) return S_OK;
  auto arguments = YziStringDictionary::Create();
  if (!arguments) return S_OK;
  arguments->SetValue(u"button-id", DictionaryText(parameters.Get(), u"button-id").c_str());
  actions->ExecuteAction(actionId.c_str(), arguments.Get());
  return S_OK;
}

HRESULT ClientWidgetFactory::OnMenuDo(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return S_OK;
  // The action gets the item's whole parameter set, "action" included.
  actions->ExecuteAction(DictionaryText(parameters.Get(), u"action").c_str(), parameters.Get());
  return S_OK;
}

HRESULT ClientWidgetFactory::OnTabGroupBarAction(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return E_FAIL;
  ComPtr<YzITabController> controller = TabControllerOf(tabs.Get());
  if (!controller) return E_FAIL;
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;

  const std::u16string groupId = DictionaryText(parameters.Get(), u"group-id");
  ComPtr<YzITabGroup> group;
  if (FAILED(tabs->FindGroup(groupId.c_str(), group.Put())) || !group) {
    group.Reset();
    if (FAILED(tabs->GetTargetGroup(group.Put()))) group.Reset();
  }
  if (!group) return E_FAIL;

  const std::u16string id = eventId;
  if (id == u"TabGroupBar.SelectGroup") {
    tabs->SetCurrentGroup(group.Get());
    popup::SendWidgetUpdate(u"BrowserAreaWidget", u"MainWindow");
  } else if (id == u"TabGroupBar.CloseAllTab") {
    tabs->SetTargetGroup(group.Get());
    controller->CloseAllTab();
    tabs->SetTargetGroup(nullptr);
  } else if (id == u"TabGroupBar.Rename") {
    controller->RenameGroup(group.Get());
  } else if (id == u"TabGroupBar.RefreshAll") {
    ComPtr<YzITabGroup> current;
    if (FAILED(tabs->GetCurrentGroupOrFirst(current.Put())) || !current) return E_FAIL;
    if (GroupId(group.Get()) == GroupId(current.Get())) {
      if (auto actions = PluginByName<YzIActionManager>("ActionManager"))
        actions->ExecuteAction(u"RefreshAll", nullptr);
    } else {
      // The tabs of a group in the background load again when they are next shown.
      INT count = 0;
      group->GetTabCount(&count);
      for (INT i = 0; i < count; ++i) {
        ComPtr<YzITab> tab;
        if (SUCCEEDED(group->GetTab(i, tab.Put())) && tab) controller->SuspendTab(tab.Get());
      }
    }
  } else if (id == u"TabGroupBar.AddToBookmark") {
    controller->AddGroupToBookmarks(group.Get());
  }
  return S_OK;
}

HRESULT ClientWidgetFactory::OnPopupShowMenu(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  if (!parameters) return E_INVALIDARG;
  if (DictionaryText(parameters.Get(), u"timing") != u"before") return S_OK;
  const std::u16string id = DictionaryText(parameters.Get(), u"id");
  if (id == u"tabgroup-popup-menu") {
    BuildTabGroupMenu();
  } else if (id == kTitleMenu) {
    return FillTitleMenu();
  } else if (id == kPageMenu) {
    return FillPageMenu();
  }
  return S_OK;
}

HRESULT ClientWidgetFactory::OnRebarLineShowMenu(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = EventParameters(event);
  auto events = ServiceByName<YzIEventService>("EventService");
  auto request = YziStringDictionary::Create();
  if (!events || !request) return S_OK;
  request->SetValue(u"window-id", DictionaryText(parameters.Get(), u"window-id").c_str());
  request->SetValue(u"menu-id", u"panel-view-menu");
  request->SetValue(u"menu-parent-id", u"tabhover-popup");
  request->SetValue(u"menu-owner-id", u"");
  request->SetValue(u"screen-x", DictionaryText(parameters.Get(), u"screen-x").c_str());
  request->SetValue(u"screen-y", DictionaryText(parameters.Get(), u"screen-y").c_str());
  events->FireEventNow(u"XmlWidget.MenuOpen", request.Get(), nullptr);
  return S_OK;
}

HRESULT ClientWidgetFactory::FillTitleMenu() {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  ComPtr<YzIXmlDocument> menu = RegisteredMenu(popup.Get(), kTitleMenu);
  if (!menu) return E_FAIL;
  const TitleMenuBuilders& builders = GetTitleMenuBuilders();
  ComPtr<YzIXmlElement> sync = widget_access::FindElement(menu.Get(), u"title-menu-sync");
  if (!sync) return E_FAIL;
  RemoveAllChildren(menu.Get(), sync.Get());
  if (builders.accountSyncItems) builders.accountSyncItems(sync.Get());
  ComPtr<YzIXmlElement> favorites = widget_access::FindElement(menu.Get(), u"title-menu-favorite");
  if (!favorites) return E_FAIL;

  // The bookmark part is rebuilt only after the store or the bookmark mode changed.
  if (favoritesMenuStale_) {
    favoritesMenuStale_ = false;
    RemoveAllChildren(menu.Get(), favorites.Get());
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    const std::u16string mode =
        properties ? ReadSettingText(properties.Get(), u"client.ClientSetting-BookmarkManagementMode") : u"folder";
    if (mode == u"folder") {
      if (!widget_access::Root(menu.Get())) return E_FAIL;
      if (builders.bookmarkFolderItems) builders.bookmarkFolderItems(favorites.Get());
    } else if (mode == u"ombrixfs") {
      if (builders.bookmarksMenu) builders.bookmarksMenu();
      CopyMenuItems(favorites.Get(), kBookmarksMenu);
    }
  }

  const bool available = IsBookmarkManagerAvailable();
  for (const char16_t* id : kBookmarkEntries) {
    if (ComPtr<YzIXmlElement> entry = widget_access::FindElement(menu.Get(), id))
      entry->SetBoolByName(u"enabled", available);
  }
  // Registered again so that the popup shows the changed document.
  popup->RemoveMenuSource(kTitleMenu);
  popup->SetMenuSource(kTitleMenu, menu.Get());
  return S_OK;
}

HRESULT ClientWidgetFactory::FillPageMenu() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put())) || !browser)
    return E_FAIL;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  ComPtr<YzIXmlDocument> menu = RegisteredMenu(popup.Get(), kPageMenu);
  if (!menu) return E_FAIL;
  for (const char16_t* name : {u"font-size", u"zoom-ratio", u"encode"}) MarkCheckedItems(browser.Get(), menu.Get(), name);
  popup->SetMenuSource(kPageMenu, menu.Get());
  return S_OK;
}

}  // namespace client
