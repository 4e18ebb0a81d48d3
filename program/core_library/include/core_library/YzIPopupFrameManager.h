// The popup frames' plug-in ("PopupFrameManager"): small top-level windows that each show one
// tab of their own, numbered in the order they were opened. The tab strip lists them from
// GetFrameNumbers and GetFrameTab; commands that act on the front window ask GetFrameNoOfWindow
// first. The plug-in also carries out "PopupFrame.RemoveAll" and "PopupFrame.ActivePopupFrame"
// that the list's items fire. The object's destructor follows these operations in its table.
// UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzITab;

class YzIPopupFrameManager : public IUnknown {
 public:
  // A new frame showing a copy of the tab; E_FAIL when the tab model is missing (the frame then
  // stays open and empty).
  STDMETHOD(CreateFromTab)(YzITab* source) = 0;
  STDMETHOD(CreateFromUri)(LPCWSTR uri) = 0;
  STDMETHOD(GetFrameCount)(INT* count) = 0;
  // In ascending frame-number order; E_FAIL past the count.
  STDMETHOD(GetFrameWindowAt)(UINT index, HWND* window) = 0;
  // E_FAIL when no frame has that top-level window.
  STDMETHOD(GetFrameNoOfWindow)(HWND window, INT* frameNo) = 0;
  // The frame's own tab with a new reference; E_FAIL when there is no such frame.
  STDMETHOD(GetFrameTab)(INT frameNo, YzITab** tab) = 0;
  // A YzIVariant 32-bit integer per frame, in ascending order.
  STDMETHOD(GetFrameNumbers)(YzIArray** frameNumbers) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPopupFrameManager, "A478DAE5-1066-42A7-94A6-8215F51E4FDD")
