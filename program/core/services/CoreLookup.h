// Core's own services, asked of this module's registry: a second copy of Core in the process
// (the tests load several) then never answers for this one.
#pragma once

#include "ServiceRegistry.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"

// The service's own interface, or empty when the service is missing or terminated.
template <class T>
ComPtr<T> CoreServiceInterface(const char* name) {
  UnknownPtr service;
  if (FAILED(ServiceRegistry::GetService(MakeContract(name).c_str(), nullptr, service.Put()))) return {};
  return service.template As<T>();
}
