// The built-in plug-in table: Core's plug-ins by contract, each with a factory that makes a new
// object per call. Filled once on first use, then only read; UI thread, no lock. Published
// through the exports YzEnumPlugin and YzGetPlugin, which every plug-in module has too.
#pragma once

#include "core_library/YzIServices.h"

namespace BuiltInPlugins {

HRESULT EnumPlugins(INT* count, const char* const** contracts);
// E_INVALIDARG for a null out, E_FAIL for a contract not in the table, else S_OK with the
// factory's new object (null when it could not be allocated).
HRESULT GetPlugin(LPCSTR contract, YzIServiceCore* core, IUnknown** out);

}  // namespace BuiltInPlugins
