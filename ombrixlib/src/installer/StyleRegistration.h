// The style lists a plug-in adds to in plugins.ini (one section per list, items under the keys
// "<section>1", "<section>2"...), the [AddStyle] entry syntax, and the folder removal the
// installer shares. Every write goes through the privileged routing. Installer thread.
#pragma once

#include <string>
#include <vector>

#include "runtime/InternalApi.h"

enum EStylePosition : int { kStyleFirst = 0, kStyleLast = 1, kStyleAfter = 2, kStyleBefore = 3 };

OMBRIXLIB_INTERNAL_API std::u16string PluginsIniPath();
// [General] Style of the default setting file, "default" when missing.
OMBRIXLIB_INTERNAL_API std::u16string CurrentStyleName();
// A style's own file in "client.styles".
std::u16string StyleFilePath(const std::u16string& style);
// plugins.ini exists afterwards (made from the current style's file when missing).
OMBRIXLIB_INTERNAL_API bool EnsurePluginsIni();
OMBRIXLIB_INTERNAL_API bool ParseStyleEntry(const std::u16string& entry, std::u16string& section, std::u16string& item,
                                            int& mode, std::vector<std::u16string>& anchors);
OMBRIXLIB_INTERNAL_API bool AddPluginsIniEntry(const std::u16string& entry);
OMBRIXLIB_INTERNAL_API bool RemovePluginsIniEntry(const std::u16string& entry);
OMBRIXLIB_INTERNAL_API bool InsertPluginsIniValue(const std::u16string& section, const std::u16string& item, int mode,
                                                  const std::vector<std::u16string>& anchors);
OMBRIXLIB_INTERNAL_API bool DeletePluginsIniValue(const std::u16string& section, const std::u16string& item);
// The list of one section of an INI file.
OMBRIXLIB_INTERNAL_API std::vector<std::u16string> ReadStyleList(const std::u16string& file,
                                                                 const std::u16string& section);
// Deletes a folder and everything in it; a link inside is removed itself, never followed.
OMBRIXLIB_INTERNAL_API bool RemoveFolderTree(const std::u16string& folder);
