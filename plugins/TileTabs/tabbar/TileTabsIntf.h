// ITileTabs, what the cabinet icon bar of this module reads of the tab bar: its tab list, its
// active tab, the strip's rectangle on the screen, and the hiding of the title pop-up. It hands
// out this module's own objects, so it is never used across modules. UI thread.
#pragma once

#include "layout/DoubleTypes.h"
#include "platform/com/object.h"

class TTabImage;
class TTabImageSectionList;

class ITileTabs : public IUnknown {
 public:
  // Null without a strip.
  STDMETHOD_(TTabImageSectionList*, GetTabList)() = 0;
  STDMETHOD_(TTabImage*, GetActiveTab)() = 0;
  // The empty rectangle without a strip.
  STDMETHOD_(void, TabScrollBoxScreenRect)(TRectD* rect) = 0;
  STDMETHOD_(void, HideTitleForm)(float duration) = 0;
};
TW_DECLARE_INTERFACE_ID(ITileTabs, "7BF6AB0E-9D28-4A7D-9B0A-D41DEBFAD63B")
