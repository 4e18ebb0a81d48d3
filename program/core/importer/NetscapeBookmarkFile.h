// The reader of bookmark files in the Netscape bookmark file format, the HTML that browsers
// export their bookmarks as. It is line-oriented, not an HTML parser: it knows the fixed line
// shapes the usual exporters write, with upper-case tags. No state; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "BookmarkRecord.h"

namespace importer {

// HRESULTs of ERROR_INVALID_DATA and ERROR_INVALID_DATATYPE: too short or without its lists,
// and not a Netscape bookmark file at all.
inline constexpr HRESULT kBookmarkFileInvalidData = HRESULT(0x8007000D);
inline constexpr HRESULT kBookmarkFileNotNetscape = HRESULT(0x8007070C);

// The file's lines in order (SplitTextModeLines), decoded and with their line ends and leading
// white space removed.
// The text is read in the ANSI code page until a UTF-8 byte-order mark on the first line, or a
// Content-Type META line that names UTF-8, switches to UTF-8 for the rest.
std::vector<std::u16string> LoadBookmarkFileLines(std::string_view bytes);

// "&lt;", "&gt;", "&quot;" and "&amp;" replaced, in that order.
std::u16string UnescapeHtmlText(std::u16string text);

// The file's folders, links, separators and feeds. The bar folder is the top-level heading
// marked PERSONAL_TOOLBAR_FOLDER="true", else the first top-level folder named barFolderName
// (the bookmark bar's name in this product's own export). Fails with E_FAIL for a folder that
// is never closed or nested deeper than kMaxImportDepth, with the codes above otherwise.
BookmarkImport ParseNetscapeFile(std::string_view bytes, std::u16string_view barFolderName);

// The same over the file at path; E_FAIL when it cannot be read.
BookmarkImport ReadNetscapeBookmarkFile(const std::u16string& path, std::u16string_view barFolderName);

}  // namespace importer
