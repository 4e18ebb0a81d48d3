/*
 * Turns the texts of a menu-opening event into the numbers that place the menu. FractionsOfMenuPos
 * gives a pair of meeting points, ApplyMenuFrom may then replace the owner's half in place, and
 * ApplyPopupPos shifts the finished rectangle, so they apply in that order. An unknown text is no
 * error: each lookup falls back to a default or leaves its input.
 */
#include "MenuPlacement.h"

#include <array>

#include "PopupSupport.h"
#include "core_library/ClientHeaders.h"
#include "platform/utf16.h"

namespace popup {
namespace {

struct MenuPosRow {
  // A row with one name has an empty second one. The lookup must skip it, or an empty "menu-pos"
  // would match "right-center".
  std::u16string_view names[2];
  AnchorFractions fractions;
};

// Owner x and y, then menu x and y. "bottom" {0, 1, 0, 0} puts the menu's top left corner on the
// anchor's bottom left one.
constexpr MenuPosRow kMenuPos[] = {
    {{u"right", u"right-down"}, {1, 0, 0, 0}},
    {{u"right-center"}, {1, 0.5f, 0, 0.5f}},
    {{u"right-up"}, {1, 1, 0, 1}},
    {{u"left", u"left-down"}, {0, 0, 1, 0}},
    {{u"left-center"}, {0, 0.5f, 1, 0.5f}},
    {{u"left-up"}, {0, 1, 1, 1}},
    {{u"bottom", u"bottom-left"}, {0, 1, 0, 0}},
    {{u"bottom-center"}, {0.5f, 1, 0.5f, 0}},
    {{u"bottom-right"}, {1, 1, 1, 0}},
    {{u"top", u"top-left"}, {0, 0, 0, 1}},
    {{u"top-center"}, {0.5f, 0, 0.5f, 1}},
    {{u"top-right"}, {1, 0, 1, 1}},
};

// -1 leaves that owner fraction as it is.
struct MenuFromRow {
  std::u16string_view name;
  float ownerX, ownerY;
};

constexpr MenuFromRow kMenuFrom[] = {
    {u"right", 1, -1},       {u"right-down", 1, 1},  {u"right-top", 1, 0},  {u"left", 0, -1},
    {u"left-down", 0, 0},    {u"left-up", 0, 1},     {u"bottom", -1, 1},    {u"bottom-left", 0, 1},
    {u"bottom-right", 1, 1}, {u"top", -1, 0},        {u"top-left", 0, 0},   {u"top-right", 1, 0},
};

void MoveTo(RECT& rect, LONG left, LONG top) {
  OffsetRect(&rect, left - rect.left, top - rect.top);
}

int CRuntimeInt(YzIStringDictionary* parameters, LPCWSTR key) {
  return tw::WideToInt(Text(parameters, key).c_str());
}

}  // namespace

AnchorFractions FractionsOfMenuPos(std::u16string_view menuPos) {
  for (const MenuPosRow& row : kMenuPos)
    for (std::u16string_view name : row.names)
      if (!name.empty() && name == menuPos) return row.fractions;
  // All zeros: top left corner on top left corner.
  return {};
}

void ApplyMenuFrom(std::u16string_view menuFrom, AnchorFractions& fractions) {
  for (const MenuFromRow& row : kMenuFrom) {
    if (row.name != menuFrom) continue;
    // 0 is a real fraction, so only a negative value means "keep". "left" after "right-center"
    // turns {1, 0.5, 0, 0.5} into {0, 0.5, 0, 0.5}.
    if (row.ownerX >= 0) fractions.ownerX = row.ownerX;
    if (row.ownerY >= 0) fractions.ownerY = row.ownerY;
    return;
  }
}

RECT ApplyPopupPos(std::u16string_view popupPos, const RECT& anchor, RECT menu, int offsetY) {
  const LONG width = menu.right - menu.left, height = menu.bottom - menu.top;
  if (popupPos == u"bottom-right") {
    // The menu's bottom right corner lands on the anchor's top left: a 100 by 50 menu at anchor
    // (300, 200) starts at (200, 150).
    MoveTo(menu, anchor.left - width, anchor.top - height);
  } else if (popupPos == u"top-right") {
    MoveTo(menu, anchor.right - width, menu.top);
  } else if (popupPos == u"bottom-left") {
    MoveTo(menu, menu.left, anchor.top - height);
  } else if (popupPos == u"top-center") {
    // offsetY is the new top itself, not an addition to the old one. Half the width is rounded
    // down: 101 wide moves left by 50.
    MoveTo(menu, menu.left - width / 2, offsetY);
  }
  return menu;
}

MenuOpenOptions MenuOpenOptions::FromParameters(YzIStringDictionary* p) {
  MenuOpenOptions o;
  o.id = Text(p, u"id");
  o.menuId = Text(p, u"menu-id");
  o.menuOwnerId = Text(p, u"menu-owner-id");
  o.menuSub = Text(p, u"menu-sub");
  o.menuParentId = Text(p, u"menu-parent-id");
  // Needs the id read above; an event that names no parent is its own.
  if (o.menuParentId.empty()) o.menuParentId = o.id;
  o.windowId = Text(p, u"window-id");
  o.menuPos = Text(p, u"menu-pos", u"bottom");
  o.menuFrom = Text(p, u"menu-from");
  o.menuHoldId = Text(p, u"menu-hold-id");
  o.modal = Flag(p, u"menu-modal", true);
  o.shadow = Flag(p, u"menu-shadow", true);
  o.noShadow = Flag(p, u"menu-noshadow", false);
  o.stayOnSelected = Flag(p, u"stay-on-selected", false);
  StringPtr value;
  // The dictionary is used directly here, hence the null test; a missing offset is 0.
  o.offsetX = p && SUCCEEDED(p->GetValue(u"offset-x", value.Put())) ? ParseIntOrDefault(value.ToHolder(), 0, 10) : 0;
  o.offsetY = p && SUCCEEDED(p->GetValue(u"offset-y", value.Put())) ? ParseIntOrDefault(value.ToHolder(), 0, 10) : 0;
  o.noCloseRect = Text(p, u"no-close-rect");
  o.toggle = Flag(p, u"menu-toggle", false);
  o.popupPos = Text(p, u"popup-pos");
  o.ownerLeft = Text(p, u"owner-left");
  o.ownerTop = Text(p, u"owner-top");
  o.ownerWidth = Text(p, u"owner-width");
  o.ownerHeight = Text(p, u"owner-height");
  o.selectFirst = Flag(p, u"select-first", false);
  o.screenX = CRuntimeInt(p, u"screen-x");
  o.screenY = CRuntimeInt(p, u"screen-y");
  return o;
}

}  // namespace popup
