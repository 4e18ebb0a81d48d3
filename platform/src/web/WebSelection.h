// The selection of a page: two positions in its text leaves (the leaf in reading order and the
// character within it), made by dragging with the left button or by Select All, painted
// inverted over the page's drawing and copied as text.
#pragma once

#include <litehtml/litehtml.h>

#include <string>
#include <vector>

#include "platform/gdi.h"

namespace tw::web {

class WebDocumentContainer;

class WebSelection {
 public:
  // Starts at the point (page coordinates) with nothing selected yet.
  void Begin(const litehtml::document::ptr& document, WebDocumentContainer& container, int x, int y);
  // Moves the end to the point; false when nothing changed.
  bool Extend(int x, int y);
  void SelectAll(const litehtml::document::ptr& document, WebDocumentContainer& container);
  void Clear();
  // Selects the next place after `*bookmark` (forward; from the top without one) or the last
  // one before it (backward) whose text is `text` without regard to case, the page's text read
  // as one run with its lines apart; on a hit `*bookmark` names the place and `*top` is its top
  // (page coordinates). The text the page's frames show counts, each frame's in its place. False
  // when there is none: nothing is selected then.
  bool Find(const litehtml::document::ptr& document, WebDocumentContainer& container, const std::u16string& text,
            bool forward, std::u16string* bookmark, int* top);
  bool Empty() const { return leaves_.empty() || anchor_ == focus_; }
  // Whether the point (page coordinates) lies on selected text.
  bool Contains(int x, int y) const;
  // The selected text, lines apart by "\r\n".
  std::u16string Text() const;
  // The selected text as markup: escaped, lines apart by "<BR>", and each part that a link holds
  // inside an A element with the link's href as the page wrote it.
  std::u16string Markup() const;
  // Inverts the selected parts; `top` is the page's scroll offset.
  void Paint(HDC dc, int top) const;

 private:
  struct Leaf {
    litehtml::position box;  // page coordinates
    std::u16string text;
    litehtml::uint_ptr font = 0;
    std::u16string href;  // of the link the text lies in; empty outside links
  };
  struct Position {
    int leaf = 0;
    int offset = 0;
    bool operator==(const Position& other) const { return leaf == other.leaf && offset == other.offset; }
    bool operator<(const Position& other) const {
      return leaf != other.leaf ? leaf < other.leaf : offset < other.offset;
    }
  };
  // The text leaves below the element in reading order; with `intoFrames` also those of the
  // documents its frames show, placed where the frames show them.
  void Collect(const litehtml::element::ptr& element, const std::u16string& href = {}, bool intoFrames = false);
  Position At(int x, int y) const;
  int OffsetIn(const Leaf& leaf, int x) const;
  int WidthOf(const Leaf& leaf, int characters) const;

  WebDocumentContainer* container_ = nullptr;
  std::vector<Leaf> leaves_;
  Position anchor_;
  Position focus_;
};

}  // namespace tw::web
