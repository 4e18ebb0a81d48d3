// The service core and the core services' interfaces, in slot order with their IIDs, shared by
// Core, the host program, the service and plug-in modules and the tests. Services are
// singletons of the UI thread unless their interface says otherwise.
#pragma once

#include "core_library/YzIValueObjects.h"
#include "platform/com/unknown.h"

class YzIServiceCore;

// The process-wide service locator. GetService hands out the service's YzIService interface;
// callers query it for the service's own interface.
class YzIServiceCore : public IUnknown {
 public:
  STDMETHOD(GetService)(LPCSTR contract, YzIServiceCore* core, IUnknown** out) = 0;
  STDMETHOD(InitServices)() = 0;
  STDMETHOD(TerminateServices)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIServiceCore, "3543B645-3042-477E-8164-76D04B817329")

// What every core service answers besides its own interface.
class YzIService : public IUnknown {
 public:
  STDMETHOD(Reserved)() = 0;
  STDMETHOD(GetVersion)(YzIString** version) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIService, "4D73D799-6646-4F5C-9C81-CD418EC0B422")

// One unit of work that TaskService runs.
class YzITask : public IUnknown {
 public:
  STDMETHOD(Execute)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzITask, "2A4F455F-3B66-4040-ACE6-8E39BBA8F33E")

// Settings in two text layers (user values, then defaults) and a table of objects.
class YzIPropertyService : public IUnknown {
 public:
  STDMETHOD(ClearValues)() = 0;
  STDMETHOD(GetValue)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(GetKeysByPrefix)(LPCWSTR prefix, YzIStringArray** keys) = 0;
  STDMETHOD(GetValue1)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(SetValue)(LPCWSTR key, LPCWSTR value) = 0;
  STDMETHOD(RemoveValue)(LPCWSTR key) = 0;
  STDMETHOD(GetCount)(INT* count) = 0;
  STDMETHOD(GetKeys)(YzIStringArray** keys) = 0;
  STDMETHOD(GetKeysAndValues)(YzIStringArray** keys, YzIStringArray** values) = 0;
  STDMETHOD(GetKeysByPrefix1)(LPCWSTR prefix, YzIStringArray** keys) = 0;
  STDMETHOD(GetValue2)(LPCWSTR key, YzIString** value) = 0;
  STDMETHOD(SetValue2)(LPCWSTR key, LPCWSTR value) = 0;
  STDMETHOD(RemoveValue2)(LPCWSTR key) = 0;
  STDMETHOD(GetCount2)(INT* count) = 0;
  STDMETHOD(GetKeys2)(YzIStringArray** keys) = 0;
  STDMETHOD(GetKeysAndValues2)(YzIStringArray** keys, YzIStringArray** values) = 0;
  STDMETHOD(GetKeysByPrefix2)(LPCWSTR prefix, YzIStringArray** keys) = 0;
  STDMETHOD(GetObject)(LPCWSTR key, IUnknown** object) = 0;
  STDMETHOD(SetObject)(LPCWSTR key, IUnknown* object) = 0;
  STDMETHOD(RemoveObject)(LPCWSTR key) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPropertyService, "E978A027-AE14-437C-9512-9EB6478F4E51")

// The process-wide dictionary of live objects by name.
class YzIGlobalStorageService : public IUnknown {
 public:
  STDMETHOD(GetStorage)(YzIDictionary** storage) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIGlobalStorageService, "E3BE055B-4096-426A-9D00-AC67F37648A2")

// Makes the basic value objects by contract, for modules that cannot link the core's classes.
class YzIFactoryService : public IUnknown {
 public:
  STDMETHOD(CreateInstance)(LPCWSTR contract, IUnknown** out) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIFactoryService, "523C6A67-241C-452F-A580-F1AA5EEF4D67")

// Makes and caches plug-ins by contract.
class YzIPluginService : public IUnknown {
 public:
  STDMETHOD(GetPlugin)(LPCSTR contract, YzIServiceCore* core, IUnknown** out) = 0;
  STDMETHOD(ReleasePlugin)(LPCSTR contract) = 0;
  STDMETHOD(ReleaseAllPlugins)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIPluginService, "132F0238-6142-4708-8FCB-E8C957357BAB")

// The built-in plug-in "Client", through which the host program starts, runs and ends the
// browser on its main thread.
class YzIClient : public IUnknown {
 public:
  STDMETHOD(ExpandProfile)(bool force) = 0;
  // 0: normal start; 1: install (prepares the profile and the default settings, then returns).
  STDMETHOD(Initialize)(INT mode) = 0;
  STDMETHOD(Run)() = 0;
  STDMETHOD(Finalize)() = 0;
};
TW_DECLARE_INTERFACE_ID(YzIClient, "608C11F2-A9B2-42B9-A59C-2294B4CDFC1D")

// A sink for the start-up checkpoints, placed by the host in global storage under "DebugLog".
class YzIDebugLog : public IUnknown {
 public:
  STDMETHOD(Write)(LPCSTR text) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIDebugLog, "6CFAD24F-A06A-48D6-AA2C-8112C4A1AD2D")

// The four registry functions that Core and every service module export.
using YzEnumServiceFunction = HRESULT (*)(INT* count, const char* const** contracts);
using YzGetServiceFunction = HRESULT (*)(LPCSTR contract, YzIServiceCore* core, IUnknown** out);
using YzInitServicesFunction = HRESULT (*)();
using YzTerminateServicesFunction = HRESULT (*)();
// Every module's entry to its other exports; null for a null or unknown name.
using GetFunctionFunction = void* (*)(LPCSTR name);
using GetServiceCoreFunction = HRESULT (*)(YzIServiceCore** out);
