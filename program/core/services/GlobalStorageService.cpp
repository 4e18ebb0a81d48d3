#include "GlobalStorageService.h"

#include <new>

GlobalStorageService* GlobalStorageService::Create() {
  YziDictionary* storage = YziDictionary::Create();
  if (!storage) return nullptr;
  GlobalStorageService* service = new (std::nothrow) GlobalStorageService(storage);
  if (!service) storage->Release();
  return service;
}

STDMETHODIMP GlobalStorageService::GetStorage(YzIDictionary** storage) {
  if (!storage) return E_POINTER;
  return storage_->QueryInterface(__uuidof(YzIDictionary), reinterpret_cast<void**>(storage));
}
