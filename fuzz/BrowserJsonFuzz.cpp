// A Chromium-family "Bookmarks" file, as any bytes: read as the profile's file is (byte-order
// mark, cut at a NUL) and walked by the bookmark reader. No input may crash or recurse without
// bound; a failure keeps no items, and a success is the one bar folder, no deeper than the bound.
#include <cstddef>
#include <cstdint>

#include "ChromeBookmarkFile.h"
#include "FuzzSupport.h"

namespace {

void CheckTree(const std::vector<importer::ImportedItem>& items, int depth) {
  for (const importer::ImportedItem& item : items) {
    if (item.type == importer::ImportedItem::Type::kFolder) {
      fuzz::Check(depth < importer::kMaxImportDepth, "a folder nested past the bound");
      CheckTree(item.children, depth + 1);
    } else {
      fuzz::Check(item.children.empty() && !item.record.separator, "a bookmark with children or a separator");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("Bookmarks"), fuzz::Bytes(data, size));
  const importer::BookmarkImport import = importer::ReadChromeBookmarksFile(folder.WidePathOf("Bookmarks"));
  if (import.result != S_OK) {
    fuzz::Check(import.result < 0 && import.items.empty() && !import.barFolder, "a failed read that keeps items");
    return 0;
  }
  fuzz::Check(import.items.size() == 1 && import.barFolder == 0u &&
                  import.items[0].type == importer::ImportedItem::Type::kFolder,
              "a read that is not the one bar folder");
  CheckTree(import.items, 0);
  return 0;
}
