// Code pages: the ANSI code page (a setting, CP932 by default) and the conversions between
// UTF-16 and the code pages the system reads and writes. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

namespace tw {

// Text in the ANSI code page to UTF-16 and back. Characters the code page cannot hold become
// the default character '?'.
TW_PLATFORM_API std::u16string AnsiToWide(std::string_view text);
TW_PLATFORM_API std::string WideToAnsi(std::u16string_view text);

}  // namespace tw
