// Loads a built Core.yx the way the host does and gives the tests its exports.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIServices.h"
#include "platform/kernel/module.h"
#include "platform/utf16.h"

// Construction stops quietly at the first step that fails and leaves the later members null, so a
// test has to assert Ready() before it uses core or Service().
struct LoadedCore {
  HMODULE module = nullptr;
  GetFunctionFunction getFunction = nullptr;
  YzEnumServiceFunction enumService = nullptr;
  YzGetServiceFunction getService = nullptr;
  YzInitServicesFunction initServices = nullptr;
  YzTerminateServicesFunction terminateServices = nullptr;
  ComPtr<YzIServiceCore> core;

  explicit LoadedCore(const std::string& path = CORE_MODULE_PATH) {
    module = LoadLibraryW(tw::Utf8ToUtf16(path).c_str());
    if (!module) return;
    // GetFunction is the one export looked up by the module loader; the other entry points are
    // asked for by name through it.
    getFunction = tw::ProcAddressAs<std::remove_pointer_t<GetFunctionFunction>>(module, "GetFunction");
    if (!getFunction) return;
    enumService = reinterpret_cast<YzEnumServiceFunction>(getFunction("YzEnumService"));
    getService = reinterpret_cast<YzGetServiceFunction>(getFunction("YzGetService"));
    initServices = reinterpret_cast<YzInitServicesFunction>(getFunction("YzInitServices"));
    terminateServices = reinterpret_cast<YzTerminateServicesFunction>(getFunction("YzTerminateServices"));
    auto getServiceCore = reinterpret_cast<GetServiceCoreFunction>(getFunction("GetServiceCore"));
    if (getServiceCore) getServiceCore(core.Put());
  }
  // initServices and terminateServices are left out, so a test that calls them checks them itself.
  bool Ready() const { return module && getFunction && enumService && getService && core; }

  // The service's own interface, through the service core as every caller asks it.
  template <class T>
  ComPtr<T> Service(const char* name) {
    // Fetched as IUnknown and then asked for T. A failed lookup gives an empty pointer, so callers
    // assert the result.
    UnknownPtr service;
    if (FAILED(core->GetService(MakeContract(name).c_str(), core.Get(), service.Put()))) return {};
    return service.As<T>();
  }
};

// The returned text ends at the first null character, since it is built from a bare pointer.
inline std::u16string TextOf(YzIString* string) {
  LPCWSTR buffer = nullptr;
  if (!string || FAILED(string->GetBuffer(&buffer)) || !buffer) return u"<none>";
  return buffer;
}
