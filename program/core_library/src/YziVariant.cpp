
#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

enum Kind : std::size_t { kBool = 0, kInt32 = 1, kInt64 = 2, kDouble = 3, kText = 4, kUInt32 = 5, kInterface = 6 };

template <class T, class Default>
HRESULT GetOrDefault(const YziVariant::Value& value, T* out, Default defaultValue) {
  if (!out) return E_POINTER;
  if (const T* held = std::get_if<T>(&value)) {
    *out = *held;
    return S_OK;
  }
  *out = defaultValue;
  return S_FALSE;
}

HRESULT IsKind(const YziVariant::Value& value, Kind kind, bool* result) {
  if (!result) return E_POINTER;
  *result = value.index() == kind;
  return S_OK;
}

HRESULT Deliver(YzIVariant** out, YziVariant::Value value) {
  if (!out) return E_POINTER;
  return GuardHResult([&] {
    ComPtr<YziVariant> variant = YziVariant::Create(std::move(value));
    if (!variant) return E_OUTOFMEMORY;
    *out = variant.Detach();
    return S_OK;
  });
}

}  // namespace

ComPtr<YziVariant> YziVariant::Create(Value value) {
  if (IUnknown** object = std::get_if<IUnknown*>(&value); object && *object) (*object)->AddRef();
  ComPtr<YziVariant> variant = Make(std::move(value));
  if (!variant) {
    if (IUnknown** object = std::get_if<IUnknown*>(&value); object && *object) (*object)->Release();
  }
  return variant;
}

YziVariant::~YziVariant() {
  if (IUnknown* const* object = std::get_if<IUnknown*>(&value_); object && *object) (*object)->Release();
}

STDMETHODIMP YziVariant::GetBool(bool* value, bool defaultValue) { return GetOrDefault(value_, value, defaultValue); }
STDMETHODIMP YziVariant::GetInt32(INT* value, INT defaultValue) { return GetOrDefault(value_, value, defaultValue); }
STDMETHODIMP YziVariant::GetInt64(LONGLONG* value, LONGLONG defaultValue) {
  return GetOrDefault(value_, value, defaultValue);
}
STDMETHODIMP YziVariant::GetDouble(double* value, double defaultValue) {
  return GetOrDefault(value_, value, defaultValue);
}

STDMETHODIMP YziVariant::GetUInt32(UINT* value) {
  const UINT* held = std::get_if<UINT>(&value_);
  if (!held) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = *held;
  return S_OK;
}

STDMETHODIMP YziVariant::GetInterface(IUnknown** value) {
  IUnknown* const* held = std::get_if<IUnknown*>(&value_);
  if (!held) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = *held;
  if (*value) (*value)->AddRef();
  return S_OK;
}

STDMETHODIMP YziVariant::GetString(LPCWSTR* value) {
  if (!value) return E_POINTER;
  const std::u16string* held = std::get_if<std::u16string>(&value_);
  if (!held) return E_INVALIDARG;
  *value = held->c_str();
  return S_OK;
}

STDMETHODIMP YziVariant::GetBSTR(BSTR* value) {
  if (!value) return E_POINTER;
  const std::u16string* held = std::get_if<std::u16string>(&value_);
  if (!held) return E_INVALIDARG;
  BSTR copy = SysAllocStringLen(held->c_str(), UINT(held->size()));
  if (!copy) return E_OUTOFMEMORY;
  *value = copy;
  return S_OK;
}

STDMETHODIMP YziVariant::IsBool(bool* result) { return IsKind(value_, kBool, result); }
STDMETHODIMP YziVariant::IsInt32(bool* result) { return IsKind(value_, kInt32, result); }
STDMETHODIMP YziVariant::IsInt64(bool* result) { return IsKind(value_, kInt64, result); }
STDMETHODIMP YziVariant::IsDouble(bool* result) { return IsKind(value_, kDouble, result); }
STDMETHODIMP YziVariant::IsUInt32(bool* result) { return IsKind(value_, kUInt32, result); }
STDMETHODIMP YziVariant::IsInterface(bool* result) { return IsKind(value_, kInterface, result); }
STDMETHODIMP YziVariant::IsString(bool* result) { return IsKind(value_, kText, result); }

// --- builder ---
ComPtr<YziVariantBuilder> YziVariantBuilder::Create() { return Make(); }

STDMETHODIMP YziVariantBuilder::FromBool(YzIVariant** out, bool value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromInt32(YzIVariant** out, INT value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromInt64(YzIVariant** out, LONGLONG value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromDouble(YzIVariant** out, double value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromUInt32(YzIVariant** out, UINT value) { return Deliver(out, value); }

STDMETHODIMP YziVariantBuilder::FromInterface(YzIVariant** out, IUnknown* value) {
  if (!out) return E_POINTER;
  if (!value) return E_INVALIDARG;
  return Deliver(out, value);
}

STDMETHODIMP YziVariantBuilder::FromStringStrict(YzIVariant** out, LPCWSTR value) {
  if (!out) return E_POINTER;
  if (!value) return E_INVALIDARG;
  return GuardHResult([&] { return Deliver(out, std::u16string(value)); });
}

STDMETHODIMP YziVariantBuilder::FromString(YzIVariant** out, LPCWSTR value) {
  if (!out) return E_POINTER;
  return GuardHResult([&] { return Deliver(out, std::u16string(value ? value : u"")); });
}

// --- functions ---
namespace {
VariantPtr MakeVariant(YziVariant::Value value) {
  try {
    return YziVariant::Create(std::move(value));
  } catch (...) {
    return VariantPtr();
  }
}
}  // namespace

VariantPtr MakeBoolVariant(bool value) { return MakeVariant(value); }
VariantPtr MakeIntVariant(INT value) { return MakeVariant(value); }
VariantPtr MakeInterfaceVariant(IUnknown* value) { return MakeVariant(value); }

UINT ValueToUIntOrDefault(RefHolder* holder, UINT defaultValue, int base) {
  CStringW text = GetStringFromHolder(holder, CStringW());
  return UINT(ParseULongOr(text.GetString(), defaultValue, base));
}

CStringW ValueToStringOrDefault(RefHolder* holder, const CStringW& defaultText) {
  VariantPtr variant = VariantPtr::FromHolder(holder);
  return VariantToStringOrDefault(variant.Get(), defaultText);
}

CStringW VariantToStringOrDefault(YzIVariant* variant, const CStringW& defaultText) {
  if (!variant) return defaultText;
  bool is = false;
  if (SUCCEEDED(variant->IsString(&is)) && is) {
    LPCWSTR text = nullptr;
    if (FAILED(variant->GetString(&text)) || !text) return CStringW();
    return CStringW(text);
  }
  if (SUCCEEDED(variant->IsBool(&is)) && is) {
    bool value = false;
    variant->GetBool(&value, false);
    return BoolToCString(value);
  }
  if (SUCCEEDED(variant->IsDouble(&is)) && is) {
    double value = 0;
    variant->GetDouble(&value, 0);
    return DoubleToCString(value);
  }
  if (SUCCEEDED(variant->IsInt32(&is)) && is) {
    INT value = 0;
    variant->GetInt32(&value, 0);
    return UIntToCString(UINT(value));
  }
  if (SUCCEEDED(variant->IsInt64(&is)) && is) {
    LONGLONG value = 0;
    variant->GetInt64(&value, 0);
    return UInt64ToCString(ULONGLONG(value));
  }
  if (SUCCEEDED(variant->IsInterface(&is)) && is) {
    IUnknown* object = nullptr;
    variant->GetInterface(&object);
    RefHolder* holder = object ? RefHolder::Create(object) : nullptr;
    if (object && !holder) object->Release();
    return ValueToCString(holder, CStringW());
  }
  if (SUCCEEDED(variant->IsUInt32(&is)) && is) {
    UINT value = 0;
    variant->GetUInt32(&value);
    // The number's own width: eight hexadecimal digits.
    return CStringW(tw::WideFormat(u"0x%08X", value));
  }
  return defaultText;
}
