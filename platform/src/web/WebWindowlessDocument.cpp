// The window-less document: the page built as the control builds one, with no control to show
// it, no context for frames, no style sheet fetch and no pictures asked for.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/utf16.h"
#include "platform/web_windowless.h"
#include "web/WebDocument.h"
#include "web/WebDocumentContainer.h"

namespace tw::web {

namespace {

// Where the page's element nesting first goes deeper than `bound`, or the whole length.
std::size_t NestedWithin(std::string_view html, int bound) {
  static const std::string_view kNotNesting[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                                 "meta", "param", "source", "track", "wbr", "p", "li", "dt", "dd",
                                                 "tr", "td", "th", "option", "optgroup", "thead", "tbody", "tfoot",
                                                 "colgroup", "rb", "rt", "rp", "!doctype"};
  int depth = 0;
  for (std::size_t i = 0; (i = html.find('<', i)) != std::string_view::npos;) {
    const std::string_view rest = html.substr(i);
    const auto skipPast = [&](std::string_view end) {
      const std::size_t at = html.find(end, i);
      i = at == std::string_view::npos ? html.size() : at + end.size();
    };
    if (rest.starts_with("<!--")) {
      skipPast("-->");
      continue;
    }
    if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      skipPast(">");
      continue;
    }
    std::size_t end = 1;
    while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '!')) ++end;
    std::string name(rest.substr(1, end - 1));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t close = html.find('>', i);
    const bool selfClosing = close != std::string_view::npos && close > i && html[close - 1] == '/';
    if (name == "script" || name == "style") {
      skipPast(name == "script" ? "</script" : "</style");
      continue;
    }
    const std::size_t start = i;
    i = close == std::string_view::npos ? html.size() : close + 1;
    if (name.empty() || selfClosing || std::find(std::begin(kNotNesting), std::end(kNotNesting), name) != std::end(kNotNesting))
      continue;
    if (++depth > bound) return start;
  }
  return html.size();
}

}  // namespace

HRESULT CreateWindowlessDocument(const std::u16string& url, std::string_view html, IHTMLDocument2** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  try {
    const std::string address = Utf16ToUtf8(url);
    // No fetchText: an imported or linked sheet stays unread. No context: a frame is an empty box.
    auto container = std::make_shared<WebDocumentContainer>(address, WebDocumentContainer::Callbacks{});
    container->SetImagesAllowed(false);
    const std::string text(html.substr(0, NestedWithin(html, kWindowlessMaxNesting)));
    litehtml::document::ptr page = litehtml::document::createFromUTF8(text.c_str(), container.get(), &PageContext());
    auto made = WebDocument::Make(nullptr, WebDocument::Page{address, "text/html", html.size(), container, page});
    if (!made) return E_OUTOFMEMORY;
    made->SetReadyState(READYSTATE_COMPLETE);
    *document = made.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tw::web
