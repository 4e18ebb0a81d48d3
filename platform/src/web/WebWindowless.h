// The window-less document's page: built as the control builds one, with no control to show it,
// no context for frames, no style sheet fetch and no pictures asked for.
#pragma once

#include <string>
#include <string_view>

#include "web/WebDocument.h"

namespace tw::web {

// The most of a page a window-less document reads; the rest is left unread.
inline constexpr std::size_t kWindowlessMaxPageBytes = 8u * 1024 * 1024;

// The page's bytes as UTF-8: in the charset its Content-Type or its first bytes (a meta
// element) name, else as UTF-8 when they read as such, else in the code page they show.
std::string PageTextAsUtf8(const std::string& bytes, const std::string& contentType);

// The page of `address` from its UTF-8 text, its nesting cut at kWindowlessMaxNesting.
WebDocument::Page WindowlessPage(const std::string& address, const std::string& contentType, std::string_view html);

}  // namespace tw::web
