/*
 * Turns a source menu tree into popup definitions and registers them. BuildMenu drops the
 * sub-menus of the last build, looks up the target tab, announces the menu and calls
 * MakeMenuDefinitions, which gives the start element and the folders it reaches a definition each.
 * An item or folder passes through ItemLook: read from the source, adjusted by the settings it
 * names, then written out as a widget. Sub-menu ids made from the parent's id and the child's
 * position tie a folder's item to its definition, so both sides must number the children alike.
 */
#include "MenuBuilder.h"

#include <algorithm>
#include <set>

#include "AttributeTable.h"
#include "MenuItems.h"
#include "PopupSupport.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/utf16.h"

namespace popup {
namespace {

constexpr INT kVariable = 0x10000;  // stores the text with "{$id}" for the menu instance to fill
constexpr INT kAttrUseVariable = 19;
constexpr INT kAttrFontId = 38;
constexpr INT kAttrIconSrcId = 40;
constexpr INT kAttrText = 273;
constexpr INT kAttrName = 286;
constexpr INT kAttrIcon = 288;
constexpr INT kAttrCheckbox = 297;
constexpr INT kAttrEvent = 298;
constexpr INT kAttrEventToggled = 299;
constexpr INT kAttrDragText = 301;
constexpr INT kAttrDragUri = 302;
constexpr INT kAttrDragFilename = 303;
constexpr INT kAttrDragObject = 304;
constexpr INT kAttrDragIconSize = 305;
constexpr INT kAttrDragIconSrc = 306;
constexpr INT kAttrEnabled = 308;
constexpr INT kAttrIconSrcRect = 311;
constexpr INT kAttrBold = 322;
constexpr INT kAttrAction = 333;
constexpr INT kAttrIconRect = 334;
constexpr INT kAttrRadio = 335;
constexpr INT kAttrPrefKeys = 336;
constexpr INT kAttrPropertyId = 337;
constexpr INT kAttrPropertyValue = 338;
constexpr INT kAttrPropertyMode = 339;
constexpr INT kAttrEnabledPropertyId = 340;
constexpr INT kAttrEnabledPropertyValue = 341;
constexpr INT kAttrDelay = 352;
constexpr INT kAttrDelayId = 353;
constexpr INT kAttrNextCheck = 356;
constexpr INT kAttrIconOverlayId = 358;
constexpr INT kAttrDragIconSrcRect = 359;
constexpr INT kAttrDragTitle = 370;
constexpr INT kAttrOnDragEvent = 517;
constexpr INT kAttrOnRMouseUp = 531;
constexpr INT kAttrOnDragFeedback = 550;
constexpr INT kAttrOnKeyEvent = 576;
constexpr INT kAttrEventMButton = 640;
constexpr INT kAttrMenuMAction = 656;
constexpr INT kAttrTranslated = 769;
constexpr INT kAttrDummyIcon = 770;
constexpr INT kAttrClosable = 777;
constexpr INT kAttrEventClosed = 778;

// Heights that fill a column of a multi-column menu.
constexpr int kItemHeight = 21;
constexpr int kSeparatorHeight = 5;

constexpr char16_t kCheckboxChecked[] = u"skin://widget/common/checkboxChecked.png";
constexpr char16_t kCheckbox[] = u"skin://widget/common/checkbox.png";

std::u16string Tag(YzIXmlElement* element) { return OwnText(element, attr::kTagName); }

// index is the child's position in the source element: the folder at position 2 of menu "m"
// becomes "m-s2", and one at position 0 inside it "m-s2-s0". WriteItemEvents and
// MakeMenuDefinitions must arrive at the same id, or the item would name a sub-menu without a
// definition.
std::u16string SubId(const std::u16string& definitionId, int index) {
  return tw::WideFormat(u"%s-s%d", definitionId.c_str(), index);
}

ComPtr<YzIXmlElement> Append(YzIXmlDocument* document, YzIXmlElement* parent) {
  ComPtr<YzIXmlElement> end, element;
  document->GetEndMarker(end.Put());
  if (FAILED(document->CreateElement(parent, end.Get(), element.Put()))) return {};
  return element;
}

// Copies attributes but not children; if they cannot be read, the target stays as it was. A popup
// is copied without its tag name, because its definition gets another one.
void CopyAttributes(YzIXmlElement* from, YzIXmlElement* to, bool withTagName) {
  ComPtr<YzINumberArray> codes;
  ComPtr<YzIStringArray> texts;
  if (FAILED(from->GetAttributes(codes.Put(), texts.Put())) || !codes || !texts) return;
  UINT count = 0;
  codes->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    INT code = 0;
    StringPtr text;
    codes->GetAt(i, &code);
    texts->GetAt(i, text.Put());
    if (code == attr::kTagName && !withTagName) continue;
    to->SetText(code, GetStdStringFromInterface(text.Get(), u"").c_str());
  }
}

void SetIfAny(YzIXmlElement* element, INT code, const std::u16string& text) {
  if (!text.empty()) element->SetText(code, text.c_str());
}

// Preferred keys win, then the character after the first "&", then the first character. "Save &As"
// gives "A", "Open" gives "O", and a text whose first "&" is its last character gives no key.
std::u16string AccessKey(const std::u16string& text, const std::u16string& prefKeys) {
  if (!prefKeys.empty()) return tw::WideUpper(prefKeys);
  const std::size_t amp = text.find(u'&');
  if (amp != std::u16string::npos) return amp + 1 < text.size() ? tw::WideUpper(text.substr(amp + 1, 1)) : u"";
  return text.empty() ? u"" : tw::WideUpper(text.substr(0, 1));
}

// Holds references and a bare pointer, so it must not outlive the loop step of MakeMenuDefinitions
// that creates it.
struct ItemContext {
  const MenuBuildRequest& request;
  const std::u16string& definitionId;
  const std::u16string& tabId;
  YzIPropertyService* properties;
  const std::set<std::u16string>& actions;  // the actions the action registry runs now
};

// The action an event of the form "action({'action':'NAME',...})" runs; empty for any other
// event.
std::u16string ActionOfEvent(const std::u16string& event) {
  static constexpr std::u16string_view kPrefix = u"action({'action':'";
  // The prefix must match to the letter. "action({'action':'Copy','x':'1'})" gives "Copy"; without
  // a closing quote the result is empty, as if no action were named.
  if (event.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  const std::size_t end = event.find(u'\'', kPrefix.size());
  return end == std::u16string::npos ? std::u16string() : event.substr(kPrefix.size(), end - kPrefix.size());
}

// An item that does nothing but run its action when clicked: no check box to turn, no close
// button, and nothing for the other buttons.
bool IsPlainItem(YzIXmlElement* source) {
  if (StyledBool(source, kAttrCheckbox, false) || StyledBool(source, kAttrClosable, false)) return false;
  for (INT code : {kAttrEventToggled, kAttrOnRMouseUp, kAttrEventMButton})
    if (!StyledText(source, code).empty()) return false;
  return true;
}

// A folder shows a sub-menu only when it has something to show; the entries of some folders
// come from components that may not be there.
bool HasEntries(YzIXmlElement* folder) {
  // Looks at direct children alone: a nested folder counts as an entry even if it is empty itself.
  for (INT i = 0, n = ChildCount(folder); i < n; ++i) {
    const std::u16string tag = Tag(Child(folder, i).Get());
    if (tag == u"item" || tag == u"folder" || tag == u"widget") return true;
  }
  return false;
}

// What an "item" or "folder" of the source shows: its text and id, its action, its marks and
// whether it can be chosen, with the settings it names applied.
struct ItemLook {
  // ReadItemLook fills the look, the two Apply functions change it, and the Write functions take
  // it as const. The enabled state must be settled before writing, since it decides which
  // attributes and which kind the item gets.
  bool folder = false;
  std::u16string text;
  std::u16string prefKeys;
  std::u16string id;
  std::u16string action;
  std::u16string icon;
  std::u16string overlay;
  bool checked = false;
  bool radio = false;
  bool checkbox = false;
  bool bold = false;
  bool closable = false;
  bool enabled = true;
};

ItemLook ReadItemLook(const ItemContext& c, YzIXmlElement* source, int index) {
  ItemLook look;
  look.folder = Tag(source) == u"folder";
  look.text = StyledText(source, kAttrName);
  // Source text is translated here unless marked as translated; WriteItemBasics marks the result,
  // so that the text counts as done.
  if (!StyledBool(source, kAttrTranslated, false)) look.text = TranslateText(look.text.c_str(), __FILE__, __LINE__);
  look.prefKeys = StyledText(source, kAttrPrefKeys);
  look.id = StyledText(source, attr::kId);
  // An entry without an id is told apart by its position; "{$id}" stays in the text until the menu
  // instance fills it.
  if (look.id.empty()) look.id = tw::WideFormat(u"{$id}-%d", index);
  look.action = StyledText(source, kAttrEvent);
  const std::u16string actionName = StyledText(source, kAttrAction);
  // An explicit event wins over a named action. Action "Copy" with tab "t7" becomes
  // "action({'action':'Copy','target-tab-id':'t7'})"; without a target tab the second field is
  // left out.
  if (look.action.empty() && !actionName.empty()) {
    look.action = c.tabId.empty()
                      ? tw::WideFormat(u"action({'action':'%s'})", actionName.c_str())
                      : tw::WideFormat(u"action({'action':'%s','target-tab-id':'%s'})", actionName.c_str(),
                                       c.tabId.c_str());
  }
  look.icon = StyledText(source, kAttrIcon);
  look.checked = StyledBool(source, kAttrCheck, false);
  look.radio = StyledBool(source, kAttrRadio, false);
  look.checkbox = StyledBool(source, kAttrCheckbox, false);
  look.bold = StyledBool(source, kAttrBold, false);
  look.closable = StyledBool(source, kAttrClosable, false);
  // From here on the tests can turn enabled off but not on again, so one of them is enough to grey
  // the item.
  look.enabled = StyledBool(source, kAttrEnabled, true);
  // An item whose action nobody runs is shown greyed rather than doing nothing when chosen,
  // whether it names the action or runs it through the event "action".
  const std::u16string event = StyledText(source, kAttrEvent);
  // An event of another form gives an empty name, and the registry test below then leaves the item
  // enabled.
  const std::u16string runs = event.empty() ? actionName : ActionOfEvent(event);
  if (!runs.empty() && !c.actions.count(runs)) look.enabled = false;
  // A plain item with nothing to run is not chosen by a click either: it is shown as such.
  if (look.action.empty() && !look.folder && look.text != u"-" && IsPlainItem(source)) look.enabled = false;
  // A delayed folder that its owner fills when it opens has no entries yet.
  const bool ownerFills = StyledBool(source, kAttrDelay, false) && !StyledText(source, kAttrDelayId).empty();
  if (look.folder && !HasEntries(source) && !ownerFills) look.enabled = false;
  return look;
}

// The setting the item names checks or marks it when it has the named value; the marks then
// choose the item's icon.
void ApplyPropertyMarks(const ItemContext& c, YzIXmlElement* source, ItemLook& look) {
  // A setting can add a mark but not clear one: if its value differs, a check given by the source
  // stays.
  const std::u16string propertyId = StyledText(source, kAttrPropertyId);
  if (!propertyId.empty() &&
      ReadSettingText(c.properties, propertyId.c_str()) == StyledText(source, kAttrPropertyValue)) {
    std::u16string mode = StyledText(source, kAttrPropertyMode);
    if (mode.empty()) mode = u"check";
    if (mode == u"check") look.checked = true;
    if (mode == u"radio") look.radio = true;
  }
  // The radio mark replaces the item's own icon, and it comes first so that a checked radio item
  // has an icon to lay the check over. Without an icon the check itself becomes the icon. A check
  // box is left out, as WriteCheckboxPictures shows its state.
  if (look.radio) look.icon = u"skin://widget/common/RadioMark.png";
  if (look.checked && !look.checkbox) {
    if (!look.icon.empty()) {
      look.overlay = u"skin://widget/common/CheckMarkOverlay.png";
    } else {
      look.icon = u"skin://widget/common/CheckMark.png";
    }
  }
}

// An enabled item stays enabled only while the setting it names has the wanted value ("true"
// unless it says).
void ApplyEnabledProperty(const ItemContext& c, YzIXmlElement* source, ItemLook& look) {
  const std::u16string enabledPropertyId = StyledText(source, kAttrEnabledPropertyId);
  // A disabled item is left alone, so a matching setting cannot bring back one whose action nobody
  // runs.
  if (!look.enabled || enabledPropertyId.empty()) return;
  std::u16string wanted = StyledText(source, kAttrEnabledPropertyValue);
  if (wanted.empty()) wanted = u"true";
  look.enabled = ReadSettingText(c.properties, enabledPropertyId.c_str()) == wanted;
}

void WriteItemBasics(YzIXmlElement* item, YzIXmlElement* source, const ItemLook& look) {
  item->SetText(attr::kTagName, u"widget");
  item->SetText(kAttrType, u"XmlWidget");
  item->SetText(attr::kId | kVariable, look.id.c_str());
  item->SetText(kAttrMenuParent | kVariable, u"{$id}");
  // Stores the opposite of the present mark: a checked item gets false.
  item->SetText(kAttrNextCheck, BoolText(!look.checked));
  item->SetText(kAttrTranslated, u"true");
  item->SetText(kAttrMenuKey, AccessKey(look.text, look.prefKeys).c_str());
  SetIfAny(item, kAttrIconSrcId, look.icon);
  SetIfAny(item, kAttrIconRect, StyledText(source, kAttrIconRect));
  SetIfAny(item, kAttrIconSrcRect, StyledText(source, kAttrIconSrcRect));
  SetIfAny(item, kAttrIconOverlayId, look.overlay);
}

// What only an item that can be chosen carries: its menu, its sub-menu, its events and drags.
void WriteItemEvents(const ItemContext& c, YzIXmlElement* item, YzIXmlElement* source, const ItemLook& look,
                     int index) {
  item->SetText(kAttrMenuId, c.request.menuId.c_str());
  // A sub-menu id in the source wins; otherwise this is the id under which MakeMenuDefinitions
  // builds the folder at this position.
  std::u16string submenu = StyledText(source, kAttrSubmenuId);
  if (submenu.empty()) submenu = SubId(c.definitionId, index);
  item->SetText(kAttrSubmenuId, submenu.c_str());
  item->SetText(kAttrMenuEnabled, u"true");
  for (INT code : {kAttrDragTitle, kAttrDragUri, kAttrDragText, kAttrDragFilename, kAttrDragObject, kAttrOnDragEvent,
                   kAttrOnDragFeedback})
    SetIfAny(item, code, StyledText(source, code));
  SetIfAny(item, kAttrMenuAction, look.action);
  for (INT code : {kAttrEventToggled, kAttrEventClosed, kAttrOnRMouseUp}) SetIfAny(item, code, StyledText(source, code));
  SetIfAny(item, kAttrMenuMAction, StyledText(source, kAttrEventMButton));
  const std::u16string dragIcon = StyledText(source, kAttrDragIconSrc);
  if (!dragIcon.empty()) {
    item->SetText(kAttrDragIconSrc, dragIcon.c_str());
    SetIfAny(item, kAttrDragIconSize, StyledText(source, kAttrDragIconSize));
    SetIfAny(item, kAttrDragIconSrcRect, StyledText(source, kAttrDragIconSrcRect));
  }
}

// The item widget's factory; a disabled item also gets its accessory.
void WriteItemKind(YzIXmlElement* item, YzIXmlElement* source, const ItemLook& look) {
  std::u16string kind;
  // The first matching case decides: a closable item keeps its kind even when disabled, and a
  // disabled folder gets the greyed arrow as accessory instead of a sub-menu kind.
  if (look.closable) {
    kind = u"MenuItemClosable";
  } else if (!look.enabled) {
    kind = u"MenuItemWithoutEvent";
    item->SetTextByName(u"accessory", look.folder ? u"MenuItem-arrow-disabled" : u"Space");
  } else if (look.folder) {
    const bool delay = StyledBool(source, kAttrDelay, false);
    // A delayed folder that names its content is filled by its owner ("XmlWidget.DelayMenu")
    // before it opens; without the name the popup's own continuation path stays.
    const std::u16string delayId = StyledText(source, kAttrDelayId);
    if (delay && !delayId.empty()) item->SetText(kAttrDelayId, delayId.c_str());
    const bool owned = delay && !delayId.empty();
    // The narrower cases come first, because the later tests would accept them too: an owned
    // folder is also a delayed one. The dummy icon is looked at just for a folder without delay.
    kind = owned && look.checkbox                          ? u"MenuItemCheckBoxSubDelayId"
           : owned                                         ? u"MenuItemSubDelayId"
           : delay && look.checkbox                        ? u"MenuItemCheckBoxSubDelay"
           : delay                                         ? u"MenuItemSubDelay"
           : StyledBool(source, kAttrDummyIcon, false)     ? u"MenuItemSubDummyIcon"
                                                           : u"MenuItemSub";
  } else {
    // A separator has to be still enabled to get here, which is why ReadItemLook exempts "-" from
    // its test for items with nothing to run.
    kind = look.checkbox ? u"MenuItemCheckBox" : look.text == u"-" ? u"MenuItemSeparator" : u"MenuItem";
  }
  item->SetText(kAttrFactoryId, kind.c_str());
}

// The shown text with its access key, and the font of a bold or disabled item.
void WriteItemLabel(YzIXmlElement* item, const ItemLook& look) {
  // Preferred keys are shown after the text: "Save" with "SA" becomes "Save(&S)", using the first
  // key alone. Without them an "&" already in the text stays as it is.
  const std::u16string shown = look.prefKeys.empty()
                                   ? look.text
                                   : tw::WideFormat(u"%s(&%s)", look.text.c_str(), look.prefKeys.substr(0, 1).c_str());
  item->SetText(kAttrText, shown.c_str());
  // Bold gives ",,,B", disabled ",,,D" and both ",,,BD". An enabled item that is not bold gets no
  // font attribute.
  if (look.bold || !look.enabled)
    item->SetText(kAttrFontId,
                  (std::u16string(u",,,") + (look.bold ? u"B" : u"") + (look.enabled ? u"" : u"D")).c_str());
}

// A check box's picture: the source's pair (checked, then unchecked, tab-separated) or the
// skin's own.
void WriteCheckboxPictures(YzIXmlElement* item, YzIXmlElement* source, const ItemLook& look) {
  if (!look.checkbox) return;
  const std::u16string list = StyledText(source, kAttrCheckboxSrcIdsList);
  if (list.empty()) {
    item->SetText(kAttrCheckboxSrcId, look.checked ? kCheckboxChecked : kCheckbox);
    return;
  }
  item->SetText(kAttrCheckboxSrcIdsList, list.c_str());
  // For "on.png", a tab and "off.png" the tab is at 6, so first is "on.png" and second "off.png".
  // A further tab ends second; if there is none, the huge count makes substr stop at the end of
  // the text. With no tab at all, first takes the whole list and second is empty.
  const std::size_t tab = list.find(u'\t');
  const std::u16string first = list.substr(0, tab);
  const std::u16string second =
      tab == std::u16string::npos ? u"" : list.substr(tab + 1, list.find(u'\t', tab + 1) - tab - 1);
  item->SetText(kAttrCheckboxSrcId, (look.checked ? first : second).c_str());
}

// One "item" or "folder" of the source as a menu item widget under `parent`; the item's text.
std::u16string AddItemWidget(const ItemContext& c, YzIXmlDocument* document, YzIXmlElement* parent,
                             YzIXmlElement* source, int index) {
  ItemLook look = ReadItemLook(c, source, index);
  ApplyPropertyMarks(c, source, look);
  ApplyEnabledProperty(c, source, look);
  ComPtr<YzIXmlElement> item = Append(document, parent);
  // The text is returned even when no widget could be made, so the caller still counts its height.
  if (!item) return look.text;
  WriteItemBasics(item.Get(), source, look);
  if (look.enabled) WriteItemEvents(c, item.Get(), source, look, index);
  WriteItemKind(item.Get(), source, look);
  WriteItemLabel(item.Get(), look);
  WriteCheckboxPictures(item.Get(), source, look);
  return look.text;
}

// The page break of a single-column menu: a separator and the item that continues the menu.
void AddContinuation(const ItemContext& c, YzIXmlDocument* document, YzIXmlElement* parent, YzIXmlElement* walked,
                     int index) {
  if (auto separator = Append(document, parent)) {
    separator->SetText(attr::kTagName, u"widget");
    separator->SetText(kAttrType, u"XmlWidget");
    separator->SetText(kAttrFactoryId, u"MenuItemSeparator");
    separator->SetText(attr::kId, tw::WideFormat(u"next-delay-MenuItemSeparator-%d", index).c_str());
  }
  auto item = Append(document, parent);
  if (!item) return;
  std::u16string walkedId = StyledText(walked, attr::kId);
  if (walkedId.empty()) walkedId = c.definitionId;
  const std::u16string home = c.request.homeMenuId.empty() ? c.request.menuId : c.request.homeMenuId;
  item->SetText(attr::kTagName, u"widget");
  item->SetText(kAttrFactoryId, u"MenuItemContinue");
  item->SetText(kAttrType, u"XmlWidget");
  // The id carries what is needed to go on, in tab-separated fields: home menu, walked element and
  // the first position not yet shown. Home "main", element "file" and index 30 give "next-delay",
  // "main", "file" and "30".
  item->SetText(attr::kId, tw::WideFormat(u"next-delay\t%s\t%s\t%d", home.c_str(), walkedId.c_str(), index).c_str());
  item->SetText(kAttrMenuParent | kVariable, u"{$id}");
  item->SetText(kAttrMenuId, c.request.menuId.c_str());
  item->SetText(kAttrSubmenuId, SubId(c.definitionId, index).c_str());
  item->SetText(kAttrText, TranslateText(u"続きを表示", __FILE__, __LINE__));
}

}  // namespace

// Gives an empty set when the manager or its list cannot be had; ReadItemLook then greys the items
// that name an action. The set is read once for a run of MakeMenuDefinitions, so a later change
// shows in the next build.
std::set<std::u16string> RegisteredActionNames() {
  std::set<std::u16string> names;
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  ComPtr<YzIStringArray> list;
  if (!actions || FAILED(actions->GetActionNames(list.Put())) || !list) return names;
  UINT count = 0;
  list->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr name;
    if (SUCCEEDED(list->GetAt(i, name.Put()))) names.insert(GetStdStringFromInterface(name.Get(), u""));
  }
  return names;
}

// The result is at least 10, also when the main window or the monitor data is missing, so the
// modulo in MakeMenuDefinitions does not divide by zero when BuildMenu passes it on.
int GetMenuPageRows() {
  const HWND main = GetWidgetHwnd(u"MainWindow");
  if (!main) return 10;
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &info)) return 10;
  const int height = info.rcWork.bottom - info.rcWork.top;
  // Integer arithmetic: a work area 1040 high gives 1000 * 85 / 2100 = 40 rows, while one 240 high
  // gives 8 and is raised to 10.
  return std::max(10, (height - 40) * 85 / 2100);
}

// When the element to continue from is not found, definitions stays empty and the result is S_OK,
// which BuildMenu takes as nothing to add. rowsPerPage must not be 0, as a single-column menu
// divides by it. subMenuIds may be null; it receives the folders' ids but not the requested menu's
// own.
HRESULT MakeMenuDefinitions(const MenuBuildRequest& request, const std::u16string& tabId, int rowsPerPage,
                            std::vector<std::u16string>* subMenuIds, ComPtr<YzIXmlDocument>* definitions) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!properties || !xml || !request.source) return E_FAIL;
  definitions->Reset();
  ComPtr<YzIXmlElement> start;
  if (request.continueElementId.empty()) {
    request.source->GetRoot(start.Put());
  } else if (FAILED(request.source->FindElementById(request.continueElementId.c_str(), start.Put()))) {
    start.Reset();
  }
  if (!start) return S_OK;

  // Both lists in definition-id order; the expansion list only feeds the build list.
  std::map<std::u16string, ComPtr<YzIXmlElement>> expansion{{request.menuId, start}};
  std::map<std::u16string, ComPtr<YzIXmlElement>> build = expansion;
  while (!expansion.empty()) {
    // The binding is a copy, so id and element stay valid after the entry is erased on the next
    // line.
    auto [definitionId, element] = *expansion.begin();
    expansion.erase(expansion.begin());
    const std::u16string tag = Tag(element.Get());
    if (tag != u"menu" && tag != u"folder" && tag != u"popup") continue;
    const INT count = ChildCount(element.Get());
    for (INT i = 0; i < count; ++i) {
      auto child = Child(element.Get(), i);
      if (Tag(child.Get()) != u"folder") continue;
      const std::u16string subId = SubId(definitionId, i);
      expansion[subId] = child;
      build[subId] = child;
      if (subMenuIds) subMenuIds->push_back(subId);
    }
  }

  ComPtr<YzIXmlDocument> document;
  if (FAILED(xml->CreateDocument(u"", document.Put())) || !document) return E_FAIL;
  ComPtr<YzIXmlElement> root;
  document->GetRoot(root.Put());
  if (!root) return E_FAIL;
  root->SetText(attr::kTagName, u"XmlWidgets");
  ComPtr<YzIXmlElement> sourceRoot;
  request.source->GetRoot(sourceRoot.Put());
  bool multiColumn = false;
  if (sourceRoot) sourceRoot->GetBoolByName(u"display-mode-tile", &multiColumn, false);
  const std::set<std::u16string> actions = RegisteredActionNames();

  for (auto& [definitionId, element] : build) {
    auto menu = Append(document.Get(), root.Get());
    if (!menu) return E_FAIL;
    if (Tag(element.Get()) == u"popup") {
      CopyAttributes(element.Get(), menu.Get(), false);
    } else {
      menu->SetText(kAttrClass, multiColumn ? u"MultiColumnMenu" : u"Menu");
    }
    // Set after the copy above, so that a popup's own attributes cannot replace these values. The
    // factory id has to be definitionId, because items refer to a sub-menu by that id.
    menu->SetText(attr::kTagName, u"XmlWidget");
    menu->SetText(kAttrFactoryId, definitionId.c_str());
    menu->SetText(kAttrUseVariable, u"true");
    menu->SetTextByName(u"event-capture", u"true");
    menu->SetText(kAttrOnKeyEvent, u"YzXmlWidgetPopup.KeyDown");
    int column = 0;
    ComPtr<YzIXmlElement> target = AddMenuColumn(document.Get(), menu.Get(), multiColumn, column);
    const ItemContext context{request, definitionId, tabId, properties.Get(), actions};
    int height = 0;
    const INT count = ChildCount(element.Get());
    for (INT i = request.startIndex; i < count && target; ++i) {
      if (multiColumn) {
        // A column is closed once its height has passed the limit. With 10 rows the limit is 210:
        // ten items of 21 reach it without passing, an eleventh brings 231, and the next entry
        // starts a new column.
        if (rowsPerPage * kItemHeight < height) {
          target = AddMenuColumn(document.Get(), menu.Get(), true, ++column);
          height = 0;
          if (!target) break;
        }
      } else if (i != request.startIndex && i % rowsPerPage == 0) {
        // Pages break at multiples of rowsPerPage, counted by source position: with 30 rows a menu
        // that starts at 0 stops at 30. The page that starts at 30 must not stop there at once,
        // hence the test against startIndex, and it runs on to 60.
        AddContinuation(context, document.Get(), target.Get(), element.Get(), i);
        break;
      }
      auto child = Child(element.Get(), i);
      const std::u16string tag = Tag(child.Get());
      if (tag == u"widget") {
        if (auto copy = Append(document.Get(), target.Get())) CopyAttributes(child.Get(), copy.Get(), true);
      } else if (tag == u"item" || tag == u"folder") {
        const std::u16string text = AddItemWidget(context, document.Get(), target.Get(), child.Get(), i);
        height += text == u"-" ? kSeparatorHeight : kItemHeight;
      }
    }
  }
  *definitions = std::move(document);
  return S_OK;
}

// built keeps the sub-menu ids of the last build under the requested menu's id, so that they can
// be removed before new ones come in. The ids depend on positions, so a changed source can give a
// different set.
HRESULT BuildMenu(BuiltDefinitions& built, const MenuBuildRequest& request) {
  auto manager = PluginByName<YzIXmlWidgetManager>("XmlWidgetManager");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  // Tested before the removal below, so a failure here leaves the last build's definitions in
  // place.
  if (!manager || !properties) return E_FAIL;
  const int rows = GetMenuPageRows();
  for (const std::u16string& id : built[request.menuId]) manager->RemoveDefinition(id.c_str());
  built[request.menuId].clear();

  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return E_FAIL;
  // Stays empty when there is no target tab; the menu is still built, with actions that carry no
  // tab id.
  std::u16string tabId;
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> tab;
  if (SUCCEEDED(tabs->GetTargetGroup(group.Put())) && group && SUCCEEDED(group->GetTargetTab(tab.Put())) && tab) {
    StringPtr id;
    if (SUCCEEDED(tab->GetId(id.Put()))) tabId = GetStdStringFromInterface(id.Get(), u"");
  }
  // The event goes out before MakeMenuDefinitions reads the source, the settings and the action
  // names; further down it would announce a menu whose content is already settled.
  if (auto parameters = NewParameters()) {
    Set(parameters.Get(), u"tab-id", tabId);
    FireTimedEvent(true, u"XmlWidgetPopup.OnInitMenuPopup", parameters.Get());
  }

  std::vector<std::u16string> subMenuIds;
  ComPtr<YzIXmlDocument> definitions;
  const HRESULT made = MakeMenuDefinitions(request, tabId, rows, &subMenuIds, &definitions);
  if (FAILED(made)) return made;
  // Stored before AddDefinitions, so the next build removes these ids even if registering them
  // fails.
  built[request.menuId] = std::move(subMenuIds);
  if (!definitions) return S_OK;
  return manager->AddDefinitions(request.menuId.c_str(), definitions.Get());
}

}  // namespace popup
