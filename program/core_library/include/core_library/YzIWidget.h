// The widget face of the objects that widget factories make and that WidgetService keeps by
// name: the window builder asks it to build (or complete) a layout element, or for the
// definition document it stands for. UI thread only; reference counts are atomic.
#pragma once

#include "core_library/YzIXml.h"

class YzIWidget : public IUnknown {
 public:
  // S_FALSE: the widget built the element completely (its children are not visited);
  // E_NOTIMPL: the caller completes the element itself; E_INVALIDARG for a null element.
  STDMETHOD(BuildElement)(YzIXmlElement* element, INT reserved) = 0;
  // The widget's own document with a new reference; E_NOTIMPL when it has none.
  STDMETHOD(GetElement)(YzIXmlDocument** document) = 0;
  // No widget of the core implements it: E_NOTIMPL for valid arguments.
  STDMETHOD(ReservedLookup)(IUnknown* input, IUnknown** output) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWidget, "EF3A54CD-336C-47BC-9EB6-5B22C344476B")

// Widgets that are native windows take their element's properties over instead of an element
// tree: the dictionary holds each attribute the element sets, by name, with its styled text.
class YzIWidgetTemplate : public IUnknown {
 public:
  STDMETHOD(CreateDefinition)(YzIStringDictionary* properties) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIWidgetTemplate, "43216A5E-A8E4-47C7-990E-BCA9AB31F67D")
