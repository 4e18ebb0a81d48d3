// The bookmark bar's drag and drop: over its buttons, over the rest of the bar and inside a
// folder's menu in the folder mode, and over the label buttons and the rest of the bar in the
// file-organiser mode. Each takes the drag command's event (parameters and result list).
// UI thread only.
#pragma once

#include <string>

#include "BarContent.h"
#include "core_library/YzIEventService.h"

namespace bookmark_bar {

HRESULT OnItemDrag(BarState& state, YzIEvent* event);
HRESULT OnBarDrag(BarState& state, YzIEvent* event);
HRESULT OnFolderMenuDrag(YzIEvent* event);
HRESULT OnLabelDrag(BarState& state, YzIEvent* event);
HRESULT OnLabelBarDrag(BarState& state, YzIEvent* event);

// The element's "rect" in the window's coordinates (screen ones with the flag); all zero when
// the window or the element is not found.
RECT GetElementRect(const std::u16string& windowId, const std::u16string& elementId, bool toScreen);
// -1 when the window or element is missing or the point is outside; else how many of the
// element's children hold the point.
int HitTestChildren(const std::u16string& windowId, const std::u16string& elementId, POINT point);
std::u16string FindLabelByName(const std::u16string& name);
std::u16string TabGroupTitle(const std::u16string& groupId);

}  // namespace bookmark_bar
