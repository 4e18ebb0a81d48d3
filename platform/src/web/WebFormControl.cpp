#include "web/WebFormControl.h"

#include <strings.h>

#include "platform/utf16.h"

namespace tw::web {

namespace {

constexpr int kBoxSize = 13;

std::u16string AttributeText(const litehtml::element& element, const char* name) {
  const char* value = element.get_attr(name);
  return value ? Utf8ToUtf16(value) : std::u16string();
}

void Collect(const litehtml::element::ptr& element, std::vector<std::shared_ptr<WebFormControl>>& found) {
  if (!element) return;
  if (auto control = std::dynamic_pointer_cast<WebFormControl>(element)) found.push_back(control);
  for (size_t i = 0; i < element->get_children_count(); ++i) Collect(element->get_child(int(i)), found);
}

bool IsTag(const litehtml::element::ptr& element, const char* tag) {
  const char* name = element ? element->get_tagName() : nullptr;
  return name && strcasecmp(name, tag) == 0;
}

}  // namespace

WebFormControl::WebFormControl(const std::shared_ptr<litehtml::document>& page, bool radio)
    : litehtml::html_tag(page), radio_(radio) {}

void WebFormControl::parse_attributes() {
  checked_ = get_attr("checked") != nullptr;
  const std::string size = std::to_string(kBoxSize) + "px";
  m_style.add_property("width", size.c_str(), nullptr, false, this);
  m_style.add_property("height", size.c_str(), nullptr, false, this);
  m_style.add_property("display", "inline-block", nullptr, false, this);
  m_style.add_property("margin", "3px 3px 0 4px", nullptr, false, this);
  m_style.add_property("vertical-align", "middle", nullptr, false, this);
  litehtml::html_tag::parse_attributes();
}

void WebFormControl::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  litehtml::position box = m_pos;
  box.x += x;
  box.y += y;
  if (clip && !box.does_intersect(clip)) return;
  HDC dc = reinterpret_cast<HDC>(hdc);
  const int saved = SaveDC(dc);
  const COLORREF frame = Disabled() ? RGB(0xA0, 0xA0, 0xA0) : RGB(0x33, 0x33, 0x33);
  HPEN pen = CreatePen(PS_SOLID, 1, frame);
  HBRUSH fill = CreateSolidBrush(Disabled() ? RGB(0xF0, 0xF0, 0xF0) : RGB(0xFF, 0xFF, 0xFF));
  SelectObject(dc, pen);
  SelectObject(dc, fill);
  if (radio_) {
    Ellipse(dc, box.x, box.y, box.right(), box.bottom());
  } else {
    Rectangle(dc, box.x, box.y, box.right(), box.bottom());
  }
  if (checked_) {
    HBRUSH mark = CreateSolidBrush(frame);
    HPEN markPen = CreatePen(PS_SOLID, 2, frame);
    if (radio_) {
      SelectObject(dc, mark);
      Ellipse(dc, box.x + 3, box.y + 3, box.right() - 3, box.bottom() - 3);
    } else {
      SelectObject(dc, markPen);
      MoveToEx(dc, box.x + 3, box.y + box.height / 2, nullptr);
      LineTo(dc, box.x + box.width / 2 - 1, box.bottom() - 4);
      LineTo(dc, box.right() - 3, box.y + 3);
    }
    RestoreDC(dc, saved);
    DeleteObject(mark);
    DeleteObject(markPen);
  } else {
    RestoreDC(dc, saved);
  }
  DeleteObject(pen);
  DeleteObject(fill);
}

std::shared_ptr<litehtml::element> MakeFormControl(const char* tag, const litehtml::string_map& attributes,
                                                   const std::shared_ptr<litehtml::document>& document) {
  if (!tag || strcasecmp(tag, "input") != 0) return nullptr;
  auto type = attributes.find("type");
  if (type == attributes.end()) return nullptr;
  const bool radio = strcasecmp(type->second.c_str(), "radio") == 0;
  if (!radio && strcasecmp(type->second.c_str(), "checkbox") != 0) return nullptr;
  return std::make_shared<WebFormControl>(document, radio);
}

std::vector<std::shared_ptr<WebFormControl>> FormControlsOf(const litehtml::document::ptr& document) {
  std::vector<std::shared_ptr<WebFormControl>> found;
  if (document) Collect(document->root(), found);
  return found;
}

std::shared_ptr<WebFormControl> FormControlClickedAt(const litehtml::document::ptr& document,
                                                     litehtml::element::ptr element) {
  std::shared_ptr<WebFormControl> control;
  for (; element && !control; element = element->parent()) {
    if ((control = std::dynamic_pointer_cast<WebFormControl>(element))) break;
    if (!IsTag(element, "label")) continue;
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
    break;
  }
  return control && !control->Disabled() ? control : nullptr;
}

bool ToggleFormControl(const litehtml::document::ptr& document, WebFormControl& control) {
  if (!control.IsRadio()) {
    control.SetChecked(!control.Checked());
    return true;
  }
  if (control.Checked()) return false;
  const std::u16string name = AttributeText(control, "name");
  if (!name.empty()) {
    for (auto& other : FormControlsOf(document)) {
      if (other->IsRadio() && AttributeText(*other, "name") == name) other->SetChecked(false);
    }
  }
  control.SetChecked(true);
  return true;
}

FormControlState StateOf(const WebFormControl& control) {
  FormControlState state;
  state.type = control.IsRadio() ? u"radio" : u"checkbox";
  state.id = AttributeText(control, "id");
  state.name = AttributeText(control, "name");
  state.value = control.get_attr("value") ? AttributeText(control, "value") : std::u16string(u"on");
  state.checked = control.Checked();
  return state;
}

}  // namespace tw::web
