// The class object of a class that the registry names an in-process server for. Any thread.
#pragma once

#include "platform/com/unknown.h"

namespace tw::com_detail {

// REGDB_E_CLASSNOTREG when no server is registered for the class (or the context has no
// in-process server), CO_E_DLLNOTFOUND (0x800401F8) when its module does not load, CO_E_ERRORINDLL (0x800401F9) when it
// lacks DllGetClassObject; otherwise what DllGetClassObject answers.
HRESULT GetRegisteredClassObject(REFCLSID clsid, DWORD context, REFIID riid, void** object);

}  // namespace tw::com_detail
