/*
 * Builds the popup menu for the items that did not fit on a bar. BuildChevronMenu gathers the
 * services and a new document, then has AddEntry append one entry per hidden item; items that open
 * a menu of their own go on to FillSubmenu. The document is registered with the popup as the last
 * step, so a failure on the way leaves the earlier registration untouched.
 */
#include "ChevronMenu.h"

#include "ToolBarSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace toolbar {
namespace {

// Borrowed pointers: the owners are locals of BuildChevronMenu, so this must not be kept beyond
// that call.
struct MenuContext {
  YzIPropertyService* properties;
  YzIXmlWidgetPopup* popup;
  YzIXmlDocument* document;
  YzIXmlElement* root;
  int maxWidth;
};

void SetText(YzIXmlElement* element, const char16_t* name, const std::u16string& text) {
  element->SetTextByName(name, text.c_str());
}

// Copies the registered menu's entries under the folder entry, asking its owner first.
void FillSubmenu(const MenuContext& menu, YzIXmlElement* entry, YzIXmlElement* item) {
  const std::u16string menuId = ItemText(item, u"menu-id");
  // An item's "menu-id" wins; "combo-menu-id" counts when the first is empty.
  const std::u16string submenuId = menuId.empty() ? ItemText(item, u"combo-menu-id") : menuId;
  entry->SetText(0, u"folder");
  // Fired with true before the lookup and with false after it. The first must precede
  // GetMenuSource, or a menu that its owner fills on demand would be read too early.
  FireToolBarEvent(u"BasicToolBar.OnGetMenu", submenuId, true);
  UnknownPtr source;
  if (FAILED(menu.popup->GetMenuSource(submenuId.c_str(), source.Put()))) source.Reset();
  FireToolBarEvent(u"BasicToolBar.OnGetMenu", submenuId, false);
  ComPtr<YzIXmlDocument> registered = source ? source.As<YzIXmlDocument>() : ComPtr<YzIXmlDocument>();
  ComPtr<YzIXmlElement> registeredRoot;
  if (registered && SUCCEEDED(registered->GetRoot(registeredRoot.Put())) && registeredRoot) {
    ComPtr<YzIXmlElement> end;
    // Each copy goes in before the end marker, which keeps the entries in their registered order.
    menu.document->GetEndMarker(end.Put());
    const int count = CountChildren(registeredRoot.Get());
    for (int i = 0; i < count; ++i) {
      ComPtr<YzIXmlElement> copied;
      menu.document->CopyElement(entry, end.Get(), ChildAt(registeredRoot.Get(), i).Get(), copied.Put());
    }
    return;
  }
  // Without a registered menu the folder can be marked as delayed under the item's "delay-id";
  // with neither it stays empty.
  const std::u16string delayId = ItemText(item, u"delay-id");
  if (!delayId.empty()) {
    SetText(entry, u"id", delayId);
    entry->SetBoolByName(u"delay", true);
  }
}

// One entry for the item at `index`; false when the menu must be abandoned.
bool AddEntry(const MenuContext& menu, const std::u16string& menuId, YzIXmlElement* item, int index) {
  const std::u16string kind = TagOf(item);
  const std::u16string source = ItemText(item, u"text");
  std::u16string text = source.empty() ? source : TranslateText(source.c_str(), "BasicToolBarManager.cpp", 671);
  const std::u16string tooltip = ItemText(item, u"tooltip");
  // An item that shows just an icon on the bar takes its tooltip as the entry's name.
  if (text.empty() && !tooltip.empty()) text = tooltip;

  ComPtr<YzIXmlElement> entry = AppendElement(menu.document, menu.root);
  // An entry that cannot be created is left out and the rest of the menu goes on.
  if (!entry) return true;
  // The number is the item's position on the bar, not in the menu: with 7 items visible the first
  // entry ends in "-7".
  SetText(entry.Get(), u"id", FormatString(u"%s-%d", menuId.c_str(), index).GetString());
  entry->SetBoolByName(u"enabled", ItemBool(item, u"enabled", true));
  const std::u16string propertyId = ItemText(item, u"enabled-property-id");
  // A property, when named, overrides the plain "enabled" written above: the entry is enabled if
  // the property's text equals "enabled-property-value", or "true" when the item gives none.
  if (!propertyId.empty()) {
    if (!menu.properties) return false;
    entry->SetBoolByName(u"enabled", ReadSettingText(menu.properties, propertyId.c_str()) ==
                                         ItemText(item, u"enabled-property-value", u"true"));
  }
  // Returns before names, icons and commands are written, since a separator is marked by the name
  // "-".
  if (kind == u"separator") {
    entry->SetText(0, u"item");
    SetText(entry.Get(), u"name", u"-");
    return true;
  }
  const std::u16string dragIcon = ItemText(item, u"drag-icon-src");
  // Any one of the three drag values makes the entry draggable; its drag picture falls back to the
  // item's own icon.
  if (!ItemText(item, u"drag-uri").empty() || !ItemText(item, u"drag-text").empty() ||
      !ItemText(item, u"drag-object").empty()) {
    SetText(entry.Get(), u"drag-icon-src", dragIcon.empty() ? ItemText(item, u"icon-src-id") : dragIcon);
    entry->SetSizeByName(u"drag-icon-offsett", -8, -8);
    SetText(entry.Get(), u"drag-icon-size", ItemText(item, u"drag-icon-size"));
    SetText(entry.Get(), u"drag-icon-src-rect", ItemText(item, u"drag-icon-src-rect"));
  }
  for (const char16_t* name : {u"drag-title", u"drag-uri", u"drag-text", u"drag-object"})
    SetText(entry.Get(), name, ItemText(item, name));
  SetText(entry.Get(), u"name", EllipsizeTextToWidth(CStringW(text.c_str()), menu.maxWidth).GetString());
  SetText(entry.Get(), u"icon", dragIcon);
  // An entry with neither menu id is a command, run by both events below; one with either becomes
  // a folder.
  if (ItemText(item, u"menu-id").empty() && ItemText(item, u"combo-menu-id").empty()) {
    entry->SetText(0, u"item");
    const std::u16string command = ItemText(item, u"mouse-up");
    SetText(entry.Get(), u"event", command);
    SetText(entry.Get(), u"event-mbutton", command);
    if (kind == u"togglebutton" && ItemBool(item, u"check", false)) {
      entry->SetBoolByName(u"check", true);
      entry->SetBoolByName(u"bold", true);
    }
    return true;
  }
  FillSubmenu(menu, entry.Get(), item);
  return true;
}

}  // namespace

HRESULT BuildChevronMenu(const std::u16string& menuId, YzIXmlElement* root, int first) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!properties || !popup || !xml) return E_FAIL;
  // The limit for each entry's text, 100 when the setting is absent.
  const int maxWidth = int(ReadSettingNumber(properties.Get(), u"client.ClientSetting-MaxMenuWidth", 100));
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> menuRoot;
  if (FAILED(xml->CreateDocument(u"", document.Put())) || !document || FAILED(document->GetRoot(menuRoot.Put())) ||
      !menuRoot)
    return E_FAIL;
  menuRoot->SetText(0, u"menu");
  const MenuContext menu{properties.Get(), popup.Get(), document.Get(), menuRoot.Get(), maxWidth};
  const int count = CountChildren(root);
  // Starts at the first hidden item and passes the bar's own index on. If `first` is not below the
  // count, an empty menu is registered.
  for (int i = first; i < count; ++i) {
    if (!AddEntry(menu, menuId, ChildAt(root, i).Get(), i)) return E_FAIL;
  }
  menuRoot->SetBoolByName(u"display-mode-tile",
                          ReadSettingText(properties.Get(), u"client.ClientSetting-MenuDisplayMethod") == u"tiled");
  return popup->SetMenuSource(menuId.c_str(), document.Get());
}

}  // namespace toolbar
