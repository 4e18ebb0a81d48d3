// A page's document read without a window, as a worker reads a page it never shows: the markup
// parsed into the web area's element tree and answered as IHTMLDocument2 (`all` in document
// order, each element's tag, attributes, class, id, outer HTML and ancestors, the title and the
// address). No script runs, and nothing of the page is fetched: no style sheet, frame or
// picture. The document belongs to the thread that made it; calls from other threads run there.
#pragma once

#include <string>
#include <string_view>

#include "platform/web_window.h"

namespace tw::web {

// Elements nested deeper than this end the page where the nesting first goes past it: the HTML
// parser checks the open elements at every start tag, so a page nested without end would cost
// it the square of its length. Void elements and those a sibling closes (p, li, td...) do not
// count, nor does what comments, scripts and styles hold.
inline constexpr int kWindowlessMaxNesting = 512;

// The document of `html` (UTF-8) at the address `url` (after its redirects), complete at once.
// E_POINTER without `document`; E_OUTOFMEMORY when it cannot be built.
TW_PLATFORM_API HRESULT CreateWindowlessDocument(const std::u16string& url, std::string_view html,
                                                 IHTMLDocument2** document);

}  // namespace tw::web
