/*
 * Turns a litehtml subtree back into markup or plain text by walking it. OuterHtml writes one node
 * and asks InnerHtml for what lies inside, and InnerHtml joins the OuterHtml of the children, so
 * the two call each other down to the text nodes. InnerText takes a walk of its own through
 * AppendText, which adds to one shared string so that a block can see whether a line break already
 * stands before it. Nothing is cached: a call reads the tree as it is at that moment.
 */
#include "web/WebMarkup.h"

#include <litehtml/el_comment.h>
#include <litehtml/el_text.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "web/WebRawTextElement.h"

namespace tw::web {

namespace {

// litehtml keeps an element's attributes in a protected map and answers them one by name;
// markup needs them all. A member pointer named through a derived class reads it.
struct AttributesOf : litehtml::html_tag {
  // Null for an element that is no html_tag, so callers test it. The pointer leads into the
  // element's own map: what is erased through it is gone from the element.
  static litehtml::string_map* Of(const litehtml::element::ptr& element) {
    auto* tag = dynamic_cast<litehtml::html_tag*>(element.get());
    return tag ? &(tag->*(&AttributesOf::m_attrs)) : nullptr;
  }
};

bool IsVoidTag(const std::string& tag) {
  static const std::set<std::string> kVoid = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                              "link", "meta", "param", "source", "track", "wbr"};
  return kVoid.count(tag) != 0;
}

std::string Escaped(const std::string& text, bool attribute) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default: out += c;
    }
  }
  return out;
}

std::string Lower(std::string text) {
  // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, for which
  // it is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsText(const litehtml::element::ptr& element) { return dynamic_cast<litehtml::el_text*>(element.get()); }

void AppendText(const litehtml::element::ptr& element, std::string* out) {
  if (IsText(element)) {
    std::string text;
    element->get_text(text);
    *out += text;
    return;
  }
  if (element->is_break()) {
    *out += "\r\n";
    return;
  }
  const char* tag = element->get_tagName();
  if (tag && (strcasecmp(tag, "script") == 0 || strcasecmp(tag, "style") == 0)) return;
  bool block = element->get_display() == litehtml::display_block || element->get_display() == litehtml::display_list_item;
  // A block breaks the line only when text stands before it that has not ended one already, so
  // nested or adjoining blocks give one break: a block "a" followed by a block "b" reads as a,
  // break, b.
  if (block && !out->empty() && out->back() != '\n') *out += "\r\n";
  for (std::size_t i = 0; i < element->get_children_count(); ++i) AppendText(element->get_child(static_cast<int>(i)), out);
  if (block && !out->empty() && out->back() != '\n') *out += "\r\n";
}

}  // namespace

std::string InnerHtml(const litehtml::element::ptr& element) {
  // The children are not walked here, since OuterHtml would escape their text.
  if (const auto* raw = dynamic_cast<const RawTextElement*>(element.get())) return raw->RawText();
  std::string out;
  for (std::size_t i = 0; element && i < element->get_children_count(); ++i) {
    out += OuterHtml(element->get_child(static_cast<int>(i)));
  }
  return out;
}

std::string OuterHtml(const litehtml::element::ptr& element) {
  if (!element || dynamic_cast<litehtml::el_comment*>(element.get())) return {};
  if (IsText(element)) {
    std::string text;
    element->get_text(text);
    return Escaped(text, false);
  }
  std::string tag = Lower(element->get_tagName() ? element->get_tagName() : "");
  if (tag.empty()) return InnerHtml(element);
  std::string out = "<" + tag;
  auto addAttributes = [&out](const litehtml::string_map& attributes) {
    for (const auto& [name, value] : attributes) out += " " + name + "=\"" + Escaped(value, true) + "\"";
  };
  // A script's or style sheet's text goes back as written: escaping would change what it says.
  if (const auto* raw = dynamic_cast<const RawTextElement*>(element.get())) {
    addAttributes(raw->Attributes());
    return out + ">" + raw->RawText() + "</" + tag + ">";
  }
  if (const litehtml::string_map* attributes = AttributesOf::Of(element)) addAttributes(*attributes);
  out += ">";
  if (IsVoidTag(tag)) return out;
  return out + InnerHtml(element) + "</" + tag + ">";
}

std::string InnerText(const litehtml::element::ptr& element) {
  std::string out;
  for (std::size_t i = 0; element && i < element->get_children_count(); ++i) {
    AppendText(element->get_child(static_cast<int>(i)), &out);
  }
  // Blocks at the ends give no line break of their own.
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  // Leading breaks go the same way. At the end of the string the comparison sees an empty piece
  // and fails, so the loop cannot run past it.
  std::size_t start = 0;
  while (out.compare(start, 2, "\r\n") == 0) start += 2;
  return out.substr(start);
}

bool RemoveAttribute(const litehtml::element::ptr& element, const std::string& name) {
  litehtml::string_map* attributes = AttributesOf::Of(element);
  return attributes && attributes->erase(name) > 0;
}

}  // namespace tw::web
