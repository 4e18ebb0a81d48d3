// The reader of the bookmark tree of Firefox's places database ("places.sqlite"), through a
// private copy of it: the toolbar, menu and unfiled roots, found by their fixed guids (by the
// old moz_bookmarks_roots table where a database still has it), each followed by its subtree in
// position order. Separators and "place:" queries are not read; a livemark becomes one bookmark
// of its feed. Used by one thread.
#pragma once

#include <string>

#include "BookmarkRecord.h"

namespace importer {

// The roots found, in the order toolbar, menu, unfiled, each a top-level folder; the toolbar's
// is the bar folder. E_FAIL when the database cannot be copied or read, has none of the roots,
// or its tree is cyclic or nested deeper than kMaxImportDepth.
BookmarkImport ReadFirefoxPlaces(const std::u16string& placesPath);

}  // namespace importer
