/*
 * Implements a variant that holds one value of a fixed kind, with its builder and the functions
 * that turn variants into text or numbers. Creation maps the index of a std::variant to the kind,
 * and the getters answer only for that kind, without converting. Scalars and interface pointers
 * sit in a union-like field, while text follows the object in the same allocation. The text
 * conversion asks for the kind first and then calls the matching getter, using nothing but the
 * public interface.
 */
#include <cstring>
#include <limits>
#include <new>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

// These numbers must follow the order of the alternatives in YziVariant::Value, because Create
// compares them with value.index() and stores that index as the kind.
enum Kind : std::size_t { kBool = 0, kInt32 = 1, kInt64 = 2, kDouble = 3, kText = 4, kUInt32 = 5, kInterface = 6 };

// A variant of another kind yields the default with S_FALSE, which SUCCEEDED accepts: GetInt32
// with default 7 on a bool variant writes 7. Callers that must know the difference compare with
// S_OK or ask the matching Is method.
template <class T>
HRESULT GetOrDefault(bool held, const T& stored, T* out, T defaultValue) {
  if (!out) return E_POINTER;
  *out = held ? stored : defaultValue;
  return held ? S_OK : S_FALSE;
}

HRESULT IsKind(std::size_t held, Kind kind, bool* result) {
  if (!result) return E_POINTER;
  *result = held == kind;
  return S_OK;
}

// The static type of the argument picks the alternative, so INT 5 and LONGLONG 5 become variants
// of different kinds.
HRESULT Deliver(YzIVariant** out, const YziVariant::Value& value) {
  if (!out) return E_POINTER;
  return GuardHResult([&] {
    ComPtr<YziVariant> variant = YziVariant::Create(value);
    if (!variant) return E_OUTOFMEMORY;
    *out = variant.Detach();
    return S_OK;
  });
}

}  // namespace

// Returns null for a text that is too long or when memory runs out. Only text needs room behind
// the object: "hi" takes (2 + 1) * 2 = 6 bytes, a scalar none.
YziVariant* YziVariant::Allocate(std::size_t kind, Scalar scalar, std::size_t length) {
  // A text's length must fit the BSTR's UINT that GetBSTR makes of it.
  if (length >= std::size_t(std::numeric_limits<UINT>::max())) return nullptr;
  const std::size_t room = kind == kText ? (length + 1) * sizeof(char16_t) : 0;
  void* block = ::operator new(sizeof(YziVariant) + room, std::nothrow);
  if (!block) return nullptr;
  return new (block) YziVariant(kind, scalar, length);
}

ComPtr<YziVariant> YziVariant::FromText(std::u16string_view text) {
  YziVariant* variant = Allocate(kText, Scalar{}, text.size());
  if (!variant) return {};
  auto* chars = reinterpret_cast<char16_t*>(variant + 1);
  if (!text.empty()) std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
  chars[text.size()] = u'\0';
  // Adopt takes over the reference the new object starts with; adding another would keep it alive
  // forever.
  return ComPtr<YziVariant>::Adopt(variant);
}

// Text leaves through FromText, and the other kinds fill the scalar and share the allocation
// below. A std::variant left without a value matches no case and gives an empty pointer.
ComPtr<YziVariant> YziVariant::Create(const Value& value) {
  Scalar scalar{};
  switch (value.index()) {
    case kBool: scalar.boolean = std::get<bool>(value); break;
    case kInt32: scalar.int32 = std::get<INT>(value); break;
    case kInt64: scalar.int64 = std::get<LONGLONG>(value); break;
    case kDouble: scalar.real = std::get<double>(value); break;
    case kText: return FromText(std::get<std::u16string>(value));
    case kUInt32: scalar.uint32 = std::get<UINT>(value); break;
    case kInterface: scalar.object = std::get<IUnknown*>(value); break;
    default: return {};
  }
  YziVariant* variant = Allocate(value.index(), scalar, 0);
  if (!variant) return {};
  // The reference is taken only after the allocation has succeeded, so the early return above has
  // none to give back. The destructor releases it.
  if (value.index() == kInterface && scalar.object) scalar.object->AddRef();
  return ComPtr<YziVariant>::Adopt(variant);
}

YziVariant::~YziVariant() {
  if (kind_ == kInterface && scalar_.object) scalar_.object->Release();
}

STDMETHODIMP YziVariant::GetBool(bool* value, bool defaultValue) {
  return GetOrDefault(kind_ == kBool, scalar_.boolean, value, defaultValue);
}
STDMETHODIMP YziVariant::GetInt32(INT* value, INT defaultValue) {
  return GetOrDefault(kind_ == kInt32, scalar_.int32, value, defaultValue);
}
STDMETHODIMP YziVariant::GetInt64(LONGLONG* value, LONGLONG defaultValue) {
  return GetOrDefault(kind_ == kInt64, scalar_.int64, value, defaultValue);
}
STDMETHODIMP YziVariant::GetDouble(double* value, double defaultValue) {
  return GetOrDefault(kind_ == kDouble, scalar_.real, value, defaultValue);
}

// There is no default here: another kind is an error. The kind is tested before the pointer, so a
// null pointer on the wrong kind gives E_INVALIDARG, whereas GetString would give E_POINTER.
STDMETHODIMP YziVariant::GetUInt32(UINT* value) {
  if (kind_ != kUInt32) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = scalar_.uint32;
  return S_OK;
}

// The caller receives a reference of its own and must release it. A variant may hold a null
// interface, which comes back as null with S_OK.
STDMETHODIMP YziVariant::GetInterface(IUnknown** value) {
  if (kind_ != kInterface) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = scalar_.object;
  if (*value) (*value)->AddRef();
  return S_OK;
}

// Lends the text inside the variant, valid only while the variant lives; GetBSTR gives a copy the
// caller frees.
STDMETHODIMP YziVariant::GetString(LPCWSTR* value) {
  if (!value) return E_POINTER;
  if (kind_ != kText) return E_INVALIDARG;
  *value = Chars();
  return S_OK;
}

STDMETHODIMP YziVariant::GetBSTR(BSTR* value) {
  if (!value) return E_POINTER;
  if (kind_ != kText) return E_INVALIDARG;
  BSTR copy = SysAllocStringLen(Chars(), UINT(length_));
  if (!copy) return E_OUTOFMEMORY;
  *value = copy;
  return S_OK;
}

STDMETHODIMP YziVariant::IsBool(bool* result) { return IsKind(kind_, kBool, result); }
STDMETHODIMP YziVariant::IsInt32(bool* result) { return IsKind(kind_, kInt32, result); }
STDMETHODIMP YziVariant::IsInt64(bool* result) { return IsKind(kind_, kInt64, result); }
STDMETHODIMP YziVariant::IsDouble(bool* result) { return IsKind(kind_, kDouble, result); }
STDMETHODIMP YziVariant::IsUInt32(bool* result) { return IsKind(kind_, kUInt32, result); }
STDMETHODIMP YziVariant::IsInterface(bool* result) { return IsKind(kind_, kInterface, result); }
STDMETHODIMP YziVariant::IsString(bool* result) { return IsKind(kind_, kText, result); }

// --- builder ---
ComPtr<YziVariantBuilder> YziVariantBuilder::Create() { return Make(); }

STDMETHODIMP YziVariantBuilder::FromBool(YzIVariant** out, bool value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromInt32(YzIVariant** out, INT value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromInt64(YzIVariant** out, LONGLONG value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromDouble(YzIVariant** out, double value) { return Deliver(out, value); }
STDMETHODIMP YziVariantBuilder::FromUInt32(YzIVariant** out, UINT value) { return Deliver(out, value); }

// Null is refused here, while MakeInterfaceVariant accepts it and makes a variant that holds null.
STDMETHODIMP YziVariantBuilder::FromInterface(YzIVariant** out, IUnknown* value) {
  if (!out) return E_POINTER;
  if (!value) return E_INVALIDARG;
  return Deliver(out, value);
}

STDMETHODIMP YziVariantBuilder::FromStringStrict(YzIVariant** out, LPCWSTR value) {
  if (!out) return E_POINTER;
  if (!value) return E_INVALIDARG;
  // Building the u16string can throw before Deliver is entered, so its own guard would come too
  // late.
  return GuardHResult([&] { return Deliver(out, YziVariant::Value(std::u16string(value))); });
}

// Differs from FromStringStrict only for null, which becomes an empty text instead of an error.
STDMETHODIMP YziVariantBuilder::FromString(YzIVariant** out, LPCWSTR value) {
  if (!out) return E_POINTER;
  return GuardHResult([&] { return Deliver(out, YziVariant::Value(std::u16string(value ? value : u""))); });
}

// --- functions ---
namespace {
// These functions return a pointer and no HRESULT, so an exception and a failed allocation both
// end as an empty pointer.
VariantPtr MakeVariant(const YziVariant::Value& value) {
  try {
    return YziVariant::Create(value);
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

// The default serves only a null variant or one that claims no known kind; an empty text is
// returned as it is. Each Is call's result is read only if the call succeeded, so a value left in
// the shared flag by an earlier question cannot mislead.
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
    // The cast keeps the bits, so -1 goes to the formatter as 4294967295; the 64-bit case below
    // does likewise.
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
    // GetInterface gave us a reference. The holder takes it over, and without a holder it has to
    // be released here.
    if (object && !holder) object->Release();
    return ValueToCString(holder, CStringW());
  }
  // Unlike the signed kinds, this one is written in hexadecimal: 255 becomes 0x000000FF.
  if (SUCCEEDED(variant->IsUInt32(&is)) && is) {
    UINT value = 0;
    variant->GetUInt32(&value);
    // The number's own width: eight hexadecimal digits.
    return CStringW(tw::WideFormat(u"0x%08X", value));
  }
  return defaultText;
}
