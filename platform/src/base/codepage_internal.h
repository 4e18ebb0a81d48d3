// Shared inside the base area: the code-page decoder behind MultiByteToWideChar, for the
// charset detection and comparison code beside it.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

namespace tw {

// Decodes bytes in a code page (CP_ACP resolved); `invalid` is set when any byte sequence was
// ill-formed and replaced. Answers false for a code page this platform cannot convert.
bool DecodeCodePage(UINT codePage, std::string_view bytes, std::u16string& out, bool& invalid);
bool IsCp932LeadByte(unsigned char b);

}  // namespace tw
