// The readers of the bookmark files of the product's first two generations: version 1's
// "Favorite.tfv" (a links tree and a favorites tree, texts in the ANSI code page) and version
// 2's "Favorite.ofv" with its group files (".ofg"; one tree, UTF-16 texts). Little-endian
// binary records of which only names, comments, addresses and the tree are kept; the rest is
// read to stay in step. A file that breaks off, or holds a kind or version these readers do not
// know, fails whole. No state; any thread.
#pragma once

#include <string>
#include <string_view>

#include "BookmarkRecord.h"

namespace importer {

// The links tree as the first top-level folder (the bar folder, named as the file names its
// root), then the favorites tree's items. E_FAIL for a wrong signature, a version above 101, a
// truncated file or folders nested deeper than kMaxImportDepth.
BookmarkImport ParseTarnwickOneFavorites(std::string_view bytes);

// The root's items at the top; the top-level folder named `barName` is the bar folder. A
// bookmark whose address ends in ".xml", ".rdf" or ".feed" is a feed. The entries a bookmark
// carries with it follow it in its folder: a bookmark holds nothing in the store. E_FAIL for a
// wrong signature, a version above 102 (103 for a group file), an unknown kind, a truncated file
// or nesting deeper than kMaxImportDepth.
BookmarkImport ParseTarnwickTwoFavorites(std::string_view bytes, bool groupFile, const std::u16string& barName);

}  // namespace importer
