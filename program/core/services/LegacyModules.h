// The legacy module table of the older module interface. Until its host ("V2Client") exists no
// legacy module can be made, so every request is refused and PluginService goes on to the
// plug-in modules. UI thread.
#pragma once

#include "core_library/YzIServices.h"

// E_INVALIDARG: for a null out, and for every name while there is no legacy host.
HRESULT GetBuiltInLegacyModule(LPCSTR name, YzIServiceCore* core, IUnknown** out);
