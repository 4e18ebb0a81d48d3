// A factory of the core's value objects for the plug-ins' tests: every kind the wrapper makes
// through the core's FactoryService. Test thread only.
#pragma once

#include <string>

#include "core_library/Contract.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "platform/utf16.h"

// Maps a contract name to a newly created, empty value object for code under test that asks the
// factory service for one. CreateInstance compares the name with each supported interface's
// contract, holds the match in a smart pointer and detaches it into the caller's hands. An
// unsupported name gives E_FAIL and a null result.
class ValueObjectFactory final : public tw::UncountedComObject<YzIFactoryService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override {
    *out = nullptr;
    const std::string name = tw::Utf16ToUtf8(contract);
    UnknownPtr made;
    // The pointer from Create() dies at the end of this statement, so the new holder must take its
    // own reference within it.
    if (name == MakeContract("YzIStringBuilder")) made = UnknownPtr(static_cast<YzIStringBuilder*>(YziStringBuilder::Create().Get()));
    if (name == MakeContract("YzIVariantBuilder")) made = UnknownPtr(static_cast<YzIVariantBuilder*>(YziVariantBuilder::Create().Get()));
    if (name == MakeContract("YzIArray")) made = UnknownPtr(static_cast<YzIArray*>(YziArray::Create().Get()));
    if (name == MakeContract("YzIDictionary")) made = UnknownPtr(static_cast<YzIDictionary*>(YziDictionary::Create().Get()));
    if (name == MakeContract("YzIStringArray")) made = UnknownPtr(static_cast<YzIStringArray*>(YziStringArray::Create().Get()));
    if (name == MakeContract("YzIStringDictionary"))
      made = UnknownPtr(static_cast<YzIStringDictionary*>(YziStringDictionary::Create().Get()));
    if (!made) return E_FAIL;
    *out = made.Detach();
    return S_OK;
  }
};
