/*
 * Registers the menu bar and its pull-down menus from XML resources, then works from events alone.
 * A "MenuBarWidget.Selected" event goes to OnSelected, which opens an address, fires another event
 * or passes the action on to ActionManager. An event about a menu being shown goes to OnShowMenu,
 * which fetches the registered document by menu id, edits it in place and registers it again. The
 * favourites take a longer path: bookmark events only set favoritesDirty_, and RefreshFavoriteMenu
 * reads and clears it at the next opening. The menu ids and element ids written here must match
 * those in the XML resources and the builders' output.
 */
#include "MenuBarWidget.h"

#include <initializer_list>

#include "NavigationSupport.h"
#include "TabModelSupport.h"
#include "TitleMenuBuilders.h"
#include "ToolBarSupport.h"
#include "account/AccountSyncMenu.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace toolbar {
namespace {

// Compared with the "Engine" parameter as plain text, letter case and braces included, so the same
// GUID spelled differently matches neither constant.
constexpr char16_t kTridentEngine[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
constexpr char16_t kChromiumEngine[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
constexpr char16_t kFavoriteMenu[] = u"MenuBarWidget.Favorite.Popup-menu";
constexpr char16_t kPassMenu[] = u"MenuBarWidget.Pass.Popup-menu";

// Pairs the id a menu is registered under with the resource it is read from. OnShowMenu tests for
// some of these ids by literal text, so renaming one here means changing it there too.
struct MenuResource {
  const char16_t* menuId;
  const char16_t* address;
};
constexpr MenuResource kPullDownMenus[] = {
    {u"menubar-file-menu", u"menu://toolbar/MenuBar/MenuBarFileMenu.xml"},
    {u"menubar-edit-menu", u"menu://toolbar/MenuBar/MenuBarEditMenu.xml"},
    {u"menubar-tool-menu", u"menu://toolbar/MenuBar/MenuBarToolMenu.xml"},
    {u"menubar-group-menu", u"menu://toolbar/MenuBar/MenuBarGroupMenu.xml"},
    {u"menubar-help-menu", u"menu://toolbar/MenuBar/MenuBarHelpMenu.xml"},
};

// The resource's file parsed; a file that is missing or not well formed gives what the parse
// kept, or no document at all.
ComPtr<YzIXmlDocument> ParseResource(YzIGraphicResourceService* resources, YzIXmlService* xml, const char16_t* address) {
  // When the path lookup fails or gives an empty path, the text stays empty and is still passed to
  // CreateDocument, whose result alone decides what the caller gets.
  ComPtr<YzIString> path;
  std::u16string text;
  if (SUCCEEDED(resources->GetResourcePath(address, path.Put(), 0)) && path) {
    const std::u16string file = GetStdStringFromInterface(path.Get(), u"");
    if (!file.empty()) text = ReadUtf8TextFile(file.c_str());
  }
  ComPtr<YzIXmlDocument> document;
  xml->CreateDocument(text.c_str(), document.Put());
  return document;
}

// Accepts a null popup, so callers pass a plug-in lookup unchecked. A non-empty result proves the
// popup was there, which is why they go on to use it without another test.
ComPtr<YzIXmlDocument> MenuOf(YzIXmlWidgetPopup* popup, const char16_t* menuId) {
  ComPtr<IUnknown> source;
  if (!popup || FAILED(popup->GetMenuSource(menuId, source.Put())) || !source) return {};
  return source.As<YzIXmlDocument>();
}

ComPtr<YzIXmlElement> ElementOf(YzIXmlDocument* document, const char16_t* id) {
  ComPtr<YzIXmlElement> element;
  if (!document || FAILED(document->FindElementById(id, element.Put()))) return {};
  return element;
}

// The caller must hold its own reference to the document: between the two calls the popup may hold
// none.
void Reregister(YzIXmlWidgetPopup* popup, const char16_t* menuId, YzIXmlDocument* document) {
  popup->RemoveMenuSource(menuId);
  popup->SetMenuSource(menuId, document);
}

// Writes the state both ways, so entries disabled at one opening are enabled again once the
// manager is available. Ids not found in the document are skipped.
void SetMenuItemsEnabled(YzIXmlDocument* document, std::initializer_list<const char16_t*> ids) {
  const bool available = IsBookmarkManagerAvailable();
  for (const char16_t* id : ids)
    if (auto element = ElementOf(document, id)) element->SetBoolByName(u"enabled", available);
}

// Takes index 0 each time because a removal moves the next child into its place: with three
// children it removes the first three times, and the fourth GetChild finds nothing. A failed
// removal must end the loop, or the same child would come back for ever.
void RemoveAllChildren(YzIXmlElement* element) {
  ComPtr<YzIXmlDocument> document;
  if (FAILED(element->GetDocument(document.Put())) || !document) return;
  for (ComPtr<YzIXmlElement> child; SUCCEEDED(element->GetChild(0, child.Put())) && child; child.Reset())
    if (FAILED(document->RemoveElement(child.Get()))) return;
}

// Checks the child of the element named like the property whose value is the page's.
void CheckMenuItemsByValue(YzIXmlDocument* document, YzIBrowser* browser, const char16_t* property) {
  // The property name serves twice: as the browser property to read and as the id of the element
  // that groups the choices.
  const std::u16string current = tab::BrowserText(browser, property);
  auto element = ElementOf(document, property);
  const int count = CountChildren(element.Get());
  for (int i = 0; i < count; ++i) {
    auto child = ChildAt(element.Get(), i);
    if (!child) continue;
    child->SetTextByName(u"property-mode", u"check");
    // Written for each child, not just the match, so the mark of an earlier page is cleared. With
    // a "zoom-ratio" of "100", the child whose value is "100" is checked and one with "125" is
    // unchecked; the texts must be identical.
    child->SetBoolByName(u"check", ItemText(child.Get(), u"value") == current);
  }
}

// An empty engine gives an empty dictionary, not null, so OpenAddress can tell "no engine asked
// for" from a failed creation.
ComPtr<YzIStringDictionary> EngineOptions(const std::u16string& engine) {
  auto options = YziStringDictionary::Create();
  if (options && !engine.empty()) {
    options->SetValue(u"use-reserve", u"false");
    options->SetValue(u"browser-guid", engine.c_str());
  }
  return options;
}

void OpenAddress(const std::u16string& address, const std::u16string& engine) {
  auto controller = TabController(TabManager().Get());
  auto options = EngineOptions(engine);
  if (!controller || !options) return;
  ComPtr<YzITab> tab;
  controller->OpenUri(address.c_str(), nullptr, options.Get(), tab.Put());
}

}  // namespace

ComPtr<MenuBarWidget> MenuBarWidget::Create() { return ComPtr<MenuBarWidget>(Make()); }

// The listeners capture a bare this and hold no reference to the widget, so they must be removed
// before it goes.
MenuBarWidget::MenuBarWidget() : subscriptions_(EventSubscriptions::Make()) {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"MenuBarWidget.Selected"}, [this](const std::u16string&, YzIEvent* event) { return OnSelected(event); });
  Listen(s, {u"XmlWidgetPopup.ShowMenu", u"BasicToolBar.OnGetMenu"},
         [this](const std::u16string&, YzIEvent* event) { return OnShowMenu(event); });
  // Only the flag is set here, so ten bookmark updates between two openings cost one rebuild. It
  // starts out true, which makes the first opening build the menu.
  Listen(s,
         {u"BookmarkManagerV3.Update", u"PanelWidget.ChangeBookmarkManagement", u"Option.Closed",
          u"PanelWidget.ChangeSortCondition"},
         [this](const std::u16string&, YzIEvent*) {
           favoritesDirty_ = true;
           return S_OK;
         });
  RegisterResources();
}

MenuBarWidget::~MenuBarWidget() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

// Needs all four services at once and registers nothing if one is absent. Only the constructor
// calls it, so there is no later attempt.
void MenuBarWidget::RegisterResources() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto bars = PluginByName<YzIBasicToolBarManager>("BasicToolBarManager");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!resources || !bars || !popup || !xml) return;
  ComPtr<YzIXmlDocument> bar = ParseResource(resources.Get(), xml.Get(), u"menu://toolbar/MenuBar/MenuBar.xml");
  bars->RegisterToolBar(u"MenuBarWidget", bar.Get());
  for (const MenuResource& menu : kPullDownMenus) {
    ComPtr<YzIXmlDocument> document = ParseResource(resources.Get(), xml.Get(), menu.address);
    popup->SetMenuSource(menu.menuId, document.Get());
  }
}

STDMETHODIMP MenuBarWidget::GetGUID(YzIString** guid) { return HandOutText(guid, u"{FC28ECD3-C9D1-463D-A981-E5803829885F}"); }

// Actions not named here, an empty one included, go to ActionManager under their own name. The
// result is S_OK whatever the action did.
HRESULT MenuBarWidget::OnSelected(YzIEvent* event) {
  const std::u16string action = EventParameter(event, u"action");
  if (action == u"EngineOption") {
    const std::u16string engine = EventParameter(event, u"Engine");
    if (engine == kTridentEngine) FireEmpty(u"InternetOptin.Trident", false);
    else if (engine == kChromiumEngine) OpenAddress(u"chrome://settings", engine);
  } else if (action == u"Navigate") {
    const std::u16string relocate = EventParameter(event, u"Relocate");
    const std::u16string item = EventParameter(event, u"item-id");
    // "Relocate" wins over "URI" when both are given. The text is copied into a string at once
    // because the object MakeRelocateUrl returns lives only to the end of this statement.
    const std::u16string address =
        relocate.empty() ? EventParameter(event, u"URI") : std::u16string(MakeRelocateUrl(relocate.c_str()).GetString());
    OpenAddress(address, EventParameter(event, u"Engine"));
    // Visits are recorded only for entries that carry an item-id; other links leave the bookmark
    // statistics alone.
    if (!item.empty()) {
      BookmarkFacadeV3::UpdateLastVisitedTime(item.c_str(), 0);
      BookmarkFacadeV3::IncrementVisitedCount(item.c_str());
    }
  } else if (action == u"DataRecovery") {
    FireEmpty(u"MenuBarWidget.DataRecoveryMenuClicked", true);
  } else if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
    ComPtr<YzIStringDictionary> parameters;
    if (event) event->GetParameters(parameters.Put());
    actions->ExecuteAction(action.c_str(), parameters.Get());
  }
  return S_OK;
}

void MenuBarWidget::RefreshFavoriteMenu() {
  if (favoritesDirty_) {
    // Cleared before the rebuild, so a bookmark event that arrives while the menu is being built
    // sets it again and the next opening rebuilds.
    favoritesDirty_ = false;
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    // Without the property service the mode falls back to "folder". A mode other than the two
    // tested below leaves the registered menu as it is.
    const std::u16string mode =
        properties ? ReadSettingText(properties.Get(), u"client.ClientSetting-BookmarkManagementMode") : u"folder";
    const client::TitleMenuBuilders& builders = client::GetTitleMenuBuilders();
    if (mode == u"folder") {
      auto xml = ServiceByName<YzIXmlService>("XmlService");
      auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
      ComPtr<YzIXmlDocument> document;
      ComPtr<YzIXmlElement> root;
      if (xml && popup && SUCCEEDED(xml->CreateDocument(u"", document.Put())) && document &&
          SUCCEEDED(document->GetRoot(root.Put())) && root) {
        // The new document's root must be given its tag name before the items go in. The builder
        // is optional; without it the menu is registered with no items.
        root->SetTextByName(u"@tagname", u"menu");
        if (builders.bookmarkFolderItems) builders.bookmarkFolderItems(root.Get());
        Reregister(popup.Get(), kFavoriteMenu, document.Get());
      }
    } else if (mode == u"ombrixfs" && builders.bookmarksMenu) {
      // Gets no document and returns none, so the code below works on whatever is registered under
      // kFavoriteMenu afterwards.
      builders.bookmarksMenu();
    }
  }
  // Runs at each opening, even when nothing was rebuilt, because the manager's availability is not
  // tracked by favoritesDirty_.
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (auto document = MenuOf(popup.Get(), kFavoriteMenu)) {
    SetMenuItemsEnabled(document.Get(), {u"bookmark-add"});
    Reregister(popup.Get(), kFavoriteMenu, document.Get());
  }
}

HRESULT MenuBarWidget::OnShowMenu(YzIEvent* event) {
  if (EventParameter(event, u"timing") != u"before") return S_OK;
  const std::u16string id = EventParameter(event, u"id");
  // Handled before a document is fetched, since the refresh may replace the registered one and a
  // pointer taken earlier would then be out of date.
  if (id == kFavoriteMenu) {
    RefreshFavoriteMenu();
    return S_OK;
  }
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto document = MenuOf(popup.Get(), id.c_str());
  if (!document) return S_OK;
  if (id == kPassMenu) {
    if (auto sync = ElementOf(document.Get(), u"title-menu-sync")) {
      // Old entries go first; otherwise each opening would add another set.
      RemoveAllChildren(sync.Get());
      bookmark::BuildAccountMenu(sync.Get());
      Reregister(popup.Get(), kPassMenu, document.Get());
    }
  } else if (id == u"menubar-file-menu") {
    // The id "title-menu-sync" is also used in the pass menu, but here BuildAccountSyncMenu fills
    // it, while BuildAccountMenu fills "command-pass-menu".
    auto sync = ElementOf(document.Get(), u"title-menu-sync");
    if (!sync) return S_OK;
    RemoveAllChildren(sync.Get());
    bookmark::BuildAccountSyncMenu(sync.Get());
    auto pass = ElementOf(document.Get(), u"command-pass-menu");
    if (!pass) return S_OK;
    RemoveAllChildren(pass.Get());
    bookmark::BuildAccountMenu(pass.Get());
    SetMenuItemsEnabled(document.Get(), {u"ombrixpass-sync-start", u"data-import", u"data-recovery", u"command-pass-menu"});
    Reregister(popup.Get(), id.c_str(), document.Get());
  } else if (id == u"menubar-view-menu") {
    // The marks come from the active tab's browser. With no tab or no browser the menu keeps the
    // marks of its last opening.
    auto tabs = TabManager();
    ComPtr<YzITab> tab;
    if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab) return S_OK;
    auto browser = BrowserOf(tab.Get());
    if (!browser) return S_OK;
    for (const char16_t* property : {u"font-size", u"zoom-ratio", u"encode"})
      CheckMenuItemsByValue(document.Get(), browser.Get(), property);
    popup->SetMenuSource(id.c_str(), document.Get());
  } else if (id == u"menubar-tool-menu") {
    SetMenuItemsEnabled(document.Get(), {u"customize"});
    Reregister(popup.Get(), id.c_str(), document.Get());
  }
  return S_OK;
}

}  // namespace toolbar

// Detach passes the creation reference to the caller, who must release it.
IUnknown* CreateMenuBarWidget() { return static_cast<YzIPlugin*>(toolbar::MenuBarWidget::Create().Detach()); }
