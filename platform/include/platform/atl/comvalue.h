// ATL's owners of automation values: CComBSTR owns one BSTR, CComVariant one VARIANT.
// Both belong to one thread at a time. Allocation failures throw CAtlException(E_OUTOFMEMORY).
#pragma once

#include <utility>

#include "platform/atl/string.h"
#include "platform/utf16.h"

namespace ATL {

class CComBSTR {
 public:
  BSTR m_str = nullptr;

  CComBSTR() noexcept = default;
  CComBSTR(LPCOLESTR text) : m_str(Checked(SysAllocString(text), text != nullptr)) {}
  CComBSTR(int length, LPCOLESTR text) : m_str(Checked(SysAllocStringLen(text, UINT(length)), true)) {}
  CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
  CComBSTR(CComBSTR&& other) noexcept : m_str(other.Detach()) {}
  ~CComBSTR() { SysFreeString(m_str); }

  CComBSTR& operator=(const CComBSTR& other) {
    if (this != &other) {
      BSTR copy = other.Copy();
      SysFreeString(m_str);
      m_str = copy;
    }
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& other) noexcept {
    std::swap(m_str, other.m_str);
    return *this;
  }
  CComBSTR& operator=(LPCOLESTR text) {
    BSTR copy = Checked(SysAllocString(text), text != nullptr);
    SysFreeString(m_str);
    m_str = copy;
    return *this;
  }

  operator BSTR() const noexcept { return m_str; }
  BSTR* operator&() noexcept { return &m_str; }
  unsigned int Length() const noexcept { return SysStringLen(m_str); }
  unsigned int ByteLength() const noexcept { return SysStringByteLen(m_str); }
  bool operator!() const noexcept { return m_str == nullptr; }

  BSTR Copy() const {
    if (!m_str) return nullptr;
    return Checked(SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), SysStringByteLen(m_str)), true);
  }
  HRESULT CopyTo(BSTR* target) const {
    if (!target) return E_POINTER;
    *target = nullptr;
    if (!m_str) return S_OK;
    *target = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), SysStringByteLen(m_str));
    return *target ? S_OK : E_OUTOFMEMORY;
  }
  void Attach(BSTR text) noexcept {
    if (m_str != text) {
      SysFreeString(m_str);
      m_str = text;
    }
  }
  BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
  void Empty() noexcept {
    SysFreeString(m_str);
    m_str = nullptr;
  }
  HRESULT Append(LPCOLESTR text, int length) {
    if (!text && length > 0) return E_INVALIDARG;
    UINT old = Length();
    BSTR joined = SysAllocStringLen(nullptr, old + UINT(length));
    if (!joined) return E_OUTOFMEMORY;
    for (UINT i = 0; i < old; ++i) joined[i] = m_str[i];
    for (int i = 0; i < length; ++i) joined[old + UINT(i)] = text[i];
    SysFreeString(m_str);
    m_str = joined;
    return S_OK;
  }
  HRESULT Append(LPCOLESTR text) { return Append(text, text ? int(tw::WideLength(text)) : 0); }
  CComBSTR& operator+=(LPCOLESTR text) {
    if (FAILED(Append(text))) AtlThrow(E_OUTOFMEMORY);
    return *this;
  }
  // Ordinal comparison of the whole texts; a null BSTR equals the empty text.
  bool operator==(LPCOLESTR text) const noexcept {
    std::u16string_view mine(m_str ? m_str : u"", Length());
    return mine == std::u16string_view(text ? text : u"");
  }
  bool operator!=(LPCOLESTR text) const noexcept { return !(*this == text); }

 private:
  static BSTR Checked(BSTR text, bool wanted) {
    if (wanted && !text) AtlThrow(E_OUTOFMEMORY);
    return text;
  }
};

class CComVariant : public VARIANT {
 public:
  CComVariant() noexcept { VariantInit(this); }
  CComVariant(const VARIANT& other) {
    VariantInit(this);
    Check(VariantCopy(this, &other));
  }
  CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
  CComVariant(bool value) noexcept { Set(VT_BOOL), boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
  CComVariant(int value) noexcept { Set(VT_I4), lVal = value; }
  CComVariant(LONG value, VARTYPE vt) noexcept { Set(vt), lVal = value; }
  CComVariant(unsigned int value) noexcept { Set(VT_UI4), ulVal = value; }
  CComVariant(SHORT value) noexcept { Set(VT_I2), iVal = value; }
  CComVariant(BYTE value) noexcept { Set(VT_UI1), bVal = value; }
  CComVariant(float value) noexcept { Set(VT_R4), fltVal = value; }
  CComVariant(double value) noexcept { Set(VT_R8), dblVal = value; }
  CComVariant(LONGLONG value) noexcept { Set(VT_I8), llVal = value; }
  CComVariant(ULONGLONG value) noexcept { Set(VT_UI8), ullVal = value; }
  CComVariant(LPCOLESTR text) {
    Set(VT_BSTR);
    bstrVal = SysAllocString(text);
    if (text && !bstrVal) Fail(E_OUTOFMEMORY);
  }
  CComVariant(IDispatch* object) noexcept {
    Set(VT_DISPATCH);
    pdispVal = object;
    if (object) reinterpret_cast<IUnknown*>(object)->AddRef();
  }
  CComVariant(IUnknown* object) noexcept {
    Set(VT_UNKNOWN);
    punkVal = object;
    if (object) object->AddRef();
  }
  ~CComVariant() { VariantClear(this); }

  CComVariant& operator=(const CComVariant& other) {
    if (this != &other) Check(VariantCopy(this, &other));
    return *this;
  }
  CComVariant& operator=(const VARIANT& other) {
    if (static_cast<VARIANT*>(this) != &other) Check(VariantCopy(this, &other));
    return *this;
  }

  HRESULT Clear() { return VariantClear(this); }
  HRESULT Copy(const VARIANT* source) { return VariantCopy(this, source); }
  HRESULT Attach(VARIANT* source) {
    if (!source) return E_INVALIDARG;
    HRESULT hr = VariantClear(this);
    if (FAILED(hr)) return hr;
    *static_cast<VARIANT*>(this) = *source;
    source->vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT Detach(VARIANT* target) {
    if (!target) return E_POINTER;
    HRESULT hr = VariantClear(target);
    if (FAILED(hr)) return hr;
    *target = *static_cast<VARIANT*>(this);
    vt = VT_EMPTY;
    return S_OK;
  }
  HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr) {
    return VariantChangeType(this, source ? source : this, 0, type);
  }

 private:
  void Set(VARTYPE type) noexcept {
    VariantInit(this);
    vt = type;
  }
  // As ATL does, a failed copy leaves VT_ERROR with the failure in scode.
  void Fail(HRESULT hr) noexcept {
    vt = VT_ERROR;
    scode = hr;
  }
  void Check(HRESULT hr) noexcept {
    if (FAILED(hr)) Fail(hr);
  }
};

}  // namespace ATL

using ATL::CComBSTR;
using ATL::CComVariant;
