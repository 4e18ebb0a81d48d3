/*
 * Builds the right-click menu of a page in the web control and carries out what the user picks
 * from it. ShowPageContextMenu gathers the click into a ContextClick and a ContextMenuFacts;
 * BuildPageContextMenu then merges the control's menu with items from XML menu files and returns a
 * map from command id to action text. That map ties the steps together: the icon callback reads it
 * while the menu is open, and CarryOutContextCommand looks the chosen id up in it. A page whose
 * thread is not the main window's is turned away before a menu is loaded.
 */
#include "TridentContextMenu.h"

#include <fstream>
#include <iterator>

#include "TridentSearchItems.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YIActionManager.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YOwnerDrawMenu.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// Counted in UTF-16 units. The menu facts and the search items get the cut text, while an expanded
// action is given the whole selection: of 300 units, a search gets the first 255 and the action
// all 300.
constexpr std::size_t kMenuSelectionLimit = 255;
constexpr UINT kRemovedControlItems[] = {2285, 2286};

// --- menu handles ---

bool IsSeparatorAt(HMENU menu, int position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE;
  return GetMenuItemInfoW(menu, UINT(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

// Searches this level only, passing over submenus and what is in them. Answers -1 when no plain
// item has the id, so callers test for that before they use the result as a position.
int PositionOf(HMENU menu, UINT id) {
  for (int position = 0; position < GetMenuItemCount(menu); ++position)
    if (!GetSubMenu(menu, position) && GetMenuItemID(menu, position) == id) return position;
  return -1;
}

void SetItemState(HMENU menu, int position, bool enabled) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STATE;
  if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info)) return;
  // Starts from the state just read, so that other bits, such as a check mark, survive the change.
  const UINT state = enabled ? (info.fState & ~UINT(MFS_GRAYED)) : (info.fState | MFS_GRAYED);
  if (state == info.fState) return;
  info.fState = state;
  SetMenuItemInfoW(menu, UINT(position), TRUE, &info);
}

// Whether the control's item is enabled by what lies under the pointer; nothing for an item
// that is left as it is.
std::optional<bool> ControlItemEnabled(UINT id, const ContextMenuFacts& facts) {
  // Pairs a menu id with the command number that the commandEnabled callback is asked about: for
  // item 15 it is asked about command 12. Without a callback the answer is empty and the item
  // keeps its state.
  static const std::map<UINT, ULONG> kEditCommands = {{15, 12}, {16, 11}, {17, 33}, {26, 13},
                                                      {27, 6},  {28, 10}, {31, 17}, {43, 15}};
  if (auto edit = kEditCommands.find(id); edit != kEditCommands.end())
    return facts.commandEnabled ? facts.commandEnabled(edit->second) : std::nullopt;
  // Item 2269 is the opposite of 2270, 2288 and 2289: a picture that has not loaded enables the
  // first and greys the other three. Ids that are not listed keep the state they came with.
  switch (id) {
    case 2136: case 2137: case 2262: case 2268: case 2273: case 2435: return facts.flags.link;
    case 2263: case 2264: case 2265: case 2278: return facts.flags.background;
    case 2269: return !facts.flags.imageLoaded;
    case 2270: case 2288: case 2289: return facts.flags.imageLoaded;
    case 2282: return facts.canGoBack;
    case 2283: return facts.canGoForward;
    default: return std::nullopt;
  }
}

// Covers the top level only; items inside submenus keep their states.
void AdjustControlMenuItems(HMENU menu, const ContextMenuFacts& facts) {
  for (int position = 0; position < GetMenuItemCount(menu); ++position) {
    if (GetSubMenu(menu, position)) continue;
    if (auto enabled = ControlItemEnabled(GetMenuItemID(menu, position), facts)) SetItemState(menu, position, *enabled);
  }
}

// Inserts the items from `position` on, numbering the commands; answers how many went in.
int InsertXmlItems(HMENU menu, int position, const std::vector<ContextMenuItem>& items, UINT& nextId,
                   ContextCommandMap& commands) {
  // Counts this level only, because callers use the number as an offset in this menu: a submenu
  // with five children adds one, not five.
  int inserted = 0;
  for (const ContextMenuItem& item : items) {
    BOOL done = FALSE;
    if (item.kind == ContextMenuItem::kSeparator) {
      done = InsertMenuW(menu, UINT(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    } else if (item.kind == ContextMenuItem::kSubmenu) {
      HMENU popup = CreatePopupMenu();
      // The children draw on the same counter and the same map, so ids stay unique at whatever
      // depth an item sits.
      InsertXmlItems(popup, 0, item.children, nextId, commands);
      done = InsertMenuW(menu, UINT(position), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                         item.label.c_str());
      // A popup that went in belongs to its parent menu and is destroyed with it. One that did not
      // has no owner and must be freed here.
      if (!done) DestroyMenu(popup);
    } else if (nextId <= kLastContextCommand) {
      done = InsertMenuW(menu, UINT(position), MF_BYPOSITION | MF_STRING, nextId, item.label.c_str());
      // The counter moves on only when the item went in, so the ids in the map run without gaps.
      // Once it has passed kLastContextCommand further commands are dropped, though separators and
      // submenus are still inserted.
      if (done) commands[nextId++] = item.action;
    }
    if (done) {
      ++position;
      ++inserted;
    }
  }
  return inserted;
}

// A kind without a name part, a missing callback, a file that is not found and XML that does not
// parse all give an empty list, so the menu is still built without that file's items.
std::vector<ContextMenuItem> MenuFileItems(const ContextMenuFacts& facts, const std::u16string& suffix) {
  const std::optional<std::u16string> part = ContextMenuNamePart(int(facts.kind), facts.telephoneLink);
  if (!part || !facts.readMenuFile) return {};
  const std::optional<std::string> bytes = facts.readMenuFile(ContextMenuFileName(*part, suffix));
  if (!bytes) return {};
  return ParseContextMenuXml(*bytes, facts.label).value_or(std::vector<ContextMenuItem>{});
}

// Where the internal items go: before the control's item of the kind, else at the end.
int InternalItemsPosition(HMENU menu, DWORD kind) {
  // A kind that matches none of the tests below leaves this at 0, and its items go to the very
  // front. The end of the menu is used when the kind has an item to look for but the menu lacks
  // it.
  UINT before = 0;
  if (kind == CONTEXT_MENU_DEFAULT) before = 2266;
  if (kind == CONTEXT_MENU_IMAGE || kind == CONTEXT_MENU_ANCHOR) before = 2261;
  if (kind == CONTEXT_MENU_TEXTSELECT) before = 27;
  if (before == 0) return 0;
  const int position = PositionOf(menu, before);
  return position >= 0 ? position : GetMenuItemCount(menu);
}

void AddXmlItems(HMENU menu, const ContextMenuFacts& facts, ContextCommandMap& commands) {
  // One counter serves all three files. Starting again for each would give two items the same id,
  // and the later action would replace the earlier one in the map.
  UINT nextId = kFirstContextCommand;
  const int defaults = InsertXmlItems(menu, 0, MenuFileItems(facts, u"DefaultPopup.xml"), nextId, commands);
  // The count of inserted items is also the position just behind them: two default items sit at 0
  // and 1, so the separator goes in at 2.
  if (defaults > 0) InsertMenuW(menu, UINT(defaults), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  // The position is looked up after the default items are in, so it already allows for the places
  // they take up.
  InsertXmlItems(menu, InternalItemsPosition(menu, facts.kind), MenuFileItems(facts, u"InternalPopup.xml"), nextId,
                 commands);
  const std::vector<ContextMenuItem> added = MenuFileItems(facts, u"AddPopup.xml");
  if (!added.empty()) {
    const int end = GetMenuItemCount(menu);
    InsertMenuW(menu, UINT(end), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    // Items may be listed and yet none be inserted, for instance when the ids have run out. The
    // separator put in for them is then taken out again.
    if (InsertXmlItems(menu, end + 1, added, nextId, commands) == 0) DeleteMenu(menu, UINT(end), MF_BYPOSITION);
  }
}

// Items whose action names a value the page does not have go, in every submenu.
void RemoveInapplicableItems(HMENU menu, const ContextCommandMap& commands, const ContextMenuFacts& facts) {
  const bool hasSelection = !facts.selectedText.empty();
  // Runs from the end, so that a deletion does not shift the items still to be visited.
  for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
    if (HMENU popup = GetSubMenu(menu, position)) {
      RemoveInapplicableItems(popup, commands, facts);
      continue;
    }
    // Ids that are not in the map, such as those of the control's own items, are left alone.
    auto command = commands.find(GetMenuItemID(menu, position));
    if (command != commands.end() &&
        !ContextMenuActionApplies(command->second, facts.hasLink, facts.hasImage, hasSelection))
      DeleteMenu(menu, UINT(position), MF_BYPOSITION);
  }
}

// A separator after a separator goes; so do those at either end. `ends` leaves the first one.
void TidySeparators(HMENU menu, bool first, bool recursive) {
  // Each run shrinks to its first separator: with separators at 3, 4 and 5, position 5 goes, then
  // 4, and 3 stays because the item at 2 is not one.
  for (int position = GetMenuItemCount(menu) - 1; position > 0; --position)
    if (IsSeparatorAt(menu, position) && IsSeparatorAt(menu, position - 1))
      DeleteMenu(menu, UINT(position), MF_BYPOSITION);
  if (first && GetMenuItemCount(menu) > 0 && IsSeparatorAt(menu, 0)) DeleteMenu(menu, 0, MF_BYPOSITION);
  // Counted again after the deletions above. Runs are already down to one separator, so a single
  // deletion at each end is enough.
  const int last = GetMenuItemCount(menu) - 1;
  if (last >= 0 && IsSeparatorAt(menu, last)) DeleteMenu(menu, UINT(last), MF_BYPOSITION);
  if (!recursive) return;
  for (int position = 0; position < GetMenuItemCount(menu); ++position)
    if (HMENU popup = GetSubMenu(menu, position)) TidySeparators(popup, true, true);
}

// Works from the inside out, but a submenu counts as empty only when it has no items at all; one
// that holds nothing but disabled submenus stays enabled.
void DisableEmptySubmenus(HMENU menu) {
  for (int position = 0; position < GetMenuItemCount(menu); ++position) {
    HMENU popup = GetSubMenu(menu, position);
    if (!popup) continue;
    DisableEmptySubmenus(popup);
    if (GetMenuItemCount(popup) == 0) EnableMenuItem(menu, UINT(position), MF_BYPOSITION | MF_DISABLED);
  }
}

// --- the page's elements ---

std::u16string TextOf(BSTR text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u""; }

// A null element or a failed call gives an empty name, which lets HasTag be called without a null
// check first.
std::u16string TagOf(IHTMLElement* element) {
  BSTR tag = nullptr;
  if (!element || FAILED(element->get_tagName(&tag))) return {};
  std::u16string text = TextOf(tag);
  SysFreeString(tag);
  return text;
}

bool HasTag(IHTMLElement* element, std::u16string_view tag) {
  return tw::WideCompareNoCase(TagOf(element), tag) == 0;
}

// Only string values are returned. An attribute that is missing, empty or of another type looks
// the same to the caller: empty text.
std::u16string AttributeOf(IHTMLElement* element, const char16_t* name) {
  BSTR key = SysAllocString(name);
  VARIANT value;
  VariantInit(&value);
  std::u16string text;
  if (element && SUCCEEDED(element->getAttribute(key, 0, &value)) && value.vt == VT_BSTR) text = TextOf(value.bstrVal);
  VariantClear(&value);
  SysFreeString(key);
  return text;
}

std::u16string InnerTextOf(IHTMLElement* element) {
  BSTR text = nullptr;
  if (!element || FAILED(element->get_innerText(&text))) return {};
  std::u16string inner = TextOf(text);
  SysFreeString(text);
  return inner;
}

// The call hands out a reference of its own, which Adopt takes over without adding another. Null
// marks the top of the tree and ends the loops that climb it.
ComPtr<IHTMLElement> ParentOf(IHTMLElement* element) {
  IHTMLElement* parent = nullptr;
  if (!element || FAILED(element->get_parentElement(&parent))) return nullptr;
  return ComPtr<IHTMLElement>::Adopt(parent);
}

ComPtr<IHTMLElement> AsElement(IUnknown* object) {
  IHTMLElement* element = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)))) return nullptr;
  return ComPtr<IHTMLElement>::Adopt(element);
}

// Begins at the parent, so an element that is itself an A does not count; ClassifyContextTarget
// tests for that separately.
bool HasAnchorAround(IHTMLElement* element) {
  for (ComPtr<IHTMLElement> at = ParentOf(element); at; at = ParentOf(at.Get()))
    if (HasTag(at.Get(), u"A")) return true;
  return false;
}

// The target flags of the click (link, picture loaded, background), from the element under the
// point and the one the control passed.
ContextTargetFlags ClassifyContextTarget(DWORD kind, IHTMLElement* atPoint, int frameCounter, IHTMLElement* passed) {
  ContextTargetFlags flags;
  if (kind == CONTEXT_MENU_IMAGE) {
    flags.link = false;
    // The web area shows a picture once it has arrived; one with an address counts as loaded.
    IHTMLElement* picture = HasTag(atPoint, u"AREA") ? passed : atPoint;
    // For a click on an AREA, the picture is the element the control passed, since the one under
    // the point is the map's region and has no picture address to read.
    flags.imageLoaded = (HasTag(picture, u"IMG") || HasTag(picture, u"INPUT")) && !AttributeOf(picture, u"src").empty();
    flags.link = HasTag(atPoint, u"AREA") || HasTag(atPoint, u"A") || HasAnchorAround(atPoint);
    flags.background = flags.background || flags.imageLoaded;
  }
  if (kind == CONTEXT_MENU_DEFAULT) {
    if (HasTag(passed, u"BODY") && !AttributeOf(passed, u"background").empty()) flags.background = true;
    // Style sheets' background pictures are not read here: the web area gives no element style.
  }
  // Has to come last, as it overrides what was worked out above. Without an element nothing can be
  // judged, so all flags are set and the items that depend on them are enabled, except 2269, which
  // needs the picture not to be loaded.
  if (!atPoint || frameCounter > 1) flags = ContextTargetFlags{true, true, true};
  return flags;
}

}  // namespace

ContextCommandMap BuildPageContextMenu(HMENU menu, const ContextMenuFacts& facts) {
  ContextCommandMap commands;
  // Runs before the XML items go in, so it sees just the items that were in the menu when it was
  // handed over.
  AdjustControlMenuItems(menu, facts);
  AddXmlItems(menu, facts, commands);
  // The map itself is rewritten, so the applicability check, the icon lookup and the chosen
  // command all work with the changed action text.
  if (!facts.selectedText.empty())
    for (auto& [id, action] : commands) action = MakeSearchItemName(action, facts.selectedText);
  for (UINT id : kRemovedControlItems)
    if (const int position = PositionOf(menu, id); position >= 0) DeleteMenu(menu, UINT(position), MF_BYPOSITION);
  // The first pass leaves a leading separator and the submenus alone; the full pass comes once the
  // inapplicable items are gone.
  TidySeparators(menu, false, false);
  if (!facts.bookmarksAvailable)
    if (const int position = PositionOf(menu, IDM_ADDFAVORITES); position >= 0)
      EnableMenuItem(menu, UINT(position), MF_BYPOSITION | MF_DISABLED);
  RemoveInapplicableItems(menu, commands, facts);
  // Removing items can leave separators side by side or at an end. This must also come before the
  // check for empty submenus: one left with a single separator becomes empty only here.
  TidySeparators(menu, true, true);
  DisableEmptySubmenus(menu);
  return commands;
}

// Takes screen coordinates and converts them to those of the control's server window, which
// elementFromPoint expects. Null means no window, no HTML document or no element. The counter may
// be null, and is raised by one when the element is a frame.
ComPtr<IHTMLElement> FindElementAtPoint(IWebBrowser2* browser, int x, int y, int* frameCounter) {
  HWND server = browser ? tw::web::WebBrowserServerWindow(browser) : nullptr;
  IDispatch* dispatch = nullptr;
  if (!server || FAILED(browser->get_Document(&dispatch)) || !dispatch) return nullptr;
  auto document = ComPtr<IDispatch>::Adopt(dispatch);
  IHTMLDocument2* html = nullptr;
  if (FAILED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html))) || !html) return nullptr;
  auto page = ComPtr<IHTMLDocument2>::Adopt(html);
  POINT client{x, y};
  ScreenToClient(server, &client);
  IHTMLElement* found = nullptr;
  if (FAILED(page->elementFromPoint(client.x, client.y, &found))) return nullptr;
  auto element = ComPtr<IHTMLElement>::Adopt(found);
  // The web area lays a frame's page out inside its own document: one document is searched.
  if (element && frameCounter && (HasTag(element.Get(), u"FRAME") || HasTag(element.Get(), u"IFRAME")))
    ++*frameCounter;
  return element;
}

// Knows two tags. An IMG gives the picture's values and those of the nearest A around it, if there
// is one; an A gives the link's. Other elements, such as bold text within a link, give empty
// values.
ContextElementValues ReadContextElement(IHTMLElement* element) {
  ContextElementValues values;
  if (!element) return values;
  ComPtr<IHTMLElement> link;
  if (HasTag(element, u"IMG")) {
    values.isImage = true;
    values.imageUri = AttributeOf(element, u"src");
    values.imageTitle = AttributeOf(element, u"alt");
    if (values.imageTitle.empty()) values.imageTitle = AttributeOf(element, u"title");
    // Ends with a null link when the top is reached without meeting an A.
    for (link = ParentOf(element); link && !HasTag(link.Get(), u"A");) link = ParentOf(link.Get());
  } else if (HasTag(element, u"A")) {
    // The caller keeps its own reference. Without this extra one, the pointer adopted below would
    // release the caller's when it goes out of scope.
    element->AddRef();
    link = ComPtr<IHTMLElement>::Adopt(element);
  }
  if (link) {
    values.isLink = true;
    values.linkUri = AttributeOf(link.Get(), u"href");
    values.linkTitle = AttributeOf(link.Get(), u"title");
    if (values.linkTitle.empty()) values.linkTitle = InnerTextOf(link.Get());
  }
  return values;
}

namespace {

// Takes ownership: the text is copied and then freed, so the caller must not use the pointer
// afterwards. Null gives empty text.
std::u16string TakeText(WCHAR* text) {
  std::u16string taken = text ? std::u16string(text) : u"";
  if (text) YyxFree(text);
  return taken;
}

// A menu file from the user's override folder, else from the client's folders.
std::optional<std::string> ReadMenuFile(const std::u16string& name) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  std::u16string path;
  const std::u16string folder = DirectoryPath(directories.Get(), u"user.setting.override");
  if (!folder.empty()) {
    WCHAR joined[MAX_PATH] = {};
    // A joined path that does not fit the buffer leaves the path empty, and the search goes on in
    // the client's folders.
    if (PathCombineW(joined, folder.c_str(), name.c_str())) path = joined;
  }
  if (path.empty() || !PathFileExistsW(path.c_str())) {
    YString found;
    if (!YMisc::IsFileExistInFolder(6, 9, name.c_str(), found) || !found.c_str()) return std::nullopt;
    path = found.c_str();
  }
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes)) return std::nullopt;
  return bytes;
}

std::u16string MenuLabel(const std::u16string& name, const std::u16string& telephone) {
  LPCWSTR translated = TranslateText(name.c_str(), "browser\\trident_rendering_engine\\BrowserView", 1703);
  std::u16string label = translated ? translated : name;
  // The search resumes behind the inserted text, so a number that itself contains the mark cannot
  // cause an endless loop. In "Call %TEL% now" the mark is at 5; with "123" put in, the search
  // goes on from 8.
  for (std::size_t at = label.find(u"%TEL%"); at != std::u16string::npos; at = label.find(u"%TEL%", at + telephone.size()))
    label.replace(at, 5, telephone);
  return label;
}

// The owner-drawn menu's icon of an item that names a search item.
bool LoadSearchItemIcon(UINT id, HICON* icon, void* data, HMENU, int) {
  auto* commands = static_cast<ContextCommandMap*>(data);
  if (!commands || !icon) return false;
  // An id without an entry gets an empty one by this lookup, so the map can grow while the menu is
  // shown.
  const std::u16string& action = (*commands)[id];
  TridentSearchItem item;
  if (!GetSearchItem(GetSearchItemIndex(action, u""), &item)) return false;
  const std::u16string relative = u"toolbar\\SearchBar\\" + (item.icon.empty() ? u"Search.ico" : item.icon);
  YString found;
  if (!YMisc::IsFileExistInFolder(3, 8, relative.c_str(), found) || !found.c_str()) return false;
  *icon = static_cast<HICON>(LoadImageW(nullptr, found.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  return *icon != nullptr;
}

// The returned pointer is borrowed from the holder and is valid only as long as the holder keeps
// it. It is null when the page gives no control.
IWebBrowser2* ControlOf(YIBrowser* page, ComPtr<IWebBrowser2>& holder) {
  IDispatch* control = nullptr;
  page->GetWebBrowser(&control);
  auto dispatch = ComPtr<IDispatch>::Adopt(control);
  IWebBrowser2* browser = nullptr;
  if (dispatch) dispatch->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
  holder = ComPtr<IWebBrowser2>::Adopt(browser);
  return holder.Get();
}

}  // namespace

// Takes a screen point. A link is bookmarked by its address, a picture by its own address even
// when it lies inside a link, and for anything else the active tab is named instead. False means
// the event service or the dictionary was not to be had.
bool BookmarkElementAtPoint(IWebBrowser2* browser, int x, int y) {
  ComPtr<IHTMLElement> element = FindElementAtPoint(browser, x, y, nullptr);
  const ContextElementValues values = ReadContextElement(element.Get());
  std::u16string address, title;
  if (HasTag(element.Get(), u"A")) {
    address = values.linkUri;
    title = values.linkTitle;
  } else if (values.isImage) {
    address = values.imageUri;
    title = values.imageTitle.empty() ? address : values.imageTitle;
  }
  title = MakeFileSafeTitle(title);
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return false;
  // Both values are needed. A link with an address but no usable title falls through to the tab.
  if (!address.empty() && !title.empty()) {
    parameters->SetValue(u"title", title.c_str());
    parameters->SetValue(u"uri", address.c_str());
  } else {
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> tab;
    StringPtr id;
    if (tabs && SUCCEEDED(tabs->GetActiveTab(tab.Put())) && tab && SUCCEEDED(tab->GetId(id.Put())))
      parameters->SetValue(u"tab-id", GetStdStringFromInterface(id.Get(), u"").c_str());
  }
  events->FireEventNow(u"BookmarkStatusItem.OpenBookmarkDialog", parameters.Get(), nullptr);
  return true;
}

namespace {

// The pointers are borrowed: ShowPageContextMenu holds the references in locals that outlive this
// object, so it must not be kept beyond that call.
struct ContextClick {
  YIBrowser* page = nullptr;
  IWebBrowser2* browser = nullptr;
  HWND controlWindow = nullptr;
  POINT point{};
  IHTMLElement* atPoint = nullptr;
  IHTMLElement* passed = nullptr;
  std::u16string selectedText;  // whole
};

// An XML item's action: a search item with the selection, else the named action with the page's
// values in its parameters (read before they go in, so that no page text adds a key).
void RunXmlCommand(const ContextClick& click, const std::u16string& action) {
  const std::u16string shortSelection = click.selectedText.substr(0, kMenuSelectionLimit);
  // A search item is tried first and ends the command when it takes the action; the page's values
  // are then never read.
  if (SearchWithItem(action, shortSelection)) return;
  const ContextElementValues element = ReadContextElement(click.atPoint ? click.atPoint : click.passed);
  WCHAR* text = nullptr;
  ContextMenuValues values;
  click.page->GetLocationUrl(&text);
  values.uri = TakeText(text);
  // Reset because a failing call may leave the pointer untouched, and TakeText would then free the
  // address text a second time.
  text = nullptr;
  click.page->GetTitle(&text);
  values.title = TakeText(text);
  values.linkUri = element.linkUri;
  values.linkTitle = element.linkTitle;
  values.imageUri = element.imageUri;
  values.imageTitle = element.imageTitle;
  values.selectedText = click.selectedText;
  const ContextMenuAction expanded = ExpandContextMenuAction(action, values);
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  auto parameters = YziStringDictionary::Create();
  if (!actions || !parameters) return;
  for (const auto& [key, value] : expanded.parameters) parameters->SetValue(key.c_str(), value.c_str());
  actions->ExecuteAction(expanded.name.c_str(), parameters.Get());
}

// Id 0 means the menu was closed without a choice. The XML range, bookmarking and view source are
// handled here; the rest goes to the control as a menu command. It is posted rather than sent, so
// the control acts on it after this call has returned.
void CarryOutContextCommand(const ContextClick& click, UINT id, const ContextCommandMap& commands) {
  if (id == 0) return;
  if (id >= kFirstContextCommand && id <= kLastContextCommand) {
    if (auto command = commands.find(id); command != commands.end()) RunXmlCommand(click, command->second);
    return;
  }
  if (id == IDM_ADDFAVORITES) {
    BookmarkElementAtPoint(click.browser, click.point.x, click.point.y);
    return;
  }
  if (id == IDM_VIEWSOURCE) {
    click.page->ViewSource();
    return;
  }
  // The control's own command, on the thread of the control (this one).
  PostMessageW(click.controlWindow, WM_COMMAND, id, 0);
}

bool RunShellDocCommand(IOleCommandTarget* target, DWORD command, VARIANT* in, VARIANT* out) {
  return target && SUCCEEDED(target->Exec(&CGID_ShellDocView, command, 0, in, out));
}

// The command takes an array of two values, the menu handle and then the kind. A failure is
// ignored, and the menu then appears without the extensions.
void AddMenuExtensions(IOleCommandTarget* target, HMENU menu, DWORD kind) {
  VARIANT in[2];
  VariantInit(&in[0]);
  VariantInit(&in[1]);
  in[0].vt = VT_INT_PTR;
  in[0].llVal = static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(menu));
  in[1].vt = VT_I4;
  in[1].lVal = LONG(kind);
  RunShellDocCommand(target, SHDVID_ADDMENUEXTENSIONS, in, nullptr);
}

// The control's encoding menu becomes the submenu of the encoding item.
void FillEncodingMenu(IOleCommandTarget* target, HMENU menu) {
  VARIANT out;
  VariantInit(&out);
  if (!RunShellDocCommand(target, SHDVID_GETMIMECSETMENU, nullptr, &out) || out.vt != VT_INT_PTR) return;
  HMENU encodings = reinterpret_cast<HMENU>(static_cast<INT_PTR>(out.llVal));
  for (int position = 0; position < GetMenuItemCount(menu); ++position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info) || !info.hSubMenu || info.wID != IDM_LANGUAGE) continue;
    HMENU old = info.hSubMenu;
    info.fMask = MIIM_SUBMENU;
    info.hSubMenu = encodings;
    if (SetMenuItemInfoW(menu, UINT(position), TRUE, &info)) {
      // The item now refers to the new submenu, so nothing else would destroy the old one. The new
      // one belongs to the menu from here on.
      DestroyMenu(old);
      // DisableEmptySubmenus may have disabled this item while its submenu was still empty, so
      // filling it has to follow BuildPageContextMenu.
      EnableMenuItem(menu, UINT(position), MF_BYPOSITION | MF_ENABLED);
      return;
    }
  }
  // Reached when no item took the encodings over; the handle still belongs to this function.
  DestroyMenu(encodings);
}

// The window that relays the owner-drawn menu's messages: the control's host, around the page.
HWND MenuOwnerWindow(HWND controlWindow) {
  // Climbs the parent windows and falls back on the control's own window when no host is among
  // them.
  for (HWND window = controlWindow; window; window = GetParent(window)) {
    WCHAR name[64] = {};
    if (GetClassNameW(window, name, 64) && std::u16string_view(name) == u"TridentControlHost") return window;
  }
  return controlWindow;
}

// Fills everything but the target flags, which the caller sets afterwards. The facts must not
// outlive the command target, because the commandEnabled callback keeps a bare pointer to it.
ContextMenuFacts FactsOf(const ContextClick& click, DWORD kind, IOleCommandTarget* target) {
  ContextMenuFacts facts;
  facts.kind = kind;
  facts.canGoBack = click.page->CanGoBack();
  facts.canGoForward = click.page->CanGoForward();
  facts.bookmarksAvailable = IsBookmarkManagerAvailable();
  facts.selectedText = click.selectedText.substr(0, kMenuSelectionLimit);
  const ContextElementValues element = ReadContextElement(click.atPoint ? click.atPoint : click.passed);
  facts.hasLink = !element.linkUri.empty();
  facts.hasImage = !element.imageUri.empty();
  // The comparison is case-sensitive and covers the first four characters: "tel:123" counts,
  // "TEL:123" does not. The label then shows the link's title or text, not the number in its
  // address.
  facts.telephoneLink = kind == CONTEXT_MENU_ANCHOR && element.linkUri.compare(0, 4, u"tel:") == 0;
  const std::u16string telephone = facts.telephoneLink ? element.linkTitle : u"";
  facts.label = [telephone](const std::u16string& name) { return MenuLabel(name, telephone); };
  facts.readMenuFile = ReadMenuFile;
  facts.commandEnabled = [target](ULONG command) -> std::optional<bool> {
    OLECMD state{command, 0};
    if (target->QueryStatus(nullptr, 1, &state, nullptr) != S_OK) return std::nullopt;
    const DWORD wanted = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    // Both bits are required: supported alone (1) greys the item, supported and enabled (1 + 2 =
    // 3) enables it. A failed query gives no answer, and the item stays as it is.
    return (state.cmdf & wanted) == wanted;
  };
  return facts;
}

}  // namespace

// S_FALSE leaves the control to show its own menu, while S_OK tells it that the click has been
// dealt with.
HRESULT ShowPageContextMenu(IUnknown* browser, DWORD kind, POINT point, IUnknown* commandTarget, IDispatch* element) {
  if (!ContextMenuNamePart(int(kind), false) || !browser || !commandTarget) return S_FALSE;
  // The menu and the actions it runs belong to the UI thread: a page on a browser thread keeps
  // the control's own menu.
  YIClient* client = YyxGetClient();
  HWND mainWindow = client ? client->GetMainWindow() : nullptr;
  if (mainWindow && GetWindowThreadProcessId(mainWindow, nullptr) != GetCurrentThreadId()) return S_FALSE;
  ComPtr<IOleCommandTarget> target;
  ComPtr<IOleWindow> oleWindow;
  ComPtr<YIBrowser> page;
  ContextClick click;
  if (FAILED(commandTarget->QueryInterface(__uuidof(IOleCommandTarget), reinterpret_cast<void**>(target.Put()))) ||
      FAILED(commandTarget->QueryInterface(__uuidof(IOleWindow), reinterpret_cast<void**>(oleWindow.Put()))) ||
      oleWindow->GetWindow(&click.controlWindow) != S_OK || !click.controlWindow ||
      FAILED(browser->QueryInterface(__uuidof(YIBrowser), reinterpret_cast<void**>(page.Put()))) || !page)
    return S_FALSE;
  click.page = page.Get();
  click.point = point;
  WCHAR* selected = nullptr;
  page->GetSelectedText(&selected);
  click.selectedText = TakeText(selected);
  HMENU menus = tw::web::LoadWebBrowserContextMenus();
  // The kind serves as the position of the submenu. That submenu belongs to the loaded menu, so
  // destroying the outer handle on each way out also frees it and the popups added to it.
  HMENU menu = menus ? GetSubMenu(menus, int(kind)) : nullptr;
  if (!menu) {
    if (menus) DestroyMenu(menus);
    return S_FALSE;
  }
  // Done before the menu is built, so that the extensions' items are tidied with the rest and the
  // items added at the end come behind them.
  AddMenuExtensions(target.Get(), menu, kind);
  ComPtr<IWebBrowser2> control;
  click.browser = ControlOf(page.Get(), control);
  int frames = 0;
  ComPtr<IHTMLElement> atPoint = FindElementAtPoint(click.browser, point.x, point.y, &frames);
  ComPtr<IHTMLElement> passed = AsElement(element);
  click.atPoint = atPoint.Get();
  click.passed = passed.Get();
  ContextMenuFacts facts = FactsOf(click, kind, target.Get());
  facts.flags = ClassifyContextTarget(kind, atPoint.Get(), frames, passed.Get());
  void* actions = nullptr;
  if (!client || !client->GetModuleInterface(__uuidof(YIActionManager), &actions) || !actions) {
    DestroyMenu(menus);
    return S_OK;
  }
  // Only the presence of the action manager matters here, so the reference is given back at once;
  // RunXmlCommand looks it up again when it is needed.
  static_cast<IUnknown*>(actions)->Release();
  ContextCommandMap commands = BuildPageContextMenu(menu, facts);
  FillEncodingMenu(target.Get(), menu);
  UINT chosen = 0;
  {
    // The inner block ends the life of this object before the menu it draws is destroyed. The map
    // is passed by address and has to stay alive while the menu is open.
    YOwnerDrawMenu shown(MenuOwnerWindow(click.controlWindow), menu, LoadSearchItemIcon, &commands);
    shown.SetProperty(2, 1);
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    shown.SetProperty(3, ReadSettingFlag(properties.Get(), u"client.IEBrowser-ShowDisabledMenuItems", false) ? 0 : 1);
    shown.SetProperty(4, 0);
    chosen = shown.ShowPopupMenu(0x4002, POINT{point.x + 2, point.y + 2});
  }
  DestroyMenu(menus);
  // Needs only the id, the map and the click, so it can run after the menu is gone.
  CarryOutContextCommand(click, chosen, commands);
  return S_OK;
}
