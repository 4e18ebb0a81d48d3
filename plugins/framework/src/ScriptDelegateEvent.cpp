#include "framework/ScriptDelegateEvent.h"

#include <cstring>

#include "platform/com/object.h"

namespace {

// Stores `value` where the by-reference argument points, converted to the argument's own type;
// a value that does not convert leaves the caller's variable as it was.
void WriteThrough(VARIANT& argument, const VARIANT& value) {
  const VARTYPE type = VARTYPE(V_VT(&argument) & ~VT_BYREF);
  if (type == VT_VARIANT) {
    if (argument.pvarVal) VariantCopy(argument.pvarVal, &value);
    return;
  }
  VARIANT converted;
  VariantInit(&converted);
  if (!argument.byref || FAILED(VariantChangeType(&converted, &value, 0, type))) return;
  switch (type) {
    case VT_BSTR:
      SysFreeString(*argument.pbstrVal);
      *argument.pbstrVal = converted.bstrVal;
      return;  // the caller's variable owns the text now
    case VT_BOOL: *argument.pboolVal = converted.boolVal; break;
    case VT_I2: *argument.piVal = converted.iVal; break;
    case VT_I4: *argument.plVal = converted.lVal; break;
    case VT_R8: *argument.pdblVal = converted.dblVal; break;
    default: break;  // other by-reference kinds are not written back
  }
  VariantClear(&converted);
}

class TScriptDelegateEvent final : public tw::ComObject<TScriptDelegateEvent, IDispatch> {
 public:
  explicit TScriptDelegateEvent(TScriptEventProc proc) : proc_(std::move(proc)) {}

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 private:
  TScriptEventProc proc_;
};

// The position of block entry `entry` in the caller's order: positional arguments are held last
// first; a named argument goes where its id says, and one whose id is no position (the "this"
// of scripting hosts) has none.
int PositionOf(const DISPPARAMS& params, UINT entry) {
  if (params.cNamedArgs == 0) return int(params.cArgs - 1 - entry);
  if (entry >= params.cNamedArgs || !params.rgdispidNamedArgs) return -1;
  const DISPID named = params.rgdispidNamedArgs[entry];
  return named >= 0 && UINT(named) < params.cArgs ? int(named) : -1;
}

STDMETHODIMP TScriptDelegateEvent::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                          UINT*) {
  const UINT count = params && params->rgvarg ? params->cArgs : 0;
  std::vector<VARIANT> arguments(count);
  for (VARIANT& argument : arguments) VariantInit(&argument);
  for (UINT entry = 0; entry < count; ++entry) {
    const int position = PositionOf(*params, entry);
    if (position >= 0) VariantCopyInd(&arguments[std::size_t(position)], &params->rgvarg[entry]);
  }
  try {
    if (proc_) proc_(id, arguments);
  } catch (...) {
    // The event source is another component: nothing of ours may unwind into it.
  }
  for (UINT entry = 0; entry < count; ++entry) {
    const int position = PositionOf(*params, entry);
    if (position >= 0 && (V_VT(&params->rgvarg[entry]) & VT_BYREF))
      WriteThrough(params->rgvarg[entry], arguments[std::size_t(position)]);
  }
  for (VARIANT& argument : arguments) VariantClear(&argument);
  return S_OK;
}

}  // namespace

ComPtr<IDispatch> CreateScriptDelegateEvent(TScriptEventProc proc) {
  return ComPtr<IDispatch>(TScriptDelegateEvent::Make(std::move(proc)));
}
