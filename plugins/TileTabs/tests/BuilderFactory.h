// The factory service of the module's tests: the builders and dictionaries that the plug-in's
// wrapper makes its strings, handles and event parameters with. Test thread only.
#pragma once

#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "platform/utf16.h"

class BuilderFactory final
    : public tw::UncountedComObject<YzIFactoryService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override {
    *out = nullptr;
    const std::string name = tw::Utf16ToUtf8(contract);
    UnknownPtr made;
    if (name == MakeContract("YzIStringBuilder"))
      made = UnknownPtr(static_cast<YzIStringBuilder*>(YziStringBuilder::Create().Get()));
    if (name == MakeContract("YzIHandleBuilder"))
      made = UnknownPtr(static_cast<YzIHandleBuilder*>(YziHandleBuilder::Create().Get()));
    if (name == MakeContract("YzIDictionary"))
      made = UnknownPtr(static_cast<YzIDictionary*>(YziDictionary::Create().Get()));
    if (name == MakeContract("YzIStringDictionary"))
      made = UnknownPtr(static_cast<YzIStringDictionary*>(YziStringDictionary::Create().Get()));
    if (!made) return E_FAIL;
    *out = made.Detach();
    return S_OK;
  }
};
