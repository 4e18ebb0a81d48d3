// Where a popup menu goes: the options of a menu-opening event, the anchor fractions of
// "menu-pos" and "menu-from" (which point of the anchor rectangle meets which point of the
// menu), and the final corner adjustment of "popup-pos". Plain values; any thread.
#pragma once

#include <string>
#include <string_view>

#include "core_library/YzIValueObjects.h"
#include "platform/user.h"

namespace popup {

// The menu's point at (menuX, menuY) of its size is put on the anchor's point at
// (ownerX, ownerY) of the anchor rectangle.
struct AnchorFractions {
  float ownerX = 0, ownerY = 0, menuX = 0, menuY = 0;
  bool operator==(const AnchorFractions&) const = default;
};

AnchorFractions FractionsOfMenuPos(std::u16string_view menuPos);
// Overrides only the owner fractions; an unknown text changes nothing.
void ApplyMenuFrom(std::u16string_view menuFrom, AnchorFractions& fractions);
// Moves the menu rectangle (never resizes it) for "bottom-right", "top-right", "bottom-left" and
// "top-center"; any other text leaves it.
RECT ApplyPopupPos(std::u16string_view popupPos, const RECT& anchor, RECT menu, int offsetY);

// The options of "XmlWidget.MenuOpen" and "XmlWidget.MenuChange", as the event gives them.
struct MenuOpenOptions {
  std::u16string id, menuId, menuOwnerId, menuSub, menuParentId, windowId, menuPos, menuFrom, menuHoldId;
  bool modal = true, shadow = true, noShadow = false, stayOnSelected = false, toggle = false, selectFirst = false;
  int offsetX = 0, offsetY = 0;
  std::u16string noCloseRect, popupPos;
  // The explicit anchor rectangle, as texts: a missing one means "anchor at the point".
  std::u16string ownerLeft, ownerTop, ownerWidth, ownerHeight;
  int screenX = 0, screenY = 0;

  static MenuOpenOptions FromParameters(YzIStringDictionary* parameters);
  bool IsSubMenu() const { return menuSub == u"true"; }
  // Anchored at the screen point: no owner element and not all four owner keys.
  bool AnchorsAtPoint() const {
    return menuOwnerId.empty() &&
           (ownerLeft.empty() || ownerTop.empty() || ownerWidth.empty() || ownerHeight.empty());
  }
};

}  // namespace popup
