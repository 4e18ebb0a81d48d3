// The operations on an open menu's element tree: the columns that the menu builder opens in a
// long menu, and the item highlight that the keyboard moves, finds and clears. They keep no
// state (every result lives in the tree) and take no lock; they run on the UI thread, which
// owns the menu window's document.
//
// A menu element holds its items directly, or, with the class "MultiColumnMenu", in columns
// separated by column separators. An item is highlighted when its first child (its visible
// box) has the hover state as its own value.
#pragma once

#include <functional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"
#include "platform/user.h"

namespace popup {

// Attribute codes of the menu vocabulary.
inline constexpr INT kAttrType = 283;
inline constexpr INT kAttrFactoryId = 35;
inline constexpr INT kAttrClass = 33;
inline constexpr INT kAttrMenuId = 325;
inline constexpr INT kAttrMenuParent = 329;
inline constexpr INT kAttrMenuAction = 330;
inline constexpr INT kAttrMenuEnabled = 331;
inline constexpr INT kAttrSubmenuId = 332;
inline constexpr INT kAttrMenuKey = 355;
inline constexpr INT kAttrOnMouseEnter = 539;
inline constexpr INT kAttrSrcRect = 258;
inline constexpr INT kAttrCheck = 296;
inline constexpr INT kAttrCheckboxSrcId = 357;
inline constexpr INT kAttrCheckboxSrcIdsList = 771;

// The element to which the builder appends the next items: the menu itself when it is not
// multi-column, else a new column n (after a column separator for n > 0).
ComPtr<YzIXmlElement> AddMenuColumn(YzIXmlDocument* document, YzIXmlElement* menu, bool multiColumn, int n);

std::u16string GetHighlightedItemId(YzIXmlElement* menu);
void ClearHighlight(YzIXmlElement* menu);
// Removes the highlight of the items the screen point is not on.
void ClearHighlightOutside(YzIXmlElement* menu, const std::u16string& windowName, POINT point);
// Highlights the next (down) or previous item, past separators and round the ends, and redraws
// the menu window.
void MoveHighlight(YzIXmlElement* menu, const std::u16string& windowName, bool down);

// Calls the action for every element below the given one, then for the element (post-order).
void WalkMenuTree(YzIXmlElement* element, const std::function<void(YzIXmlElement*)>& action);

}  // namespace popup
