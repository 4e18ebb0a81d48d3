// The bookmark store written as one HTML file in the Netscape bookmark-file layout, and the
// HTML escaping that it and the anchor tag share. UI thread; nothing is kept between exports.
#pragma once

#include <string>
#include <string_view>

#include "core_library/YzIBookmarkManagerV3.h"

namespace input {

// A text placed between tags: & < > and the double quote as entities ('&' first, so that an
// entity already in the text is written as text), line breaks as blanks.
std::u16string HtmlText(std::u16string_view text);
// An address placed in a double-quoted attribute: only '"', CR and LF are percent-encoded, so
// that the address stays the one stored and readers that decode no entities read it back.
std::u16string HtmlAttributeUri(std::u16string_view uri);

// The whole file, CR LF after every line, for the store's bookmark folder.
std::u16string ComposeBookmarkHtml(YzIBookmarkManagerV3* store);
// Writes the children of one folder at the indent, sub-folders at four blanks more.
void WriteBookmarkFolderHtml(YzIBookmarkManagerV3* store, LPCWSTR folderId, std::u16string& out,
                             const std::u16string& indent);

// Writes the file into the folder (asking for one when it is empty and the call is
// interactive). S_OK when written; E_FAIL without the store; E_ABORT without a folder; the
// write's failure otherwise.
HRESULT ExportBookmarksAsHtml(const std::u16string& folder, bool interactive);

}  // namespace input
