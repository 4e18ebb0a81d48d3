// The widget window's pointer, wheel and key dispatch: the elements under the pointer that
// handle mouse events form the hover chain, their hover and press states follow the pointer,
// and the event names their handler attributes give are fired with the pointer's coordinates;
// and the popup menu shown over the window.
#include <algorithm>
#include <set>

#include "WidgetWindowInput.h"

#include "WidgetElementAccess.h"
#include "WidgetWindowEvents.h"
#include "XmlWidgetWindow.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

using namespace widget_access;
using widget_events::ParametersOf;

namespace {

struct MouseRow {
  UINT message;
  INT attribute;
  const char16_t* type;
};
constexpr MouseRow kMouseRows[] = {
    {WM_MOUSEMOVE, 537, u"mousemove"},     {WM_LBUTTONDOWN, 530, u"mousedown"},
    {WM_LBUTTONUP, 529, u"mouseup"},       {WM_LBUTTONDBLCLK, 528, u"dblclick"},
    {WM_RBUTTONDOWN, 532, u"mousedown"},   {WM_RBUTTONUP, 531, u"mouseup"},
    {WM_MBUTTONDOWN, 534, u"mousedown"},   {WM_MBUTTONUP, 533, u"mouseup"},
    {WM_NCRBUTTONDOWN, 536, u"mousedown"}, {WM_NCRBUTTONUP, 535, u"mouseup"},
    {WM_MOUSEHOVER, 538, u"mousehover"},   {kWidgetMouseEnter, 539, u"mouseenter"},
    {kWidgetMouseLeave, 540, u"mouseleave"},
};
constexpr INT kOnMouseEvent = 516, kButtonClick = 519, kOnMouseUp = 529;
// The attributes that make an element take part in the mouse chain ("onDblClick" and
// "onMouseHover" alone do not).
constexpr INT kMouseChainAttributes[] = {516, 530, 529, 537, 539, 540, 532, 531, 534, 533, 536, 535};
constexpr INT kOnWheelEvent = 518, kOnWheelUp = 541, kOnWheelDown = 542;
constexpr INT kWheelChainAttributes[] = {kOnWheelEvent, kOnWheelUp, kOnWheelDown};
constexpr INT kOnKeyEvent = 576, kOnKeyUp = 577, kOnKeyDown = 578;
// The signature the system puts into the extra information of mouse messages made from touch
// or pen input.
constexpr LPARAM kTouchSignatureMask = 0xFFFFFF00;
constexpr LPARAM kTouchSignature = 0xFF515700;
constexpr char16_t kAuto[] = u"auto";

const MouseRow* RowOf(UINT message) {
  for (const MouseRow& row : kMouseRows) {
    if (row.message == message) return &row;
  }
  return nullptr;
}

// A press anywhere empties it for every window of the process; it then holds the ids of the
// elements that took that press. UI thread only.
std::set<std::u16string>& PressedIds() {
  static auto* ids = new std::set<std::u16string>;
  return *ids;
}

bool ChainHasId(const ElementChain& chain, const std::u16string& id) {
  return std::any_of(chain.begin(), chain.end(), [&](const auto& e) { return OwnText(e.Get(), kId) == id; });
}

bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

ElementChain WidgetWindowInput::ElementsAt(int x, int y) const { return HitList(window_.Layout(), x, y); }

ElementChain WidgetWindowInput::CollectMouseChain(int x, int y) const {
  return CollectChain(HitList(window_.Layout(), x, y), kMouseChainAttributes);
}

void WidgetWindowInput::FillPointerParams(YzIStringDictionary* parameters, const std::u16string& eventType,
                                        const std::u16string& elementId, const std::u16string& windowName,
                                        HWND window, int x, int y) {
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  parameters->SetValue(u"event", eventType.c_str());
  parameters->SetValue(u"id", elementId.c_str());
  parameters->SetValue(u"window-id", windowName.c_str());
  parameters->SetValue(u"client-x", tw::WideFormat(u"%d", x).c_str());
  parameters->SetValue(u"client-y", tw::WideFormat(u"%d", y).c_str());
  parameters->SetValue(u"screen-x", tw::WideFormat(u"%d", int(screen.x)).c_str());
  parameters->SetValue(u"screen-y", tw::WideFormat(u"%d", int(screen.y)).c_str());
}

bool WidgetWindowInput::FireMouseEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window,
                                     UINT message, int x, int y) {
  const MouseRow* row = RowOf(message);
  if (!element || !row) return false;
  const std::u16string handler = StyledText(element, row->attribute);
  if (handler.empty()) return StyledText(element, kOnMouseEvent) == kAuto;
  if (handler == kAuto) return true;
  auto parameters = YziStringDictionary::Create();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return true;
  FillPointerParams(parameters.Get(), row->type, OwnText(element, kId), windowName, window, x, y);
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    const bool touch = (GetMessageExtraInfo() & kTouchSignatureMask) == kTouchSignature;
    parameters->SetValue(u"from-touch", touch ? u"true" : u"false");
  }
  ComPtr<YzIStringArray> results;
  events->FireEventNow(handler.c_str(), parameters.Get(), results.Put());
  UINT index = 0;
  return !(results && results->IndexOf(u"no-redraw", &index) == S_OK);
}

bool WidgetWindowInput::FireButtonClick(YzIXmlElement* element, const std::u16string& windowName, HWND window, int x,
                                        int y) {
  // A button's click command is its own attribute, not a template: a factory whose root maps
  // its "onMouseUp" onto "{$button-click}" looks for the variable in the button's ancestors,
  // which do not hold it. A release whose "onMouseUp" already runs the command fires it once.
  const std::u16string command = StyledText(element, kButtonClick);
  if (command.empty() || command == kAuto || StyledText(element, kOnMouseUp) == command) return false;
  auto parameters = YziStringDictionary::Create();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return false;
  const std::u16string id = OwnText(element, kId);
  FillPointerParams(parameters.Get(), u"mouseup", id, windowName, window, x, y);
  parameters->SetValue(u"combo-id", id.c_str());
  const bool touch = (GetMessageExtraInfo() & kTouchSignatureMask) == kTouchSignature;
  parameters->SetValue(u"from-touch", touch ? u"true" : u"false");
  ComPtr<YzIStringArray> results;
  events->FireEventNow(command.c_str(), parameters.Get(), results.Put());
  UINT index = 0;
  return !(results && results->IndexOf(u"no-redraw", &index) == S_OK);
}

LRESULT WidgetWindowInput::DispatchMouseEvent(HWND window, UINT message, WPARAM wParam, int x, int y, bool routedHere) {
  POINT screen{x, y};
  ClientToScreen(window, &screen);
  const HWND under = WindowFromPoint(screen);
  if (message == WM_MOUSEMOVE &&
      ((lastMousePoint_.x == -1 && lastMousePoint_.y == -1) ||
       (lastMousePoint_.x == screen.x && lastMousePoint_.y == screen.y))) {
    lastMousePoint_ = screen;
    return 0;
  }
  // The dispatch keeps the window alive even when a listener closes it.
  ComPtr<XmlWidgetWindow> self(&window_);
  ComPtr<YzIXmlDocument> layout(window_.Layout());
  ElementChain chain;
  // Under the capture a message comes wherever the pointer is: only what lies under it is hit.
  // A press routed here by its place is this window's even when a window over it took its first
  // pixels meanwhile (the address field's face, shown a moment before the click).
  if (under == window_.Window() || routedHere) chain = CollectChain(HitList(layout.Get(), x, y), kMouseChainAttributes);

  ElementChain leaving, entering;
  for (const auto& e : hoverChain_) {
    if (e && !ChainHasId(chain, OwnText(e.Get(), kId))) leaving.push_back(e);
  }
  for (const auto& e : chain) {
    if (!ChainHasId(hoverChain_, OwnText(e.Get(), kId))) entering.push_back(e);
  }
  for (const auto& e : hoverChain_) {
    if (!e) continue;
    e->SetBool(kPress, false);
    if (message == WM_MOUSEMOVE) e->SetBool(kHover, false);
  }
  if (message != WM_RBUTTONDOWN && message != WM_RBUTTONUP) {
    for (const auto& e : chain) {
      if (message == WM_MOUSEMOVE) e->SetBool(kHover, true);
      if (wParam & MK_LBUTTON) e->SetBool(kPress, true);
    }
  }
  if (message == WM_MOUSEMOVE) lastMousePoint_ = screen;
  if (message == WM_LBUTTONDOWN) {
    for (const auto& e : hoverChain_) {
      if (e && OwnBool(e.Get(), kCaptureMouse, false)) captureChain_.push_back(e);
    }
  }
  const ElementChain previousPress = pressChain_;
  if (message == WM_LBUTTONDOWN) pressChain_ = chain;
  hoverChain_ = chain;

  std::vector<std::u16string> dirty;
  auto fire = [&](YzIXmlElement* e, UINT m) {
    const bool drawn = FireMouseEvent(e, window_.Name(), window, m, x, y);
    const bool clicked = m == WM_LBUTTONUP && FireButtonClick(e, window_.Name(), window, x, y);
    if (drawn || clicked) {
      // A template's inner element (a caption button's picture) has no id of its own: the
      // nearest element with one is drawn again.
      std::u16string id = OwnText(e, kId);
      for (ComPtr<YzIXmlElement> up = Parent(e); id.empty() && up; up = Parent(up.Get())) id = OwnText(up.Get(), kId);
      if (!id.empty() && std::find(dirty.begin(), dirty.end(), id) == dirty.end()) dirty.push_back(id);
    }
  };
  for (const auto& e : leaving) fire(e.Get(), kWidgetMouseLeave);
  for (const auto& e : entering) fire(e.Get(), kWidgetMouseEnter);
  const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
  const bool release = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
  if (press) PressedIds().clear();
  for (const auto& e : chain) {
    const std::u16string id = OwnText(e.Get(), kId);
    if (press) {
      PressedIds().insert(id);
    } else if (release) {
      if (!PressedIds().count(id)) continue;
    } else if (message == WM_LBUTTONDBLCLK) {
      if (!ChainHasId(previousPress, id)) continue;
    }
    fire(e.Get(), message);
  }
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONUP) {
    const ElementChain captured = captureChain_;
    for (const auto& e : captured) fire(e.Get(), message);
    // The capture lasts from a left press to its release.
    if (message == WM_LBUTTONUP) captureChain_.clear();
  }
  if (!dirty.empty()) window_.Presentation().RenderDirtyIds(dirty);
  return 1;
}

bool WidgetWindowInput::FireWheelEvent(YzIXmlElement* element, const std::u16string& windowName, HWND window,
                                     WPARAM wParam, int x, int y) {
  // A menu over the main window takes the wheel; the tab preview popup leaves it to the window.
  if (!popupName_.empty() && popupName_ != u"tabhover-popup" && window_.Name() == u"MainWindow") return false;
  const int delta = static_cast<SHORT>(HIWORD(wParam));
  INT attribute = 0;
  const char16_t* type = nullptr;
  if (delta <= -120) {
    attribute = kOnWheelDown;
    type = u"wheeldown";
  } else if (delta >= 120) {
    attribute = kOnWheelUp;
    type = u"wheelup";
  } else {
    return false;
  }
  const std::u16string handler = StyledText(element, attribute);
  if (handler.empty()) return false;
  if (handler == kAuto) return true;
  auto parameters = YziStringDictionary::Create();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return true;
  FillPointerParams(parameters.Get(), type, OwnText(element, kId), windowName, window, x, y);
  parameters->SetValue(u"wheel-count", tw::WideFormat(u"%d", delta / 120).c_str());
  events->FireEvent(handler.c_str(), u"XmlWidgetWindow", parameters.Get(), true, false, nullptr);
  return true;
}

LRESULT WidgetWindowInput::DispatchMouseWheel(HWND window, UINT, WPARAM wParam, int x, int y) {
  ComPtr<XmlWidgetWindow> self(&window_);
  const ElementChain chain = CollectChain(HitList(window_.Layout(), x, y), kWheelChainAttributes);
  bool redraw = false;
  for (const auto& e : chain) redraw = FireWheelEvent(e.Get(), window_.Name(), window, wParam, x, y) || redraw;
  if (redraw) window_.Presentation().RedrawContent();
  // Wheel turns that queued up meanwhile would scroll past what the user saw.
  MSG stale{};
  while (PeekMessageW(&stale, window, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) {
  }
  return 1;
}

bool WidgetWindowInput::FireKeyEvent(YzIXmlElement* element, const std::u16string& windowName, HWND, UINT message,
                                   UINT key, bool shift, bool ctrl, bool alt) {
  const bool answer = message == WM_KEYDOWN || message == WM_KEYUP;
  const std::u16string specific =
      message == WM_KEYDOWN ? StyledText(element, kOnKeyDown) : message == WM_KEYUP ? StyledText(element, kOnKeyUp) : u"";
  const std::u16string general = StyledText(element, kOnKeyEvent);
  if (specific.empty() && general.empty()) return answer;
  auto parameters = YziStringDictionary::Create();
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!parameters || !events) return answer;
  parameters->SetValue(u"event", message == WM_KEYDOWN ? u"keydown" : message == WM_KEYUP ? u"keyup" : u"key");
  parameters->SetValue(u"id", OwnText(element, kId).c_str());
  parameters->SetValue(u"window-id", windowName.c_str());
  const char16_t keyText[2] = {char16_t(key), 0};
  parameters->SetValue(u"key", keyText);
  parameters->SetValue(u"shift", shift ? u"true" : u"false");
  parameters->SetValue(u"alt", alt ? u"true" : u"false");
  parameters->SetValue(u"ctrl", ctrl ? u"true" : u"false");
  for (const std::u16string& handler : {specific, general}) {
    if (!handler.empty() && handler != kAuto)
      events->FireEvent(handler.c_str(), u"XmlWidgetWindow", parameters.Get(), true, false, nullptr);
  }
  return answer;
}

LRESULT WidgetWindowInput::DispatchKeyEvent(HWND window, UINT message, WPARAM wParam, LPARAM) {
  ComPtr<XmlWidgetWindow> self(&window_);
  ElementChain chain;
  // Descendants before the element itself, so that the innermost capturing element comes first.
  std::function<void(YzIXmlElement*)> visit = [&](YzIXmlElement* e) {
    if (!e) return;
    const int count = ChildCount(e);
    for (int i = 0; i < count; ++i) visit(Child(e, i).Get());
    if (StyledBool(e, kEventCapture, false)) chain.emplace_back(e);
  };
  visit(Root(window_.Layout()).Get());
  const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL), alt = IsKeyDown(VK_MENU);
  const UINT key = UINT(wParam & 0xFF);
  bool redraw = false;
  for (const auto& e : chain) redraw = FireKeyEvent(e.Get(), window_.Name(), window, message, key, shift, ctrl, alt) || redraw;
  if (redraw) window_.Presentation().RedrawContent();
  return 1;
}

// --- the popup menu over the window ---

HRESULT WidgetWindowInput::OnShowMenuEvent(LPCWSTR, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  if (Parameter(parameters.Get(), u"window-id") != window_.Name()) return S_OK;
  const std::u16string id = Parameter(parameters.Get(), u"id");
  if (Parameter(parameters.Get(), u"timing") == u"before") {
    if (popupName_.empty()) {
      popupName_ = id;
      window_.HoldActiveFrame(true);
    }
  } else if (popupName_ == id) {
    popupName_.clear();
    window_.HoldActiveFrame(false);
  }
  return S_OK;
}

HRESULT WidgetWindowInput::OnMenuHideEvent(LPCWSTR, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  if (Parameter(parameters.Get(), u"id").empty() && Parameter(parameters.Get(), u"menu-parent-id").empty()) {
    popupName_.clear();
    window_.HoldActiveFrame(false);
  }
  return S_OK;
}

// --- the handlers that go straight to the dispatch ---

LRESULT WidgetWindowInput::OnMouseLeave(HWND window, UINT, WPARAM wParam, LPARAM) {
  POINT cursor{};
  GetCursorPos(&cursor);
  // The tip is the whole window's tool, so the tip window's own tracking never sees the pointer
  // go: it ends with the pointer's leave for another window (the page), but not for the tip,
  // which would show again at once under the pointer.
  const HWND under = WindowFromPoint(cursor);
  if (under != window && under != window_.Presentation().Tooltip()) window_.Presentation().HideTooltip();
  ScreenToClient(window, &cursor);
  return DispatchMouseEvent(window, WM_MOUSEMOVE, wParam, cursor.x, cursor.y);
}

LRESULT WidgetWindowInput::OnMouseButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT WidgetWindowInput::OnMouseWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window, &point);
  return DispatchMouseWheel(window, message, wParam, point.x, point.y);
}

LRESULT WidgetWindowInput::OnNcRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window, &point);
  return DispatchMouseEvent(window, message, wParam, point.x, point.y);
}

LRESULT WidgetWindowInput::OnKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchKeyEvent(window, message, wParam, lParam);
}
