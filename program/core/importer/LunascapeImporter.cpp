#include "LunascapeImporter.h"

#include <string>

#include "LunascapeFavoriteFile.h"
#include "SourceFolders.h"
#include "core_library/ShellHelpers.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace importer {

std::u16string FindLunascapeFavorites() {
  const std::u16string roaming(GetSpecialFolderPath(CSIDL_APPDATA).GetString());
  if (roaming.empty()) return {};
  const std::u16string base = roaming + u"Lunascape/";
  for (int version = 99; version >= 4; --version) {
    const std::u16string folder = base + u"Lunascape" + std::u16string(tw::Utf8ToUtf16(std::to_string(version)));
    if (IsFolder(folder) && IsFile(folder + u"/Profile/Favorite/default.ld2")) return folder + u"/Profile/Favorite/default.ld2";
  }
  for (const char16_t* older : {u"Lunascape3", u"Lunascape3 Beta"}) {
    const std::u16string file = base + older + u"/Profile/Favorite/標準.ld2";
    if (IsFile(file)) return file;
  }
  return {};
}

BookmarkImport LunascapeImporter::ReadBookmarks(const std::u16string& path) { return ReadLunascapeFavoriteFile(path); }

}  // namespace importer
