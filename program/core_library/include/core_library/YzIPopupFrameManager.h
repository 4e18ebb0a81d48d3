// The popup frames' plug-in ("PopupFrameManager") as the tab strip's menus use it: the list of
// open frames and each frame's id, title and address. The plug-in also carries out the commands
// "PopupFrame.RemoveAll" and "PopupFrame.ActivePopupFrame" that the menu's items fire.
// UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIPopupFrame : public IUnknown {
 public:
  STDMETHOD(GetId)(YzIString** id) = 0;
  // "title" and "uri".
  STDMETHOD(GetProperty)(LPCWSTR key, YzIString** value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPopupFrame, "32FA7FBD-7507-4FF9-92A8-711F3187046C")

class YzIPopupFrameManager : public IUnknown {
 public:
  // The numbers of the open frames, as decimal texts, in the order the menu lists them.
  STDMETHOD(GetFrameList)(YzIArray** frames) = 0;
  // E_FAIL when there is no frame of that number.
  STDMETHOD(GetFrame)(INT number, YzIPopupFrame** frame) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPopupFrameManager, "D6F00F8D-3425-4734-B31B-BB699F88B369")
