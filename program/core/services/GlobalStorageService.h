// GlobalStorageService: hands out the one process-wide dictionary of live objects by name,
// which it creates empty and owns. UI thread; the dictionary has no lock of its own.
#pragma once

#include "ServiceParts.h"
#include "platform/com/object.h"

class GlobalStorageService final
    : public tw::ComObject<GlobalStorageService, YzIGlobalStorageService, CoreServicePart> {
 public:
  // Null when the service or its dictionary cannot be made.
  static ComPtr<GlobalStorageService> Create();

  STDMETHODIMP GetStorage(YzIDictionary** storage) override;

 private:
  friend ComObject;
  explicit GlobalStorageService(ComPtr<YziDictionary> storage) : storage_(std::move(storage)) {}
  ComPtr<YziDictionary> storage_;
};
