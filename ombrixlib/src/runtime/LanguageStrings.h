// Reading one text of the master language table, apart from the services around it.
#pragma once

#include <optional>
#include <string>

#include "runtime/InternalApi.h"
namespace ombrixlib {

// The master table's file in a language folder: "1041" + ".ini", whatever the UI language.
OMBRIXLIB_INTERNAL_API std::u16string LanguageTablePath(const std::u16string& folder);
// The text under the key in section + ".StringTable" of the table, through the shared settings
// of YSettingManager; none when the file or the text is missing.
OMBRIXLIB_INTERNAL_API std::optional<std::u16string> ReadLanguageTable(const std::u16string& tablePath, const char16_t* section,
                                                const char16_t* key);
// Every backslash followed by "n" becomes CR LF.
OMBRIXLIB_INTERNAL_API std::u16string ExpandLineBreaks(std::u16string text);

}  // namespace ombrixlib
