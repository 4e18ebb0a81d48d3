/*
 * Wraps one new dictionary at creation; GetStorage answers through QueryInterface, so the caller
 * receives a reference of its own to release.
 */
#include "GlobalStorageService.h"

ComPtr<GlobalStorageService> GlobalStorageService::Create() {
  ComPtr<YziDictionary> storage = YziDictionary::Create();
  if (!storage) return nullptr;
  return Make(std::move(storage));
}

STDMETHODIMP GlobalStorageService::GetStorage(YzIDictionary** storage) {
  if (!storage) return E_POINTER;
  return storage_->QueryInterface(__uuidof(YzIDictionary), reinterpret_cast<void**>(storage));
}
