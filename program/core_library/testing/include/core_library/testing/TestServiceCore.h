// A service core for tests of the core's areas.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIServices.h"
#include "platform/com/object.h"

// A service core that hands out the services a test registers, stored for GetServiceByContract
// while it lives.
class TestServiceCore final : public tw::UncountedComObject<YzIServiceCore> {
 public:
  TestServiceCore() { SetStoredServiceCore(this); }
  ~TestServiceCore() {
    // Later services first, as the registry does at termination. The core stays stored until
    // the last has gone: a service that looks another up while it goes (a window's clean-up
    // asking for a folder) finds this core, or nothing, instead of loading the real core
    // module and starting a second service core in the test's process.
    // Each leaves the table before its last reference goes, so that nothing finds it dying.
    while (!order_.empty()) {
      auto it = services_.find(order_.back());
      order_.pop_back();
      if (it == services_.end()) continue;
      UnknownPtr going(std::move(it->second));
      services_.erase(it);
    }
    SetStoredServiceCore(nullptr);
  }
  // Takes over the caller's reference.
  void Add(const char* name, IUnknown* service) {
    services_[MakeContract(name)] = UnknownPtr::Adopt(service);
    order_.push_back(MakeContract(name));
  }
  void Remove(const char* name) { services_.erase(MakeContract(name)); }

  STDMETHODIMP GetService(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    auto it = services_.find(contract);
    if (it == services_.end() || !it->second) return E_FAIL;
    *out = UnknownPtr(it->second.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP InitServices() override { return S_OK; }
  STDMETHODIMP TerminateServices() override { return S_OK; }

 private:
  std::map<std::string, UnknownPtr> services_;
  std::vector<std::string> order_;
};
