// GlobalStorageService: hands out the one process-wide dictionary of live objects by name,
// which it creates empty and owns. UI thread; the dictionary has no lock of its own.
#pragma once

#include "CoreService.h"

class GlobalStorageService final : public CoreService<YzIGlobalStorageService> {
 public:
  // Null when the service or its dictionary cannot be made.
  static GlobalStorageService* Create();

  STDMETHODIMP GetStorage(YzIDictionary** storage) override;

 private:
  explicit GlobalStorageService(YziDictionary* storage) : storage_(ComPtr<YziDictionary>::Adopt(storage)) {}
  ComPtr<YziDictionary> storage_;
};
