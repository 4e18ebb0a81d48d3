#include "web/WebSelection.h"

#include <litehtml/el_text.h>

#include <strings.h>

#include <algorithm>

#include "platform/utf16.h"
#include "web/WebDocumentContainer.h"

namespace tw::web {

void WebSelection::Collect(const litehtml::element::ptr& element, const std::u16string& href) {
  if (!element) return;
  if (dynamic_cast<litehtml::el_text*>(element.get())) {
    std::string text;
    element->get_text(text);
    litehtml::position box = element->get_placement();
    if (!text.empty() && box.width > 0 && box.height > 0) {
      leaves_.push_back(Leaf{box, Utf8ToUtf16(text), element->get_font(), href});
    }
    return;
  }
  std::u16string inner = href;
  const char* tag = element->get_tagName();
  if (tag && strcasecmp(tag, "a") == 0)
    if (const char* link = element->get_attr("href")) inner = Utf8ToUtf16(link);
  for (std::size_t i = 0; i < element->get_children_count(); ++i) Collect(element->get_child(static_cast<int>(i)), inner);
}

void WebSelection::Begin(const litehtml::document::ptr& document, WebDocumentContainer& container, int x, int y) {
  Clear();
  if (!document) return;
  container_ = &container;
  Collect(document->root());
  anchor_ = focus_ = At(x, y);
}

bool WebSelection::Extend(int x, int y) {
  if (leaves_.empty()) return false;
  Position moved = At(x, y);
  if (moved == focus_) return false;
  focus_ = moved;
  return true;
}

void WebSelection::SelectAll(const litehtml::document::ptr& document, WebDocumentContainer& container) {
  Clear();
  if (!document) return;
  container_ = &container;
  Collect(document->root());
  if (leaves_.empty()) return;
  anchor_ = Position{0, 0};
  focus_ = Position{static_cast<int>(leaves_.size()) - 1, static_cast<int>(leaves_.back().text.size())};
}

void WebSelection::Clear() {
  leaves_.clear();
  anchor_ = focus_ = Position{};
  container_ = nullptr;
}

int WebSelection::WidthOf(const Leaf& leaf, int characters) const {
  if (characters <= 0 || !container_) return 0;
  if (characters >= static_cast<int>(leaf.text.size())) return leaf.box.width;
  return container_->text_width(Utf16ToUtf8(leaf.text.substr(0, characters)).c_str(), leaf.font);
}

int WebSelection::OffsetIn(const Leaf& leaf, int x) const {
  int count = static_cast<int>(leaf.text.size());
  for (int i = 0; i < count; ++i) {
    // A character is taken once the point passes its middle.
    int before = WidthOf(leaf, i);
    int after = WidthOf(leaf, i + 1);
    if (leaf.box.x + (before + after) / 2 > x) return i;
  }
  return count;
}

// The leaf on the point's line nearest to it; above every line the start, below them the end.
WebSelection::Position WebSelection::At(int x, int y) const {
  int best = -1;
  int bestDistance = 0;
  for (int i = 0; i < static_cast<int>(leaves_.size()); ++i) {
    const litehtml::position& box = leaves_[i].box;
    if (y < box.y || y >= box.bottom()) continue;
    int distance = x < box.x ? box.x - x : x >= box.right() ? x - box.right() + 1 : 0;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best >= 0) return Position{best, OffsetIn(leaves_[best], x)};
  int last = -1;
  for (int i = 0; i < static_cast<int>(leaves_.size()); ++i) {
    if (leaves_[i].box.y <= y) last = i;
  }
  if (last < 0) return Position{0, 0};
  return Position{last, static_cast<int>(leaves_[last].text.size())};
}

std::u16string WebSelection::Text() const {
  if (Empty()) return {};
  Position from = std::min(anchor_, focus_);
  Position to = std::max(anchor_, focus_);
  std::u16string text;
  for (int i = from.leaf; i <= to.leaf; ++i) {
    const Leaf& leaf = leaves_[i];
    if (i > from.leaf && leaf.box.y >= leaves_[i - 1].box.bottom()) text += u"\r\n";
    int start = i == from.leaf ? from.offset : 0;
    int end = i == to.leaf ? to.offset : static_cast<int>(leaf.text.size());
    if (end > start) text += leaf.text.substr(start, end - start);
  }
  return text;
}

namespace {

std::u16string Escaped(const std::u16string& text, bool attribute) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += attribute ? u"&quot;" : u"\""; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::u16string WebSelection::Markup() const {
  if (Empty()) return {};
  Position from = std::min(anchor_, focus_);
  Position to = std::max(anchor_, focus_);
  std::u16string markup;
  const std::u16string* open = nullptr;  // the href of the A element left open
  auto close = [&] {
    if (open) markup += u"</A>";
    open = nullptr;
  };
  for (int i = from.leaf; i <= to.leaf; ++i) {
    const Leaf& leaf = leaves_[i];
    int start = i == from.leaf ? from.offset : 0;
    int end = i == to.leaf ? to.offset : static_cast<int>(leaf.text.size());
    if (end <= start) continue;
    if (i > from.leaf && leaf.box.y >= leaves_[i - 1].box.bottom()) {
      close();
      markup += u"<BR>";
    }
    if (open && *open != leaf.href) close();
    if (!open && !leaf.href.empty()) {
      markup += u"<A href=\"" + Escaped(leaf.href, true) + u"\">";
      open = &leaf.href;
    }
    markup += Escaped(leaf.text.substr(start, end - start), false);
  }
  close();
  return markup;
}

void WebSelection::Paint(HDC dc, int top) const {
  if (Empty()) return;
  Position from = std::min(anchor_, focus_);
  Position to = std::max(anchor_, focus_);
  for (int i = from.leaf; i <= to.leaf; ++i) {
    const Leaf& leaf = leaves_[i];
    int start = WidthOf(leaf, i == from.leaf ? from.offset : 0);
    int end = i == to.leaf ? WidthOf(leaf, to.offset) : leaf.box.width;
    if (end > start) PatBlt(dc, leaf.box.x + start, leaf.box.y - top, end - start, leaf.box.height, DSTINVERT);
  }
}

}  // namespace tw::web
