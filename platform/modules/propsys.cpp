// "propsys.dll": the property system's name lookup and display texts, for callers that bind
// them by name. The properties are those the platform's stores carry; their values are texts.
// Any thread.
#include "platform/com/propsys.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

MODULE_EXPORT HRESULT PSGetPropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key) {
  return tw::PropertyKeyFromName(name, key);
}

// Every property here holds text, so its display form is the text itself; an empty value
// shows as the empty text.
MODULE_EXPORT HRESULT PSFormatForDisplayAlloc(REFPROPERTYKEY, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS,
                                              LPWSTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  switch (value.vt) {
    case VT_EMPTY: return SHStrDupW(u"", text);
    case VT_LPWSTR: return SHStrDupW(value.pwszVal ? value.pwszVal : u"", text);
    case VT_BSTR: return SHStrDupW(value.bstrVal ? value.bstrVal : u"", text);
    default: return E_NOTIMPL;
  }
}
