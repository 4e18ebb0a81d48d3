#include "helper/XmlTree.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <utility>

#include "helper/SiteUpdatesUtils.h"
#include "platform/codepage.h"
#include "core_library/RefHolder.h"
#include "platform/com.h"
#include "platform/kernel/path.h"
#include "platform/msxml.h"
#include "platform/utf16.h"

// A DOM document with the apartment it was made in: COM is brought up for the document's life
// when the thread has not, as a reader on any thread may load a feed.
class TXmlDocument {
 public:
  TXmlDocument() : com_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;
  ~TXmlDocument() {
    dom.Reset();
    if (SUCCEEDED(com_)) CoUninitialize();
  }

 private:
  HRESULT com_;

 public:
  ComPtr<IXMLDOMDocument> dom;
};

namespace {

std::atomic<bool> g_dashReplacement{false};

std::u16string Lower(std::u16string_view text) { return tw::WideLower(text); }

// The text of a BSTR the DOM handed over, which is freed.
std::u16string Take(BSTR text) {
  std::u16string copy = text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : u"";
  SysFreeString(text);
  return copy;
}

DOMNodeType TypeOf(IXMLDOMNode* node) {
  DOMNodeType type = NODE_INVALID;
  return SUCCEEDED(node->get_nodeType(&type)) ? type : NODE_INVALID;
}

std::u16string NameOf(IXMLDOMNode* node) {
  BSTR name = nullptr;
  node->get_nodeName(&name);
  return Take(name);
}

std::u16string ValueOf(IXMLDOMNode* node) {
  VARIANT value;
  VariantInit(&value);
  if (FAILED(node->get_nodeValue(&value)) || value.vt != VT_BSTR) {
    VariantClear(&value);
    return {};
  }
  return Take(std::exchange(value.bstrVal, nullptr));
}

std::vector<ComPtr<IXMLDOMNode>> ChildrenOf(IXMLDOMNode* node) {
  std::vector<ComPtr<IXMLDOMNode>> children;
  ComPtr<IXMLDOMNodeList> list;
  if (node->get_childNodes(list.Put()) != S_OK || !list) return children;
  ComPtr<IXMLDOMNode> child;
  while (list->nextNode(child.Put()) == S_OK && child) children.push_back(std::move(child));
  return children;
}

bool IsSubject(DOMNodeType type) { return type == NODE_ELEMENT || type == NODE_TEXT || type == NODE_CDATA_SECTION; }

bool IsXmlChar(unsigned long code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void AppendCodePoint(std::u16string& out, unsigned long code) {
  if (code < 0x10000) {
    out += char16_t(code);
  } else {
    code -= 0x10000;
    out += char16_t(0xD800 + (code >> 10));
    out += char16_t(0xDC00 + (code & 0x3FF));
  }
}

// One pair of enclosing quotes removed.
std::u16string StripQuotePair(std::u16string text, char16_t quote) {
  if (text.size() >= 2 && text.front() == quote && text.back() == quote) text = text.substr(1, text.size() - 2);
  return text;
}

void BuildChildren(const std::vector<ComPtr<IXMLDOMNode>>& nodes, TXMLItemType& record, bool withAttributes,
                   const TRawContentPredicate& raw);

void ReadAttributes(IXMLDOMNode* node, TXMLItemType& item) {
  ComPtr<IXMLDOMNamedNodeMap> map;
  LONG count = 0;
  if (node->get_attributes(map.Put()) != S_OK || !map || FAILED(map->get_length(&count)) || count <= 0) return;
  item.attributes = std::make_shared<TXMLList>();
  ComPtr<IXMLDOMNode> attribute;
  while (map->nextNode(attribute.Put()) == S_OK && attribute) {
    TXMLItemType entry;
    entry.tag = NameOf(attribute.Get());
    entry.value = SanitizeXmlText(ValueOf(attribute.Get()));
    item.attributes->push_back(std::move(entry));
  }
}

void BuildElement(IXMLDOMNode* node, TXMLItemType& item, bool withAttributes, const TRawContentPredicate& raw) {
  item.nodeType = 1;
  item.tag = NameOf(node);
  if (withAttributes) ReadAttributes(node, item);
  const std::vector<ComPtr<IXMLDOMNode>> children = ChildrenOf(node);
  if (children.empty()) return;
  if (children.size() == 1 && TypeOf(children[0].Get()) == NODE_CDATA_SECTION) {
    BuildChildren(children, item, withAttributes, raw);
  } else if (raw && raw(item)) {
    item.nodeType = 3;
    std::u16string markup;
    for (const auto& child : children) {
      BSTR xml = nullptr;
      child->get_xml(&xml);
      markup += Take(xml);
    }
    item.cdata = RemoveCDataMarkers(SanitizeXmlText(markup));
  } else {
    BuildChildren(children, item, withAttributes, raw);
  }
}

void BuildChildren(const std::vector<ComPtr<IXMLDOMNode>>& nodes, TXMLItemType& record, bool withAttributes,
                   const TRawContentPredicate& raw) {
  record.items = std::make_shared<TXMLList>();
  record.value.clear();
  record.cdata.clear();
  for (const auto& node : nodes) {
    const DOMNodeType type = TypeOf(node.Get());
    if (!IsSubject(type)) continue;
    record.items->emplace_back();
    if (type == NODE_ELEMENT) {
      // Built apart and moved in: the list may grow while the child is built.
      TXMLItemType child;
      BuildElement(node.Get(), child, withAttributes, raw);
      record.items->back() = std::move(child);
      continue;
    }
    const std::u16string text = SanitizeXmlText(ValueOf(node.Get()));
    if (type == NODE_TEXT) {
      record.value += text;
      if (!record.cdata.empty()) {
        record.cdata += DecodeNumericRefs(record.value);
        record.value.clear();
      }
    } else {
      record.cdata += DecodeNumericRefs(text);
      if (!record.value.empty()) {
        record.cdata += DecodeNumericRefs(record.value);
        record.value.clear();
      }
    }
  }
}

}  // namespace

std::u16string GetXmlDeclEncoding(std::string_view bytes) {
  const std::size_t open = bytes.find("<?");
  const std::size_t close = bytes.find("?>");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  const std::u16string decl = tw::Utf8ToUtf16(bytes.substr(open + 2, close - open - 2));
  // Blank-separated parts, double-quoted runs kept together.
  std::vector<std::u16string> parts(1);
  bool quoted = false;
  for (char16_t c : decl) {
    if (c == u'"') quoted = !quoted;
    if (!quoted && tw::WideIsSpace(c)) {
      if (!parts.back().empty()) parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  for (const std::u16string& part : parts) {
    const std::size_t equals = part.find(u'=');
    if (equals == std::u16string::npos) continue;
    if (Lower(tw::WideTrim(std::u16string_view(part).substr(0, equals))) != u"encoding") continue;
    std::u16string value = Lower(tw::WideTrim(std::u16string_view(part).substr(equals + 1, 100)));
    return StripQuotePair(StripQuotePair(value, u'"'), u'\'');
  }
  return {};
}

std::string EucJpToShiftJis(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x8E && i + 1 < bytes.size()) {
      const auto k = static_cast<unsigned char>(bytes[i + 1]);
      if (k >= 0xA1 && k <= 0xDF) {
        out += char(k);
        ++i;
        continue;
      }
    }
    if (b > 0xA0 && b != 0xFF && i + 1 < bytes.size()) {
      unsigned c1 = b - 0x80, c2 = static_cast<unsigned char>(bytes[i + 1]) - 0x80u;
      ++i;
      if (c1 < 0x21 || c1 > 0x7E) continue;
      // JIS X 0208 row and cell to Shift_JIS.
      const unsigned s1 = ((c1 + 1) >> 1) + (c1 <= 0x5E ? 0x70 : 0xB0);
      unsigned s2 = c2 + ((c1 & 1) ? (c2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
      out += char(s1);
      out += char(s2 & 0xFF);
      continue;
    }
    out += char(b);
  }
  return out;
}

std::u16string DecodeXmlBytes(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
  if (b0 == 0xFF && b1 == 0xFE) return tw::CodePageToWide(1200, bytes.substr(2));
  if (b0 == 0xFE && b1 == 0xFF) return tw::CodePageToWide(1201, bytes.substr(2));
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::u16string name = GetXmlDeclEncoding(bytes);
  UINT codePage = 65001;
  if (name == u"euc-jp" || name == u"euc_jp" || name == u"x-euc-jp") codePage = 51932;
  else if (name == u"shift-jis" || name == u"shift_jis" || name == u"sjis" || name == u"x-sjis" || name == u"windows-31j" ||
           name == u"cp932")
    codePage = 932;
  else if (name == u"iso-8859-1" || name == u"latin1" || name == u"windows-1252" || name == u"us-ascii")
    codePage = 1252;
  else if (name == u"iso-2022-jp") codePage = 50220;
  else if (name == u"utf-16" || name == u"utf-16le") codePage = 1200;
  else if (name == u"utf-16be") codePage = 1201;
  else if (!name.empty() && name != u"utf-8" && name != u"utf8") {
    const UINT detected = tw::DetectCodePage(bytes);
    if (detected) codePage = detected;
  }
  return tw::CodePageToWide(codePage, bytes);
}

std::u16string ReadXmlFileText(const std::u16string& fileName) {
  std::ifstream file(tw::NativePath(fileName), std::ios::binary);
  if (!file) return {};
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return file.bad() ? std::u16string() : DecodeXmlBytes(bytes);
}

TXmlDocumentPtr LoadXmlDocument(const std::u16string& text) {
  auto document = std::make_shared<TXmlDocument>();
  if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, document->dom.PutVoid())) ||
      !document->dom)
    return nullptr;
  // Feeds come from anywhere: no DTD is validated and nothing external is fetched.
  document->dom->put_async(VARIANT_FALSE);
  document->dom->put_validateOnParse(VARIANT_FALSE);
  document->dom->put_resolveExternals(VARIANT_FALSE);
  document->dom->put_preserveWhiteSpace(VARIANT_FALSE);
  BSTR xml = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
  if (!xml && !text.empty()) return nullptr;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = document->dom->loadXML(xml, &loaded);
  SysFreeString(xml);
  return hr == S_OK && loaded == VARIANT_TRUE ? document : nullptr;
}

std::u16string RootElementName(const TXmlDocument& document) {
  ComPtr<IXMLDOMElement> root;
  if (document.dom->get_documentElement(root.Put()) != S_OK || !root) return {};
  return NameOf(root.Get());
}

TXMLList XMLNodesToTree(const TXmlDocument& document, bool withAttributes, const TRawContentPredicate& rawContent) {
  TXMLItemType root;
  BuildChildren(ChildrenOf(document.dom.Get()), root, withAttributes, rawContent);
  return std::move(*root.items);
}

void SetXmlDashReplacement(bool on) { g_dashReplacement = on; }

std::u16string SanitizeXmlText(const std::u16string& text) {
  std::u16string out = text;
  const bool dashes = g_dashReplacement;
  for (char16_t& c : out) {
    if (c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 26)) c = u' ';
    else if (dashes && (c == 0x2212 || c == 0x2014)) c = 0xFF0D;
    else if (dashes && c == 0x301C) c = 0xFF5E;
  }
  return out;
}

std::u16string RemoveCDataMarkers(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 9, u"<![CDATA[") == 0) i += 9;
    else out += text[i++];
  }
  std::u16string result;
  result.reserve(out.size());
  for (std::size_t i = 0; i < out.size();) {
    if (out.compare(i, 3, u"]]>") == 0) i += 3;
    else result += out[i++];
  }
  return result;
}

std::u16string NormalizeNumericRefs(const std::u16string& text) {
  // Single passes give what repeated replacement gives: no replacement holds "#".
  static const std::pair<std::u16string_view, std::u16string_view> kRefs[] = {
      {u"&#60;", u"&lt;"}, {u"&#62;", u"&gt;"}, {u"&#38;", u"&amp;"}};
  std::u16string current = text;
  for (const auto& [from, to] : kRefs) current = ReplaceAllText(current, from, to);
  return current;
}

// Where text[i] is "&", the length of a "&#digits;" reference there, else 0.
static std::size_t DecimalRefLength(const std::u16string& text, std::size_t i) {
  if (i + 1 >= text.size() || text[i + 1] != u'#') return 0;
  std::size_t j = i + 2;
  while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
  return j > i + 2 && j < text.size() && text[j] == u';' ? j + 1 - i : 0;
}

std::u16string EscapeXmlText(const std::u16string& text, bool keepNumericRefs) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'&' && !(keepNumericRefs && DecimalRefLength(text, i))) out += u"&amp;";
    else if (c == u'<') out += u"&lt;";
    else if (c == u'>') out += u"&gt;";
    else out += c;
  }
  return out;
}

std::u16string DecodeNumericRefs(const std::u16string& text) {
  if (text.find(u"&#") == std::u16string::npos || text.find(u';') == std::u16string::npos) return text;
  // What parsing the escaped text as an element's content gives, in one pass: decimal
  // references become their characters (the three normalized ones their named entity's
  // text), everything else reads back as written, the outer white space trimmed.
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t length = text[i] == u'&' ? DecimalRefLength(text, i) : 0;
    if (!length) {
      out += text[i];
      continue;
    }
    const std::u16string digits = text.substr(i + 2, length - 3);
    if (digits == u"60") out += u"&lt;";
    else if (digits == u"62") out += u"&gt;";
    else if (digits == u"38") out += u"&amp;";
    else {
      unsigned long code = 0;
      for (char16_t d : digits) {
        code = code * 10 + (d - u'0');
        if (code > 0x10FFFF) break;
      }
      if (!IsXmlChar(code)) return text;  // the parse fails: the text stays as it was
      AppendCodePoint(out, code);
    }
    i += length - 1;
  }
  return std::u16string(tw::WideTrim(out, u" \t\r\n"));
}
