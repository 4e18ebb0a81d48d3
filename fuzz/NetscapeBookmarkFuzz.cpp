// A bookmark HTML file chosen by the user, as any bytes: read by the line reader of the Netscape
// format. No input may crash or recurse without bound; a failure keeps no items, and a success
// gives a tree no deeper than the bound whose bar, if any, is one of its top-level folders.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "NetscapeBookmarkFile.h"

namespace {

void CheckTree(const std::vector<importer::ImportedItem>& items, int depth) {
  for (const importer::ImportedItem& item : items) {
    if (item.type == importer::ImportedItem::Type::kFolder) {
      fuzz::Check(depth < importer::kMaxImportDepth, "a folder nested past the bound");
      fuzz::Check(item.record.address.empty() && !item.record.separator, "a folder with a bookmark's fields");
      CheckTree(item.children, depth + 1);
    } else {
      fuzz::Check(item.children.empty(), "a bookmark with children");
      if (item.record.separator)
        fuzz::Check(item.record.name.empty() && item.record.address.empty(), "a separator with a name or address");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("bookmarks.html"), fuzz::Bytes(data, size));
  const importer::BookmarkImport import =
      importer::ReadNetscapeBookmarkFile(folder.WidePathOf("bookmarks.html"), u"ブックマークバー");
  fuzz::Check(import.result == S_OK || import.result < 0, "a result that is neither success nor failure");
  if (import.result < 0) {
    fuzz::Check(import.items.empty() && !import.barFolder, "a failed read that keeps items");
    return 0;
  }
  CheckTree(import.items, 0);
  if (import.barFolder)
    fuzz::Check(*import.barFolder < import.items.size() &&
                    import.items[*import.barFolder].type == importer::ImportedItem::Type::kFolder,
                "a bar that is no top-level folder");
  return 0;
}
