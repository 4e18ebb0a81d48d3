// Feed and preset-site files as text, and the light record tree the feed parser walks: bytes are
// decoded by the encoding their XML declaration names, the text is loaded into the platform's
// DOM document (no DTD, no external entity, at most kXmlMaxDepth levels), and the DOM's nodes
// become records whose texts are normalized (control characters, three dash and tilde code
// points) with their character data merged. No shared state apart from the dash switch; any
// thread (a document brings COM up on its thread for its life when the thread has not).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/msxml.h"

struct TXMLItemType;
using TXMLList = std::vector<TXMLItemType>;

struct TXMLItemType {
  std::u16string tag;    // qualified name as written; empty for text placeholders
  std::u16string value;  // text gathered from text children
  std::u16string cdata;  // text gathered from CDATA children, or the raw inner markup
  unsigned nodeType = 0;  // 1 element, 3 element kept as raw text, 0 text or CDATA placeholder
  std::shared_ptr<TXMLList> items;       // children; null when the element has none
  std::shared_ptr<TXMLList> attributes;  // tag = name, value = value; null when none or not asked
};

// Nesting deeper than this is refused as a whole by the DOM: no feed needs it.
inline constexpr int kXmlMaxDepth = tw::kXmlDomMaxDepth;

class TXmlDocument;  // a loaded DOM document (XmlTree.cpp)
using TXmlDocumentPtr = std::shared_ptr<TXmlDocument>;

// The encoding name of the declaration, lower case, quotes removed; empty without one.
std::u16string GetXmlDeclEncoding(std::string_view bytes);
// Bytes of EUC-JP to Shift_JIS, byte by byte.
std::string EucJpToShiftJis(std::string_view bytes);
// The text of a feed's bytes: the declared encoding (Shift_JIS as 932, EUC-JP as 51932, the
// Windows and ISO names through the platform's code pages), UTF-16 by its byte-order mark, an
// unknown name as the platform detects it, and UTF-8 otherwise, ill-formed bytes as U+FFFD.
std::u16string DecodeXmlBytes(std::string_view bytes);
// The whole file decoded; empty on any error.
std::u16string ReadXmlFileText(const std::u16string& fileName);

// The loaded document, or null for text that is no well-formed XML or nests too deep, and when
// no DOM document can be made. It is used and dropped on the thread that loaded it.
TXmlDocumentPtr LoadXmlDocument(const std::u16string& text);
// The qualified name of the document's root element; empty for none.
std::u16string RootElementName(const TXmlDocument& document);

// Asked for an element's record (tag and attributes filled): keep its inner markup as raw text.
using TRawContentPredicate = std::function<bool(const TXMLItemType& record)>;
// The records of the document's top-level nodes.
TXMLList XMLNodesToTree(const TXmlDocument& document, bool withAttributes, const TRawContentPredicate& rawContent);

// Controls 0-8, 11, 12, 14-26 become blanks; with the dash switch on, U+2212 and U+2014 become
// U+FF0D and U+301C becomes U+FF5E.
std::u16string SanitizeXmlText(const std::u16string& text);
void SetXmlDashReplacement(bool on);
std::u16string RemoveCDataMarkers(const std::u16string& text);
// Decimal references as an XML parser reads them, "&#60;", "&#62;" and "&#38;" kept as the named
// entities; the text unchanged when one names no XML character.
std::u16string DecodeNumericRefs(const std::u16string& text);
std::u16string EscapeXmlText(const std::u16string& text, bool keepNumericRefs);
std::u16string NormalizeNumericRefs(const std::u16string& text);
