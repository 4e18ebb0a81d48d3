// The form controls of a page: check boxes, radio buttons, text fields and selects, replaced
// boxes the control draws itself, which keep their state and change it at the user's click and
// keys. Script does not run here, so the host hears of every change and of the handler
// attributes the user triggers through its form hook (platform/web.h).
#pragma once

#include <litehtml/litehtml.h>
// html_tag.h needs what litehtml.h declares before it.
#include <litehtml/html_tag.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/web.h"

namespace tw::web {

class WebFormControl final : public litehtml::html_tag {
 public:
  enum class Kind { Checkbox, Radio, Text, Select };
  struct Choice {
    std::u16string value;
    std::u16string text;
  };

  // A multi-line text control is a TEXTAREA: its text is its content, Enter breaks the line.
  WebFormControl(const std::shared_ptr<litehtml::document>& page, Kind kind, bool multiLine = false);

  Kind GetKind() const { return kind_; }
  bool IsRadio() const { return kind_ == Kind::Radio; }
  bool IsBox() const { return kind_ == Kind::Checkbox || kind_ == Kind::Radio; }
  bool MultiLine() const { return multiLine_; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  bool Disabled() const { return get_attr("disabled") != nullptr; }
  bool Focused() const { return focused_; }
  void SetFocused(bool focused);

  // A text field's text and caret (an index into the text).
  const std::u16string& Text() const { return text_; }
  void SetText(std::u16string text);
  size_t Caret() const { return caret_; }
  // Typing at the caret: a character put in, or an editing key (Backspace, Delete, the arrows
  // across, Home, End). True when the key was one of them; `Edited` tells whether the text
  // changed since the field took the focus.
  bool TypeCharacter(char16_t character);
  bool EditKey(unsigned key);
  bool Edited() const { return edited_; }
  // The caret put at the point of the page the user clicked (page coordinates across); Up and
  // Down move it between a TEXTAREA's lines, Home and End to its line's ends.
  void PlaceCaretAt(int pageX);

  // A select's options (read from its OPTION children at first use) and the chosen one, -1
  // for none.
  const std::vector<Choice>& Choices();
  int SelectedIndex();
  // False for an index past the options (nothing changes).
  bool SetSelectedIndex(int index);
  // The option with this value chosen; false when none has it.
  bool ChooseValue(const std::u16string& value);

  bool is_replaced() const override { return true; }
  // A TEXTAREA's content is its first text: it stays in the document, the control draws it.
  bool appendChild(const litehtml::element::ptr& child) override;
  void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
                     int zindex) override;
  void parse_attributes() override;
  void parse_styles(bool is_reparse) override;
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

 private:
  void DrawBox(HDC dc, const litehtml::position& box);
  void DrawField(HDC dc, const litehtml::position& box);
  void DrawLines(HDC dc, const litehtml::position& box);
  // The caret moved to the line above or below at the same character, or to its line's start
  // or end.
  void CaretToLine(int step);
  void CaretToLineEdge(bool end);
  int TextWidth(const std::u16string& text);
  void ReadChoices();

  Kind kind_;
  bool multiLine_ = false;
  int firstLine_ = 0;  // the first line a TEXTAREA shows, to keep the caret in view
  bool checked_ = false;
  bool focused_ = false;
  bool edited_ = false;
  std::u16string text_;
  size_t caret_ = 0;
  int scroll_ = 0;  // how far the field's text is moved left to keep the caret in view
  bool choicesRead_ = false;
  std::vector<Choice> choices_;
  int selected_ = -1;
};

// A drawn control for an INPUT of type checkbox, radio or a text kind (text, number, password,
// search, email, url, tel, or no type), for a SELECT and a TEXTAREA; null for any other element.
std::shared_ptr<litehtml::element> MakeFormControl(const char* tag, const litehtml::string_map& attributes,
                                                   const std::shared_ptr<litehtml::document>& document);

// The controls of the document in document order.
std::vector<std::shared_ptr<WebFormControl>> FormControlsOf(const litehtml::document::ptr& document);

// The control the user's click at the element lands on: the control itself, or the one a
// LABEL around the element names with "for" (or holds); null elsewhere and for disabled ones.
std::shared_ptr<WebFormControl> FormControlClickedAt(const litehtml::document::ptr& document,
                                                     litehtml::element::ptr element);

// The click's effect: a check box turns over, a radio button is chosen and the others of its
// name in the document let go. True when the state changed.
bool ToggleFormControl(const litehtml::document::ptr& document, WebFormControl& control);

FormControlState StateOf(WebFormControl& control);

// The state the hook hears of for an element that is no form control but carries a handler
// attribute: its tag name in lower case as the type, its id, name and value attributes.
FormControlState StateOfElement(const litehtml::element& element);

}  // namespace tw::web
