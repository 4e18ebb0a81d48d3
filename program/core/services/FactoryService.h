// FactoryService: makes the basic value objects by contract for modules that cannot link the
// core's classes. Stateless; any thread may call it.
#pragma once

#include "ServiceParts.h"
#include "platform/com/object.h"

class FactoryService final : public tw::ComObject<FactoryService, YzIFactoryService, CoreServicePart> {
 public:
  static ComPtr<FactoryService> Create();

  // Contracts match without regard to case; every call makes a new object.
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override;

 private:
  friend ComObject;
  FactoryService() = default;
};
