// The window-less document: the page built as the control builds one, with no control to show
// it, no context for frames, no style sheet fetch and no pictures asked for.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/codepage.h"
#include "platform/utf16.h"
#include "platform/web_windowless.h"
#include "web/WebDocumentContainer.h"
#include "web/WebWindowless.h"

namespace tw::web {

namespace {

// Where the page's element nesting first goes deeper than `bound`, or the whole length.
std::size_t NestedWithin(std::string_view html, int bound) {
  // Elements with no end tag, and ones whose end tag HTML lets a page leave out. If their openings
  // counted, a long flat list of unclosed li elements would look like deep nesting and the page
  // would be cut.
  static const std::string_view kNotNesting[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                                 "meta", "param", "source", "track", "wbr", "p", "li", "dt", "dd",
                                                 "tr", "td", "th", "option", "optgroup", "thead", "tbody", "tfoot",
                                                 "colgroup", "rb", "rt", "rp", "!doctype"};
  int depth = 0;
  // The loop has no step of its own: each branch must move i past the bracket just found, or find
  // would return the same one for ever.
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
      // A stray end tag at depth 0 leaves it there, so it cannot earn extra levels for what
      // follows.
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
    // Remembered because i moves past the tag, while the cut has to fall before it. With a bound
    // of 2 and three nested bare div tags of five characters each, the third takes the depth to 3
    // and the answer is 10.
    const std::size_t start = i;
    i = close == std::string_view::npos ? html.size() : close + 1;
    if (name.empty() || selfClosing || std::find(std::begin(kNotNesting), std::end(kNotNesting), name) != std::end(kNotNesting))
      continue;
    if (++depth > bound) return start;
  }
  return html.size();
}

// The charset a Content-Type value or the page's first bytes name; empty for none.
std::string CharsetOf(std::string_view text) {
  // Looks at the first 4096 bytes at most, in lower case. For a Content-Type of text/html;
  // charset="Shift_JIS" the key is found at 11, the value starts at 19, the quote is stepped over
  // and shift_jis comes back.
  std::string lower(text.substr(0, 4096));
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::size_t start = at + 8;
  while (start < lower.size() && (lower[start] == '"' || lower[start] == '\'')) ++start;
  std::size_t end = start;
  while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-' || lower[end] == '_'))
    ++end;
  return lower.substr(start, end - start);
}

// Expects a lower-case name, as CharsetOf gives it. 0 means the name is empty or not known here,
// which sends the caller on to its next source.
UINT CodePageOfCharset(const std::string& charset) {
  if (charset == "utf-8" || charset == "utf8") return 65001;
  if (charset == "shift_jis" || charset == "shift-jis" || charset == "sjis" || charset == "windows-31j" ||
      charset == "x-sjis" || charset == "cp932")
    return 932;
  if (charset == "euc-jp" || charset == "x-euc-jp") return 51932;
  if (charset == "iso-2022-jp") return 50220;
  if (charset == "iso-8859-1" || charset == "windows-1252" || charset == "latin1" || charset == "us-ascii") return 1252;
  return 0;
}

}  // namespace

// The header outranks the page's own bytes, and a charset not in the table counts as none named.
// Detection comes last, and only for bytes that are not valid UTF-8. Text declared as UTF-8, or of
// a code page nobody can tell, is returned byte for byte.
std::string PageTextAsUtf8(const std::string& bytes, const std::string& contentType) {
  UINT codePage = CodePageOfCharset(CharsetOf(contentType));
  if (!codePage) codePage = CodePageOfCharset(CharsetOf(bytes));
  if (!codePage) codePage = IsValidUtf8(bytes) ? 65001 : DetectCodePage(bytes);
  return codePage == 65001 || codePage == 0 ? bytes : Utf16ToUtf8(CodePageToWide(codePage, bytes));
}

WebDocument::Page WindowlessPage(const std::string& address, const std::string& contentType, std::string_view html) {
  // No fetchText: an imported or linked sheet stays unread. No context: a frame is an empty box.
  auto container = std::make_shared<WebDocumentContainer>(address, WebDocumentContainer::Callbacks{});
  // Set before the document is built, because litehtml can ask its container for pictures while
  // building.
  container->SetImagesAllowed(false);
  // A copy, since litehtml wants a terminated string and a view has no terminator.
  const std::string text(html.substr(0, NestedWithin(html, kWindowlessMaxNesting)));
  litehtml::document::ptr page = litehtml::document::createFromUTF8(text.c_str(), container.get(), &PageContext());
  // litehtml keeps a bare pointer to its container, so the two travel together in the Page. The
  // size is that of the whole text, before any cut.
  return WebDocument::Page{address, contentType, html.size(), container, page};
}

// Takes html as UTF-8 already; other bytes have to go through PageTextAsUtf8 first. The
// out-pointer is null on every failure that is returned.
HRESULT CreateWindowlessDocument(const std::u16string& url, std::string_view html, IHTMLDocument2** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  try {
    auto made = WebDocument::Make(nullptr, WindowlessPage(Utf16ToUtf8(url), "text/html", html));
    if (!made) return E_OUTOFMEMORY;
    // Building is synchronous, so the document is marked complete before the caller first sees it.
    made->SetReadyState(READYSTATE_COMPLETE);
    *document = made.Detach();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tw::web
