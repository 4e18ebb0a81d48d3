// The simple tool bars described by XML documents (plug-in "BasicToolBarManager"); each bar is a
// widget registered with WidgetService under its name. UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIXmlDocument;

class YzIBasicToolBarManager : public IUnknown {
 public:
  // Makes the bar when there is none of that name, then gives it the document (one that
  // answers YzIXmlDocument).
  STDMETHOD(RegisterToolBar)(LPCWSTR name, IUnknown* document) = 0;
  // E_NOTIMPL: registering again replaces a bar's document.
  STDMETHOD(RemoveToolBar)(LPCWSTR name) = 0;
  STDMETHOD(GetToolBarDocument)(LPCWSTR name, YzIXmlDocument** document) = 0;
  STDMETHOD(GetToolBarVisible)(LPCWSTR name, bool* visible) = 0;
  STDMETHOD(SetToolBarVisible)(LPCWSTR name, bool visible) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIBasicToolBarManager, "2219EDDC-2F37-401B-91A0-66000F5A31F7")
