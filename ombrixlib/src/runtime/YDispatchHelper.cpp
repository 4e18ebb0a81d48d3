#include <cstring>
#include <string>
#include <vector>

#include "ombrixlib/YValue.h"

namespace {

int TypeCode(const std::string& name) {
  if (name == "YVTS_HANDLE") return YVTS_HANDLE;
  if (name == "YVTS_BOOL") return YVTS_BOOL;
  if (name == "YVTS_NONE") return YVTS_NONE;
  if (name == "YVTS_CHARPP") return YVTS_CHARPP;
  if (name == "YVTS_MSGP") return YVTS_MSGP;
  return YVTS_OTHER;
}

std::vector<std::string> SignatureNames(const char* signature) {
  std::string text(signature ? signature : "");
  text = text.substr(0, 2047);
  std::vector<std::string> names;
  size_t position = 0;
  while (position < text.size()) {
    size_t begin = text.find_first_not_of(' ', position);
    if (begin == std::string::npos) break;
    size_t end = text.find(' ', begin);
    if (end == std::string::npos) end = text.size();
    names.push_back(text.substr(begin, end - begin));
    position = end;
  }
  return names;
}

// IDispatch passes the arguments last first: argument n (from 1) is entry count - n.
VARIANTARG* Argument(DISPPARAMS* params, UINT n) { return &params->rgvarg[params->cArgs - n]; }

}  // namespace

HRESULT YDispatchHelper::ParseInvokeArgs(const char* signature, DISPPARAMS* params, UINT_PTR* values,
                                         WCHAR** scratch, int* types) {
  std::vector<std::string> names = SignatureNames(signature);
  if (names.empty()) return DISP_E_BADPARAMCOUNT;
  UINT arguments = UINT(names.size() - 1);
  types[0] = TypeCode(names[0]);
  // Checked first, so that no argument past the call's own is read.
  if (!params || params->cArgs != arguments) return DISP_E_BADPARAMCOUNT;
  for (UINT n = 1; n <= arguments; ++n) {
    int type = TypeCode(names[n]);
    types[n] = type;
    VARIANT converted;
    VariantInit(&converted);
    switch (type) {
      case YVTS_HANDLE:
        // Handles travel pointer-sized.
        if (FAILED(VariantChangeType(&converted, Argument(params, n), 0, VT_UI8))) return DISP_E_BADVARTYPE;
        values[n] = UINT_PTR(converted.ullVal);
        break;
      case YVTS_BOOL:
        if (FAILED(VariantChangeType(&converted, Argument(params, n), 0, VT_BOOL))) return DISP_E_BADVARTYPE;
        values[n] = UINT_PTR(INT_PTR(converted.boolVal));
        break;
      case YVTS_CHARPP:
        scratch[n] = nullptr;
        values[n] = reinterpret_cast<UINT_PTR>(&scratch[n]);
        break;
      case YVTS_NONE:
        return DISP_E_BADVARTYPE;
      default:
        return 1;
    }
  }
  return 0;
}

HRESULT YDispatchHelper::ResolveByRef(DISPPARAMS* params, UINT_PTR* values, int* types) {
  if (!params) return 0;
  for (UINT n = 1; n <= params->cArgs; ++n) {
    if (types[n] != YVTS_CHARPP) continue;
    VARIANT unknown;
    VariantInit(&unknown);
    if (FAILED(VariantChangeType(&unknown, Argument(params, n), 0, VT_UNKNOWN)) || !unknown.punkVal) {
      VariantClear(&unknown);
      continue;
    }
    YIDispatchOutput* output = nullptr;
    if (SUCCEEDED(unknown.punkVal->QueryInterface(__uuidof(YIDispatchOutput), reinterpret_cast<void**>(&output))) &&
        output) {
      const WCHAR* text = *reinterpret_cast<WCHAR**>(values[n]);
      VARIANT textVariant;
      VariantInit(&textVariant);
      textVariant.vt = VT_BSTR;
      textVariant.bstrVal = SysAllocString(text ? text : u"");
      output->SetText(textVariant);
      VariantClear(&textVariant);
      output->Release();
    }
    VariantClear(&unknown);
  }
  return 0;
}

HRESULT YDispatchHelper::ParseInvokeReturnVal(int, UINT_PTR, VARIANT*) { return 0; }
