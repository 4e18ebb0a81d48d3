// A file's shell property store and its text properties, over four property-system functions
// bound by name at run time ("shell32.dll", "propsys.dll"). Where a module or function is
// missing the call sets the last error to tw::kFunctionAbsentError and answers E_NOTIMPL. The
// bindings and module handles are kept for the process; the store helpers are the core
// library's, over this library's own opening of the store. UI thread.
#pragma once

#include "platform/com/propsys.h"

namespace ombrixlib {

// The store of the file at the path (environment variables expanded, made absolute).
HRESULT GetPropertyStoreForPath(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store);
// S_OK when the property's display text is exactly the text, S_FALSE when it differs; the first
// failing step's HRESULT otherwise.
HRESULT IsPropertyDisplayText(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text);
// Writes the text as the property's value and commits the store.
HRESULT SetPropertyText(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text);

HRESULT CallSHGetPropertyStoreFromParsingName(LPCWSTR path, IBindCtx* bindContext, GETPROPERTYSTOREFLAGS flags,
                                              REFIID iid, void** store);
HRESULT CallPSCoerceToCanonicalValue(REFPROPERTYKEY key, PROPVARIANT* value);
HRESULT CallPSFormatForDisplayAlloc(REFPROPERTYKEY key, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS flags,
                                    LPWSTR* text);
HRESULT CallPSGetPropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key);

}  // namespace ombrixlib
