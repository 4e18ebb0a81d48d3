// What every plug-in object answers: its GUID text and version text.
#pragma once

#include "core_library/YzIValueObjects.h"

class YzIPlugin : public IUnknown {
 public:
  STDMETHOD(GetGUID)(YzIString** guid) = 0;
  STDMETHOD(GetVersion)(YzIString** version) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPlugin, "222611B3-0848-419A-A382-B2FE7313C25A")

// A plug-in that does one thing when run, with a dictionary of arguments or none.
class YzIRunnablePlugin : public IUnknown {
 public:
  STDMETHOD(Run)(YzIStringDictionary* arguments, IUnknown** result) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIRunnablePlugin, "E201C18B-859A-4854-8751-6E9B793909F8")

// The legacy module host ("V2Client"): starts OmbrixLib with the core's client object and the
// old plug-ins, runs the UI message loop until the main window is gone and ends the host.
class YzIV2Client : public IUnknown {
 public:
  // initType: 0 for a normal start. owner: the main window's handle object (a YzIHandle, whose
  // value is the window); null starts nothing (S_FALSE).
  STDMETHOD(Initialize)(UINT initType, IUnknown* owner) = 0;
  STDMETHOD(Run)() = 0;
  STDMETHOD(Terminate)() = 0;
  STDMETHOD(IsInitialized)(bool* initialized) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIV2Client, "DECBB5CF-6066-4B87-8838-2E2D6DD45523")

// The legacy host's loading of old plug-ins after its start.
class YzIV2PluginLoader : public IUnknown {
 public:
  STDMETHOD(LoadV2Plugins)(YzIStringArray* fileNames) = 0;
  STDMETHOD(UnloadV2Plugins)(YzIStringArray* guids, YzIStringArray* fileNames) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIV2PluginLoader, "D65AC651-F7B4-4C3A-8354-8F26FFBF04C3")
