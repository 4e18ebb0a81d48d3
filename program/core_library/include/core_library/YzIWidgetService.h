// WidgetService's interface: two name tables of the widget system's shared objects, the
// top-level widget windows (Register, Unregister, Find) and the widget factories (the same with
// 2). Names compare exactly. UI thread only.
#pragma once

#include "platform/com/unknown.h"

class YzIWidgetService : public IUnknown {
 public:
  STDMETHOD(Register)(LPCWSTR name, IUnknown* object) = 0;
  STDMETHOD(Unregister)(LPCWSTR name) = 0;
  STDMETHOD(Find)(LPCWSTR name, IUnknown** object) = 0;
  STDMETHOD(Register2)(LPCWSTR name, IUnknown* object) = 0;
  STDMETHOD(Unregister2)(LPCWSTR name) = 0;
  STDMETHOD(Find2)(LPCWSTR name, IUnknown** object) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWidgetService, "1B531FC7-6F2A-43BB-8178-A4C20CAD7267")
