// The document's rendering mode, which its document type decides, and the by-name properties
// that tell it (compatMode, documentMode) and hand out the element that then scrolls
// (documentElement).
#include <algorithm>
#include <cctype>

#include "web/WebDocument.h"
#include "platform/utf16.h"
#include "web/WebBrowserControl.h"
#include "web/WebElement.h"

namespace tw::web {

namespace {

enum : DISPID { kCompatModeId = 1001, kDocumentModeId = 1002, kDocumentElementId = 1003 };

struct ModeMember {
  const char16_t* name;
  DISPID id;
};
constexpr ModeMember kModeMembers[] = {
    {u"compatMode", kCompatModeId}, {u"documentMode", kDocumentModeId}, {u"documentElement", kDocumentElementId}};

// How far into a page its document type may start: past a byte-order mark, blanks and comments.
constexpr std::size_t kDoctypeLookAhead = 4096;

// Public identifiers of the old HTML types that put a page in quirks mode, by their start.
constexpr const char* kQuirksPublicStarts[] = {
    "+//silmaril//",           "-//as//",          "-//advasoft ltd//",        "-//ietf//",
    "-//metrius//",            "-//microsoft//",   "-//netscape comm. corp.//", "-//o'reilly and associates//",
    "-//softquad",             "-//spyglass//",    "-//sq//",                  "-//sun microsystems corp.//",
    "-//w3c//dtd html 3",      "-//w3c//dtd html 4.0 frameset//", "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd w3 html//",   "-//w3o//",         "-//webtechs//"};
// These two without a system identifier.
constexpr const char* kQuirksWithoutSystemStarts[] = {"-//w3c//dtd html 4.01 frameset//",
                                                      "-//w3c//dtd html 4.01 transitional//"};

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The quoted identifier at `at` (after blanks); false when there is none.
bool QuotedAt(const std::string& text, std::size_t& at, std::string& value) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
  const std::size_t end = text.find(text[at], at + 1);
  if (end == std::string::npos) return false;
  value = text.substr(at + 1, end - at - 1);
  at = end + 1;
  return true;
}

}  // namespace

// The document type's rules of the HTML standard, read from the type before the first element:
// quirks without one, for another name than "html" and for the old types' identifiers; the
// types of limited quirks (XHTML 1.0 Transitional and the like) count as standards.
bool WebDocument::StandardsModeOf(const std::string& html) {
  std::string head = html.substr(0, std::min(html.size(), kDoctypeLookAhead));
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::size_t at = 0;
  if (StartsWith(head, "\xef\xbb\xbf")) at = 3;
  for (;;) {
    while (at < head.size() && std::isspace(static_cast<unsigned char>(head[at]))) ++at;
    if (head.compare(at, 4, "<!--") != 0) break;
    const std::size_t end = head.find("-->", at + 4);
    if (end == std::string::npos) return false;
    at = end + 3;
  }
  if (head.compare(at, 9, "<!doctype") != 0) return false;
  const std::size_t close = head.find('>', at);
  if (close == std::string::npos) return false;
  const std::string type = head.substr(at + 9, close - at - 9);
  std::size_t p = 0;
  while (p < type.size() && std::isspace(static_cast<unsigned char>(type[p]))) ++p;
  if (type.compare(p, 4, "html") != 0 || (p + 4 < type.size() && !std::isspace(static_cast<unsigned char>(type[p + 4]))))
    return false;
  p += 4;
  while (p < type.size() && std::isspace(static_cast<unsigned char>(type[p]))) ++p;
  std::string publicId, systemId;
  bool hasSystem = false;
  if (type.compare(p, 6, "public") == 0) {
    p += 6;
    if (!QuotedAt(type, p, publicId)) return false;
    hasSystem = QuotedAt(type, p, systemId);
  } else if (type.compare(p, 6, "system") == 0) {
    p += 6;
    hasSystem = QuotedAt(type, p, systemId);
  }
  if (publicId == "html" || publicId == "-/w3c/dtd html 4.0 transitional/en" ||
      publicId == "-//w3o//dtd w3 html strict 3.0//en//" ||
      systemId == "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd")
    return false;
  for (const char* start : kQuirksPublicStarts)
    if (StartsWith(publicId, start)) return false;
  for (const char* start : kQuirksWithoutSystemStarts)
    if (!hasSystem && StartsWith(publicId, start)) return false;
  return true;
}

HRESULT WebDocument::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!ids || (count && !names)) return E_POINTER;
  bool all = count > 0;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    for (const ModeMember& member : kModeMembers)
      if (names[i] && tw::WideCompareNoCase(std::u16string_view(names[i]), member.name) == 0) ids[i] = member.id;
    all = all && ids[i] != DISPID_UNKNOWN;
  }
  return all ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT WebDocument::InvokeModeProperty(DISPID id, WORD flags, VARIANT* result) {
  if (id != kCompatModeId && id != kDocumentModeId && id != kDocumentElementId) return DISP_E_MEMBERNOTFOUND;
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (!result) return E_POINTER;
  VariantInit(result);
  if (id == kCompatModeId) {
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocString(StandardsMode() ? u"CSS1Compat" : u"BackCompat");
    return result->bstrVal ? S_OK : E_OUTOFMEMORY;
  }
  if (id == kDocumentModeId) {
    result->vt = VT_I4;
    result->lVal = StandardsMode() ? 11 : 5;
    return S_OK;
  }
  litehtml::element::ptr root = page_.document ? page_.document->root() : nullptr;
  IHTMLElement* element = nullptr;
  if (!root) {
    result->vt = VT_NULL;
    return S_OK;
  }
  const HRESULT given = WebElement::Give(this, root, &element);
  if (FAILED(given)) return given;
  result->vt = VT_DISPATCH;
  result->pdispVal = element;  // IHTMLElement is an IDispatch
  return S_OK;
}

// The optical zoom lives beside the modes: both are what the page's size readers scale by.
HRESULT WebBrowserControl::OpticalZoom(VARIANT* in, VARIANT* out) {
  if (in && in->vt != VT_EMPTY) {
    if (in->vt != VT_I4 || in->lVal < 10 || in->lVal > 1000) return E_INVALIDARG;
    opticalZoom_ = in->lVal;
  }
  if (out) {
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = opticalZoom_;
  }
  return S_OK;
}

// The text size steps of the control's font zoom, smallest to largest.
HRESULT WebBrowserControl::FontZoom(VARIANT* in, VARIANT* out) {
  if (in && in->vt != VT_EMPTY) {
    if (in->vt != VT_I4 || in->lVal < kFontZoomLowest || in->lVal > kFontZoomHighest) return E_INVALIDARG;
    fontZoom_ = in->lVal;
  }
  if (out) {
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = fontZoom_;
  }
  return S_OK;
}

HRESULT WebBrowserControl::FontZoomRange(VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  out->vt = VT_I4;
  out->lVal = LONG(DWORD(kFontZoomLowest) | (DWORD(kFontZoomHighest) << 16));
  return S_OK;
}

}  // namespace tw::web
