/*
 * Turns a feed's bytes into a tree of UTF-16 elements in two steps that a caller runs in order:
 * DecodeFeedBytes picks an encoding, then ParseFeedDocument parses the text. The parser works on a
 * UTF-8 copy, whose nesting is measured by a flat scan before RapidXML starts. ToElement then
 * copies names, attributes and text out of the RapidXML nodes, which point into that temporary
 * buffer, so the returned tree stands on its own.
 */
#include "FeedDocument.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdint>

#include "core_library/MultiLanguage.h"
#include "core_library/StringEncoding.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

using Node = rapidxml::xml_node<char>;

// The encoding named in a leading "<?xml ... encoding='x'?>"; empty without one.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 5) != "<?xml") return {};
  const std::size_t end = bytes.find("?>");
  const std::string_view declaration = bytes.substr(0, end);
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  at = declaration.find_first_of("\"'", at);
  if (at == std::string_view::npos) return {};
  // The closing quote has to be of the same kind as the opening one: encoding='x' yields x.
  const std::size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return {};
  return std::string(declaration.substr(at + 1, close - at - 1));
}

// Skips past `terminator` from `at`; the text's end when it never comes.
std::size_t After(std::string_view text, std::size_t at, std::string_view terminator) {
  const std::size_t found = text.find(terminator, at);
  // Returning the size makes the caller's next search for '<' find nothing, which ends its scan.
  return found == std::string_view::npos ? text.size() : found + terminator.size();
}

// Whether the elements nest at most kFeedMaxDepth deep. Markup that holds no elements (comments,
// CDATA, declarations, instructions) is stepped over; quoted attribute values may hold '>'.
bool NestsWithinLimit(std::string_view text) {
  int depth = 0;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    // Comments and CDATA are tested before the general declaration case, which would stop at the
    // first '>' inside them.
    if (rest.substr(0, 4) == "<!--") { at = After(text, at + 4, "-->"); continue; }
    if (rest.substr(0, 9) == "<![CDATA[") { at = After(text, at + 9, "]]>"); continue; }
    if (rest.substr(0, 2) == "<?") { at = After(text, at + 2, "?>"); continue; }
    if (rest.substr(0, 2) == "<!") { at = After(text, at + 2, ">"); continue; }
    const bool closing = rest.substr(0, 2) == "</";
    char quote = 0;
    std::size_t end = at + 1;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      if (quote) { if (c == quote) quote = 0; }
      else if (c == '"' || c == '\'') quote = c;
      else if (c == '>') break;
    }
    // An opening tag, a self-closing one inside it and the closing tag give depths 1, 1, 0. A tag
    // cut off by the end of the text counts as opened.
    if (closing) --depth;
    else if (end >= text.size() || text[end - 1] != '/') ++depth;
    if (depth > kFeedMaxDepth) return false;
    at = end;
  }
  return true;
}

std::u16string Wide(const char* text, std::size_t size) { return tw::Utf8ToUtf16(std::string_view(text, size)); }

// Calls itself for child elements; the depth check made before parsing bounds the recursion.
FeedElement ToElement(const Node* node) {
  FeedElement element;
  element.tag = Wide(node->name(), node->name_size());
  for (auto* attribute = node->first_attribute(); attribute; attribute = attribute->next_attribute())
    element.attributes.emplace_back(Wide(attribute->name(), attribute->name_size()),
                                    Wide(attribute->value(), attribute->value_size()));
  std::string text;
  for (const Node* child = node->first_node(); child; child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata)
      text.append(child->value(), child->value_size());
    else if (child->type() == rapidxml::node_element)
      element.children.push_back(ToElement(child));
  }
  // Trimming comes after joining, so a blank between two pieces stays: "a " and a CDATA section
  // "b" give "a b".
  element.value = TrimFeedText(tw::Utf8ToUtf16(text));
  return element;
}

}  // namespace

std::u16string TrimFeedText(const std::u16string& text) {
  const char16_t* blanks = u" \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::u16string::npos) return {};
  // A character that is not blank exists here, so the backward search finds one: for " ab " first
  // is 1, the last is 2 and the length 2.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::u16string AsciiLowerCase(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

std::u16string FeedElement::Attribute(std::u16string_view name) const {
  const std::u16string wanted = AsciiLowerCase(std::u16string(name));
  // The first match wins when several names differ only in case.
  for (const auto& [key, value] : attributes)
    if (AsciiLowerCase(key) == wanted) return value;
  return {};
}

std::u16string DecodeFeedBytes(std::string_view bytes) {
  // The marks are cut off before decoding, so none ends up as a character ahead of the markup.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return tw::Utf8ToUtf16(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return tw::CodePageToWide(1200, bytes.substr(2));
  if (bytes.substr(0, 2) == "\xFE\xFF") return tw::CodePageToWide(1201, bytes.substr(2));
  const UINT declared = CodePageOfCharsetName(DeclaredEncoding(bytes));
  // An unknown or unsupported charset name falls through to detection rather than failing.
  if (declared && tw::IsCodePageSupported(declared)) return tw::CodePageToWide(declared, bytes);
  std::u16string detected = DecodeTextWithDetectedCharset(std::string(bytes));
  if (!detected.empty()) return detected;
  return tw::Utf8ToUtf16(bytes);
}

std::optional<FeedElement> ParseFeedDocument(const std::u16string& text) {
  // RapidXML reads bytes: UTF-8 keeps every character's bytes apart from the markup's.
  // The document ends at its first NUL, as RapidXML reads it; the cut is made on the decoded
  // text, so that a UTF-16 feed keeps its characters.
  std::string buffer = tw::Utf16ToUtf8(std::u16string_view(text).substr(0, text.find(u'\0')));
  if (!NestsWithinLimit(buffer)) return std::nullopt;
  // RapidXML parses in place, so it needs a writable, zero-terminated buffer that lives as long as
  // its nodes are read.
  buffer.push_back('\0');
  rapidxml::xml_document<char> document;
  try {
    document.parse<rapidxml::parse_default>(buffer.data());
  } catch (const rapidxml::parse_error&) {
    return std::nullopt;
  }
  const Node* root = document.first_node();
  while (root && root->type() != rapidxml::node_element) root = root->next_sibling();
  if (!root) return std::nullopt;
  return ToElement(root);
}

}  // namespace site_updates
