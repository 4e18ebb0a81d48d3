/*
 * Turns one description item into the attributes of the widget element that shows it.
 * WriteItemElement works in a fixed order: common attributes, then the enabled state from the item
 * or a setting, then the commands, and last the template and class. Later steps rely on earlier
 * ones: a separator removes the tooltip written by the common step, and a disabled item is handled
 * as non-reactive from then on. The cap in ItemLook is a 96-DPI length while FitResult holds
 * pixels, so a caller has to convert between them.
 */
#include "ToolBarItems.h"

#include "ToolBarSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIServices.h"

namespace toolbar {
namespace {

void SetText(YzIXmlElement* element, const char16_t* name, const std::u16string& text) {
  element->SetTextByName(name, text.c_str());
}

bool AnyDragPayload(YzIXmlElement* item) {
  // A drag-title alone does not count, so such an item gets no drag icon attributes.
  return !ItemText(item, u"drag-uri").empty() || !ItemText(item, u"drag-text").empty() ||
         !ItemText(item, u"drag-object").empty();
}

// The drag image: the item's own, else its icon, held at its middle.
void WriteDragIcon(YzIXmlElement* element, YzIXmlElement* item) {
  const std::u16string own = ItemText(item, u"drag-icon-src");
  SetText(element, u"drag-icon-src", own.empty() ? ItemText(item, u"icon-src-id") : own);
  element->SetSizeByName(u"drag-icon-offsett", -8, -8);
  SetText(element, u"drag-icon-size", ItemText(item, u"drag-icon-size"));
  SetText(element, u"drag-icon-src-rect", ItemText(item, u"drag-icon-src-rect"));
}

void WriteCommonAttributes(YzIXmlElement* element, YzIXmlElement* item, const std::u16string& id,
                           const ItemLook& look) {
  const std::u16string source = ItemText(item, u"text");
  const std::u16string text = source.empty() ? source : TranslateText(source.c_str(), "BasicToolBarManager.cpp", 403);
  const std::u16string iconSource = ItemText(item, u"icon-src-id");
  // Tested on the translated text, so a label whose translation is empty is hidden too.
  const bool textVisible = ItemBool(item, u"text-visible", true) && !text.empty();
  const bool iconVisible = ItemBool(item, u"icon-visible", true) && !iconSource.empty();
  const SIZE maxSize = ItemSize(item, u"text-max-size");
  // The same precedence as in ItemMeasurer::ItemWidth, so that the limit written here agrees with
  // the width the item was measured at.
  const int limit = look.cap >= 0 ? look.cap : int(maxSize.cx);

  // Index 0 is the slot TagOf reads, so this sets the element's tag.
  element->SetText(0, u"widget");
  SetText(element, u"type", u"XmlWidget");
  SetText(element, u"id", id);
  SetText(element, u"folder-color", ItemText(item, u"folder-color"));
  if (!iconSource.empty()) SetText(element, u"icon-src-id", iconSource);
  if (AnyDragPayload(item)) WriteDragIcon(element, item);
  const RECT padding = ItemRect(item, u"padding-rect");
  // One positive side is enough to write the rectangle; otherwise the attribute is not set at all.
  if (padding.left > 0 || padding.top > 0 || padding.right > 0 || padding.bottom > 0)
    element->SetRectByName(u"padding-rect", padding.left, padding.top, padding.right, padding.bottom);
  SetText(element, u"icon-src-rect", ItemText(item, u"icon-src-rect"));
  const SIZE iconSize = ItemSize(item, u"icon-size");
  if (iconSize.cx > 0 && iconSize.cy > 0) element->SetSizeByName(u"icon-size", iconSize.cx, iconSize.cy);
  SetText(element, u"text", text);
  // The cap replaces only the width. An item without a positive height gets no limit, just as it
  // is measured without one.
  if (limit > 0 && maxSize.cy > 0) element->SetSizeByName(u"text-max-size", limit, maxSize.cy);

  element->SetBoolByName(u"text-glow", look.textGlow);
  element->SetBoolByName(u"text-prefix", ItemBool(item, u"text-prefix", true));
  SetText(element, u"tooltip", ItemText(item, u"tooltip"));
  element->SetIntByName(u"tooltip-time", ItemInt(item, u"tooltip-time", 1000));
  for (const char16_t* name : {u"drag-title", u"drag-uri", u"drag-text", u"drag-object"})
    SetText(element, name, ItemText(item, name));
  const std::u16string dragEvent = ItemText(item, u"drag-event");
  // One drag-event command serves both the drag itself and its feedback.
  SetText(element, u"onDragEvent", dragEvent);
  SetText(element, u"onDragFeedback", dragEvent);
  element->SetBoolByName(u"icon-visible", iconVisible);
  element->SetBoolByName(u"text-visible", textVisible);
  // Exactly one of the two ellipsis attributes ends up true. ItemWidth sets the flag on the item
  // when a cap cuts its label, so the item should be measured under the final cap before it is
  // written.
  const bool cut = ItemBool(item, u"ellipsis-visible", false);
  element->SetBoolByName(u"end-ellipsis", !cut);
  element->SetBoolByName(u"ellipsis-visible", cut);
  element->SetBoolByName(u"pseudo-class-relay", true);
}

// The commands of an enabled item of a reactive bar; a menu replaces the plain command of its
// button. "{$id}" is left for the widget system, which puts in the element's id.
void WriteCommands(YzIXmlElement* element, YzIXmlElement* item, const std::u16string& id) {
  // Each command moves to its `_ow` name, for example mouse-down to mouse-down_ow; an empty one
  // leaves the attribute unset. The menu code below relies on running after this loop, since it
  // writes some of the same names.
  for (const char16_t* name :
       {u"mouse-down", u"mouse-up", u"onMMouseUp", u"r-mouse-up", u"combo-r-mouse-up", u"mouse-hover"}) {
    const std::u16string command = ItemText(item, name);
    if (!command.empty()) SetText(element, OwnForm(name).c_str(), command);
  }
  // These two are stored under their event names and not in the `_ow` form.
  const std::u16string enter = ItemText(item, u"mouse-enter"), leave = ItemText(item, u"mouse-leave");
  if (!enter.empty()) SetText(element, u"onMouseEnter", enter);
  if (!leave.empty()) SetText(element, u"onMouseLeave", leave);
  const std::u16string menu = ItemText(item, u"menu-id");
  if (!menu.empty()) {
    const bool modal = ItemBool(item, u"menu-modal", false);
    // Overwrites a mouse-down command from the loop. The owner and hold ids are filled in here
    // from the id argument, while the parent id stays as a placeholder in the text.
    SetText(element, u"mouse-down_ow",
            FormatString(u"XmlWidget.MenuOpen({'menu-id':'%s','menu-owner-id':'%s','menu-hold-id':'%s',"
                         u"'menu-parent-id':'{$id}','menu-modal':'%s','menu-toggle':'true'})",
                         menu.c_str(), id.c_str(), id.c_str(), modal ? u"true" : u"false")
                .GetString());
    // The attribute is looked up under exactly this spelling. It counts as true when absent, so an
    // item with a menu loses its own mouse-hover command unless it says false here.
    if (ItemBool(item, u"menu-eanble-mouseenter", true))
      SetText(element, u"mouse-hover_ow",
              FormatString(u"XmlWidget.MenuChange({'menu-id':'%s','menu-owner-id':'%s','menu-hold-id':'%s',"
                           u"'menu-parent-id':'{$id}','menu-modal':'false'})",
                           menu.c_str(), id.c_str(), id.c_str())
                  .GetString());
  }
  // The right button's menu opens on the press, so it does not overwrite an r-mouse-up command
  // written by the loop.
  const std::u16string right = ItemText(item, u"r-menu-id");
  if (!right.empty())
    SetText(element, u"r-mouse-down_ow", FormatString(u"XmlWidget.MenuOpen({'menu-id':'%s'})", right.c_str()).GetString());
  const std::u16string middle = ItemText(item, u"m-menu-id");
  if (!middle.empty())
    SetText(element, u"m-mouse-down_ow",
            FormatString(u"XmlWidget.MenuOpen({'menu-id':'%s','menu-owner-id':'%s','menu-hold-id':'%s',"
                         u"'menu-parent-id':'{$id}'})",
                         middle.c_str(), id.c_str(), id.c_str())
                .GetString());
  // The combo menu has an attribute of its own, so an item may carry both a main command or menu
  // and a combo menu.
  const std::u16string combo = ItemText(item, u"combo-menu-id");
  if (!combo.empty())
    SetText(element, u"combo-mouse-down_ow",
            FormatString(u"XmlWidget.MenuOpen({'menu-id':'%s','menu-owner-id':'%s','menu-hold-id':'%s'})",
                         combo.c_str(), id.c_str(), id.c_str())
                .GetString());
}

struct StyleRow {
  const char16_t* style;
  const char16_t* factory;  // empty: no template
  const char16_t* className;  // empty: no class
};

// Looked up by exact style name: bookmark-item selects the template BasicToolBarItemButton and the
// class BookmarkButton. An empty style and down-arrow are handled before the lookup and have no
// row here.
constexpr StyleRow kStyles[] = {
    {u"bookmark-toggle", u"BookmarkToggleButton", u""},
    {u"bookmark-button", u"BookmarkPushButton", u""},
    {u"bookmark-ribbon-button", u"BookmarkRibbonButton", u""},
    {u"bookmark-folder", u"BookmarkBarFolderButton", u""},
    {u"bookmark-folder-text", u"BookmarkBarFolderTextButton", u"BookmarkButton"},
    {u"bookmark-folder-text-with-icon", u"BookmarkBarFolderTextButtonWithIcon", u"BookmarkButton"},
    {u"bookmark-label-text", u"BookmarkBarLabelTextButton", u"BookmarkButton"},
    {u"bookmark-label-text-inactive", u"BookmarkBarLabelTextButton-disabled", u"BookmarkButton"},
    {u"bookmark-item", u"BasicToolBarItemButton", u"BookmarkButton"},
};

// FlatButton stays as it is on a reactive bar and becomes FlatButton-nonreactive otherwise. The
// stylesheet-facing name therefore depends on the reactive flag that WriteItemElement has settled.
std::u16string ClassFor(const char16_t* name, bool reactive) {
  return reactive ? std::u16string(name) : std::u16string(name) + u"-nonreactive";
}

void WriteButtonStyle(YzIXmlElement* element, YzIXmlElement* item, bool reactive) {
  const std::u16string kind = TagOf(item);
  const std::u16string style = ItemText(item, u"button-style");
  const bool checked = ItemBool(item, u"check", false);
  if (style.empty() || style == u"down-arrow") {
    const bool arrow = !style.empty();
    SetText(element, u"factory-id", u"BasicToolBarButton");
    SetText(element, u"class", ClassFor(arrow ? u"DropButton" : u"FlatButton", reactive));
    if (arrow) {
      element->SetRectByName(u"box-padding-rect", 4, 3, 14, 3);
    } else {
      element->SetRectByName(u"box-padding-rect", 5, 0, 5, 0);
    }
    // Needs both the togglebutton tag and the check flag; a plain button with check set keeps the
    // picture area it would have anyway.
    if (kind == u"togglebutton" && checked) element->SetRectByName(u"src-rect", 52, 0, 78, 26);
    return;
  }
  for (const StyleRow& row : kStyles) {
    if (style != row.style) continue;
    SetText(element, u"factory-id", row.factory);
    // Classes from the table do not pass through ClassFor, so these styles have the same class on
    // reactive and non-reactive bars.
    if (row.className[0]) SetText(element, u"class", row.className);
    if (style == u"bookmark-toggle" || style == u"bookmark-button" || style == u"bookmark-ribbon-button") {
      std::u16string normal = ItemText(item, u"src-id"), pressed = ItemText(item, u"src-id@press");
      // A pressed toggle shows its pressed picture at rest and the resting one when pressed.
      if (style == u"bookmark-toggle" && checked) std::swap(normal, pressed);
      SetText(element, u"src-id", normal);
      // The hover picture is the same for a checked and an unchecked toggle; only the other two
      // are exchanged.
      SetText(element, u"src-id@hover", ItemText(item, u"src-id@hover"));
      SetText(element, u"src-id@press", pressed);
    }
    return;
  }
}

void WriteKindAndStyle(YzIXmlElement* element, YzIXmlElement* item, bool reactive) {
  const std::u16string kind = TagOf(item);
  if (kind == u"button" || kind == u"togglebutton") {
    WriteButtonStyle(element, item, reactive);
  } else if (kind == u"separator") {
    SetText(element, u"class", u"Separator");
    SetText(element, u"nctype", u"client");
    // WriteCommonAttributes has written this attribute, even if empty, so it has to be taken off
    // again.
    element->RemoveAttributeByName(u"tooltip");
  } else if (kind == u"combo") {
    SetText(element, u"factory-id", u"BasicToolBarCombo");
    SetText(element, u"class", ClassFor(u"ComboButton", reactive));
  } else {
    // An item of another kind keeps the common attributes and any commands, but gets no template,
    // class or mouse capture.
    return;
  }
  element->SetBoolByName(u"capture-mouse", true);
}

}  // namespace

// A null element is ignored. A null item acts like one without attributes, because it is read only
// through the Item helpers and TagOf, which then return their fall-backs.
void WriteItemElement(YzIXmlElement* element, YzIXmlElement* item, const std::u16string& id, const ItemLook& look) {
  if (!element) return;
  WriteCommonAttributes(element, item, id, look);
  bool enabled = ItemBool(item, u"enabled", true);
  const std::u16string propertyId = ItemText(item, u"enabled-property-id");
  // An item that is disabled by itself stays so, and its setting is not read.
  if (enabled && !propertyId.empty()) {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    // Without PropertyService both branches leave here: the element has its common attributes but
    // no commands, template or class.
    if (!properties) return;
    // The texts must match exactly. Without enabled-property-value the setting has to read "true",
    // so a stored "1" disables the item.
    enabled = ReadSettingText(properties.Get(), propertyId.c_str()) == ItemText(item, u"enabled-property-value", u"true");
  } else if (!ServiceByName<YzIPropertyService>("PropertyService")) {
    return;
  }
  bool reactive = look.reactive;
  if (!enabled) {
    SetText(element, u"font-id", u",,,D");
    // Makes ClassFor choose the non-reactive class, so a disabled plain button on a reactive bar
    // becomes FlatButton-nonreactive.
    reactive = false;
  }
  if (enabled && reactive) WriteCommands(element, item, id);
  WriteKindAndStyle(element, item, reactive);
}

}  // namespace toolbar
