// The main window's menu sources: the view, title and page menus registered with the popup
// plug-in while the widget tree is built, and the tab-group menu built afresh before it opens.
#include <string>

#include "ClientSettings.h"
#include "ClientWidgetFactory.h"
#include "MenuDocuments.h"
#include "TabModelAccess.h"
#include "core_library/ReservedNames.h"
#include "core_library/TabGroupColors.h"
#include "core_library/TextTranslation.h"

namespace client {

namespace {

constexpr char16_t kPanelViewMenu[] = u"panel-view-menu";
constexpr char16_t kTabGroupMenu[] = u"tabgroup-popup-menu";

#define TR(text, line) TranslateText(text, "ClientWidgetFactory", line)

struct MenuItem {
  const char16_t* id = nullptr;
  std::u16string name;
  bool enabled = true;
  bool check = false;
  const char16_t* icon = nullptr;
  std::u16string event;
};

// A new last "item" under the parent. A separator ("-") carries neither event nor check mark.
void AppendMenuItem(YzIXmlDocument* document, YzIXmlElement* parent, const MenuItem& item) {
  ComPtr<YzIXmlElement> end, element;
  if (FAILED(document->GetEndMarker(end.Put())) || FAILED(document->CreateElement(parent, end.Get(), element.Put())) ||
      !element)
    return;
  element->SetText(widget_access::kTagName, u"item");
  if (item.id) element->SetTextByName(u"id", item.id);
  if (item.icon) element->SetTextByName(u"icon", item.icon);
  element->SetTextByName(u"name", item.name.c_str());
  if (item.name != u"-") {
    if (!item.event.empty()) element->SetTextByName(u"event", item.event.c_str());
    if (item.check) element->SetBoolByName(u"check", true);
  }
  element->SetBoolByName(u"enabled", item.enabled);
}

std::u16string GroupText(YzITabGroup* group, bool id) {
  ComPtr<YzIString> text;
  const HRESULT hr = id ? group->GetId(text.Put()) : group->GetProperty(u"title", text.Put());
  return SUCCEEDED(hr) ? GetStdStringFromInterface(text.Get(), u"") : std::u16string();
}

bool IsPrivate(YzITabGroup* group) {
  ComPtr<YzIString> text;
  return SUCCEEDED(group->GetProperty(u"private", text.Put())) && GetStdStringFromInterface(text.Get(), u"") == u"true";
}

}  // namespace

void ClientWidgetFactory::LoadMenus() {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!popup) return;
  ComPtr<YzIXmlDocument> panelMenu = LoadDocument(u"menu://Panel/PanelViewMenu.xml");
  ComPtr<YzIXmlElement> panelRoot = widget_access::Root(panelMenu.Get());
  popup->RemoveMenuSource(kPanelViewMenu);
  if (panelMenu) popup->SetMenuSource(kPanelViewMenu, panelMenu.Get());
  LoadMenuIfMissing(u"menubar-view-menu", u"menu://toolbar/MenuBar/MenuBarViewMenu.xml");
  CopyToolbarItems(u"menubar-view-menu", panelRoot.Get());
  LoadMenuIfMissing(u"title-menu", u"menu://TitleMenu.xml");
  CopyToolbarItems(u"title-menu", panelRoot.Get());
  // Help is the build's own site: greyed where that site cannot be reached.
  if (!IsVendorSiteReachable()) {
    ComPtr<YzIXmlDocument> title = RegisteredMenu(popup.Get(), u"title-menu");
    if (ComPtr<YzIXmlElement> help = widget_access::FindElement(title.Get(), u"title-menu-help"))
      help->SetBoolByName(u"enabled", false);
  }
  LoadMenuIfMissing(u"command-page-menu", u"menu://PageMenu.xml");
}

void ClientWidgetFactory::LoadMenuIfMissing(const char16_t* menuId, const char16_t* address) {
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  UnknownPtr registered;
  if (!popup || SUCCEEDED(popup->GetMenuSource(menuId, registered.Put()))) return;
  // A menu file that cannot be read still gives a document, without items, and is registered.
  if (ComPtr<YzIXmlDocument> menu = LoadDocument(address)) popup->SetMenuSource(menuId, menu.Get());
}

void ClientWidgetFactory::CopyToolbarItems(const char16_t* menuId, YzIXmlElement* sourceRoot) {
  ComPtr<YzIXmlDocument> menu = RegisteredMenu(PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup").Get(), menuId);
  ComPtr<YzIXmlElement> toolbar = widget_access::FindElement(menu.Get(), u"Toolbar");
  ComPtr<YzIXmlElement> end;
  if (!toolbar || FAILED(menu->GetEndMarker(end.Put())) || !end) return;
  RemoveAllChildren(menu.Get(), toolbar.Get());
  if (sourceRoot) widget_access::CopyChildren(menu.Get(), toolbar.Get(), sourceRoot);
}

void ClientWidgetFactory::BuildTabGroupMenu() {
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIXmlDocument> menu;
  if (!xml || FAILED(xml->CreateDocument(u"", menu.Put())) || !menu) return;
  ComPtr<YzIXmlElement> root = widget_access::Root(menu.Get());
  if (!root) return;
  root->SetText(widget_access::kTagName, u"menu");

  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return;
  ComPtr<YzITabGroup> current, defaultGroup;
  if (!TabControllerOf(tabs.Get()) || FAILED(tabs->GetCurrentGroupOrFirst(current.Put())) || !current ||
      FAILED(tabs->GetDefaultGroup(defaultGroup.Put())) || !defaultGroup)
    return;
  const std::u16string currentId = GroupText(current.Get(), true);
  const bool currentPrivate = IsPrivate(current.Get());

  INT count = 0;
  tabs->GetGroupCount(&count);
  bool otherPublicGroup = false;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITabGroup> group;
    if (FAILED(tabs->GetGroup(i, group.Put())) || !group) continue;
    const std::u16string id = GroupText(group.Get(), true);
    std::u16string title = GroupText(group.Get(), false);
    if (title.empty()) title = GetTabGroupColorName(i);
    AppendMenuItem(menu.Get(), root.Get(),
                   {nullptr, title, true, id == currentId, nullptr,
                    u"TabGroupBar.SelectGroup({'group-id':'" + id + u"'})"});
    if (!otherPublicGroup && id != currentId && !IsPrivate(group.Get())) otherPublicGroup = true;
  }

  const MenuItem fixed[] = {
      {nullptr, u"-"},
      {nullptr, TR(u"グループ名の変更", 390), true, false, nullptr, u"TabGroupBar.Rename"},
      {nullptr, TR(u"ブックマークとして保存", 391), otherPublicGroup, currentPrivate, nullptr, u"TabGroupBar.AddToBookmark"},
      {nullptr, TR(u"すべてのタブを更新", 392), otherPublicGroup, currentPrivate, nullptr, u"TabGroupBar.RefreshAll"},
      {nullptr, u"-"},
      {nullptr, TR(u"プライベートブラウズ", 394), otherPublicGroup, currentPrivate, nullptr, u"TabGroupBar.TogglePrivate"},
      {nullptr, u"-"},
      {nullptr, TR(u"すべてのタブを閉じる", 396), true, false, nullptr, u"TabGroupBar.CloseAllTab"},
  };
  for (const MenuItem& item : fixed) AppendMenuItem(menu.Get(), root.Get(), item);

  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!popup) return;
  popup->RemoveMenuSource(kTabGroupMenu);
  popup->SetMenuSource(kTabGroupMenu, menu.Get());
}

}  // namespace client
