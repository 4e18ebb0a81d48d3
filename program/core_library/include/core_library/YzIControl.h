// A plug-in whose top-level window the core hosts as a child window of its own ("TileTabsPlugin",
// "CabinetIconBarControl"). The host makes the window on "Client.Visible", registers a hosting
// widget under the control's id and destroys the window on "Client.Closing" after. Hosts host
// nothing when the plug-in is missing. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIControl : public IUnknown {
 public:
  // parent and window are handles of type kYzHandleWindow; the out handle stays empty when the
  // window exists already.
  STDMETHOD(CreateControlWindow)(YzIHandle* parent, YzIHandle** window) = 0;
  STDMETHOD(DestroyControlWindow)() = 0;
  STDMETHOD(NotifyLoaded)() = 0;
  STDMETHOD(NotifyFinalize)() = 0;
  STDMETHOD(GetControlId)(YzIString** id) = 0;
  // The edges of the control's content in screen coordinates; 0 without a window.
  STDMETHOD(GetContentLeft)(INT* value) = 0;
  STDMETHOD(GetContentRight)(INT* value) = 0;
  STDMETHOD(GetContentTop)(INT* value) = 0;
  STDMETHOD(GetContentBottom)(INT* value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIControl, "65EE36B3-39E8-438A-AD0A-C8040A2A5372")
