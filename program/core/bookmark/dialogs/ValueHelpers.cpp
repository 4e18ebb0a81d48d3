#include "ValueHelpers.h"

#include <cerrno>

#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

int WStringToIntOrDefault(const std::u16string& text, int defaultValue, int radix) {
  errno = 0;
  const long value = tw::WideToLong32(text.c_str(), nullptr, radix);
  return errno == ERANGE ? defaultValue : int(value);
}

int ValueToIntOrDefault(RefHolder* value, int defaultValue, int radix) {
  if (!value) return defaultValue;
  const std::u16string text = CStringToStdString(ValueToCString(value, CStringW()));
  return text.empty() ? defaultValue : WStringToIntOrDefault(text, defaultValue, radix);
}

std::u16string Int64ToWString(std::int64_t value) { return tw::WideFormat(u"%I64d", static_cast<long long>(value)); }

namespace {

RefHolder* HoldString(YziString* made) {
  if (!made) return nullptr;
  RefHolder* holder = RefHolder::Create(static_cast<YzIString*>(made));
  if (!holder) made->Release();
  return holder;
}

}  // namespace

RefHolder* MakeStringValue(const CStringW& text) { return HoldString(YziString::FromCString(text)); }

RefHolder* MakeStringValueFromText(LPCWSTR text) { return HoldString(YziString::FromChars(text)); }
