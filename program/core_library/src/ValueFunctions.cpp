/*
 * Reduces loosely typed values to a bool and wraps texts and callables as objects. A holder is
 * unwrapped to its value, which is asked for a variant first and a string second; a variant is
 * then probed type by type. The caller's default answers for null and for types not handled here.
 */
#include "core_library/ValueFunctions.h"

#include "core_library/FunctionTask.h"
#include "core_library/ValueObjects.h"

VariantPtr MakeStringVariant(LPCWSTR text) {
  try {
    // A null text becomes an empty string; an exception while building it becomes an empty
    // pointer, so callers must check the result.
    return YziVariant::Create(std::u16string(text ? text : u""));
  } catch (...) {
    return VariantPtr();
  }
}

bool VariantToBool(YzIVariant* variant, bool defaultValue) {
  if (!variant) return defaultValue;
  bool is = false;
  if (SUCCEEDED(variant->IsBool(&is)) && is) {
    bool value = false;
    // A failed read after a matching probe gives false here and for numbers, not defaultValue;
    // only the string branch falls back to it.
    return SUCCEEDED(variant->GetBool(&value, false)) && value;
  }
  if (SUCCEEDED(variant->IsString(&is)) && is) {
    LPCWSTR text = nullptr;
    if (FAILED(variant->GetString(&text))) return defaultValue;
    return ParseBoolText(text, defaultValue);
  }
  if (SUCCEEDED(variant->IsInt64(&is)) && is) {
    LONGLONG value = 0;
    return SUCCEEDED(variant->GetInt64(&value, 0)) && value != 0;
  }
  if (SUCCEEDED(variant->IsInt32(&is)) && is) {
    INT value = 0;
    return SUCCEEDED(variant->GetInt32(&value, 0)) && value != 0;
  }
  if (SUCCEEDED(variant->IsDouble(&is)) && is) {
    double value = 0;
    // No rounding: 0.5 counts as true.
    return SUCCEEDED(variant->GetDouble(&value, 0)) && value != 0;
  }
  return defaultValue;
}

bool ValueToBool(IUnknown* value, bool defaultValue) {
  if (!value) return defaultValue;
  // Asked for by interface: a holder may carry a text or any other value object, not only a
  // variant.
  UnknownPtr held(value);
  if (auto variant = held.As<YzIVariant>()) return VariantToBool(variant.Get(), defaultValue);
  if (auto text = held.As<YzIString>()) {
    LPCWSTR buffer = nullptr;
    // If the buffer can't be had, control falls through to the default.
    if (SUCCEEDED(text->GetBuffer(&buffer))) return ParseBoolText(buffer, defaultValue);
  }
  return defaultValue;
}

bool ValueToBool(RefHolder* holder, bool defaultValue) {
  UnknownPtr value = UnknownPtr::FromHolder(holder);
  return ValueToBool(value.Get(), defaultValue);
}

ComPtr<YzITask> MakeTaskCallback(std::function<void()> callable) {
  return ComPtr<YzITask>::Adopt(MakeTask(std::move(callable)));
}
