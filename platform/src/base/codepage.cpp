#include "platform/codepage.h"

#include "platform/utf16.h"

namespace tw {

// Placeholder until the code-page tables land: ASCII passes through unchanged either way.
std::u16string AnsiToWide(std::string_view text) { return Utf8ToUtf16(text); }
std::string WideToAnsi(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace tw
