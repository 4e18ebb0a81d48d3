#include "runtime/PropertyStoreFunctions.h"

#include <cstdlib>
#include <vector>

#include "runtime/OptionalFunction.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace ombrixlib {

namespace {

OptionalLibrary g_shell32{u"shell32.dll"};
OptionalLibrary g_propsys{u"propsys.dll"};

// Releases the store and clears the value on every way out.
struct StoreAndValue {
  IPropertyStore* store = nullptr;
  PROPVARIANT value;
  StoreAndValue() { PropVariantInit(&value); }
  ~StoreAndValue() {
    PropVariantClear(&value);
    if (store) store->Release();
  }
};

}  // namespace

HRESULT CallSHGetPropertyStoreFromParsingName(LPCWSTR path, IBindCtx* bindContext, GETPROPERTYSTOREFLAGS flags,
                                              REFIID iid, void** store) {
  using Signature = HRESULT(LPCWSTR, IBindCtx*, GETPROPERTYSTOREFLAGS, REFIID, void**);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_shell32}, "SHGetPropertyStoreFromParsingName",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(path, bindContext, flags, iid, store);
}

HRESULT CallPSCoerceToCanonicalValue(REFPROPERTYKEY key, PROPVARIANT* value) {
  using Signature = HRESULT(REFPROPERTYKEY, PROPVARIANT*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_propsys, &g_shell32}, "PSCoerceToCanonicalValue",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(key, value);
}

HRESULT CallPSFormatForDisplayAlloc(REFPROPERTYKEY key, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS flags,
                                    LPWSTR* text) {
  using Signature = HRESULT(REFPROPERTYKEY, REFPROPVARIANT, PROPDESC_FORMAT_FLAGS, LPWSTR*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_propsys, &g_shell32}, "PSFormatForDisplayAlloc",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(key, value, flags, text);
}

HRESULT CallPSGetPropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key) {
  using Signature = HRESULT(LPCWSTR, PROPERTYKEY*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_propsys, &g_shell32}, "PSGetPropertyKeyFromName",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(name, key);
}

HRESULT GetPropertyStoreForPath(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store) {
  if (!path || !store) return E_INVALIDARG;
  std::vector<WCHAR> expanded(MAX_PATH);
  DWORD needed = ExpandEnvironmentStringsW(path, expanded.data(), DWORD(expanded.size()));
  if (needed > expanded.size()) {
    expanded.resize(needed);
    needed = ExpandEnvironmentStringsW(path, expanded.data(), DWORD(expanded.size()));
  }
  if (needed == 0 || needed > expanded.size()) {
    // A failure without an error code must still read as a failure.
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  WCHAR absolute[MAX_PATH] = {};
  if (!_wfullpath(absolute, expanded.data(), MAX_PATH)) return E_FAIL;
  return CallSHGetPropertyStoreFromParsingName(absolute, nullptr, flags, IID_IPropertyStore,
                                               reinterpret_cast<void**>(store));
}

HRESULT IsPropertyDisplayText(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  if (!path || !text) return E_INVALIDARG;
  StoreAndValue opened;
  HRESULT hr = GetPropertyStoreForPath(path, GPS_DEFAULT, &opened.store);
  if (FAILED(hr)) return hr;
  if (!opened.store) return E_FAIL;
  hr = opened.store->GetValue(key, &opened.value);
  if (FAILED(hr)) return hr;
  LPWSTR display = nullptr;
  hr = CallPSFormatForDisplayAlloc(key, opened.value, PDFF_DEFAULT, &display);
  if (FAILED(hr)) {
    CoTaskMemFree(display);
    return hr;
  }
  const bool equal = display && tw::WideCompare(display, text) == 0;
  CoTaskMemFree(display);
  return equal ? S_OK : S_FALSE;
}

HRESULT SetPropertyText(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  if (!path || !text) return E_INVALIDARG;
  StoreAndValue opened;
  HRESULT hr = GetPropertyStoreForPath(path, GPS_READWRITE, &opened.store);
  if (FAILED(hr)) return hr;
  if (!opened.store) return E_FAIL;
  LPWSTR copy = nullptr;
  hr = SHStrDupW(text, &copy);
  if (FAILED(hr)) return hr;
  opened.value.vt = VT_LPWSTR;
  opened.value.pwszVal = copy;
  hr = opened.store->SetValue(key, opened.value);
  if (FAILED(hr)) return hr;
  hr = opened.store->Commit();
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace ombrixlib
