// The legacy module table as Core composes it: its rows are the legacy modules that are built,
// in the table's order, and the legacy host. UI thread.
#pragma once

#include "core_library/YzIServices.h"

// PluginService's legacy source: hands the table over on the first lookup, then answers as
// GetBuiltInLegacyModule does.
HRESULT GetCoreLegacyModule(LPCSTR contract, YzIServiceCore* core, IUnknown** out);
