// The shell property system, bound by name on first use like the other optional system functions
// ("shell32.dll" and "propsys.dll" must both load), and the helpers that read and write one
// property of a file through it (the task-bar shortcuts are found and marked by
// "System.AppUserModel.ID"). Where the property system is missing each wrapper fails with
// E_NOTIMPL and last error tw::kFunctionAbsentError, and the helpers pass that failure on. The
// helpers serve OmbrixLib too, which opens the store through a binding of its own. UI thread.
#pragma once

#include "platform/com/propsys.h"

HRESULT SHGetPropertyStoreFromParsingNameDynamic(LPCWSTR path, IBindCtx* bindContext, GETPROPERTYSTOREFLAGS flags,
                                                 REFIID iid, void** store);
HRESULT PSFormatForDisplayAllocDynamic(REFPROPERTYKEY key, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS flags,
                                       LPWSTR* text);
HRESULT PSGetPropertyKeyFromNameDynamic(LPCWSTR name, PROPERTYKEY* key);

// The function that opens a file's store, with the arguments of SHGetPropertyStoreFromParsingName.
using PropertyStoreOpenFunction = HRESULT (*)(LPCWSTR path, IBindCtx* bindContext, GETPROPERTYSTOREFLAGS flags,
                                              REFIID iid, void** store);

// The property store of the file; the path may hold environment variables and is made absolute.
HRESULT OpenFilePropertyStore(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store,
                              PropertyStoreOpenFunction open = SHGetPropertyStoreFromParsingNameDynamic);
// S_OK when the property's display text equals the text exactly, S_FALSE when it differs; the
// first failing step's HRESULT otherwise.
HRESULT FilePropertyEquals(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text,
                           PropertyStoreOpenFunction open = SHGetPropertyStoreFromParsingNameDynamic);
// Writes the text as the property's value and commits the store: the first failure, or S_OK.
HRESULT SetFilePropertyString(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text,
                              PropertyStoreOpenFunction open = SHGetPropertyStoreFromParsingNameDynamic);
