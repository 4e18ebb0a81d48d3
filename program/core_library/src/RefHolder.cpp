#include "core_library/RefHolder.h"

#include <cerrno>
#include <new>

#include "platform/kernel/system.h"
#include "platform/utf16.h"

RefHolder* RefHolder::Create(IUnknown* object) { return new (std::nothrow) RefHolder(object); }

void RefHolder::Drop() {
  if (--count_ == 0) {
    if (object_) object_->Release();
    delete this;
  }
}

CStringW GetStringFromInterface(YzIString* string, const CStringW& defaultText) {
  if (!string) return defaultText;
  LPCWSTR buffer = nullptr;
  if (FAILED(string->GetBuffer(&buffer)) || !buffer) return defaultText;
  return CStringW(buffer);
}

// A held object that is not a text object reads as the default: it is asked for YzIString
// rather than trusted to be one.
CStringW GetStringFromHolder(RefHolder* holder, const CStringW& defaultText) {
  StringPtr string = StringPtr::FromHolder(holder);
  return GetStringFromInterface(string.Get(), defaultText);
}

std::u16string GetStdStringFromInterface(YzIString* string, const std::u16string& defaultText) {
  if (!string) return defaultText;
  LPCWSTR buffer = nullptr;
  if (FAILED(string->GetBuffer(&buffer)) || !buffer) return defaultText;
  return std::u16string(buffer);
}

std::u16string GetStdStringFromHolder(RefHolder* holder, const std::u16string& defaultText) {
  StringPtr string = StringPtr::FromHolder(holder);
  return GetStdStringFromInterface(string.Get(), defaultText);
}

bool GetBoolFromHolder(RefHolder* holder, bool defaultValue) {
  return ParseBoolFromCString(GetStringFromHolder(holder, CStringW()), defaultValue);
}

CStringW ValueToCString(RefHolder* holder, const CStringW& defaultText) {
  UnknownPtr object = UnknownPtr::FromHolder(holder);
  if (!object) return defaultText;
  if (StringPtr string = object.As<YzIString>()) return GetStringFromInterface(string.Get(), defaultText);
  VariantPtr variant = object.As<YzIVariant>();
  if (!variant) return defaultText;
  bool is = false;
  if (SUCCEEDED(variant->IsBool(&is)) && is) {
    bool value = false;
    if (FAILED(variant->GetBool(&value, false))) value = false;
    return BoolToCString(value);
  }
  if (SUCCEEDED(variant->IsDouble(&is)) && is) {
    double value = 0;
    if (FAILED(variant->GetDouble(&value, 0))) value = 0;
    return DoubleToCString(value);
  }
  if (SUCCEEDED(variant->IsInt32(&is)) && is) {
    INT value = 0;
    if (FAILED(variant->GetInt32(&value, 0))) value = 0;
    return DoubleToCString(double(UINT(value)));
  }
  if (SUCCEEDED(variant->IsInt64(&is)) && is) {
    LONGLONG value = 0;
    if (FAILED(variant->GetInt64(&value, 0))) value = 0;
    return DoubleToCString(double(ULONGLONG(value)));
  }
  return defaultText;
}

CStringW BoolToCString(bool value) { return CStringW(value ? u"true" : u"false"); }

CStringW DoubleToCString(double value) { return CStringW(tw::WideFormat(u"%f", value)); }

CStringW PointerToCString(UINT_PTR value) {
  return CStringW(tw::WideFormat(u"0x%p", reinterpret_cast<void*>(value)));
}

CStringW UIntToCString(UINT value) { return CStringW(tw::WideFormat(u"%u", value)); }

CStringW UInt64ToCString(ULONGLONG value) { return CStringW(tw::WideFormat(u"%I64u", value)); }

std::u16string CStringToStdString(const CStringW& text) {
  return std::u16string(text.GetString(), std::size_t(text.GetLength()));
}

bool ParseBoolText(LPCWSTR text, bool defaultValue) {
  if (!text) return defaultValue;
  std::u16string_view view(text);
  if (view == u"true") return true;
  if (view == u"false") return false;
  return defaultValue;
}

bool ParseBoolFromCString(const CStringW& text, bool defaultValue) {
  return ParseBoolText(text.GetString(), defaultValue);
}

ULONG ParseULongOr(LPCWSTR text, ULONG defaultValue, int base) {
  if (!text) return defaultValue;
  errno = 0;
  unsigned long value = tw::WideToULong32(text, nullptr, base);
  if (errno == ERANGE) return defaultValue;
  return ULONG(value);
}

ULONG ParseULongOrFromCString(const CStringW& text, ULONG defaultValue, int base) {
  return ParseULongOr(text.GetString(), defaultValue, base);
}

namespace {

bool IsWindowsVersionOrLater(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) return false;
  return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

}  // namespace

bool IsWindowsVistaOrLater() {
  static const bool answer = IsWindowsVersionOrLater(6, 0);
  return answer;
}

bool IsWindows7OrLater() {
  static const bool answer = IsWindowsVersionOrLater(6, 1);
  return answer;
}
