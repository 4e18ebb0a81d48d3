#include "LegacyModules.h"

HRESULT GetBuiltInLegacyModule(LPCSTR name, YzIServiceCore* core, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  return E_INVALIDARG;
}
