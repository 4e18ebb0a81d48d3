// The check boxes and radio buttons of a page: replaced boxes the control draws itself, which
// keep their checked state and change it at the user's click (on the box or on its label).
// Script does not run here, so the host hears of every change and of the handler attributes the
// user triggers through its form hook (platform/web.h).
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
  WebFormControl(const std::shared_ptr<litehtml::document>& page, bool radio);

  bool IsRadio() const { return radio_; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  bool Disabled() const { return get_attr("disabled") != nullptr; }

  bool is_replaced() const override { return true; }
  void parse_attributes() override;
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

 private:
  bool radio_;
  bool checked_ = false;
};

// A drawn control for an INPUT of type checkbox or radio; null for any other element.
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

FormControlState StateOf(const WebFormControl& control);

}  // namespace tw::web
