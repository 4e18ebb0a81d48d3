// The ClientWidgetFactory plug-in's interface: the main window's widget tree, its widgets'
// visibility and attributes by "id", and the refresh of the main window. UI thread only.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIClientWidgetFactory : public IUnknown {
 public:
  // The factory id of the main window's definition; E_FAIL while there is none.
  STDMETHOD(GetMainWindowName)(YzIString** name) = 0;
  // Re-registers the layout and asks "MainWindow" to lay itself out again.
  STDMETHOD(UpdateMainWindow)() = 0;
  // S_OK when visible, S_FALSE when hidden; E_INVALIDARG for an id that names no widget.
  STDMETHOD(IsWidgetVisible)(LPCWSTR id) = 0;
  STDMETHOD(SetWidgetVisible)(LPCWSTR id, bool visible) = 0;
  STDMETHOD(Reserved1)(LPCWSTR, LPCWSTR) = 0;
  STDMETHOD(Reserved2)(LPCWSTR, LPCWSTR) = 0;
  // effective: the value after styles and states; else the element's own.
  STDMETHOD(GetWidgetAttribute)(LPCWSTR id, LPCWSTR name, bool effective, YzIString** value) = 0;
  STDMETHOD(SetWidgetAttribute)(LPCWSTR id, LPCWSTR name, LPCWSTR value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIClientWidgetFactory, "B6B8823E-3F1A-4BF0-8055-D59E91417D75")
