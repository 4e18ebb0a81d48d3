// The docks of the main window (plug-in "DockManager"): plug-in views in the four areas around
// the page, each with its order, visibility, size, minimum size and resizable flag. Dock ids are
// GUID texts in braces or module file names. Setters answer S_FALSE when nothing changes.
// UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

// The area of a dock; its texts are "top", "bottom", "left" and "right".
enum YzDockArea : INT { kYzDockTop = 0, kYzDockBottom = 1, kYzDockLeft = 2, kYzDockRight = 3 };

class YzIDockManager : public IUnknown {
 public:
  // S_FALSE when the id has a dock already.
  STDMETHOD(AddDock)(LPCWSTR id, LPCWSTR name) = 0;
  STDMETHOD(RemoveDock)(LPCWSTR id) = 0;
  // S_OK when the dock exists, else S_FALSE.
  STDMETHOD(HasDock)(LPCWSTR id) = 0;
  // HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when no dock has the name.
  STDMETHOD(GetDockIdByName)(LPCWSTR name, YzIString** id) = 0;
  // flags 0 hides, 0x101 shows without moving the focus into the dock.
  STDMETHOD(SetDockVisible)(LPCWSTR id, UINT flags) = 0;
  // S_OK for a shown dock (its window is made first), S_FALSE for a hidden one, E_INVALIDARG for
  // a null or unknown id.
  STDMETHOD(IsDockVisible)(LPCWSTR id) = 0;
  STDMETHOD(SetDockPosition)(LPCWSTR id, INT area) = 0;
  STDMETHOD(GetDockPosition)(LPCWSTR id, INT* area) = 0;
  STDMETHOD(SetDockSize)(LPCWSTR id, INT width, INT height) = 0;
  STDMETHOD(GetDockSize)(LPCWSTR id, INT* width, INT* height) = 0;
  STDMETHOD(SetDockMinSize)(LPCWSTR id, INT minWidth, INT minHeight) = 0;
  STDMETHOD(GetDockMinSize)(LPCWSTR id, INT* minWidth, INT* minHeight) = 0;
  STDMETHOD(SetDockResizable)(LPCWSTR id, bool resizable) = 0;
  // S_OK when resizable, else S_FALSE.
  STDMETHOD(IsDockResizable)(LPCWSTR id) = 0;
  // The ids of the area's docks in their order.
  STDMETHOD(GetDocks)(INT area, YzIStringArray** ids) = 0;
  STDMETHOD(SetDockIndex)(INT area, LPCWSTR id, INT index) = 0;
  // Does nothing: S_FALSE.
  STDMETHOD(AddDockToolBarItem)(LPCWSTR dockId, LPCWSTR itemId, LPCWSTR icon, LPCWSTR command) = 0;
  STDMETHOD(RemoveDockToolBarItem)(LPCWSTR dockId, LPCWSTR itemId) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIDockManager, "3AA8887D-4DD9-41A1-BAF7-D9506509CB0A")
