// Shared by the importers' fuzz targets: what every bookmark reader's result must be, whatever
// the source held. A failure keeps nothing; a success is a tree within the nesting bound whose
// folders, bookmarks and separators carry only their own fields, and whose bar is one of its
// top-level folders.
#pragma once

#include <vector>

#include "BookmarkRecord.h"
#include "FuzzSupport.h"

namespace fuzz {

inline void CheckImportedTree(const std::vector<importer::ImportedItem>& items, int depth) {
  for (const importer::ImportedItem& item : items) {
    if (item.type == importer::ImportedItem::Type::kFolder) {
      Check(depth < importer::kMaxImportDepth, "a folder nested past the bound");
      Check(item.record.address.empty() && !item.record.separator, "a folder with a bookmark's fields");
      CheckImportedTree(item.children, depth + 1);
    } else {
      Check(item.children.empty(), "a bookmark with children");
      if (item.record.separator)
        Check(item.record.name.empty() && item.record.address.empty(), "a separator with a name or address");
    }
  }
}

inline void CheckBookmarkImport(const importer::BookmarkImport& import) {
  Check(import.result == S_OK || import.result < 0, "a result that is neither success nor failure");
  if (import.result < 0) {
    Check(import.items.empty() && !import.barFolder, "a failed read that keeps items");
    return;
  }
  CheckImportedTree(import.items, 0);
  if (import.barFolder)
    Check(*import.barFolder < import.items.size() &&
              import.items[*import.barFolder].type == importer::ImportedItem::Type::kFolder,
          "a bar that is no top-level folder");
}

}  // namespace fuzz
