// Stand-ins for the optional system libraries that the library binds at run time, built one
// per library (FAKE_D2D1, FAKE_DWRITE, FAKE_SHELL32, FAKE_PROPSYS) and copied by a test beside
// the module probe, so that each mix of present and missing libraries can be seen. The shell's
// property store keeps its texts in memory for the life of the process.
#include <map>
#include <string>

#include "platform/com/object.h"
#include "platform/com/propsys.h"
#include "platform/kernel/file.h"
#include "platform/shell.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(FAKE_D2D1)
MODULE_EXPORT HRESULT D2D1CreateFactory(int, REFIID, const void*, void** factory) {
  *factory = reinterpret_cast<void*>(0xD2D1);
  return S_OK;
}
MODULE_EXPORT BOOL D2D1IsMatrixInvertible(const void*) { return TRUE; }
#elif defined(FAKE_DWRITE)
MODULE_EXPORT HRESULT DWriteCreateFactory(int, REFIID, IUnknown** factory) {
  *factory = nullptr;
  return S_OK;
}
#elif defined(FAKE_SHELL32)
namespace {

std::map<DWORD, std::u16string> g_texts;
std::u16string g_lastPath;

class MemoryStore final : public tw::ComObject<MemoryStore, IPropertyStore> {
 public:
  STDMETHODIMP GetCount(DWORD* count) override {
    *count = DWORD(g_texts.size());
    return S_OK;
  }
  STDMETHODIMP GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
  STDMETHODIMP GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    PropVariantInit(value);
    auto it = g_texts.find(key.pid);
    if (it == g_texts.end()) return S_OK;
    value->vt = VT_LPWSTR;
    return SHStrDupW(it->second.c_str(), &value->pwszVal);
  }
  STDMETHODIMP SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
    if (value.vt != VT_LPWSTR || !value.pwszVal) return E_INVALIDARG;
    g_texts[key.pid] = value.pwszVal;
    return S_OK;
  }
  STDMETHODIMP Commit() override { return S_OK; }
};

}  // namespace

MODULE_EXPORT HRESULT SHGetPropertyStoreFromParsingName(LPCWSTR path, IBindCtx*, GETPROPERTYSTOREFLAGS, REFIID iid,
                                                        void** store) {
  *store = nullptr;
  g_lastPath = path;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto made = MemoryStore::Make();
  return made ? made->QueryInterface(iid, store) : E_OUTOFMEMORY;
}
MODULE_EXPORT const char16_t* FakeShellLastPath() { return g_lastPath.c_str(); }
#elif defined(FAKE_PROPSYS)
MODULE_EXPORT HRESULT PSFormatForDisplayAlloc(REFPROPERTYKEY, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS,
                                              LPWSTR* text) {
  return SHStrDupW(value.vt == VT_LPWSTR && value.pwszVal ? value.pwszVal : u"", text);
}
MODULE_EXPORT HRESULT PSGetPropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key) {
  if (std::u16string(name) != u"System.Title") return E_INVALIDARG;
  *key = PROPERTYKEY{GUID{}, 2};
  return S_OK;
}
MODULE_EXPORT HRESULT PSCoerceToCanonicalValue(REFPROPERTYKEY, PROPVARIANT*) { return S_OK; }
#endif
