// Core's module entry and its exports. Attaching initialises COM and OLE for the loading
// thread and starts following the process's threads for the thread hooks; the service core is
// made on the first GetServiceCore and lives to the end of the process.
#include "DrawCommandRenderer.h"
#include "RenderResources.h"
#include "ServiceCore.h"
#include "ServiceRegistry.h"
#include "ServiceTable.h"
#include "core_library/ThreadHooks.h"
#include "CoreOmbrixFsBackEnd.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "platform/com/unknown.h"
#include "platform/kernel/module.h"
#include "platform/kernel/thread.h"
#include "platform/user.h"

#define CORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ServiceCore* serviceCore = nullptr;  // holds one reference that is never released
bool oleInitialised = false;

class ThreadHookObserver final : public tw::ThreadObserver {
 public:
  void OnThreadAttach(DWORD threadId) override { ThreadHooks::OnThreadAttach(threadId); }
  void OnThreadDetach(DWORD threadId) override { ThreadHooks::OnThreadDetach(threadId); }
};
ThreadHookObserver threadHookObserver;

__attribute__((constructor)) void AttachCore() {
  // The loader is still entering this module while attach code runs, so the module's handle is
  // taken on first use instead (CoreModuleHandle).
  SetCoreModuleAttached(true);
  InstallCoreServiceTable();
  SetRendererFactory(&MakeDrawCommandRenderer);
  ombrixfs::InstallCoreOmbrixFsBackEnd();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  oleInitialised = SUCCEEDED(OleInitialize(nullptr));
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0xFFFF};
  InitCommonControlsEx(&controls);
  tw::AddThreadObserver(&threadHookObserver);
  // The core's own lookups go to its own service core: services that look others up while
  // the registry creates them must not load the module again to find it.
  serviceCore = ServiceCore::Create().Detach();
  SetStoredServiceCore(serviceCore);
}

__attribute__((destructor)) void DetachCore() {
  tw::RemoveThreadObserver(&threadHookObserver);
  // COM stays initialised: other modules of the thread may still use it.
  if (oleInitialised) OleUninitialize();
  SetCoreModuleAttached(false);
}

}  // namespace

CORE_EXPORT void* GetFunction(LPCSTR name) {
  HMODULE module = CoreModuleHandle();
  if (!name || !module) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

CORE_EXPORT HRESULT GetServiceCore(YzIServiceCore** out) {
  if (!out) return E_POINTER;
  if (!serviceCore) {
    serviceCore = ServiceCore::Create().Detach();
    if (!serviceCore) return E_OUTOFMEMORY;
  }
  serviceCore->AddRef();
  *out = serviceCore;
  return S_OK;
}

CORE_EXPORT HRESULT YzInitServices() {
  return GuardHResult([] { return ServiceRegistry::InitServices(); });
}

CORE_EXPORT HRESULT YzGetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  return GuardHResult([&] { return ServiceRegistry::GetService(contract, core, out); });
}

CORE_EXPORT HRESULT YzEnumService(INT* count, const char* const** contracts) {
  return GuardHResult([&] { return ServiceRegistry::EnumServices(count, contracts); });
}

CORE_EXPORT HRESULT YzTerminateServices() {
  return GuardHResult([] { return ServiceRegistry::TerminateServices(); });
}

// Tests only, for test programs that run many tests in one process: ends what the last test
// started and brings the service core back to its state after loading, so that the next test's
// first lookup starts the services afresh. The service core object stays, since other modules
// keep it as their stored core. The product starts its services once and never calls it.
CORE_EXPORT HRESULT ResetCoreForTesting() {
  return GuardHResult([] {
    if (serviceCore) serviceCore->ResetForTesting();
    ForgetKeptServicesForTesting();
    return ServiceRegistry::ResetForTesting();
  });
}
