// Lunascape's ".ld2" favorites, as any bytes, read as UTF-8 or through the ANSI code page as
// their first line says. No input may crash or recurse without bound; the result holds what
// every bookmark reader's does, without a bar.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ImportedTreeChecks.h"
#include "LunascapeFavoriteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const importer::BookmarkImport import = importer::ParseLunascapeFavorites(fuzz::Bytes(data, size));
  fuzz::CheckBookmarkImport(import);
  fuzz::Check(!import.barFolder, "Lunascape favorites with a bar");
  return 0;
}
