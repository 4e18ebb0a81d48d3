#include "core_library/ServiceLookup.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core_library/Contract.h"

namespace {

std::mutex& StoredCoreLock() {
  static std::mutex lock;
  return lock;
}
YzIServiceCore*& StoredCore() {
  static YzIServiceCore* core = nullptr;
  return core;
}

}  // namespace

void SetStoredServiceCore(YzIServiceCore* core) {
  if (core) core->AddRef();
  YzIServiceCore* old;
  {
    std::lock_guard<std::mutex> guard(StoredCoreLock());
    old = StoredCore();
    StoredCore() = core;
  }
  // Released outside the lock: the core's clean-up may look services up.
  if (old) old->Release();
}

ComPtr<YzIServiceCore> GetStoredServiceCore() {
  std::lock_guard<std::mutex> guard(StoredCoreLock());
  return ComPtr<YzIServiceCore>(StoredCore());
}

HRESULT GetServiceByContract(YzIService** out, LPCSTR contract) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!contract) return E_INVALIDARG;
  ComPtr<YzIServiceCore> core = GetStoredServiceCore();
  if (!core) return E_FAIL;
  const std::string full = std::strchr(contract, '@') ? std::string(contract) : MakeContract(contract);
  UnknownPtr object;
  core->GetService(full.c_str(), core.Get(), object.Put());
  if (!object) return E_NOINTERFACE;
  return object->QueryInterface(__uuidof(YzIService), reinterpret_cast<void**>(out));
}
