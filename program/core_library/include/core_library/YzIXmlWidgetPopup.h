// The popup-menu plug-in's interface for other components: which menus are open, the registered
// menu sources (layout documents in the menu vocabulary, by menu id) and the rectangle of a menu
// window. UI thread, except IsMenuOpen and GetOpenMenuIds, which read the open-menu list under
// its lock from any thread.
#pragma once

#include "core_library/YzIValueObjects.h"
#include "platform/com/unknown.h"

class YzIXmlWidgetPopup : public IUnknown {
 public:
  // The ids of the open menus, innermost first.
  STDMETHOD(GetOpenMenuIds)(YzIStringArray** ids) = 0;
  // An empty id asks whether any menu is open.
  STDMETHOD(IsMenuOpen)(LPCWSTR menuId, bool* open) = 0;
  STDMETHOD(GetMenuSourceNames)(YzIStringArray** names) = 0;
  STDMETHOD(SetMenuSource)(LPCWSTR menuId, IUnknown* source) = 0;
  STDMETHOD(RemoveMenuSource)(LPCWSTR menuId) = 0;
  STDMETHOD(GetMenuSource)(LPCWSTR menuId, IUnknown** source) = 0;
  // Screen coordinates.
  STDMETHOD(GetMenuWindowRect)(LPCWSTR windowName, RECT* rect) = 0;
  STDMETHOD(SetMenuWindowRect)(LPCWSTR windowName, const RECT* rect) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIXmlWidgetPopup, "20E135E9-9964-407E-BCD2-F52F551C0803")
