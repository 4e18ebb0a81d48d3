// The widget window's own face: its render target, and the two switches that the popup menus
// and the main window's frame use while they run. UI thread of the window only.
#pragma once

#include "core_library/YzIDrawCommandRenderer.h"

class YzIXmlWidgetWindow : public IUnknown {
 public:
  // A new reference; a null out when the window has none. E_POINTER for a null out.
  STDMETHOD(GetRenderer)(YzIDrawCommandRenderer** renderer) = 0;
  // While set, WM_PAINT paints nothing and immediate layout requests are queued instead.
  STDMETHOD(SuspendPaint)(bool suspend) = 0;
  // While set, WM_NCACTIVATE is answered with 0 at once.
  STDMETHOD(SuppressNcActivate)(bool suppress) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIXmlWidgetWindow, "8A4D872F-DECC-4E94-BA8E-1CB3618470C5")
