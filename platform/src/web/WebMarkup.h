// The page's markup and text of an element, read from litehtml's tree: what innerHTML,
// outerHTML and innerText answer.
#pragma once

#include <litehtml/litehtml.h>

#include <string>

namespace tw::web {

// The element with its attributes and children as markup, escaped; comments left out.
std::string OuterHtml(const litehtml::element::ptr& element);
std::string InnerHtml(const litehtml::element::ptr& element);
// The text it shows: line breaks as "\r\n" between blocks and at <br>, scripts and styles left
// out, none at the ends.
std::string InnerText(const litehtml::element::ptr& element);
// Takes the attribute off the element; false when it had none.
bool RemoveAttribute(const litehtml::element::ptr& element, const std::string& name);

}  // namespace tw::web
