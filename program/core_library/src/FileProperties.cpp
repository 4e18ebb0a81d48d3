/*
 * Compares a file property's display text with a string and writes string properties. Both
 * operations open the file through OpenFilePropertyStore, which prepares the path and calls the
 * open function it is given, and both keep the store and value in a StoreAndValue that frees them
 * on return. The wrappers ending in Dynamic look up their system functions at run time and hand
 * over an E_NOTIMPL answer for the case that one is absent.
 */
#include "core_library/FileProperties.h"

#include <string_view>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"

namespace {

using tw::AbsentFunction;
using tw::OptionalFunction;

// The property system's two libraries: each wrapper needs both.
tw::OptionalLibrary g_shell32{u"shell32.dll"};
tw::OptionalLibrary g_propsys{u"propsys.dll"};

// Releases the store and clears the value on every way out.
struct StoreAndValue {
  IPropertyStore* store = nullptr;
  PROPVARIANT value;
  // The value must be initialised here, because the destructor clears it even when opening the
  // store failed and nothing was ever put in it.
  StoreAndValue() { PropVariantInit(&value); }
  ~StoreAndValue() {
    PropVariantClear(&value);
    if (store) store->Release();
  }
  StoreAndValue(const StoreAndValue&) = delete;
  StoreAndValue& operator=(const StoreAndValue&) = delete;
};

}  // namespace

HRESULT SHGetPropertyStoreFromParsingNameDynamic(LPCWSTR path, IBindCtx* bindContext, GETPROPERTYSTOREFLAGS flags,
                                                 REFIID iid, void** store) {
  using Signature = HRESULT(LPCWSTR, IBindCtx*, GETPROPERTYSTOREFLAGS, REFIID, void**);
  // Static, so all calls of this wrapper share one slot.
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_shell32, &g_propsys}, "SHGetPropertyStoreFromParsingName",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(path, bindContext, flags, iid, store);
}

HRESULT PSFormatForDisplayAllocDynamic(REFPROPERTYKEY key, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS flags,
                                       LPWSTR* text) {
  using Signature = HRESULT(REFPROPERTYKEY, REFPROPVARIANT, PROPDESC_FORMAT_FLAGS, LPWSTR*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_propsys, &g_shell32}, "PSFormatForDisplayAlloc",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(key, value, flags, text);
}

HRESULT PSGetPropertyKeyFromNameDynamic(LPCWSTR name, PROPERTYKEY* key) {
  using Signature = HRESULT(LPCWSTR, PROPERTYKEY*);
  static OptionalFunction<Signature> slot;
  return slot.Get({&g_propsys, &g_shell32}, "PSGetPropertyKeyFromName",
                  &AbsentFunction<Signature>::Answer<E_NOTIMPL>)(name, key);
}

HRESULT OpenFilePropertyStore(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store,
                              PropertyStoreOpenFunction open) {
  if (!path || !store) return E_INVALIDARG;
  std::vector<WCHAR> expanded(MAX_PATH);
  DWORD needed = ExpandEnvironmentStringsW(path, expanded.data(), DWORD(expanded.size()));
  // The returned count includes the terminating null. A result of 300 does not fit the first 260
  // characters, so the buffer grows to 300 and the expansion runs again.
  if (needed > expanded.size()) {
    expanded.assign(needed, 0);
    needed = ExpandEnvironmentStringsW(path, expanded.data(), DWORD(expanded.size()));
  }
  if (needed == 0 || needed > expanded.size()) {
    // A failure without an error code must still read as a failure.
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  // Makes the path absolute, resolving a relative one against the current directory. A result that
  // does not fit MAX_PATH is E_FAIL.
  WCHAR full[MAX_PATH] = {};
  if (!_wfullpath(full, expanded.data(), MAX_PATH)) return E_FAIL;
  return open(full, nullptr, flags, IID_IPropertyStore, reinterpret_cast<void**>(store));
}

// A different text is S_FALSE, which SUCCEEDED also accepts, so callers must compare with S_OK.
// The comparison is exact, including case.
HRESULT FilePropertyEquals(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text, PropertyStoreOpenFunction open) {
  if (!path || !text) return E_INVALIDARG;
  StoreAndValue opened;
  HRESULT hr = OpenFilePropertyStore(path, GPS_DEFAULT, &opened.store, open);
  if (FAILED(hr)) return hr;
  if (!opened.store) return E_FAIL;
  hr = opened.store->GetValue(key, &opened.value);
  if (FAILED(hr)) return hr;
  LPWSTR display = nullptr;
  hr = PSFormatForDisplayAllocDynamic(key, opened.value, PDFF_DEFAULT, &display);
  const bool equal = SUCCEEDED(hr) && display && std::u16string_view(display) == std::u16string_view(text);
  // Runs before the failure check so that the text is freed on both paths; null is allowed.
  CoTaskMemFree(display);
  if (FAILED(hr)) return hr;
  return equal ? S_OK : S_FALSE;
}

HRESULT SetFilePropertyString(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text, PropertyStoreOpenFunction open) {
  if (!path || !text) return E_INVALIDARG;
  StoreAndValue opened;
  HRESULT hr = OpenFilePropertyStore(path, GPS_READWRITE, &opened.store, open);
  if (FAILED(hr)) return hr;
  if (!opened.store) return E_FAIL;
  LPWSTR copy = nullptr;
  hr = SHStrDupW(text, &copy);
  if (FAILED(hr)) return hr;
  // From here opened.value owns the copy, and PropVariantClear frees it with the COM task
  // allocator that SHStrDupW used. The type is set only once there is a string to go with it.
  opened.value.vt = VT_LPWSTR;
  opened.value.pwszVal = copy;
  hr = opened.store->SetValue(key, opened.value);
  if (FAILED(hr)) return hr;
  // SetValue changes just the open store; Commit writes the change to the file.
  hr = opened.store->Commit();
  return FAILED(hr) ? hr : S_OK;
}
