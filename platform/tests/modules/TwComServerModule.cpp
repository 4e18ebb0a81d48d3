// An in-process COM server for the class tests: one class whose objects count themselves, made
// through the class object that DllGetClassObject hands out.
#include "platform/com/object.h"
#include "platform/com/unknown.h"

namespace {

constexpr CLSID kServedClass = tw::GuidFromText("6E0C5A10-0000-4000-8000-00000000C0DE");

class Served final : public tw::ComObject<Served, IUnknown> {};

class ServedFactory final : public tw::ComObject<ServedFactory, IClassFactory> {
 public:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto made = Served::Make();
    return made ? made->QueryInterface(riid, object) : E_OUTOFMEMORY;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != kServedClass) return CLASS_E_CLASSNOTAVAILABLE;
  auto factory = ServedFactory::Make();
  return factory ? factory->QueryInterface(riid, object) : E_OUTOFMEMORY;
}
