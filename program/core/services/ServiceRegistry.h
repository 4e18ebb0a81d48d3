// ServiceRegistry: the core's own table of its 17 services by contract, created once in a fixed
// order, handed out by reference and released at termination (PluginService, TaskService and
// WidgetService first). Reached through the four registry exports of Core. Lookups may come from
// any thread: the table is guarded by one recursive lock, and services are always released
// outside it, so that a service's clean-up may look other services up (or join threads that
// do) without blocking.
#pragma once

#include "core_library/YzIServices.h"

namespace ServiceRegistry {

HRESULT InitServices();
HRESULT GetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out);
HRESULT EnumServices(INT* count, const char* const** contracts);
HRESULT TerminateServices();

}  // namespace ServiceRegistry
