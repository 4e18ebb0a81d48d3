// Menu pieces of plug-ins merged into the user's override copies of the main menu, one per
// style and language, and pruned again on uninstall. Installer thread.
#pragma once

#include <string>

#include "runtime/InternalApi.h"

class YXmlDocument;

enum EMenuPosition : int { kMenuFirst = 0, kMenuLast = 1, kMenuAfter = 2, kMenuBefore = 3 };

OMBRIXLIB_INTERNAL_API bool ParseMenuEntry(const std::u16string& entry, std::u16string& piece, int& mode,
                                           std::u16string& anchor);
// Merges the piece into every language's override menu of the style; false only for an entry
// that cannot be parsed.
OMBRIXLIB_INTERNAL_API bool ApplyMenuEntry(const std::u16string& entry, const std::u16string& style);
// Moves the piece's elements into the menu's plug-in folder (made with the label when missing)
// at the position, unless every action of the piece is in the menu already.
OMBRIXLIB_INTERNAL_API void MergeMenuPiece(YXmlDocument& menu, YXmlDocument& piece, int mode,
                                           const std::u16string& anchor, const std::u16string& pluginLabel);
// Removes the piece's actions from the menu, with folders left empty and stray separators.
OMBRIXLIB_INTERNAL_API void PruneMenuWithPiece(YXmlDocument& menu, YXmlDocument& piece);
// Removes the piece's actions from every override menu; false only for a bad entry.
OMBRIXLIB_INTERNAL_API bool RemoveMenuEntry(const std::u16string& entry);
