// Small functions that make variants and read held values as numbers and text.
// Any thread, on values that thread owns.
#pragma once

#include <functional>

#include "core_library/RefHolder.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"

VariantPtr MakeBoolVariant(bool value);
VariantPtr MakeIntVariant(INT value);
// A text variant; null gives the empty text.
VariantPtr MakeStringVariant(LPCWSTR text);
// Adds a reference of its own; a null interface is held as null.
VariantPtr MakeInterfaceVariant(IUnknown* value);

// The held YzIString's text parsed as an unsigned 32-bit number in the base (any other value
// reads as empty text, so 0); the default only when the number is out of range. Consumes the
// holder.
UINT ValueToUIntOrDefault(RefHolder* holder, UINT defaultValue, int base);
// The held YzIVariant as text (VariantToStringOrDefault). Consumes the holder.
CStringW ValueToStringOrDefault(RefHolder* holder, const CStringW& defaultText);
// Text as it is, bool "true"/"false", double "%f", a 32-bit integer "%u", a 64-bit integer
// "%I64u" (both written as unsigned), an interface as its value object's text, an unsigned
// 32-bit number "0x%08X"; the default for no variant.
CStringW VariantToStringOrDefault(YzIVariant* variant, const CStringW& defaultText);

// A bool variant's value; a text variant's "true" or "false" (else the default); a 32-bit or
// 64-bit integer or a double: whether it is not zero. Another kind, no variant or a failing
// text getter gives the default; a failing bool or number getter gives false.
bool VariantToBool(YzIVariant* variant, bool defaultValue);
// The held value as a bool: a variant as VariantToBool reads it, a YzIString's "true" or
// "false", the default for anything else. Consumes the holder.
bool ValueToBool(RefHolder* holder, bool defaultValue);
// The same for a value object at hand (a property's value, say); null gives the default.
bool ValueToBool(IUnknown* value, bool defaultValue);

// A task for TaskService, or for an engine that runs it on a thread of its own, that runs the
// callable; null when memory runs out.
ComPtr<YzITask> MakeTaskCallback(std::function<void()> callable);
