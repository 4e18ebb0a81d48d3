// The reader of the "Bookmarks" file of Chromium-family browsers (Google Chrome, Chromium, today's
// Opera): a JSON document of which only roots.bookmark_bar and roots.other are read, the latter
// as a last folder inside the former. Other roots ("synced" among them), dates, ids and icons
// are not read. No state; any thread.
#pragma once

#include <string>
#include <string_view>

#include "BookmarkRecord.h"

namespace importer {

// One top-level folder, the bar folder, holding the source's bar and its other bookmarks. E_FAIL
// for text that is no JSON object, without "roots", whose bookmark_bar is no folder with
// children, or whose folders nest deeper than kMaxImportDepth.
BookmarkImport ParseChromeBookmarks(std::u16string_view text);

// The same over the file at path (UTF-8, a byte-order mark allowed); E_FAIL when it cannot be
// read.
BookmarkImport ReadChromeBookmarksFile(const std::u16string& path);

}  // namespace importer
