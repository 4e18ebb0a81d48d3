// A Chromium-family "Bookmarks" file, as any bytes: read as the profile's file is (byte-order
// mark, cut at a NUL) and walked by the bookmark reader. No input may crash or recurse without
// bound; the result holds what every bookmark reader's does, and a success is the one bar folder.
#include <cstddef>
#include <cstdint>

#include "ChromeBookmarkFile.h"
#include "FuzzSupport.h"
#include "ImportedTreeChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("Bookmarks"), fuzz::Bytes(data, size));
  const importer::BookmarkImport import = importer::ReadChromeBookmarksFile(folder.WidePathOf("Bookmarks"));
  fuzz::CheckBookmarkImport(import);
  if (import.result == S_OK)
    fuzz::Check(import.items.size() == 1 && import.barFolder == 0u, "a read that is not the one bar folder");
  return 0;
}
