// ServiceRegistry: the core's own table of its services by contract (17 in Core), created once in
// a fixed order, handed out by reference and released at termination (PluginService, TaskService and
// WidgetService first). Reached through the four registry exports of Core. Lookups may come from
// any thread: the table is guarded by one recursive lock, and services are always released
// outside it, so that a service's clean-up may look other services up (or join threads that
// do) without blocking.
#pragma once

#include "core_library/YzIServices.h"

#include <cstddef>

namespace ServiceRegistry {

// One service of the table: its contract's name and its maker (a new service with one
// reference, or null), or no maker while the service is not built: it stays listed with no
// object.
struct ServiceRow {
  const char* name;
  YzIService* (*make)();
};

// The table in registration order, which is also the order of YzEnumService. Handed over once by
// the module that composes the core, before the first lookup; the rows stay its own.
void SetServiceRows(const ServiceRow* rows, std::size_t count);

// Makes the services once, on the first call from any thread; a call on another thread while
// they are being made returns when they are all made.
HRESULT InitServices();
HRESULT GetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out);
HRESULT EnumServices(INT* count, const char* const** contracts);
HRESULT TerminateServices();

// How many lookups on other threads are waiting for the start to finish (tests).
int LookupsWaitingForStart();

// Tests only, between tests that share the process: ends the services still made, as
// TerminateServices does, and brings the registry back to before its first start, so that the
// next lookup makes them again from the rows. The product starts and ends its services once per
// process and never calls it. E_UNEXPECTED while another thread is making the services.
HRESULT ResetForTesting();

}  // namespace ServiceRegistry
