// Small registry reads and writes of default and named string values, shared by the library's
// version, association and Internet-option code. Keys are opened one level at a time, as the
// callers' registry places are written, and closed on every path.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/registry.h"

namespace ombrixlib {

// Opens root\path[0]\path[1]... with the access; the handle is the caller's to close.
LSTATUS OpenKeyChain(HKEY root, std::initializer_list<const char16_t*> path, REGSAM access, HKEY* result);

// The value as text when it is a properly terminated REG_SZ or REG_EXPAND_SZ (an empty value
// counts); ERROR_FILE_NOT_FOUND when it is missing, ERROR_INVALID_DATA for another type, or
// the registry's own error. At most maxBytes are read.
LSTATUS ReadStringValue(HKEY key, const char16_t* name, std::u16string& text, DWORD maxBytes = 65536);
// REG_SZ with the terminator counted.
LSTATUS WriteStringValue(HKEY key, const char16_t* name, const std::u16string& text);
// Creates root\subKey (read and write access) and sets its default value.
LSTATUS CreateKeyWithDefault(HKEY root, const std::u16string& subKey, const std::u16string& text);

}  // namespace ombrixlib
