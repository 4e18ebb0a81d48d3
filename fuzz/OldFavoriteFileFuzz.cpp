// The bookmark files of the product's first two generations, as any bytes: the first byte
// chooses the reader (version 1's "Favorite.tfv", version 2's "Favorite.ofv" or a group file),
// the rest is the file. No input may crash or recurse without bound; the result holds what every
// bookmark reader's does.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ImportedTreeChecks.h"
#include "OldFavoriteFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  if (size == 0) return 0;
  const std::string_view file = fuzz::Bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      const importer::BookmarkImport import = importer::ParseTarnwickOneFavorites(file);
      fuzz::CheckBookmarkImport(import);
      fuzz::Check(import.result < 0 || import.barFolder == std::optional<std::size_t>(0), "version 1 without its links folder");
      break;
    }
    default:
      fuzz::CheckBookmarkImport(importer::ParseTarnwickTwoFavorites(file, data[0] % 3 == 2, u"リンク"));
      break;
  }
  return 0;
}
