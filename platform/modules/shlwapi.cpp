// "shlwapi.dll": the perceived type of a file extension, for callers that bind it by name. Any
// thread.
#include <new>

#include "platform/shell/perceived.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

MODULE_EXPORT HRESULT AssocGetPerceivedType(LPCWSTR extension, PERCEIVED* type, PERCEIVEDFLAG* flag, LPWSTR* typeText) {
  try {
    return tw::PerceivedTypeOfExtension(extension, type, flag, typeText);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
