#include "core_library/FileProperties.h"

#include <vector>

#include "core_library/RuntimeBoundFunctions.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"

namespace {

// The property system's two DLL slots, loaded on first need and kept.
HMODULE g_shell32 = nullptr;
HMODULE g_propsys = nullptr;

bool LoadPropertySystem() {
  if (!g_shell32) g_shell32 = LoadLibraryW(u"shell32.dll");
  if (!g_shell32) return false;
  if (!g_propsys) g_propsys = LoadLibraryW(u"propsys.dll");
  return g_propsys != nullptr;
}

template <class Function>
Function Bind(HMODULE* from, const char* name, Function stub) {
  if (!LoadPropertySystem()) return stub;
  FARPROC address = GetProcAddress(*from, name);
  return address ? reinterpret_cast<Function>(address) : stub;
}

HRESULT Missing() {
  SetLastError(kMissingFunctionError);
  return E_NOTIMPL;
}

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT SHGetPropertyStoreFromParsingNameDynamic(LPCWSTR path, IBindCtx* bindContext, GETPROPERTYSTOREFLAGS flags,
                                                 REFIID iid, void** store) {
  using F = HRESULT (*)(LPCWSTR, IBindCtx*, GETPROPERTYSTOREFLAGS, REFIID, void**);
  static F bound = Bind<F>(&g_shell32, "SHGetPropertyStoreFromParsingName",
                           [](LPCWSTR, IBindCtx*, GETPROPERTYSTOREFLAGS, REFIID, void**) -> HRESULT { return Missing(); });
  return bound(path, bindContext, flags, iid, store);
}

HRESULT PSFormatForDisplayAllocDynamic(REFPROPERTYKEY key, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS flags,
                                       LPWSTR* text) {
  using F = HRESULT (*)(REFPROPERTYKEY, REFPROPVARIANT, PROPDESC_FORMAT_FLAGS, LPWSTR*);
  static F bound = Bind<F>(&g_propsys, "PSFormatForDisplayAlloc",
                           [](REFPROPERTYKEY, REFPROPVARIANT, PROPDESC_FORMAT_FLAGS, LPWSTR*) -> HRESULT { return Missing(); });
  return bound(key, value, flags, text);
}

HRESULT PSGetPropertyKeyFromNameDynamic(LPCWSTR name, PROPERTYKEY* key) {
  using F = HRESULT (*)(LPCWSTR, PROPERTYKEY*);
  static F bound =
      Bind<F>(&g_propsys, "PSGetPropertyKeyFromName", [](LPCWSTR, PROPERTYKEY*) -> HRESULT { return Missing(); });
  return bound(name, key);
}

HRESULT OpenFilePropertyStore(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store) {
  if (!path || !store) return E_INVALIDARG;
  std::vector<WCHAR> expanded(MAX_PATH);
  DWORD needed = ExpandEnvironmentStringsW(path, expanded.data(), DWORD(expanded.size()));
  if (needed > expanded.size()) {
    expanded.assign(needed, 0);
    needed = ExpandEnvironmentStringsW(path, expanded.data(), DWORD(expanded.size()));
  }
  if (needed == 0 || needed > expanded.size()) return LastErrorResult();
  WCHAR full[MAX_PATH] = {};
  if (!_wfullpath(full, expanded.data(), MAX_PATH)) return E_FAIL;
  return SHGetPropertyStoreFromParsingNameDynamic(full, nullptr, flags, IID_IPropertyStore,
                                                  reinterpret_cast<void**>(store));
}

HRESULT FilePropertyEquals(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  if (!path || !text) return E_INVALIDARG;
  IPropertyStore* store = nullptr;
  HRESULT hr = OpenFilePropertyStore(path, GPS_DEFAULT, &store);
  if (FAILED(hr)) return hr;
  if (!store) return E_FAIL;
  PROPVARIANT value;
  PropVariantInit(&value);
  hr = store->GetValue(key, &value);
  if (SUCCEEDED(hr)) {
    LPWSTR display = nullptr;
    hr = PSFormatForDisplayAllocDynamic(key, value, PDFF_DEFAULT, &display);
    if (SUCCEEDED(hr)) hr = (display && std::u16string_view(display) == std::u16string_view(text)) ? S_OK : S_FALSE;
    CoTaskMemFree(display);
  }
  PropVariantClear(&value);
  store->Release();
  return hr;
}

HRESULT SetFilePropertyString(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  if (!path || !text) return E_INVALIDARG;
  IPropertyStore* store = nullptr;
  HRESULT hr = OpenFilePropertyStore(path, GPS_READWRITE, &store);
  if (FAILED(hr)) return hr;
  if (!store) return E_FAIL;
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  hr = SHStrDupW(text, &value.pwszVal);
  if (SUCCEEDED(hr)) hr = store->SetValue(key, value);
  if (SUCCEEDED(hr)) hr = store->Commit();
  PropVariantClear(&value);
  store->Release();
  return hr;
}
