// The records in which the importers collect a source's bookmarks before the import task writes
// them to the bookmark store on the UI thread: the readers only read, so a source that turns out
// malformed halfway is reported without anything stored. Plain values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base.h"

namespace importer {

// Deepest folder nesting a reader follows: far beyond any real bookmark tree, and it keeps a
// hostile file from costing unbounded stack or work. A source nested deeper fails its stage.
inline constexpr int kMaxImportDepth = 256;

// One source item: the folder part (name, comment, feed address, separator flag) and the
// bookmark part (address).
struct BookmarkRecord {
  std::u16string name;
  std::u16string comment;
  std::u16string feedAddress;  // set when the item is a news feed
  std::uint8_t separator = 0;  // the item is a separator line
  std::u16string address;
  bool operator==(const BookmarkRecord&) const = default;
};

// A record with its place in the source's tree; a folder holds its children in source order.
// The type values are the bookmark store's item types.
struct ImportedItem {
  enum class Type : std::uint8_t { kBookmark = 1, kFolder = 2 };
  Type type = Type::kBookmark;
  BookmarkRecord record;
  std::vector<ImportedItem> children;
};

// What a reader made of one source: on failure (a negative result) no items at all; on success
// the top-level items, which go straight under the import's parent, and the one among them, if
// any, whose contents belong in the bookmark bar.
struct BookmarkImport {
  HRESULT result = E_FAIL;
  std::vector<ImportedItem> items;
  std::optional<std::size_t> barFolder;  // index into items
};

}  // namespace importer
