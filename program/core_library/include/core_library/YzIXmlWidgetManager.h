// The widget manager plug-in's face ("XmlWidgetManager"): the skin's reusable widget
// definitions by factory id and the named styles loaded from JSON style sheets. UI thread only.
#pragma once

#include "core_library/YzIXml.h"

class YzIXmlWidgetManager : public IUnknown {
 public:
  // Stores every "XmlWidget" child of the document's root under its "factory-id" and registers
  // a factory of that name with WidgetService. The source name is required but not used.
  STDMETHOD(AddDefinitions)(LPCWSTR source, YzIXmlDocument* document) = 0;
  STDMETHOD(RemoveDefinition)(LPCWSTR factoryId) = 0;
  // A new reference to the stored definition; E_INVALIDARG when there is none.
  STDMETHOD(GetDefinition)(LPCWSTR factoryId, YzIXmlDocument** document) = 0;
  // Merges the sheet into XmlService's styles, selector by selector; a syntax error is shown
  // in the "JSON parse error!" box and answers E_INVALIDARG.
  STDMETHOD(LoadStyles)(LPCWSTR source, LPCWSTR jsonText) = 0;
  STDMETHOD(RemoveStyle)(LPCWSTR selector) = 0;
  STDMETHOD(GetStyle)(LPCWSTR selector, YzIStringDictionary** style) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIXmlWidgetManager, "D9901ADD-C243-41CF-958F-AB3AE55EE975")
