// YPropertyStoreManager: the library's front of the shell property system. Each operation
// passes its arguments on to the run-time bound property-system functions; where the system
// lacks them the answer is E_NOTIMPL with the last error tw::kFunctionAbsentError. It holds no
// state and the library makes no instance of it. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "platform/com/propsys.h"

class YYX_API YPropertyStoreManager : public YObject {
 public:
  YPropertyStoreManager();
  ~YPropertyStoreManager() override;

  void Initialize();
  void Finalize();

  HRESULT GetPropertyStoreFromParsingName(LPCWSTR path, IBindCtx* bindContext, GETPROPERTYSTOREFLAGS flags,
                                          REFIID iid, void** store);
  // The store of the file at the path, environment variables expanded and the path made absolute.
  HRESULT GetPropertyStore(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store);
  HRESULT GetPropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key);
  HRESULT CoerceToCanonicalValue(REFPROPERTYKEY key, PROPVARIANT* value);
  HRESULT FormatForDisplayAlloc(REFPROPERTYKEY key, REFPROPVARIANT value, PROPDESC_FORMAT_FLAGS flags, LPWSTR* text);
  // True when the property's display text is exactly the text.
  bool IsPropertyValue(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text);
  // Writes the text as the property's value and commits it.
  HRESULT SetPropertyValue(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text);

  static HRESULT GetPropertyStoreFromParsingName_Failed(LPCWSTR path, IBindCtx* bindContext,
                                                        GETPROPERTYSTOREFLAGS flags, REFIID iid, void** store);
};
