// Merging a bookmark file of the store's own format into the store (the source "Tarnwick 3/4"):
// a three-way merge whose base is the empty document, so every item of either side is an
// addition, and nothing this profile holds goes because the imported file lacks it. UI thread,
// where the store lives.
#pragma once

#include <string>

#include "core_library/YzIBookmarkManagerV3.h"

namespace importer {

// The store's own document merged with the imported one and read back into the store (which
// saves it); E_FAIL when the store gives no document or takes the merged one back.
HRESULT MergeBookmarkDocument(YzIBookmarkManagerV3* store, const std::u16string& imported);

}  // namespace importer
