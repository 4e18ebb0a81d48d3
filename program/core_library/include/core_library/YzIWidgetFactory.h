// A widget factory, registered in WidgetService's factory table by name: makes the widget for
// a name. UI thread only; reference counts are atomic.
#pragma once

#include "core_library/YzIWidget.h"

class YzIWidgetFactory : public IUnknown {
 public:
  // context: the caller's text (the window factory takes it as the window name); name: what
  // to make. E_INVALIDARG for a null text, E_POINTER for a null out. S_OK with a null widget
  // when the factory knows no such name.
  STDMETHOD(CreateWidget)(LPCWSTR context, LPCWSTR name, YzIWidget** widget) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWidgetFactory, "5E0103D5-95AF-4370-9CE1-ACF16FE11A8C")
