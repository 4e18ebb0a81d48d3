// The reader of the old Opera's hotlist ("bookmarks.adr"): UTF-8 lines, each entry a marker line
// ("#FOLDER", "#URL", "#SEPERATOR") with attribute lines and an empty line, a folder ended by
// "-" and an empty line. The trash folder is left out with everything in it. No state; any
// thread.
#pragma once

#include <string>
#include <string_view>

#include "BookmarkRecord.h"

namespace importer {

// The hotlist's folders, links and separators in file order, with no bar folder. The codes of
// the bookmark HTML reader for a file too short (kBookmarkFileInvalidData) and without the
// hotlist's header or options line (kBookmarkFileNotNetscape); E_FAIL for a folder never closed
// or nested deeper than kMaxImportDepth.
BookmarkImport ParseOperaHotlist(std::string_view bytes);

// The same over the file at path; E_FAIL when it cannot be read.
BookmarkImport ReadOperaHotlistFile(const std::u16string& path);

}  // namespace importer
