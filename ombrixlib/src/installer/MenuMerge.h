// Menu pieces of plug-ins merged into the user's override copies of the main menu, one per
// style and language, and pruned again on uninstall. Installer thread.
#pragma once

#include <string>

#include "runtime/InternalApi.h"

enum EMenuPosition : int { kMenuFirst = 0, kMenuLast = 1, kMenuAfter = 2, kMenuBefore = 3 };

OMBRIXLIB_INTERNAL_API bool ParseMenuEntry(const std::u16string& entry, std::u16string& piece, int& mode,
                                           std::u16string& anchor);
// Merges the piece into every language's override menu of the style; false only for an entry
// that cannot be parsed.
OMBRIXLIB_INTERNAL_API bool ApplyMenuEntry(const std::u16string& entry, const std::u16string& style);
// Removes the piece's actions from every override menu; false only for a bad entry.
OMBRIXLIB_INTERNAL_API bool RemoveMenuEntry(const std::u16string& entry);
