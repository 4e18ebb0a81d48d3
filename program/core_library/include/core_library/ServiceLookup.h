// Finding core services from anywhere in the core: the process-wide service core that lookups
// go through, and GetServiceByContract. Any thread.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"

// Stores the service core that lookups ask (a reference of its own; null forgets it).
void SetStoredServiceCore(YzIServiceCore* core);
// The stored service core with a new reference, or null.
ComPtr<YzIServiceCore> GetStoredServiceCore();

// Asks the stored service core for the contract (a name part such as "TaskService" is completed
// with the vendor's domain) and gives its YzIService interface. E_FAIL without a service core,
// E_NOINTERFACE when the core gives no object, else the result of the query.
HRESULT GetServiceByContract(YzIService** out, LPCSTR contract);

// The service's own interface, or empty when it is missing.
template <class T>
ComPtr<T> GetServiceInterface(LPCSTR contract) {
  ComPtr<YzIService> service;
  if (FAILED(GetServiceByContract(service.Put(), contract))) return {};
  return service.template As<T>();
}
