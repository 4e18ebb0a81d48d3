/*
 * Turns INPUT, SELECT and TEXTAREA tags into elements that hold their own state and paint
 * themselves with GDI. MakeFormControl picks the kind from the tag and type; parsing then fills in
 * the size, the first text and the checked state, while a select's options wait until something
 * asks for them. Clicks go through FormControlClickedAt to ToggleFormControl or PlaceCaretAt, keys
 * through TypeCharacter and EditKey, and StateOf makes the snapshot of the result. Caret, text and
 * scroll offsets are shared by editing and drawing: the editing methods keep the caret within 0
 * and the text's length, and drawing relies on it.
 */
#include "web/WebFormControl.h"

#include <strings.h>

#include <algorithm>

#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace tw::web {

namespace {

constexpr int kBoxSize = 13;
constexpr int kFieldHeight = 20;
constexpr int kFieldPadding = 3;
constexpr int kLineHeight = 16;  // a TEXTAREA's lines
constexpr int kArrowWidth = 16;
// The width in pixels of a one-line field whose "size" is missing, zero or not a number.
constexpr int kDefaultFieldWidth = 150;
// Shown once for each UTF-16 unit of a password, so that a caret index into the text is also one
// into the marks.
constexpr char16_t kPasswordMark = u'\u25CF';

// A missing attribute and an empty one both give an empty string; callers that must tell them
// apart test get_attr for null first.
std::u16string AttributeText(const litehtml::element& element, const char* name) {
  const char* value = element.get_attr(name);
  return value ? Utf8ToUtf16(value) : std::u16string();
}

// The element is taken before its children, which gives document order. FormControlClickedAt
// depends on that when it picks the first control held in a label.
void Collect(const litehtml::element::ptr& element, std::vector<std::shared_ptr<WebFormControl>>& found) {
  if (!element) return;
  if (auto control = std::dynamic_pointer_cast<WebFormControl>(element)) found.push_back(control);
  for (size_t i = 0; i < element->get_children_count(); ++i) Collect(element->get_child(int(i)), found);
}

bool IsTag(const litehtml::element::ptr& element, const char* tag) {
  const char* name = element ? element->get_tagName() : nullptr;
  return name && strcasecmp(name, tag) == 0;
}

// Strips the white space that markup leaves around an option's label; runs inside the text stay,
// and a text of white space alone becomes empty.
std::u16string Trimmed(const std::u16string& text) {
  const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  size_t begin = 0, end = text.size();
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The types an INPUT is typed into; an unknown type is a text field, as browsers show it.
bool IsTextType(const char* type) {
  // A missing type and type="" both count as text.
  if (!type || !*type) return true;
  for (const char* kind : {"text", "number", "password", "search", "email", "url", "tel"})
    if (strcasecmp(type, kind) == 0) return true;
  for (const char* other : {"checkbox", "radio", "hidden", "submit", "button", "reset", "image", "file"})
    if (strcasecmp(type, other) == 0) return false;
  // A type in neither list, "date" for one, is typed into like plain text.
  return true;
}

// Appends to one flat list, going down into option groups, so an index counts across groups: after
// a group of two options, the next option outside it has index 2. A group's own label is no
// choice.
void CollectChoices(const litehtml::element::ptr& element, std::vector<WebFormControl::Choice>& choices, int& selected) {
  for (size_t i = 0; i < element->get_children_count(); ++i) {
    litehtml::element::ptr child = element->get_child(int(i));
    if (IsTag(child, "optgroup")) {
      CollectChoices(child, choices, selected);
      continue;
    }
    if (!IsTag(child, "option")) continue;
    litehtml::tstring text;
    child->get_text(text);
    WebFormControl::Choice choice;
    choice.text = Trimmed(Utf8ToUtf16(text));
    // Without a value attribute the option's trimmed text is its value; value="" is present and so
    // stays empty.
    choice.value = child->get_attr("value") ? AttributeText(*child, "value") : choice.text;
    // The first option marked as selected wins. The index is taken before the push, when the
    // list's size is still the place this option will get.
    if (child->get_attr("selected") && selected < 0) selected = int(choices.size());
    choices.push_back(std::move(choice));
  }
}

}  // namespace

WebFormControl::WebFormControl(const std::shared_ptr<litehtml::document>& page, Kind kind, bool multiLine)
    : litehtml::html_tag(page), kind_(kind), multiLine_(multiLine) {}

// A TEXTAREA's text grows with each child appended, and the caret goes to its end. A child added
// after the user has typed would add its text behind what was typed.
bool WebFormControl::appendChild(const litehtml::element::ptr& child) {
  if (!multiLine_) return litehtml::html_tag::appendChild(child);
  litehtml::tstring text;
  if (child) child->get_text(text);
  text_ += Utf8ToUtf16(text);
  caret_ = text_.size();
  // The content stays in the document (its markup and default value) but is never drawn.
  return litehtml::html_tag::appendChild(child);
}

void WebFormControl::draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip,
                                   litehtml::draw_flag flag, int zindex) {
  if (!multiLine_) litehtml::html_tag::draw_children(hdc, x, y, clip, flag, zindex);
}

void WebFormControl::parse_attributes() {
  // These properties, and the sizes below, go into the style before the base class handles the
  // element.
  m_style.add_property("display", "inline-block", nullptr, false, this);
  m_style.add_property("vertical-align", "middle", nullptr, false, this);
  if (IsBox()) {
    checked_ = get_attr("checked") != nullptr;
    const std::string size = std::to_string(kBoxSize) + "px";
    m_style.add_property("width", size.c_str(), nullptr, false, this);
    m_style.add_property("height", size.c_str(), nullptr, false, this);
    m_style.add_property("margin", "3px 3px 0 4px", nullptr, false, this);
  } else if (multiLine_) {
    const char* rows = get_attr("rows");
    const char* cols = get_attr("cols");
    // Missing, zero, negative or unreadable counts fall back to 2 rows and 20 columns, which makes
    // a box of 2 * 16 + 6 = 38 by 20 * 7 + 6 = 146 pixels.
    const int lines = rows && atoi(rows) > 0 ? atoi(rows) : 2;
    const int characters = cols && atoi(cols) > 0 ? atoi(cols) : 20;
    m_style.add_property("height", (std::to_string(lines * kLineHeight + 2 * kFieldPadding) + "px").c_str(), nullptr,
                         false, this);
    m_style.add_property("width", (std::to_string(characters * 7 + 2 * kFieldPadding) + "px").c_str(), nullptr, false,
                         this);
    m_style.add_property("margin", "1px 3px", nullptr, false, this);
  } else {
    m_style.add_property("height", (std::to_string(kFieldHeight) + "px").c_str(), nullptr, false, this);
    m_style.add_property("margin", "1px 3px", nullptr, false, this);
  }
  if (kind_ == Kind::Text && !multiLine_) {
    text_ = AttributeText(*this, "value");
    caret_ = text_.size();
    const char* size = get_attr("size");
    const int characters = size ? atoi(size) : 0;
    // A character is reckoned as 7 pixels whatever the font: size="10" gives 10 * 7 + 6 = 76
    // pixels.
    const int width = characters > 0 ? characters * 7 + 2 * kFieldPadding : kDefaultFieldWidth;
    m_style.add_property("width", (std::to_string(width) + "px").c_str(), nullptr, false, this);
  }
  litehtml::html_tag::parse_attributes();
}

void WebFormControl::parse_styles(bool is_reparse) {
  // A select is as wide as its longest option, unless the page says how wide.
  if (kind_ == Kind::Select && !m_style.get_property("width")) {
    // Widths are estimated, not measured: 13 pixels for characters from U+2E80 up, where the wide
    // East Asian scripts are, and 7 for others. Ten Latin letters give 70 + 16 + 6 = 92 pixels;
    // "Yes" would give 43 and is raised to 48. Asking for the choices here also reads them for
    // good, so the OPTION children must be in place by now.
    int widest = 0;
    for (const Choice& choice : Choices()) {
      int width = 0;
      for (char16_t c : choice.text) width += c >= 0x2E80 ? 13 : 7;
      widest = std::max(widest, width);
    }
    const int width = std::max(widest + kArrowWidth + 2 * kFieldPadding, 48);
    m_style.add_property("width", (std::to_string(width) + "px").c_str(), nullptr, false, this);
  }
  litehtml::html_tag::parse_styles(is_reparse);
}

// The mark is cleared on gaining the focus and kept on losing it, so Edited still answers for the
// last visit after the field is left.
void WebFormControl::SetFocused(bool focused) {
  focused_ = focused;
  if (focused) edited_ = false;
}

// The old caret could lie past a shorter text, so it moves to the new end. Edited is left alone:
// text set this way does not count as the user's typing.
void WebFormControl::SetText(std::u16string text) {
  text_ = std::move(text);
  caret_ = text_.size();
}

// Enter may come as a carriage return; it is stored as a line feed, the one character the line
// functions split at. Other control characters, Tab among them, are refused and leave the text as
// it was.
bool WebFormControl::TypeCharacter(char16_t character) {
  if (multiLine_ && character == u'\r') character = u'\n';
  const bool lineBreak = multiLine_ && character == u'\n';
  if (kind_ != Kind::Text || ((character < 0x20 || character == 0x7F) && !lineBreak)) return false;
  text_.insert(caret_++, 1, character);
  edited_ = true;
  return true;
}

// True means the key belongs to the field, even when it had nothing to do, as Backspace at the
// start; the edited mark is set just where a character really goes.
bool WebFormControl::EditKey(unsigned key) {
  if (kind_ != Kind::Text) return false;
  switch (key) {
    case VK_LEFT: caret_ = caret_ > 0 ? caret_ - 1 : 0; return true;
    case VK_RIGHT: caret_ = std::min(caret_ + 1, text_.size()); return true;
    // The cast to void gives both arms of the conditional the same type, as CaretToLineEdge
    // returns nothing.
    case VK_HOME: multiLine_ ? CaretToLineEdge(false) : void(caret_ = 0); return true;
    case VK_END: multiLine_ ? CaretToLineEdge(true) : void(caret_ = text_.size()); return true;
    case VK_UP:
    case VK_DOWN:
      // A one-line field has no use for Up and Down and hands them back to the caller.
      if (!multiLine_) return false;
      CaretToLine(key == VK_DOWN ? 1 : -1);
      return true;
    case VK_BACK:
      if (caret_ > 0) {
        text_.erase(--caret_, 1);
        edited_ = true;
      }
      return true;
    case VK_DELETE:
      if (caret_ < text_.size()) {
        text_.erase(caret_, 1);
        edited_ = true;
      }
      return true;
    default: return false;
  }
}

namespace {

// Where the line holding the index begins.
size_t LineStart(const std::u16string& text, size_t at) {
  // An index on a line feed belongs to the line it ends, so the search starts one before it; at 0
  // there is nothing before, and at - 1 would wrap around. In "abc\nde" index 3 gives 0 and index
  // 4 gives 4.
  if (at == 0) return 0;
  const size_t previous = text.rfind(u'\n', at - 1);
  return previous == std::u16string::npos ? 0 : previous + 1;
}

// With no line feed ahead find returns npos, the largest size_t, and the minimum turns that into
// the text's length.
size_t LineEnd(const std::u16string& text, size_t at) { return std::min(text.find(u'\n', at), text.size()); }

}  // namespace

void WebFormControl::CaretToLineEdge(bool end) { caret_ = end ? LineEnd(text_, caret_) : LineStart(text_, caret_); }

// Keeps the column, cut to the length of the line reached. In "abc\nde", Down from index 3 aims at
// 4 + 3 = 7 and stops at 6; Up from index 5 lands on 1. On the first or last line the caret stays
// put. The column is not remembered, so passing through a short line loses it.
void WebFormControl::CaretToLine(int step) {
  const size_t start = LineStart(text_, caret_);
  size_t target;
  if (step > 0) {
    const size_t end = LineEnd(text_, caret_);
    if (end == text_.size()) return;
    target = end + 1;
  } else {
    if (start == 0) return;
    // The index start - 1 is the line feed that ends the line above.
    target = LineStart(text_, start - 1);
  }
  caret_ = std::min(target + (caret_ - start), LineEnd(text_, target));
}

int WebFormControl::TextWidth(const std::u16string& text) {
  litehtml::document::ptr page = get_document();
  if (text.empty() || !page || !page->container()) return 0;
  return page->container()->text_width(Utf16ToUtf8(text).c_str(), get_font());
}

void WebFormControl::PlaceCaretAt(int pageX) {
  // A TEXTAREA keeps its caret where it was; the keys move it.
  if (kind_ != Kind::Text || multiLine_) return;
  const litehtml::position box = get_placement();
  // Turns the page coordinate into one along the whole text, including the part scrolled out at
  // the left.
  const int at = pageX - box.x - kFieldPadding + scroll_;
  // The end is the answer when the click lies past the middle of the last character.
  caret_ = text_.size();
  const bool hidden = get_attr("type") && strcasecmp(get_attr("type"), "password") == 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    // Passwords are measured as the marks that are drawn, since the real characters would have
    // other widths.
    const std::u16string before = hidden ? std::u16string(i, kPasswordMark) : text_.substr(0, i);
    const std::u16string through = hidden ? std::u16string(i + 1, kPasswordMark) : text_.substr(0, i + 1);
    // The caret goes before the first character whose middle lies right of the click. With a
    // character from 14 to 21 the middle is 17: a click at 16 puts the caret before it, one at 17
    // moves on to the next.
    if (at < (TextWidth(before) + TextWidth(through)) / 2) {
      caret_ = i;
      break;
    }
  }
}

// Reads the options once; children added later are not seen. With none marked as selected the
// first is chosen, and -1 is left for an empty list. As shared_from_this is used, the control must
// be owned by a shared_ptr, as MakeFormControl's are.
void WebFormControl::ReadChoices() {
  if (choicesRead_) return;
  choicesRead_ = true;
  int selected = -1;
  CollectChoices(shared_from_this(), choices_, selected);
  selected_ = selected >= 0 ? selected : (choices_.empty() ? -1 : 0);
}

const std::vector<WebFormControl::Choice>& WebFormControl::Choices() {
  ReadChoices();
  return choices_;
}

int WebFormControl::SelectedIndex() {
  ReadChoices();
  return selected_;
}

bool WebFormControl::SetSelectedIndex(int index) {
  // The options are read before the choice is stored; a first read coming later would put the
  // markup's default over it.
  ReadChoices();
  // -1 is accepted and clears the choice.
  if (index < -1 || index >= int(choices_.size())) return false;
  selected_ = index;
  return true;
}

bool WebFormControl::ChooseValue(const std::u16string& value) {
  ReadChoices();
  // Where options share a value the first is chosen; no match leaves the choice as it was.
  for (size_t i = 0; i < choices_.size(); ++i) {
    if (choices_[i].value != value) continue;
    selected_ = int(i);
    return true;
  }
  return false;
}

void WebFormControl::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  litehtml::position box = m_pos;
  box.x += x;
  box.y += y;
  if (clip && !box.does_intersect(clip)) return;
  HDC dc = reinterpret_cast<HDC>(hdc);
  // The drawing below selects objects and narrows the clip; restoring the DC undoes both for
  // whatever is painted next.
  const int saved = SaveDC(dc);
  if (IsBox()) {
    DrawBox(dc, box);
  } else {
    DrawField(dc, box);
  }
  RestoreDC(dc, saved);
}

void WebFormControl::DrawBox(HDC dc, const litehtml::position& box) {
  const COLORREF frame = Disabled() ? RGB(0xA0, 0xA0, 0xA0) : RGB(0x33, 0x33, 0x33);
  HPEN pen = CreatePen(PS_SOLID, 1, focused_ ? RGB(0x1A, 0x5F, 0xB4) : frame);
  HBRUSH fill = CreateSolidBrush(Disabled() ? RGB(0xF0, 0xF0, 0xF0) : RGB(0xFF, 0xFF, 0xFF));
  HBRUSH mark = CreateSolidBrush(frame);
  HPEN markPen = CreatePen(PS_SOLID, 2, frame);
  SelectObject(dc, pen);
  SelectObject(dc, fill);
  if (IsRadio()) {
    Ellipse(dc, box.x, box.y, box.right(), box.bottom());
  } else {
    Rectangle(dc, box.x, box.y, box.right(), box.bottom());
  }
  if (checked_ && IsRadio()) {
    SelectObject(dc, mark);
    // Inset by 3 on each side, the dot is 7 pixels wide in a 13-pixel circle.
    Ellipse(dc, box.x + 3, box.y + 3, box.right() - 3, box.bottom() - 3);
  } else if (checked_) {
    SelectObject(dc, markPen);
    // In a 13-pixel box at the origin the tick runs from (3, 6) down to (5, 9) and up to (10, 3).
    MoveToEx(dc, box.x + 3, box.y + box.height / 2, nullptr);
    LineTo(dc, box.x + box.width / 2 - 1, box.bottom() - 4);
    LineTo(dc, box.right() - 3, box.y + 3);
  }
  // Let the DC give the objects back before they go.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(fill);
  DeleteObject(mark);
  DeleteObject(markPen);
}

void WebFormControl::DrawField(HDC dc, const litehtml::position& box) {
  const COLORREF frameColour = focused_ ? RGB(0x1A, 0x5F, 0xB4) : RGB(0x7A, 0x7A, 0x7A);
  HPEN frame = CreatePen(PS_SOLID, 1, frameColour);
  HBRUSH fill = CreateSolidBrush(Disabled() ? RGB(0xF0, 0xF0, 0xF0) : RGB(0xFF, 0xFF, 0xFF));
  SelectObject(dc, frame);
  SelectObject(dc, fill);
  Rectangle(dc, box.x, box.y, box.right(), box.bottom());
  const bool select = kind_ == Kind::Select;
  if (select) {
    HBRUSH arrow = CreateSolidBrush(RGB(0x44, 0x44, 0x44));
    SelectObject(dc, arrow);
    // Without a pen the triangle is its fill alone, with no outline around it.
    SelectObject(dc, GetStockObject(NULL_PEN));
    const int middleX = box.right() - kArrowWidth / 2 - 1, middleY = box.y + box.height / 2;
    POINT points[3] = {{middleX - 4, middleY - 2}, {middleX + 4, middleY - 2}, {middleX, middleY + 3}};
    Polygon(dc, points, 3);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(arrow);
  }
  // The pen and brush are released before the returns below, so none of those paths leaks them.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(frame);
  DeleteObject(fill);

  if (multiLine_) return DrawLines(dc, box);
  const int left = box.x + kFieldPadding;
  const int inner = std::max(box.width - 2 * kFieldPadding - (select ? kArrowWidth : 0), 1);
  // Clips to the inside of the frame, and for a select also short of the arrow: a text field 150
  // wide has an inner width of 144 and a right edge at 149, a select of that width one at 133.
  IntersectClipRect(dc, box.x + 1, box.y + 1, box.x + 1 + inner + 2 * kFieldPadding - 2, box.bottom() - 1);
  std::u16string shown;
  if (select) {
    // This call comes first because it fills choices_, which is indexed directly on the next line.
    const int index = SelectedIndex();
    if (index >= 0) shown = choices_[index].text;
  } else {
    const bool hidden = get_attr("type") && strcasecmp(get_attr("type"), "password") == 0;
    shown = hidden ? std::u16string(text_.size(), kPasswordMark) : text_;
  }
  // Measured before the placeholder takes the place of an empty text, so the caret then stands at
  // the left. substr throws for a start or caret past the end only in the sense of the start, so
  // the caret's own bound is kept by the editing methods.
  const int caretX = select ? 0 : TextWidth(shown.substr(0, caret_));
  // The caret stays inside the field: the text moves left under it as it grows.
  if (caretX - scroll_ > inner) scroll_ = caretX - inner;
  // With an inner width of 144, a caret at 200 scrolls the text by 56; moved back to 30, it brings
  // the scroll down to 30.
  if (caretX < scroll_) scroll_ = caretX;
  litehtml::font_metrics metrics;
  const litehtml::uint_ptr font = get_font(&metrics);
  const int top = box.y + (box.height - metrics.height) / 2;
  litehtml::document::ptr page = get_document();
  if (!page || !page->container()) return;
  litehtml::web_color colour = get_color("color", true);
  if (shown.empty() && !select) {
    shown = AttributeText(*this, "placeholder");
    colour = litehtml::web_color(0x88, 0x88, 0x88);
  } else if (Disabled()) {
    colour = litehtml::web_color(0x80, 0x80, 0x80);
  }
  litehtml::position at(left - scroll_, top, inner, metrics.height);
  page->container()->draw_text(reinterpret_cast<litehtml::uint_ptr>(dc), Utf16ToUtf8(shown).c_str(), font, colour, at);
  if (focused_ && !select) {
    HPEN caret = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(dc, caret);
    MoveToEx(dc, left + caretX - scroll_, top, nullptr);
    LineTo(dc, left + caretX - scroll_, top + metrics.height);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(caret);
  }
}

void WebFormControl::DrawLines(HDC dc, const litehtml::position& box) {
  litehtml::document::ptr page = get_document();
  if (!page || !page->container()) return;
  IntersectClipRect(dc, box.x + 1, box.y + 1, box.right() - 1, box.bottom() - 1);
  // Starts with one empty line, so lines.back() and lines[0] exist for an empty text too.
  std::vector<std::u16string> lines{u""};
  size_t caretLine = 0, caretColumn = 0;
  for (size_t i = 0; i <= text_.size(); ++i) {
    if (i == caret_) caretLine = lines.size() - 1, caretColumn = lines.back().size();
    if (i == text_.size()) break;
    if (text_[i] == u'\n') lines.emplace_back();
    else lines.back().push_back(text_[i]);
  }
  // The lines move up under the caret as it goes below the last one shown.
  const int shown = std::max((box.height - 2 * kFieldPadding) / kLineHeight, 1);
  if (int(caretLine) >= firstLine_ + shown) firstLine_ = int(caretLine) - shown + 1;
  if (int(caretLine) < firstLine_) firstLine_ = int(caretLine);
  const litehtml::uint_ptr font = get_font();
  litehtml::web_color colour = Disabled() ? litehtml::web_color(0x80, 0x80, 0x80) : get_color("color", true);
  if (text_.empty()) {
    lines[0] = AttributeText(*this, "placeholder");
    colour = litehtml::web_color(0x88, 0x88, 0x88);
  }
  const int left = box.x + kFieldPadding;
  for (int i = firstLine_; i < int(lines.size()) && i < firstLine_ + shown; ++i) {
    litehtml::position at(left, box.y + kFieldPadding + (i - firstLine_) * kLineHeight, box.width, kLineHeight);
    page->container()->draw_text(reinterpret_cast<litehtml::uint_ptr>(dc), Utf16ToUtf8(lines[size_t(i)]).c_str(), font,
                                 colour, at);
  }
  if (!focused_) return;
  const int x = left + (text_.empty() ? 0 : TextWidth(lines[caretLine].substr(0, caretColumn)));
  const int y = box.y + kFieldPadding + (int(caretLine) - firstLine_) * kLineHeight;
  HPEN caret = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  SelectObject(dc, caret);
  MoveToEx(dc, x, y, nullptr);
  LineTo(dc, x, y + kLineHeight - 2);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(caret);
}

std::shared_ptr<litehtml::element> MakeFormControl(const char* tag, const litehtml::string_map& attributes,
                                                   const std::shared_ptr<litehtml::document>& document) {
  // A TEXTAREA is the text kind with the multi-line flag, so code that tests the kind alone treats
  // it as a text field too.
  if (tag && strcasecmp(tag, "textarea") == 0)
    return std::make_shared<WebFormControl>(document, WebFormControl::Kind::Text, true);
  if (tag && strcasecmp(tag, "select") == 0)
    return std::make_shared<WebFormControl>(document, WebFormControl::Kind::Select);
  if (!tag || strcasecmp(tag, "input") != 0) return nullptr;
  auto found = attributes.find("type");
  const char* type = found == attributes.end() ? nullptr : found->second.c_str();
  if (type && strcasecmp(type, "radio") == 0) return std::make_shared<WebFormControl>(document, WebFormControl::Kind::Radio);
  if (type && strcasecmp(type, "checkbox") == 0)
    return std::make_shared<WebFormControl>(document, WebFormControl::Kind::Checkbox);
  if (IsTextType(type)) return std::make_shared<WebFormControl>(document, WebFormControl::Kind::Text);
  // Hidden, button and file inputs among others get no control here.
  return nullptr;
}

// Walks the whole tree on each call; nothing is cached. The pointers returned share ownership of
// the controls.
std::vector<std::shared_ptr<WebFormControl>> FormControlsOf(const litehtml::document::ptr& document) {
  std::vector<std::shared_ptr<WebFormControl>> found;
  if (document) Collect(document->root(), found);
  return found;
}

std::shared_ptr<WebFormControl> FormControlClickedAt(const litehtml::document::ptr& document,
                                                     litehtml::element::ptr element) {
  std::shared_ptr<WebFormControl> control;
  // Climbs from the element clicked; the nearest control or label decides, so a click on something
  // inside a control finds that control.
  for (; element && !control; element = element->parent()) {
    if ((control = std::dynamic_pointer_cast<WebFormControl>(element))) break;
    if (!IsTag(element, "label")) continue;
    // A "for" that names no control gives null, even if the label holds one; an empty "for" counts
    // as absent.
    const char* target = element->get_attr("for");
    if (target && *target) {
      for (auto& candidate : FormControlsOf(document)) {
        const char* id = candidate->get_attr("id");
        if (id && std::string(id) == target) {
          control = candidate;
          break;
        }
      }
    } else {
      std::vector<std::shared_ptr<WebFormControl>> inside;
      Collect(element, inside);
      if (!inside.empty()) control = inside.front();
    }
    // Labels further out are not asked once one has been found.
    break;
  }
  return control && !control->Disabled() ? control : nullptr;
}

bool ToggleFormControl(const litehtml::document::ptr& document, WebFormControl& control) {
  if (!control.IsBox()) return false;
  if (!control.IsRadio()) {
    control.SetChecked(!control.Checked());
    return true;
  }
  // A chosen radio button cannot be clicked off, and the caller hears that nothing changed.
  if (control.Checked()) return false;
  const std::u16string name = AttributeText(control, "name");
  // A radio button without a name has no group and leaves the others alone.
  if (!name.empty()) {
    for (auto& other : FormControlsOf(document)) {
      if (other->IsRadio() && AttributeText(*other, "name") == name) other->SetChecked(false);
    }
  }
  // Set after the loop, which clears every radio button of the name, this one included.
  control.SetChecked(true);
  return true;
}

FormControlState StateOf(WebFormControl& control) {
  FormControlState state;
  state.id = AttributeText(control, "id");
  state.name = AttributeText(control, "name");
  switch (control.GetKind()) {
    case WebFormControl::Kind::Checkbox:
    case WebFormControl::Kind::Radio:
      state.type = control.IsRadio() ? u"radio" : u"checkbox";
      // A box without a value attribute reports "on", as in HTML forms; an empty attribute stays
      // empty.
      state.value = control.get_attr("value") ? AttributeText(control, "value") : std::u16string(u"on");
      state.checked = control.Checked();
      break;
    case WebFormControl::Kind::Text: {
      state.type = AttributeText(control, "type");
      for (char16_t& c : state.type) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
      if (!IsTextType(control.get_attr("type")) || state.type.empty()) state.type = u"text";
      // Comes last so that a type attribute on a TEXTAREA cannot change what is reported.
      if (control.MultiLine()) state.type = u"textarea";
      state.value = control.Text();
      break;
    }
    case WebFormControl::Kind::Select:
      state.type = u"select-one";
      state.selectedIndex = control.SelectedIndex();
      // With nothing chosen the index is -1 and the value stays empty.
      if (state.selectedIndex >= 0) state.value = control.Choices()[state.selectedIndex].value;
      break;
  }
  return state;
}

FormControlState StateOfElement(const litehtml::element& element) {
  FormControlState state;
  state.type = Utf8ToUtf16(element.get_tagName() ? element.get_tagName() : "");
  // Lowers ASCII letters alone, independent of the locale.
  for (char16_t& c : state.type) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
  state.id = AttributeText(element, "id");
  state.name = AttributeText(element, "name");
  state.value = AttributeText(element, "value");
  return state;
}

}  // namespace tw::web
