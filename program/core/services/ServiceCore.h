// ServiceCore: the process-wide YzIServiceCore. It answers lookups from the core's registry
// first and then from the service modules, the other "*.yx" files beside Core that export the
// four registry functions; it starts the core services before the modules' and ends them after.
// Created, initialised and scanned on the UI thread before other threads use the core; after
// the scan GetService may be called from any thread.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"
#include "platform/com/object.h"

// One contract of a loaded service module.
struct ServiceModule {
  HMODULE module = nullptr;
  std::string contract;
  std::u16string path;
  GetFunctionFunction getFunction = nullptr;
  YzEnumServiceFunction enumService = nullptr;
  YzGetServiceFunction getService = nullptr;
  YzInitServicesFunction initServices = nullptr;
  YzTerminateServicesFunction terminateServices = nullptr;

  // Loads the library and its five entry points; false (the library unloaded) when one is missing.
  bool Load(const std::u16string& modulePath);
};

class ServiceCore final : public tw::ComObject<ServiceCore, YzIServiceCore> {
 public:
  static ComPtr<ServiceCore> Create();

  STDMETHODIMP GetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out) override;
  STDMETHODIMP InitServices() override;
  STDMETHODIMP TerminateServices() override;

  // Tests only, between tests that share the process: ends the modules' services and the core's
  // and forgets the scan, so that the next start scans the folder again. The modules stay
  // loaded, since objects they handed out may still be held. The product never calls it.
  void ResetForTesting();

 private:
  friend ComObject;
  ServiceCore() = default;
  ~ServiceCore() override = default;
  HRESULT StartServices();
  void ScanServiceModules();
  void RegisterModuleServices(const std::u16string& path, const std::u16string& corePath);

  // The module table: filled by the scan, only read afterwards. Kept in the order the folder
  // listing met the contracts, which is also the order the modules are initialised in.
  std::vector<ServiceModule> modules_;
  std::unordered_map<std::string, std::size_t> moduleIndex_;
  std::mutex lock_;  // guards pending_ and terminateList_
  std::unordered_set<std::u16string> pending_;
  std::vector<YzTerminateServicesFunction> terminateList_;
  bool scanned_ = false;
};

// The module handle of Core itself while the module is attached; null before and after. The
// module's entry says when it attaches and detaches.
HMODULE CoreModuleHandle();
void SetCoreModuleAttached(bool attached);
