#include "FactoryService.h"

#include <iterator>
#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/HResultGuard.h"
#include "platform/utf16.h"

namespace {

struct Maker {
  const char* name;
  IUnknown* (*make)();
};

const Maker kMakers[] = {
    {"yziarray", []() -> IUnknown* { return YziArray::Create().Detach(); }},
    {"yzistringarray", []() -> IUnknown* { return YziStringArray::Create().Detach(); }},
    {"yzinumberarray", []() -> IUnknown* { return YziNumberArray::Create().Detach(); }},
    {"yzidictionary", []() -> IUnknown* { return YziDictionary::Create().Detach(); }},
    {"yzistringdictionary", []() -> IUnknown* { return YziStringDictionary::Create().Detach(); }},
    {"yzistringbuilder", []() -> IUnknown* { return YziStringBuilder::Create().Detach(); }},
    {"yzimemorybuilder", []() -> IUnknown* { return YziMemoryBuilder::Create().Detach(); }},
    {"yzihandlebuilder", []() -> IUnknown* { return YziHandleBuilder::Create().Detach(); }},
    {"yzivariantbuilder", []() -> IUnknown* { return YziVariantBuilder::Create().Detach(); }},
};

}  // namespace

ComPtr<FactoryService> FactoryService::Create() { return Make(); }

STDMETHODIMP FactoryService::CreateInstance(LPCWSTR contract, IUnknown** out) {
  if (!contract) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return GuardHResult([&] {
    // The JSON plug-in makes every dictionary and array of a document through here: the
    // contracts are lowered once, not on every call.
    static const std::vector<std::u16string> contracts = [] {
      std::vector<std::u16string> lowered;
      for (const Maker& maker : kMakers) lowered.push_back(tw::WideLower(tw::Utf8ToUtf16(MakeContract(maker.name))));
      return lowered;
    }();
    for (std::size_t i = 0; i < std::size(kMakers); ++i) {
      const Maker& maker = kMakers[i];
      if (tw::WideCompareNoCase(contract, contracts[i]) != 0) continue;
      IUnknown* object = maker.make();
      if (!object) return E_NOINTERFACE;
      HRESULT hr = object->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(out));
      object->Release();
      return SUCCEEDED(hr) ? S_OK : E_NOINTERFACE;
    }
    return E_NOINTERFACE;
  });
}
