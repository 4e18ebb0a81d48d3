// The page's form controls as the user drives them: the focus, clicks, keys and typing, and the
// notices of what changed to the host's form hook.
#include <strings.h>

#include <algorithm>

#include "platform/user.h"
#include "platform/utf16.h"
#include "web/WebBrowserControl.h"
#include "web/WebFormControl.h"

namespace tw::web {

litehtml::element::ptr WebBrowserControl::FocusedElement() const { return focused_; }

bool WebBrowserControl::HasFocusableControls() const {
  for (auto& control : FormControlsOf(document_))
    if (!control->Disabled()) return true;
  return false;
}

bool WebBrowserControl::FireFormEvent(WebFormControl& control, const char* kind, const char* attribute) {
  if (!formHook_) return true;
  // Held: the hook may show another page, which lets this one's elements go.
  FormHook hook = formHook_;
  litehtml::document::ptr document = document_;
  std::shared_ptr<litehtml::element> keep = control.shared_from_this();
  FormControlEvent event;
  event.kind = Utf8ToUtf16(kind);
  const char* handler = control.get_attr(attribute);
  event.handler = handler ? Utf8ToUtf16(handler) : std::u16string();
  event.control = StateOf(control);
  hook(this, event);
  return document == document_;
}

bool WebBrowserControl::FireBoxClicked(WebFormControl& control) {
  return FireFormEvent(control, "click", "onclick") && FireFormEvent(control, "change", "onchange");
}

bool WebBrowserControl::FocusControl(const std::shared_ptr<WebFormControl>& control) {
  if (focused_ == control) return true;
  std::shared_ptr<WebFormControl> previous = std::exchange(focused_, control);
  if (control) control->SetFocused(true);
  RepaintPage();
  if (!previous) return true;
  previous->SetFocused(false);
  // A field's change is told when it lets the focus go, as a page's script hears it.
  if (previous->GetKind() == WebFormControl::Kind::Text && previous->Edited()) {
    return FireFormEvent(*previous, "change", "onchange");
  }
  return true;
}

bool WebBrowserControl::MoveFocus(bool backward) {
  std::vector<std::shared_ptr<WebFormControl>> order;
  for (auto& control : FormControlsOf(document_))
    if (!control->Disabled()) order.push_back(control);
  if (order.empty()) return false;
  auto at = std::find(order.begin(), order.end(), focused_);
  size_t next = 0;
  if (at == order.end()) {
    next = backward ? order.size() - 1 : 0;
  } else {
    const size_t index = size_t(at - order.begin());
    next = backward ? (index + order.size() - 1) % order.size() : (index + 1) % order.size();
  }
  std::shared_ptr<WebFormControl> target = order[next];
  if (!FocusControl(target)) return true;
  // The control brought into the window when it lies outside it.
  const litehtml::position box = target->get_placement();
  const int height = ClientHeight();
  if (box.y < scrollY_ || box.bottom() > scrollY_ + height) ScrollTo(box.y - height / 3);
  return true;
}

bool WebBrowserControl::ClickFormControl(int x, int y) {
  const int pageX = x + scrollX_, pageY = y + scrollY_;
  litehtml::document::ptr document = document_;
  litehtml::element::ptr element = document->root()->get_element_by_point(pageX, pageY, x, y);
  auto control = FormControlClickedAt(document, element);
  if (!control) {
    if (!FocusControl(nullptr)) return true;
    return ClickHandlerOf(element);
  }
  if (!FocusControl(control)) return true;
  return ClickControl(control, pageX);
}

bool WebBrowserControl::ClickControl(const std::shared_ptr<WebFormControl>& control, int pageX) {
  switch (control->GetKind()) {
    case WebFormControl::Kind::Checkbox:
    case WebFormControl::Kind::Radio: {
      const bool changed = ToggleFormControl(document_, *control);
      RepaintPage();
      if (changed) FireBoxClicked(*control);
      return true;
    }
    case WebFormControl::Kind::Text:
      control->PlaceCaretAt(pageX);
      RepaintPage();
      return true;
    case WebFormControl::Kind::Select: ChooseFromMenu(*control); return true;
  }
  return true;
}

// An element with an "onclick" handler, or one inside it, was clicked: the handler goes to the
// hook. True when the hook showed another page (nothing under the click is followed then).
bool WebBrowserControl::ClickHandlerOf(litehtml::element::ptr element) {
  for (; element; element = element->parent()) {
    if (!element->get_attr("onclick")) continue;
    if (!formHook_) return false;
    FormHook hook = formHook_;
    litehtml::document::ptr document = document_;
    FormControlEvent event;
    event.kind = u"click";
    event.handler = Utf8ToUtf16(element->get_attr("onclick"));
    event.control = StateOfElement(*element);
    hook(this, event);
    return document != document_;
  }
  return false;
}

void WebBrowserControl::ClickElement(const litehtml::element::ptr& element) {
  if (!element || !document_) return;
  auto control = std::dynamic_pointer_cast<WebFormControl>(element);
  if (control && !control->Disabled()) {
    if (control->IsBox() && ToggleFormControl(document_, *control)) {
      RepaintPage();
      FireBoxClicked(*control);
    }
    return;
  }
  ClickHandlerOf(element);
}

void WebBrowserControl::ChooseFromMenu(WebFormControl& control) {
  const auto& choices = control.Choices();
  if (choices.empty() || !server_) return;
  HMENU menu = CreatePopupMenu();
  const int selected = control.SelectedIndex();
  for (size_t i = 0; i < choices.size(); ++i) {
    // The chosen option is checked and lit: the keys move on from it, as in a list's drop-down.
    const UINT flags = MF_STRING | (int(i) == selected ? MF_CHECKED | MF_HILITE : 0);
    AppendMenuW(menu, flags, i + 1, choices[i].text.c_str());
  }
  const litehtml::position box = control.get_placement();
  POINT below{box.x - scrollX_, box.bottom() - scrollY_};
  ClientToScreen(server_, &below);
  std::shared_ptr<litehtml::element> keep = control.shared_from_this();
  const int chosen = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, below.x, below.y, 0, server_, nullptr));
  DestroyMenu(menu);
  // The menu's loop may have let the page go.
  if (chosen <= 0 || !document_ || keep->get_document() != document_) return;
  if (chosen - 1 == control.SelectedIndex()) return;
  control.SetSelectedIndex(chosen - 1);
  RepaintPage();
  FireFormEvent(control, "change", "onchange");
}

bool WebBrowserControl::FormKeyDown(WPARAM key) {
  if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0)
    return MoveFocus(GetKeyState(VK_SHIFT) < 0);
  std::shared_ptr<WebFormControl> control = focused_;
  // A select's menu opens from the keyboard with F4 or Alt+Down (Alt+Up), as a list does;
  // its own loop then takes Up, Down, Enter and Escape.
  if (control && control->GetKind() == WebFormControl::Kind::Select && !control->Disabled() &&
      GetKeyState(VK_CONTROL) >= 0) {
    const bool alt = GetKeyState(VK_MENU) < 0;
    if ((key == VK_F4 && !alt) || (alt && (key == VK_DOWN || key == VK_UP))) {
      ChooseFromMenu(*control);
      return true;
    }
  }
  if (!control || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  switch (control->GetKind()) {
    case WebFormControl::Kind::Checkbox:
    case WebFormControl::Kind::Radio:
      if (key != VK_SPACE) return false;
      if (ToggleFormControl(document_, *control)) {
        RepaintPage();
        FireBoxClicked(*control);
      }
      return true;
    case WebFormControl::Kind::Select: {
      if (key != VK_UP && key != VK_DOWN) return key == VK_SPACE;
      const int count = int(control->Choices().size());
      const int next = std::clamp(control->SelectedIndex() + (key == VK_DOWN ? 1 : -1), 0, std::max(count - 1, 0));
      if (count == 0 || next == control->SelectedIndex()) return true;
      control->SetSelectedIndex(next);
      RepaintPage();
      FireFormEvent(*control, "change", "onchange");
      return true;
    }
    case WebFormControl::Kind::Text:
      // Enter breaks a TEXTAREA's line: the character that follows does it.
      if (key == VK_RETURN && control->MultiLine()) return true;
      if (key == VK_RETURN) {
        if (!FireFormEvent(*control, "keydown", "onkeydown")) return true;
        if (control->Edited() && focused_ == control) {
          control->SetFocused(true);  // the change is told once
          FireFormEvent(*control, "change", "onchange");
        }
        return true;
      }
      if (control->EditKey(unsigned(key))) {
        RepaintPage();
        return true;
      }
      // Space and the letters come as characters: the page does not scroll under the field.
      return key == VK_SPACE;
  }
  return false;
}

namespace {

litehtml::element::ptr ElementWithAccessKey(const litehtml::element::ptr& element, char wanted) {
  if (!element) return nullptr;
  const char* key = element->get_attr("accesskey");
  if (key && key[0] && !key[1] && (key[0] == wanted || key[0] == wanted - 'A' + 'a')) return element;
  for (size_t i = 0; i < element->get_children_count(); ++i)
    if (auto found = ElementWithAccessKey(element->get_child(int(i)), wanted)) return found;
  return nullptr;
}

}  // namespace

bool WebBrowserControl::AccessKey(WPARAM key) {
  const bool letter = key >= 'A' && key <= 'Z', digit = key >= '0' && key <= '9';
  if (!document_ || (!letter && !digit)) return false;
  litehtml::element::ptr found = ElementWithAccessKey(document_->root(), char(key));
  if (!found) return false;
  auto control = std::dynamic_pointer_cast<WebFormControl>(found);
  if (!control) {
    ClickHandlerOf(found);
    return true;
  }
  if (control->Disabled() || !FocusControl(control)) return true;
  if (control->IsBox() && ToggleFormControl(document_, *control)) {
    RepaintPage();
    FireBoxClicked(*control);
  }
  return true;
}

bool WebBrowserControl::FormCharacter(WPARAM character) {
  if (!focused_ || focused_->GetKind() != WebFormControl::Kind::Text || focused_->Disabled()) return false;
  if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) return false;
  if (!focused_->TypeCharacter(char16_t(character))) return false;
  RepaintPage();
  return true;
}

}  // namespace tw::web
