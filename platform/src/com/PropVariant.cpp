/*
 * Frees what a PROPVARIANT owns, chosen by its type tag, then resets it to empty; arrays go
 * through SafeArrayDestroy.
 */
#include "platform/com/propsys.h"

HRESULT PropVariantClear(PROPVARIANT* value) {
  if (!value) return S_OK;
  const VARTYPE vt = value->vt;
  if (vt & VT_VECTOR) return STG_E_INVALIDPARAMETER;
  // What a by-reference value points to belongs to someone else, so such a value is only reset.
  if (!(vt & VT_BYREF)) {
    if (vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(value->parray);
      // A locked array is refused, and the value still holds it.
      if (FAILED(hr)) return hr;
    } else {
      switch (vt) {
        case VT_LPWSTR:
        case VT_LPSTR:
        case VT_CLSID:
          CoTaskMemFree(value->pwszVal);
          break;
        case VT_BSTR:
          SysFreeString(value->bstrVal);
          break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
          // An IDispatch is an IUnknown at the same address.
          if (value->punkVal) value->punkVal->Release();
          break;
        case VT_BLOB:
          CoTaskMemFree(value->vector.pElems);
          break;
        default:
          break;
      }
    }
  }
  PropVariantInit(value);
  return S_OK;
}
