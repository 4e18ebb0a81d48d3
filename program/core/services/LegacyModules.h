// The legacy module table of the older module interface: module names in lower case (the
// contract of "V2Client" is the legacy host itself) with the factories that make their objects. The legacy host brings the
// table with it; until then the table is empty and every request is refused, so PluginService
// goes on to the plug-in modules. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core_library/YzIServices.h"

struct LegacyModuleTable {
  struct Row {
    std::string name;      // lower case
    IUnknown* (*make)();   // a new object with one reference, or null
  };
  std::vector<Row> rows;
  // Whether the legacy host made from the table has finished its start.
  std::function<bool(IUnknown* host)> hostInitialised;
};

// Replaces the table and forgets the legacy host made from the one before (tests install a fake
// table this way, and an empty one to end).
void SetLegacyModuleTable(LegacyModuleTable table);

// E_INVALIDARG for a null out, and for every name but the host's own while there is no legacy
// host or while it is not initialised; E_NOTIMPL for a name the table lacks; otherwise S_OK with
// the factory's object, which the caller owns. The host made here is kept as the legacy host.
HRESULT GetBuiltInLegacyModule(LPCSTR name, YzIServiceCore* core, IUnknown** out);
