// The reader of the history file of the product's versions 3 and 4, "lastvisited.json": a JSON
// array of entries with "uri", "name", "favicon", "lastvisit" and "count". No state; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HistoryDatabase.h"

namespace importer {

// Every element that is an object, in order; a "lastvisit" or "count" that is missing, no
// decimal number or out of range reads as 0. S_OK with no rows for an empty text; E_FAIL, with
// no rows, for a text that is no JSON array.
HRESULT ParseLastVisited(std::u16string_view text, std::vector<HistoryRow>& rows);

// The same over the file at path (UTF-8, a byte-order mark allowed); E_FAIL when it is missing or
// cannot be read.
HRESULT ReadLastVisitedFile(const std::u16string& path, std::vector<HistoryRow>& rows);

}  // namespace importer
