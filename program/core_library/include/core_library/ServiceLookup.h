// Lookups of services and plug-ins by contract through the stored service core. When no core is
// stored yet, the service-core client finds it the way a host does: it loads "Core.yx", asks its
// GetFunction for GetServiceCore and starts the services, showing a message box for each step
// that fails. The stored core is set once, on the first lookup (on the UI thread during
// start-up); lookups from any thread afterwards only read it. Each module that links this
// library keeps its own stored core.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"

// Locates the service core when none is stored; afterwards it is stored, or still empty after
// a failure that the user has been shown.
void ServiceCoreClient();
// The stored service core, without a reference of its own; null while none is stored.
YzIServiceCore* StoredServiceCore();
// Stores a service core that the caller already has at hand (a test's own, for example). It is
// borrowed: the caller keeps it alive while lookups may use it, and null forgets it.
void SetStoredServiceCore(YzIServiceCore* core);

// The service's YzIService in *out (a new reference). E_FAIL when no service core can be had,
// E_NOINTERFACE when the core gives no object; *out is left untouched on these failures.
HRESULT GetServiceByContract(IUnknown** out, const char* contract);
RefHolder* GetServiceHolder(const char* contract);
// The plug-in's IUnknown from PluginService. E_FAIL when PluginService is missing or gives
// nothing; PluginService's own failures are passed on.
HRESULT GetPluginByContract(IUnknown** out, const char* contract);
RefHolder* GetPluginHolder(const char* contract);
