// Small functions that make variants and read held values as numbers and text.
// Any thread, on values that thread owns.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/YzIValueObjects.h"

VariantPtr MakeBoolVariant(bool value);
VariantPtr MakeIntVariant(INT value);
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
