/*
 * Reads the arguments and fills the result of an automation call, and answers IDispatch from a
 * table of members. Invoke looks the id up in the table that GetIDsOfNames searches by name, packs
 * flags, parameters and result into a DispatchCall and passes it to InvokeMember. The Return
 * methods first go through PrepareResult, which checks the kind of call and empties the result.
 */
#include "platform/com/automation.h"
#include "platform/utf16.h"

namespace tw {

UINT DispatchCall::ArgumentCount() const { return params_ ? params_->cArgs : 0; }

// Arguments are stored last first, so the index is turned round: with cArgs 3, index 0 reads
// rgvarg[2] and index 2 reads rgvarg[0]. The pointer is borrowed from the caller's parameters.
const VARIANT* DispatchCall::Argument(UINT index) const {
  if (!params_ || !params_->rgvarg || index >= params_->cArgs) return nullptr;
  const VARIANT* v = &params_->rgvarg[params_->cArgs - 1 - index];
  while (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
  return v;
}

HRESULT DispatchCall::TextArgument(UINT index, std::u16string* text) const {
  if (!text) return E_POINTER;
  const VARIANT* v = Argument(index);
  if (!v) return DISP_E_BADPARAMCOUNT;
  BSTR value;
  if (v->vt == VT_BSTR)
    value = v->bstrVal;
  else if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal)
    value = *v->pbstrVal;
  else
    return DISP_E_TYPEMISMATCH;
  // A null BSTR counts as empty text, since SysStringLen gives 0 for it; the stored length also
  // keeps embedded zero characters.
  text->assign(value ? value : u"", SysStringLen(value));
  return S_OK;
}

// No reference is added and the object may be null with S_OK, so a caller that keeps it must
// AddRef it.
HRESULT DispatchCall::DispatchArgument(UINT index, IDispatch** object) const {
  if (!object) return E_POINTER;
  const VARIANT* v = Argument(index);
  if (!v) return DISP_E_BADPARAMCOUNT;
  if (v->vt == VT_DISPATCH)
    *object = v->pdispVal;
  else if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal)
    *object = *v->ppdispVal;
  else
    return DISP_E_TYPEMISMATCH;
  return S_OK;
}

HRESULT DispatchCall::PrepareResult() {
  if (!(flags_ & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_TYPEMISMATCH;
  // A plain property get takes no arguments; with the method flag also set they are let through.
  if (!(flags_ & DISPATCH_METHOD) && ArgumentCount() > 0) return DISP_E_BADPARAMCOUNT;
  if (result_) VariantClear(result_);
  return S_OK;
}

HRESULT DispatchCall::ReturnText(std::u16string_view text) {
  HRESULT hr = PrepareResult();
  // A null result_ means the caller wants no value, which still counts as success.
  if (FAILED(hr) || !result_) return hr;
  // Allocated before vt is set, so a failure leaves the result empty. The string then belongs to
  // the caller's VARIANT.
  BSTR value = SysAllocStringLen(text.data(), UINT(text.size()));
  if (!value) return E_OUTOFMEMORY;
  result_->vt = VT_BSTR;
  result_->bstrVal = value;
  return S_OK;
}

HRESULT DispatchCall::ReturnBool(bool value) {
  HRESULT hr = PrepareResult();
  if (FAILED(hr) || !result_) return hr;
  result_->vt = VT_BOOL;
  result_->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT DispatchCall::ReturnInt(LONG value) {
  HRESULT hr = PrepareResult();
  if (FAILED(hr) || !result_) return hr;
  result_->vt = VT_I4;
  result_->lVal = value;
  return S_OK;
}

HRESULT DispatchCall::ReturnDouble(double value) {
  HRESULT hr = PrepareResult();
  if (FAILED(hr) || !result_) return hr;
  result_->vt = VT_R8;
  result_->dblVal = value;
  return S_OK;
}

HRESULT DispatchCall::ReturnDispatch(IDispatch* object) {
  HRESULT hr = PrepareResult();
  if (FAILED(hr) || !result_) return hr;
  // The result holds its own reference, which clearing the VARIANT releases.
  if (object) object->AddRef();
  result_->vt = VT_DISPATCH;
  result_->pdispVal = object;
  return S_OK;
}

DispatchObject::~DispatchObject() = default;

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return E_NOTIMPL;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (count == 0) return DISP_E_UNKNOWNNAME;
  if (!names || !ids) return E_POINTER;
  bool matched = false;
  for (UINT n = 0; n < count; ++n) {
    ids[n] = DISPID_UNKNOWN;
    if (!names[n]) continue;
    for (std::size_t m = 0; m < memberCount_; ++m) {
      if (WideCompareNoCase(names[n], members_[m].name) == 0) {
        ids[n] = members_[m].id;
        matched = true;
        break;
      }
    }
  }
  return matched ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO*, UINT*) {
  for (std::size_t m = 0; m < memberCount_; ++m) {
    // An id outside the table never reaches InvokeMember.
    if (members_[m].id == id) {
      DispatchCall call(flags, params, result);
      return InvokeMember(id, call);
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace tw
