#include "ServiceRegistry.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/HResultGuard.h"

namespace {

// The rows the composing module hands over before the first lookup. Constant-initialised, so
// that the module's attach code may set them before this file's own initialisers have run.
std::atomic<const ServiceRegistry::ServiceRow*> serviceRows{nullptr};
std::atomic<std::size_t> serviceRowCount{0};

// Released before all others, in this order, while the rest can still be looked up.
constexpr const char* kReleasedFirst[] = {"PluginService", "TaskService", "WidgetService"};

// The first lookup starts the services, on whichever thread it comes: a lookup on another thread
// meanwhile waits until they are all made, so that each is made once; the starting thread's own
// lookups (a service looking up those made before it) answer at once.
enum class StartState { Idle, Starting, Ready };

// The registry lives to the end of the process and is never destroyed: services that were not
// terminated stay reachable, and no exit handler tears the table down under a late lookup.
// `lock` guards every member but `terminated`; no service is made or released under it.
struct RegistryState {
  std::recursive_mutex lock;
  // The full contracts of the rows, made at the first start; the contract list points into them.
  std::unique_ptr<const std::vector<std::string>> contracts;
  std::condition_variable_any started;  // signalled when `start` becomes Ready
  StartState start = StartState::Idle;
  std::thread::id startingThread;
  int waitingForStart = 0;
  std::vector<const char*> contractList;
  std::unordered_map<std::string, YzIService*> contractTable;  // one reference of each non-null
  std::atomic<bool> terminated{false};
};
RegistryState& registry = *new RegistryState;
std::recursive_mutex& registryLock = registry.lock;
std::vector<const char*>& contractList = registry.contractList;
std::unordered_map<std::string, YzIService*>& contractTable = registry.contractTable;
std::atomic<bool>& terminated = registry.terminated;

const std::vector<std::string>& Contracts() {
  std::lock_guard lock(registryLock);
  if (!registry.contracts) {
    auto all = std::make_unique<std::vector<std::string>>();
    const ServiceRegistry::ServiceRow* rows = serviceRows;
    for (std::size_t i = 0; i < serviceRowCount; ++i) all->push_back(MakeContract(rows[i].name));
    registry.contracts = std::move(all);
  }
  return *registry.contracts;
}

void RegisterService(const char* contract, YzIService* service) {
  std::lock_guard lock(registryLock);
  contractList.push_back(contract);
  contractTable[contract] = service;
}

// True when the calling thread is to make the services; false once they are made (or being
// made by this very thread), after waiting for another thread that is making them.
bool TakeStart() {
  std::unique_lock lock(registryLock);
  if (registry.start == StartState::Idle) {
    registry.start = StartState::Starting;
    registry.startingThread = std::this_thread::get_id();
    return true;
  }
  if (registry.start == StartState::Starting && registry.startingThread != std::this_thread::get_id()) {
    ++registry.waitingForStart;
    registry.started.wait(lock, [] { return registry.start == StartState::Ready; });
    --registry.waitingForStart;
  }
  return false;
}

void FinishStart() {
  {
    std::lock_guard lock(registryLock);
    registry.start = StartState::Ready;
  }
  registry.started.notify_all();
}

// A service's clean-up must not stop the termination of the others.
void ReleaseService(YzIService* service) {
  if (!service) return;
  try {
    service->Release();
  } catch (...) {
    ReportCurrentException("ServiceRegistry: releasing a service");
  }
}

}  // namespace

namespace ServiceRegistry {

void SetServiceRows(const ServiceRow* rows, std::size_t count) {
  serviceRowCount = count;
  serviceRows = rows;
}

int LookupsWaitingForStart() {
  std::lock_guard lock(registryLock);
  return registry.waitingForStart;
}

HRESULT InitServices() {
  if (terminated || !TakeStart()) return S_OK;
  // Waiting lookups are let go however the start ends.
  struct StartFinisher {
    ~StartFinisher() { FinishStart(); }
  } finisher;
  const auto& contracts = Contracts();
  const ServiceRow* rows = serviceRows;
  for (std::size_t i = 0; i < contracts.size(); ++i) {
    YzIService* service = nullptr;
    if (rows[i].make) {
      try {
        service = rows[i].make();
      } catch (...) {
        ReportCurrentException("ServiceRegistry: making a service");
        service = nullptr;
      }
    }
    RegisterService(contracts[i].c_str(), service);
  }
  return S_OK;
}

HRESULT GetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  if (terminated || !contract) return E_FAIL;
  InitServices();
  return GuardHResult([&] {
    std::lock_guard lock(registryLock);
    auto it = contractTable.find(contract);
    if (it == contractTable.end() || !it->second) return E_FAIL;
    it->second->AddRef();
    *out = it->second;
    return S_OK;
  });
}

HRESULT EnumServices(INT* count, const char* const** contracts) {
  if (!count || !contracts) return E_INVALIDARG;
  InitServices();
  std::lock_guard lock(registryLock);
  *count = INT(contractList.size());
  *contracts = contractList.data();
  return S_OK;
}

HRESULT TerminateServices() {
  if (contractList.empty()) return S_OK;
  for (const char* name : kReleasedFirst) {
    YzIService* service = nullptr;
    {
      std::lock_guard lock(registryLock);
      auto it = contractTable.find(MakeContract(name));
      if (it == contractTable.end()) continue;
      service = it->second;
      contractTable.erase(it);
    }
    ReleaseService(service);
  }
  std::vector<YzIService*> rest;
  {
    std::lock_guard lock(registryLock);
    terminated = true;
    for (const char* contract : contractList) {
      auto it = contractTable.find(contract);
      if (it != contractTable.end()) rest.push_back(it->second);
    }
    contractList.clear();
    contractTable.clear();
  }
  for (YzIService* service : rest) ReleaseService(service);
  return S_OK;
}

HRESULT ResetForTesting() {
  TerminateServices();
  std::lock_guard lock(registryLock);
  if (registry.start == StartState::Starting) return E_UNEXPECTED;
  registry.start = StartState::Idle;
  registry.contractList.clear();
  registry.contractTable.clear();
  registry.contracts.reset();
  terminated = false;
  return S_OK;
}

}  // namespace ServiceRegistry
