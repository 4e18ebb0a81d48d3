// The extensions installed in the profile: the extension manager's interface (lists by kind,
// the user's on/off choice) and the description of one extension read from its ".fm" file.
// UI thread.
#pragma once

#include "core_library/YzIValueObjects.h"

// Kinds of GetExtensions.
inline constexpr INT kYzExtensionPlugins = 0;
inline constexpr INT kYzExtensionSkins = 1;

class YzIExtensionManager : public IUnknown {
 public:
  STDMETHOD(GetExtensions)(INT kind, YzIArray** extensions) = 0;
  STDMETHOD(Unsupported)(void* argument) = 0;
  STDMETHOD(SetExtensionEnabled)(LPCWSTR id, bool enabled) = 0;
  STDMETHOD(IsExtensionEnabled)(LPCWSTR id, bool* enabled) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIExtensionManager, "848C983E-D7FF-11DF-B083-001EC20A914A")

// Named texts of a description, for the current UI language; "module" gives the modules as JSON.
class YzIExtensionModuleInfo : public IUnknown {
 public:
  STDMETHOD(GetValue)(LPCWSTR name, YzIString** value) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIExtensionModuleInfo, "E0E85B56-D820-11DF-97B2-001EC20A914A")
// The description's second interface id, answered with the same object.
inline constexpr IID kYzIExtensionModuleInfoAlternateId = tw::GuidFromText("5E9D8D06-D816-11DF-B083-001EC20A914A");

// A placeholder plug-in: identifiable, its one operation not implemented.
class YzIThemeManager : public IUnknown {
 public:
  STDMETHOD(Unsupported)(void* first, void* second, void** out) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIThemeManager, "7AD82AFB-8F60-494F-96B6-6B8FAB79FDF7")
