/*
 * Keeps the text of a page as a flat list of leaves, each with its box, font and link, and the
 * selection as two positions in that list. Begin, SelectAll and Find clear the list and build it
 * anew from the document; Extend only moves the focus, so it needs a Begin before it. The readers
 * put anchor and focus in order first, since a drag may run backward. The boxes are a snapshot and
 * the container a plain pointer: after a new layout, or before the container goes, the selection
 * has to be cleared or rebuilt.
 */
#include "web/WebSelection.h"

#include <litehtml/el_text.h>

#include <strings.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/utf16.h"
#include "web/WebDocumentContainer.h"
#include "web/WebFrameElement.h"

namespace tw::web {

void WebSelection::Collect(const litehtml::element::ptr& element, const std::u16string& href, bool intoFrames) {
  if (!element) return;
  auto* frame = intoFrames ? dynamic_cast<WebFrameElement*>(element.get()) : nullptr;
  if (frame && frame->document()) {
    // The frame's document is drawn at its box's corner and cut to its box.
    const litehtml::position box = element->get_placement();
    const std::size_t first = leaves_.size();
    Collect(frame->document()->root(), {}, true);
    // Only the leaves added by this frame are moved: text at (5, 10) in a frame placed at (100,
    // 200) ends at (105, 210). Nested frames add up, as each level shifts what the level below has
    // already shifted.
    for (std::size_t i = first; i < leaves_.size(); ++i) {
      leaves_[i].box.x += box.x;
      leaves_[i].box.y += box.y;
    }
    leaves_.erase(std::remove_if(leaves_.begin() + std::ptrdiff_t(first), leaves_.end(),
                                 [&box](const Leaf& leaf) { return !leaf.box.does_intersect(&box); }),
                  leaves_.end());
    return;
  }
  if (dynamic_cast<litehtml::el_text*>(element.get())) {
    std::string text;
    element->get_text(text);
    litehtml::position box = element->get_placement();
    // A leaf without area could be neither hit nor painted.
    if (!text.empty() && box.width > 0 && box.height > 0) {
      leaves_.push_back(Leaf{box, Utf8ToUtf16(text), element->get_font(), href});
    }
    return;
  }
  std::u16string inner = href;
  const char* tag = element->get_tagName();
  // The nearest A with an href wins; one without keeps the link around it.
  if (tag && strcasecmp(tag, "a") == 0)
    if (const char* link = element->get_attr("href")) inner = Utf8ToUtf16(link);
  for (std::size_t i = 0; i < element->get_children_count(); ++i)
    Collect(element->get_child(static_cast<int>(i)), inner, intoFrames);
}

void WebSelection::Begin(const litehtml::document::ptr& document, WebDocumentContainer& container, int x, int y) {
  Clear();
  if (!document) return;
  container_ = &container;
  Collect(document->root());
  // Equal ends mean an empty selection until Extend moves the focus.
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
  // Offsets are the gaps between characters, from 0 to the text's length, so the end lies one past
  // the last character.
  focus_ = Position{static_cast<int>(leaves_.size()) - 1, static_cast<int>(leaves_.back().text.size())};
}

namespace {

// A bookmark names the hit's place in the page's run of text: its first character's index.
std::u16string BookmarkOf(std::size_t index) { return Utf8ToUtf16(std::to_string(index)); }
std::optional<std::size_t> IndexOfBookmark(const std::u16string& bookmark) {
  // Eighteen digits stay below 10^18, which a 64-bit size_t holds, so the sum below cannot
  // overflow. A bookmark that is no such number counts as none.
  if (bookmark.empty() || bookmark.size() > 18) return std::nullopt;
  std::size_t index = 0;
  for (char16_t c : bookmark) {
    if (c < u'0' || c > u'9') return std::nullopt;
    index = index * 10 + (c - u'0');
  }
  return index;
}

}  // namespace

bool WebSelection::Find(const litehtml::document::ptr& document, WebDocumentContainer& container,
                        const std::u16string& text, bool forward, std::u16string* bookmark, int* top) {
  Clear();
  if (!document || text.empty()) return false;
  container_ = &container;
  Collect(document->root(), {}, true);
  // The page's text as one run, each character with its place; a line feed (placed at the end
  // of the line's last leaf) keeps a word at a line's end apart from the next line's first.
  std::u16string run;
  std::vector<Position> places;
  for (int i = 0; i < static_cast<int>(leaves_.size()); ++i) {
    const Leaf& leaf = leaves_[i];
    // A leaf that starts at or below the bottom of the one before it begins a new line: after a
    // box at 10 of height 16, that is from 26 on. Both lists grow together, so an index in the run
    // is also the index of its place.
    if (i > 0 && leaf.box.y >= leaves_[i - 1].box.y + leaves_[i - 1].box.height) {
      run += u'\n';
      places.push_back(Position{i - 1, static_cast<int>(leaves_[i - 1].text.size())});
    }
    for (int c = 0; c < static_cast<int>(leaf.text.size()); ++c) {
      run += leaf.text[c];
      places.push_back(Position{i, c});
    }
  }
  // Indexes found in the lowered text are used in `places`, so lowering has to keep the number of
  // characters.
  const std::u16string haystack = WideLower(run), needle = WideLower(text);
  const std::optional<std::size_t> after = bookmark ? IndexOfBookmark(*bookmark) : std::nullopt;
  std::size_t found = std::u16string::npos;
  // Forward starts one past the bookmark, so overlapping hits count: "aa" in "aaa" is found at 0
  // and then at 1. Backward takes hits that start before the bookmark; at 0 there are none, and
  // without that test 0 - 1 would wrap round and search from the end.
  if (forward) {
    found = haystack.find(needle, after ? *after + 1 : 0);
  } else if (!after || *after > 0) {
    found = haystack.rfind(needle, after ? *after - 1 : std::u16string::npos);
  }
  if (found == std::u16string::npos) {
    Clear();
    return false;
  }
  anchor_ = places[found];
  // The end is taken from the last matched character, not from the one after it, which may lie in
  // another leaf or not exist.
  const Position last = places[found + needle.size() - 1];
  focus_ = Position{last.leaf, last.offset + 1};
  if (bookmark) *bookmark = BookmarkOf(found);
  if (top) *top = leaves_[anchor_.leaf].box.y;
  return true;
}

void WebSelection::Clear() {
  leaves_.clear();
  anchor_ = focus_ = Position{};
  container_ = nullptr;
}

int WebSelection::WidthOf(const Leaf& leaf, int characters) const {
  if (characters <= 0 || !container_) return 0;
  // The whole leaf takes its box's width instead of a measurement, so a full selection ends
  // exactly at the box's edge.
  if (characters >= static_cast<int>(leaf.text.size())) return leaf.box.width;
  return container_->text_width(Utf16ToUtf8(leaf.text.substr(0, characters)).c_str(), leaf.font);
}

int WebSelection::OffsetIn(const Leaf& leaf, int x) const {
  int count = static_cast<int>(leaf.text.size());
  for (int i = 0; i < count; ++i) {
    // A character is taken once the point passes its middle.
    int before = WidthOf(leaf, i);
    int after = WidthOf(leaf, i + 1);
    // With a leaf at 100 and a first character 10 wide, the middle is 105: x = 104 gives offset 0,
    // x = 105 gives 1.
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
    // Zero inside the box. The right edge is already outside, hence the + 1: with a right edge of
    // 50, x = 50 is 1 away.
    int distance = x < box.x ? box.x - x : x >= box.right() ? x - box.right() + 1 : 0;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best >= 0) return Position{best, OffsetIn(leaves_[best], x)};
  // No line holds the point: the last leaf in reading order that starts at or above it is taken,
  // at its end, so a point between two lines gives the end of the upper one.
  int last = -1;
  for (int i = 0; i < static_cast<int>(leaves_.size()); ++i) {
    if (leaves_[i].box.y <= y) last = i;
  }
  if (last < 0) return Position{0, 0};
  return Position{last, static_cast<int>(leaves_[last].text.size())};
}

bool WebSelection::Contains(int x, int y) const {
  if (Empty()) return false;
  const Position first = std::min(anchor_, focus_);
  const Position last = std::max(anchor_, focus_);
  for (int i = first.leaf; i <= last.leaf && i < static_cast<int>(leaves_.size()); ++i) {
    const litehtml::position& box = leaves_[i].box;
    if (x < box.x || x >= box.right() || y < box.y || y >= box.bottom()) continue;
    const int offset = OffsetIn(leaves_[i], x);
    const Position at{i, offset};
    // The range is half open: the offset at which the selection ends no longer belongs to it.
    if (!(at < first) && at < last) return true;
  }
  return false;
}

std::u16string WebSelection::Text() const {
  if (Empty()) return {};
  Position from = std::min(anchor_, focus_);
  Position to = std::max(anchor_, focus_);
  std::u16string text;
  for (int i = from.leaf; i <= to.leaf; ++i) {
    const Leaf& leaf = leaves_[i];
    if (i > from.leaf && leaf.box.y >= leaves_[i - 1].box.bottom()) text += u"\r\n";
    // From {0, 3} to {2, 4} this takes leaf 0 from its fourth character, leaf 1 whole and the
    // first four characters of leaf 2.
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
  // Points into a leaf, which stays valid because the list does not change here.
  const std::u16string* open = nullptr;  // the href of the A element left open
  auto close = [&] {
    if (open) markup += u"</A>";
    open = nullptr;
  };
  for (int i = from.leaf; i <= to.leaf; ++i) {
    const Leaf& leaf = leaves_[i];
    int start = i == from.leaf ? from.offset : 0;
    int end = i == to.leaf ? to.offset : static_cast<int>(leaf.text.size());
    // Skipped before a break is written, so a selection that ends at the start of a line adds no
    // empty line.
    if (end <= start) continue;
    if (i > from.leaf && leaf.box.y >= leaves_[i - 1].box.bottom()) {
      close();
      markup += u"<BR>";
    }
    // Neighbouring leaves with the same href share one A element, while a line break closes it, so
    // a link over two lines is written as two elements.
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
    // Inverting twice restores the pixels, so this has to run once over each fresh drawing of the
    // page.
    if (end > start) PatBlt(dc, leaf.box.x + start, leaf.box.y - top, end - start, leaf.box.height, DSTINVERT);
  }
}

}  // namespace tw::web
