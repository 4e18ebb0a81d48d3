// FactoryService: makes the basic value objects by contract for modules that cannot link the
// core's classes. Stateless; any thread may call it.
#pragma once

#include "CoreService.h"

class FactoryService final : public CoreService<YzIFactoryService> {
 public:
  static FactoryService* Create();

  // Contracts match without regard to case; every call makes a new object.
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override;

 private:
  FactoryService() = default;
};
