// The legacy module table of the older module interface: module file names in lower case (the
// contract of "V2Client" is the legacy host itself) with the factories that make their objects.
// Core's composition root hands the table over on the first lookup; until then the table is
// empty and every request is refused, so PluginService goes on to the plug-in modules. UI
// thread, no lock.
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
bool HasLegacyModuleTable();
// The legacy host calls this as it goes, so that the table never asks a host that is gone. The
// host is the object the table's factory made.
void ForgetLegacyHost(IUnknown* host);

// E_INVALIDARG for a null out; before the legacy host exists, for every name but the host's own
// contract in its exact case; while the host is not initialised, for every name. E_NOTIMPL for
// a name the table lacks (names are compared in lower case); otherwise S_OK with the factory's
// object, which the caller owns. The host made here is kept, without a reference: PluginService
// holds it.
HRESULT GetBuiltInLegacyModule(LPCSTR name, YzIServiceCore* core, IUnknown** out);
