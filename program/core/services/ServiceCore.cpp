#include "ServiceCore.h"

#include <atomic>

#include "ServiceRegistry.h"
#include "core_library/HResultGuard.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

template <class F>
F EntryOf(GetFunctionFunction getFunction, const char* name) {
  return reinterpret_cast<F>(getFunction(name));
}

}  // namespace

namespace {

// The loader is still entering the module while its attach code runs, so the handle is taken
// on first use instead.
std::atomic<HMODULE> coreModule{nullptr};
std::atomic<bool> coreAttached{false};

}  // namespace

void SetCoreModuleAttached(bool attached) {
  coreAttached = attached;
  if (!attached) coreModule = nullptr;
}

HMODULE CoreModuleHandle() {
  if (!coreAttached) return nullptr;
  HMODULE module = coreModule;
  if (!module) {
    module = tw::ThisModule();
    coreModule = module;
  }
  return module;
}

bool ServiceModule::Load(const std::u16string& modulePath) {
  HMODULE loaded = LoadLibraryW(modulePath.c_str());
  if (!loaded) return false;
  auto function = tw::ProcAddressAs<std::remove_pointer_t<GetFunctionFunction>>(loaded, "GetFunction");
  YzEnumServiceFunction enumFunction = nullptr;
  YzGetServiceFunction getFunctionEntry = nullptr;
  YzInitServicesFunction initFunction = nullptr;
  YzTerminateServicesFunction terminateFunction = nullptr;
  if (function) {
    enumFunction = EntryOf<YzEnumServiceFunction>(function, "YzEnumService");
    getFunctionEntry = EntryOf<YzGetServiceFunction>(function, "YzGetService");
    initFunction = EntryOf<YzInitServicesFunction>(function, "YzInitServices");
    terminateFunction = EntryOf<YzTerminateServicesFunction>(function, "YzTerminateServices");
  }
  if (!function || !enumFunction || !getFunctionEntry || !initFunction || !terminateFunction) {
    FreeLibrary(loaded);
    return false;
  }
  module = loaded;
  path = modulePath;
  getFunction = function;
  enumService = enumFunction;
  getService = getFunctionEntry;
  initServices = initFunction;
  terminateServices = terminateFunction;
  return true;
}

ComPtr<ServiceCore> ServiceCore::Create() { return Make(); }

STDMETHODIMP ServiceCore::GetService(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  return GuardHResult([&] {
    HRESULT hr = ServiceRegistry::GetService(contract, core, out);
    if (SUCCEEDED(hr)) return hr;
    ScanServiceModules();
    if (!contract) return E_FAIL;
    auto it = moduleIndex_.find(contract);
    if (it == moduleIndex_.end()) return E_FAIL;
    return modules_[it->second].getService(contract, core, out);
  });
}

STDMETHODIMP ServiceCore::InitServices() {
  return GuardHResult([&] { return StartServices(); });
}

HRESULT ServiceCore::StartServices() {
  HRESULT hr = ServiceRegistry::InitServices();
  ScanServiceModules();
  for (const ServiceModule& entry : modules_) {
    bool first = false;
    {
      std::lock_guard lock(lock_);
      if (pending_.erase(entry.path)) {
        terminateList_.push_back(entry.terminateServices);
        first = true;
      }
    }
    if (first) entry.initServices();
  }
  return hr;
}

STDMETHODIMP ServiceCore::TerminateServices() {
  return GuardHResult([&] {
    // The modules end outside the lock, latest initialised first: their clean-up may look
    // services up or wait for threads that do.
    std::vector<YzTerminateServicesFunction> modules;
    {
      std::lock_guard lock(lock_);
      modules = terminateList_;
    }
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) (*it)();
    return ServiceRegistry::TerminateServices();
  });
}

void ServiceCore::ResetForTesting() {
  TerminateServices();
  std::lock_guard lock(lock_);
  modules_.clear();
  moduleIndex_.clear();
  pending_.clear();
  terminateList_.clear();
  scanned_ = false;
}

void ServiceCore::ScanServiceModules() {
  if (scanned_) return;
  scanned_ = true;
  WCHAR corePath[260] = {};
  if (!GetModuleFileNameW(CoreModuleHandle(), corePath, 260)) return;
  WCHAR pattern[260] = {};
  std::u16string folder(corePath);
  {
    WCHAR buffer[260] = {};
    std::copy(folder.begin(), folder.end(), buffer);
    PathRemoveFileSpecW(buffer);
    folder = buffer;
    if (!PathCombineW(pattern, buffer, u"*.yx")) return;
  }
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    WCHAR path[260] = {};
    if (!PathCombineW(path, folder.c_str(), found.cFileName)) continue;
    RegisterModuleServices(path, corePath);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void ServiceCore::RegisterModuleServices(const std::u16string& path, const std::u16string& corePath) {
  if (tw::WideCompareNoCase(path, corePath) == 0) return;
  const WCHAR* name = PathFindFileNameW(path.c_str());
  if (name && name[0] == u'-') return;
  // The supplement lies beside the services but is no module of theirs: it is for the host
  // programs of other makers, and loading it hooks the loading process's exits and thread starts.
  if (name && tw::WideCompareNoCase(name, u"supplement.yx") == 0) return;
  ServiceModule loaded;
  if (!loaded.Load(path)) return;
  INT count = 0;
  const char* const* contracts = nullptr;
  if (loaded.enumService(&count, &contracts) != S_OK || !contracts) {
    FreeLibrary(loaded.module);
    return;
  }
  bool entered = false;
  for (INT i = 0; i < count; ++i) {
    if (!contracts[i] || moduleIndex_.count(contracts[i])) continue;
    ServiceModule entry = loaded;
    entry.contract = contracts[i];
    moduleIndex_.emplace(entry.contract, modules_.size());
    modules_.push_back(std::move(entry));
    entered = true;
  }
  if (entered) {
    std::lock_guard lock(lock_);
    pending_.insert(path);
  } else {
    FreeLibrary(loaded.module);
  }
}
