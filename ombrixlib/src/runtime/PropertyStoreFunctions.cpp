#include "runtime/PropertyStoreFunctions.h"

#include "core_library/FileProperties.h"
#include "platform/kernel/module.h"

namespace ombrixlib {

namespace {

using tw::AbsentFunction;
using tw::OptionalFunction;

tw::OptionalLibrary g_shell32{u"shell32.dll"};
tw::OptionalLibrary g_propsys{u"propsys.dll"};

}  // namespace

// The library opens stores with the shell alone; the core's binding wants the property system
// as well. The other property-system functions need both libraries either way and are the
// core library's.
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
  return PSFormatForDisplayAllocDynamic(key, value, flags, text);
}

HRESULT CallPSGetPropertyKeyFromName(LPCWSTR name, PROPERTYKEY* key) { return PSGetPropertyKeyFromNameDynamic(name, key); }

HRESULT GetPropertyStoreForPath(LPCWSTR path, GETPROPERTYSTOREFLAGS flags, IPropertyStore** store) {
  return OpenFilePropertyStore(path, flags, store, &CallSHGetPropertyStoreFromParsingName);
}

HRESULT IsPropertyDisplayText(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  return FilePropertyEquals(path, key, text, &CallSHGetPropertyStoreFromParsingName);
}

HRESULT SetPropertyText(LPCWSTR path, REFPROPERTYKEY key, LPCWSTR text) {
  return SetFilePropertyString(path, key, text, &CallSHGetPropertyStoreFromParsingName);
}

}  // namespace ombrixlib
