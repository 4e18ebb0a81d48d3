// The old Opera's "bookmarks.adr", as any bytes. No input may crash or recurse without bound;
// the result holds what every bookmark reader's does, without a bar.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ImportedTreeChecks.h"
#include "OperaHotlistFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("bookmarks.adr"), fuzz::Bytes(data, size));
  const importer::BookmarkImport import = importer::ReadOperaHotlistFile(folder.WidePathOf("bookmarks.adr"));
  fuzz::CheckBookmarkImport(import);
  fuzz::Check(!import.barFolder, "a hotlist with a bar");
  return 0;
}
