/*
 * Builds the XML elements of the bookmark bar and its menus: each builder appends a child to the
 * given parent, then sets the attributes that hold its look and its command strings. Label buttons
 * and label menu entries receive their menu's id from the caller, while the tray and ribbon
 * entries build their own menus. The optional side buttons depend on settings, and the check marks
 * of the two toggles follow the panel's visibility and active page. Ribbon choices are first kept
 * in the table behind PendingFavorites; ApplyRibbonToggles then carries them to the store.
 */
#include <algorithm>

#include "BarMenus.h"
#include "BarSupport.h"
#include "BookmarkBarItems.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace bookmark_bar {
namespace {

// Format fills the placeholders in order, so the argument list must match the template: the item's
// id first, then its menu's id.
constexpr char16_t kEnter[] = u"BookmarkBar.ItemEnterLeave({'bookitem-id':'%s','enter':'true','menu-id':'%s'})";
constexpr char16_t kLeave[] = u"BookmarkBar.ItemEnterLeave({'bookitem-id':'%s','enter':'false','menu-id':'%s'})";
constexpr char16_t kShowMenu[] = u"OmbrixFSToolBarWidget.ShowRMenu({'item-id':'%s'})";
constexpr char16_t kDragEvent[] = u"OmbrixFSToolBarWidget.DragEvent({'bookitem-id':'%s'})";
// Used as the drag picture of a group's button and as both pictures of its menu entry, so a
// dragged group looks the same from either place.
constexpr char16_t kLabelGroupIcon[] = u"skin://widget/toolbar/BookmarkBar/LabelGroup.png";

void SetButtonCommands(YzIXmlElement* button, const std::u16string& id, const std::u16string& menuId) {
  SetText(button, u"menu-id", menuId);
  SetText(button, u"m-menu-id", menuId);
  SetText(button, u"delay-id", id);
  SetText(button, u"r-mouse-up", Format(kShowMenu, {id}));
  SetText(button, u"drag-event", Format(kDragEvent, {id}));
  SetText(button, u"onDragFeedback", Format(kDragEvent, {id}));
  SetText(button, u"drag-object", u"bookmark://" + id);
  button->SetSizeByName(u"drag-icon-offsett", -8, -8);
  SetText(button, u"mouse-enter", Format(kEnter, {id, menuId}));
  SetText(button, u"mouse-leave", Format(kLeave, {id, menuId}));
  button->SetBoolByName(u"menu-eanble-mouseenter", false);
}

// The menu behind menuId has to be built before this runs, because its entries are copied in as
// the last step. BuildBookmarksMenu ensures this by passing the result of BuildLabelMenu or
// BuildLabelGroupMenu, which is empty when the build failed.
void SetEntryCommands(YzIXmlElement* entry, const std::u16string& id, const std::u16string& name,
                      const std::u16string& menuId, int width, const std::u16string& icon) {
  entry->SetText(0, u"folder");
  SetText(entry, u"name", name);
  entry->SetSizeByName(u"text-max-size", width, 999);
  SetText(entry, u"menu-id", menuId);
  SetText(entry, u"icon", icon);
  SetText(entry, u"r-mouse-up", Format(kShowMenu, {id}));
  SetText(entry, u"drag-event", Format(kDragEvent, {id}));
  SetText(entry, u"onDragFeedback", Format(kDragEvent, {id}));
  SetText(entry, u"drag-object", u"bookmark://" + id);
  SetText(entry, u"drag-icon-src", icon);
  entry->SetSizeByName(u"drag-icon-offsett", -8, -8);
  CopyMenuEntries(entry, menuId);
}

// The panel counts as shown either as a PanelWidget element in the main window's layout or as an
// open popup menu. A failed lookup on the way reads as not shown by that route, not as an error.
bool PanelShown() {
  bool shown = false;
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) {
    UnknownPtr window;
    ComPtr<YzIWidget> main;
    ComPtr<YzIXmlDocument> layout;
    ComPtr<YzIXmlElement> panel;
    if (SUCCEEDED(widgets->Find(u"MainWindow", window.Put())) && (main = window.As<YzIWidget>()) &&
        SUCCEEDED(main->GetElement(layout.Put())) && layout &&
        SUCCEEDED(layout->FindElementById(u"PanelWidget", panel.Put())) && panel)
      shown = true;
  }
  bool open = false;
  // This check can only turn the answer on, so a panel already found in the main window still
  // counts when the popup is closed.
  if (auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup"))
    if (SUCCEEDED(popup->IsMenuOpen(u"panel-popup", &open)) && open) shown = true;
  return shown;
}

// Describes one optional button. An empty id or rightMenu leaves that attribute unset, but neither
// may be null, since the first character is read.
struct SideButton {
  const char16_t* setting;
  const char16_t* tag;
  const char16_t* id;
  const char16_t* style;
  const char16_t* picture;  // the three pictures' common part
  const char16_t* click;
  const char16_t* rightMenu;
  const char16_t* tooltip;
};

// Returns true only after a button was appended, which lets the caller go on to adjust it. The
// service and setting are checked before Append so that a switched-off button leaves no empty
// element behind.
bool AddSideButton(YzIXmlElement* container, const SideButton& side) {
  if (!ServiceByName<YzIPropertyService>("PropertyService") || !SettingFlag(side.setting, true)) return false;
  ComPtr<YzIXmlElement> button = Append(container);
  if (!button) return false;
  // With the picture BookmarkbarFeed this gives BookmarkbarFeed.png, BookmarkbarFeedHovered.png
  // and BookmarkbarFeedPressed.png, so a new button needs all three files under that naming.
  const std::u16string picture = std::u16string(u"skin://widget/toolbar/BookmarkBar/") + side.picture;
  button->SetText(0, side.tag);
  if (side.id[0]) SetText(button.Get(), u"id", side.id);
  SetText(button.Get(), u"button-style", side.style);
  SetText(button.Get(), u"src-id", picture + u".png");
  SetText(button.Get(), u"src-id@hover", picture + u"Hovered.png");
  SetText(button.Get(), u"src-id@press", picture + u"Pressed.png");
  SetText(button.Get(), u"mouse-up", side.click);
  if (side.rightMenu[0]) SetText(button.Get(), u"r-mouse-up", Format(u"XmlWidget.MenuOpen({'menu-id':'%s'})", {side.rightMenu}));
  SetText(button.Get(), u"tooltip", Translate(side.tooltip));
  return true;
}

}  // namespace

// Takes 20 off the configured button size and keeps the result within 1 to 999: a size of 150
// gives 130, 0 gives 1 and 2000 gives 999. The lower bound keeps the text width positive for very
// small sizes.
int LabelTextWidth() {
  return int(std::clamp<long long>(SettingNumber(u"client.PersonalBar-ButtonSize", 0) - 20, 1, 999));
}

// The button carries a small folder icon, while a drag shows the group picture instead. If the
// append fails, nothing is added and the caller is not told.
void AddLabelGroupButton(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                         const std::u16string& menuId, const std::u16string& font, int width) {
  ComPtr<YzIXmlElement> button = Append(parent);
  if (!button) return;
  button->SetText(0, u"button");
  SetText(button.Get(), u"button-style", u"bookmark-folder-text");
  SetText(button.Get(), u"text", name);
  SetText(button.Get(), u"font-id", font);
  button->SetSizeByName(u"text-max-size", width, 999);
  SetText(button.Get(), u"icon-src-id", u"skin://widget/toolbar/BookmarkBar/BookmarkbarFolder.png");
  button->SetSizeByName(u"icon-size", 12, 12);
  SetText(button.Get(), u"drag-icon-src", kLabelGroupIcon);
  SetButtonCommands(button.Get(), id, menuId);
}

// Unlike a group's button, the label's icon and drag picture both come from the caller and may
// differ.
void AddLabelButton(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                    const std::u16string& menuId, const std::u16string& font, int width, const std::u16string& icon,
                    const std::u16string& dragIcon) {
  ComPtr<YzIXmlElement> button = Append(parent);
  if (!button) return;
  button->SetText(0, u"button");
  SetText(button.Get(), u"button-style", u"bookmark-label-text");
  SetText(button.Get(), u"icon-src-id", icon);
  // The visible text is limited by text-max-size, so the tooltip and the drag title carry the full
  // name too.
  for (const char16_t* key : {u"text", u"tooltip", u"drag-title"}) SetText(button.Get(), key, name);
  SetText(button.Get(), u"font-id", font);
  button->SetSizeByName(u"text-max-size", width, 999);
  button->SetIntByName(u"icon-visible", 1);
  button->SetIntByName(u"text-visible", 1);
  SetText(button.Get(), u"drag-icon-src", dragIcon);
  SetButtonCommands(button.Get(), id, menuId);
}

void AddLabelGroupMenuEntry(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                            const std::u16string& menuId, int width) {
  if (ComPtr<YzIXmlElement> entry = Append(parent)) SetEntryCommands(entry.Get(), id, name, menuId, width, kLabelGroupIcon);
}

// Differs from a group's entry only in the icon, which the caller supplies and which also serves
// as the drag picture.
void AddLabelMenuEntry(YzIXmlElement* parent, const std::u16string& id, const std::u16string& name,
                       const std::u16string& menuId, int width, const std::u16string& icon) {
  if (ComPtr<YzIXmlElement> entry = Append(parent)) SetEntryCommands(entry.Get(), id, name, menuId, width, icon);
}

void AddWorkTrayEntry(YzIXmlElement* menu) {
  auto store = Store();
  ComPtr<YzIXmlElement> entry = Append(menu);
  if (!store || !entry) return;
  // The picture is chosen once, when the entry is made: the starred tray if it holds at least one
  // item, the plain one if not. A later change shows only after the entry is built again or its
  // icon is reset.
  const bool filled = !ChildIds(store.Get(), kWorkTrayId).empty();
  entry->SetText(0, u"folder");
  SetText(entry.Get(), u"icon", filled ? u"skin://widget/toolbar/BookmarkBar/Tray_Star.png" : u"skin://widget/toolbar/BookmarkBar/Tray.png");
  entry->SetRectByName(u"icon-src-rect", 0, 0, 16, 16);
  SetText(entry.Get(), u"name", StringProperty(store.Get(), kWorkTrayId, u"_displayname"));
  entry->SetBoolByName(u"text-visible", false);
  SetText(entry.Get(), u"combo-menu-id", MakeBarMenuId(kWorkTrayId, true));
  SetText(entry.Get(), u"drag-event", Format(kDragEvent, {kWorkTrayId}));
  SetText(entry.Get(), u"onDragFeedback", Format(kDragEvent, {kWorkTrayId}));
  SetText(entry.Get(), u"r-mouse-up", Format(kShowMenu, {kWorkTrayId}));
  SetText(entry.Get(), u"combo-r-mouse-up", Format(kShowMenu, {kWorkTrayId}));
  // The menu is built here, while the entry is made. BuildWorkTrayMenu derives its id from the
  // same MakeBarMenuId call as combo-menu-id above, so both refer to one menu; change the two
  // together.
  CopyMenuEntries(entry.Get(), BuildWorkTrayMenu());
}

// Close to the tray's entry, but the menu hangs on menu-id instead of combo-menu-id, and the
// picture does not depend on the contents.
void AddRibbonEntry(YzIXmlElement* menu) {
  auto store = Store();
  ComPtr<YzIXmlElement> entry = Append(menu);
  if (!store || !entry) return;
  entry->SetText(0, u"folder");
  SetText(entry.Get(), u"button-style", u"down-arrow");
  SetText(entry.Get(), u"icon", u"skin://widget/toolbar/BookmarkBar/Ribbon.png");
  SetText(entry.Get(), u"name", StringProperty(store.Get(), kRibbonId, u"_displayname"));
  entry->SetBoolByName(u"text-visible", false);
  SetText(entry.Get(), u"menu-id", MakeBarMenuId(kRibbonId, true));
  SetText(entry.Get(), u"drag-event", Format(kDragEvent, {kRibbonId}));
  SetText(entry.Get(), u"onDragFeedback", Format(kDragEvent, {kRibbonId}));
  SetText(entry.Get(), u"r-mouse-up", Format(kShowMenu, {kRibbonId}));
  CopyMenuEntries(entry.Get(), BuildRibbonMenu());
}

// Adds one row of the title menu. Feeds and folders get delayed submenus, links get open commands,
// and an item of another type keeps just its id and name. The id attribute matters later:
// BuildBookmarkFolderItems searches the document by it.
void AddTitleMenuEntry(YzIXmlElement* menu, const std::u16string& id, int width) {
  auto store = Store();
  ComPtr<YzIXmlElement> entry = Append(menu);
  if (!store || !entry) return;
  const long long type = IntProperty(store.Get(), id, u"type");
  const std::u16string uri = StringProperty(store.Get(), id, u"uri");
  SetText(entry.Get(), u"id", id);
  SetText(entry.Get(), u"name", Ellipsize(StringProperty(store.Get(), id, u"_displayname"), width));
  // The feed test comes first, so an item of type 1 with feed 1 becomes a folder row and not a
  // link. Its contents are not filled here; delay-id records which item they belong to.
  if (IntProperty(store.Get(), id, u"feed") == 1 || type == 2) {
    entry->SetText(0, u"folder");
    entry->SetBoolByName(u"delay", true);
    SetText(entry.Get(), u"delay-id", id);
    entry->SetBoolByName(u"translated", true);
    // Only a type 2 item that is not a feed gets the coloured folder picture. A type 2 item with
    // feed 1 shows its favicon, like other feeds.
    SetText(entry.Get(), u"icon",
            ResolveImage(type == 2 && IntProperty(store.Get(), id, u"feed") != 1
                             ? Format(u"skin://widget/common/Folder%s.png", {StringProperty(store.Get(), id, u"foldercolor")})
                             : u"favicon://" + uri));
  } else if (type == 1) {
    entry->SetText(0, u"item");
    SetText(entry.Get(), u"icon", ResolveImage(u"favicon://" + uri));
    SetText(entry.Get(), u"event", Format(u"BookmarkBar.OpenLink({'item-id':'%s'})", {id}));
    SetText(entry.Get(), u"event-mbutton", Format(u"BookmarkBar.OpenLink({'item-id':'%s','force-new-tab':'true'})", {id}));
    SetText(entry.Get(), u"r-menu-id", BuildItemContextMenu(id));
    entry->SetBoolByName(u"translated", true);
    SetText(entry.Get(), u"onRMouseUp",
            Format(u"XmlWidget.MenuOpen({'menu-id':'%s','menu-hold-id':'%s-box'})", {BuildBookmarkItemMenu(id), id}));
  }
}

bool AddPanelToggle(YzIXmlElement* container) {
  static constexpr SideButton kPanel{u"client.WidgetsCustomize-ShowPanelButton", u"togglebutton", u"display-panel",
                                     u"bookmark-toggle", u"BookmarkbarBookmarks", u"PanelBookmarkButton.Click",
                                     u"panel-settings-menu", u"パネルを表示"};
  if (!AddSideButton(container, kPanel)) return false;
  // A true result above means the container has at least one child, so back() is valid; the new
  // button is taken to be the last one.
  std::vector<ComPtr<YzIXmlElement>> children = Children(container);
  children.back()->SetRectByName(u"padding-rect", 3, 0, 0, 0);
  UpdateToggleChecks(container);
  return true;
}

// The refresh covers the whole container, so adding this toggle also brings the panel toggle's
// check up to date if it is already there.
bool AddFeedReaderToggle(YzIXmlElement* container) {
  static constexpr SideButton kFeed{u"client.WidgetsCustomize-ShowFeedReaderButton", u"togglebutton", u"display-feed",
                                    u"bookmark-toggle", u"BookmarkbarFeed", u"PanelFeedButton.Click",
                                    u"panel-view-menu", u"FeedReader を表示"};
  if (!AddSideButton(container, kFeed)) return false;
  UpdateToggleChecks(container);
  return true;
}

// This is a plain button with no check state, so it has no id for UpdateToggleChecks to find and
// needs no refresh.
bool AddSiteUpdatesButton(YzIXmlElement* container) {
  static constexpr SideButton kSites{u"client.SiteUpdates-EnableSiteUpdates", u"button", u"", u"bookmark-button",
                                     u"BookmarkbarSources", u"TabController.NewTab({'newtab':'newtab_siteupdates'})",
                                     u"", u"Site Updates"};
  return AddSideButton(container, kSites);
}

// Fires the event and reads the first result. An empty string stands for a failed call, no results
// or an unreadable first one, and UpdateToggleChecks then matches no page.
std::u16string GetActivePanelPage() {
  ComPtr<YzIStringArray> results;
  if (FAILED(FireNow(u"Panel.GetActivePage", {}, results.Put())) || !results) return {};
  UINT count = 0;
  ComPtr<YzIString> first;
  if (FAILED(results->GetCount(&count)) || count == 0 || FAILED(results->GetAt(0, first.Put()))) return {};
  return GetStdStringFromInterface(first.Get(), u"");
}

// Looks for the two toggles among the direct children only, so pass the element that holds them.
// When neither is there, it returns before making any panel query.
void UpdateToggleChecks(YzIXmlElement* root) {
  ComPtr<YzIXmlElement> panel, feed;
  for (const ComPtr<YzIXmlElement>& child : Children(root)) {
    const std::u16string id = Attribute(child.Get(), u"id");
    if (id == u"display-panel") panel = child;
    if (id == u"display-feed") feed = child;
  }
  if (!panel && !feed) return;
  const bool shown = PanelShown();
  const std::u16string page = shown ? GetActivePanelPage() : std::u16string();
  // The conditions exclude each other, so at most one toggle is checked. With the panel shown on
  // history, panel gets 1 and feed 0; with the panel hidden, page stays empty and both get 0.
  if (panel) panel->SetIntByName(u"check", shown && (page == u"bookmark" || page == u"history") ? 1 : 0);
  if (feed) feed->SetIntByName(u"check", shown && page == u"feedreader" ? 1 : 0);
}

// Records the wish without touching the store. For an item outside the ribbon, the first call
// stores true and a second stores false, because IsRibbonItem answers from the table once an entry
// exists.
HRESULT ToggleFavorite(const std::u16string& id) {
  // The right side is evaluated before the left in an assignment since C++17. This matters: if
  // operator[] ran first, it would insert false and IsRibbonItem would read that instead of the
  // store.
  PendingFavorites()[id] = !IsRibbonItem(id);
  return S_OK;
}

// Compares each wish with the store and writes only the differences, so an item toggled twice
// costs no write. Entries stay in the table, and S_OK means the loop ran, not that each label call
// succeeded.
HRESULT ApplyRibbonToggles() {
  auto store = Store();
  if (!store) return E_FAIL;
  for (const auto& [id, wanted] : PendingFavorites()) {
    if (BookmarkFacadeV3::IsChildOf(id.c_str(), kRibbonId) == wanted) continue;
    if (wanted)
      store->AddLabel(id.c_str(), kRibbonId);
    else
      store->RemoveLabel(id.c_str(), kRibbonId);
  }
  return S_OK;
}

}  // namespace bookmark_bar
