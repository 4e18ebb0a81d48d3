#include "ombrixlib/YPropertyStoreManager.h"

#include "runtime/PropertyStoreFunctions.h"

YPropertyStoreManager::YPropertyStoreManager() = default;
YPropertyStoreManager::~YPropertyStoreManager() = default;

void YPropertyStoreManager::Initialize() {}
void YPropertyStoreManager::Finalize() {}

HRESULT YPropertyStoreManager::GetPropertyStoreFromParsingName(LPCWSTR path, IBindCtx* bindContext,
                                                               GETPROPERTYSTOREFLAGS flags, REFIID iid,
                                                               void** store) {
  return ombrixlib::CallSHGetPropertyStoreFromParsingName(path, bindContext, flags, iid, store);
}

HRESULT YPropertyStoreManager::GetPropertyStore(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store) {
  return ombrixlib::GetPropertyStoreForPath(path, flags, store);
}

HRESULT YPropertyStoreManager::GetPropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key) {
  return ombrixlib::CallPSGetPropertyKeyFromName(name, key);
}

HRESULT YPropertyStoreManager::CoerceToCanonicalValue(REFPROPERTYKEY key, PROPVARIANT* value) {
  return ombrixlib::CallPSCoerceToCanonicalValue(key, value);
}

HRESULT YPropertyStoreManager::FormatForDisplayAlloc(REFPROPERTYKEY key, REFPROPVARIANT value,
                                                     PROPDESC_FORMAT_FLAGS flags, LPWSTR* text) {
  return ombrixlib::CallPSFormatForDisplayAlloc(key, value, flags, text);
}

bool YPropertyStoreManager::IsPropertyValue(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  return ombrixlib::IsPropertyDisplayText(path, key, text) == S_OK;
}

HRESULT YPropertyStoreManager::SetPropertyValue(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  return ombrixlib::SetPropertyText(path, key, text);
}

HRESULT YPropertyStoreManager::GetPropertyStoreFromParsingName_Failed(LPCWSTR, IBindCtx*, GETPROPERTYSTOREFLAGS,
                                                                      REFIID, void**) {
  return E_NOTIMPL;
}
