// Shared inside the base area: the code-page decoder behind MultiByteToWideChar, for the
// charset detection and comparison code beside it, and the one UTF-8 decoder and encoder that
// both the code pages and the UTF-16 helpers convert with.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

namespace tw {

// Decodes bytes in a code page (CP_ACP resolved); `invalid` is set when any byte sequence was
// ill-formed and replaced. Answers false for a code page this platform cannot convert.
bool DecodeCodePage(UINT codePage, std::string_view bytes, std::u16string& out, bool& invalid);
bool IsCp932LeadByte(unsigned char b);

// Converts UTF-8 into out (up to capacity units; out may be null when the capacity is 0) and
// answers the units the whole text needs, in one pass either way. Never more units than bytes.
// An ill-formed sequence becomes U+FFFD over its maximal valid prefix and sets `invalid`.
std::size_t DecodeUtf8Into(const unsigned char* s, std::size_t n, char16_t* out, std::size_t capacity,
                           bool& invalid);
// Appends the UTF-8 form of the text; a lone surrogate becomes U+FFFD and sets `invalid`.
void EncodeUtf8(std::u16string_view text, std::string& out, bool& invalid);

}  // namespace tw
