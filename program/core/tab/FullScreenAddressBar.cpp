#include "FullScreenAddressBar.h"

#include "TabModelSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWidgetService.h"
#include "platform/com/object.h"
#include "platform/commctrl/tooltip.h"
#include "platform/kernel/module.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"

namespace tab {
namespace {

constexpr char16_t kFactoryName[] = u"FullScreenAddressBarWidgetFactory";
constexpr DWORD kWindowHandleType = 0x10001;
constexpr DWORD kFontHandleType = 0x10005;
// The window grows to this when it is first shown without a size, so that the bar's layout has
// something to cut down.
constexpr int kFirstShowWidth = 8192;
constexpr int kFirstShowHeight = 18;

// The properties a definition may set, in the order they are applied.
constexpr const char16_t* kPropertyNames[] = {
    u"text",      u"enable",          u"show",           u"multi-line",
    u"multi-line-want-return",        u"auto-vscroll",   u"auto-hscroll",
    u"read-only", u"cue-banner-text", u"cue-banner-text-keep-with-focus",
    u"baloon-tip", u"baloon-tip-title", u"baloon-tip-text", u"baloon-tip-icon", u"visible"};

HWND ParentWindow() {
  if (HWND main = GetWidgetHwnd(u"MainWindow")) return main;
  auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  ComPtr<YzIDictionary> values;
  if (!storage || FAILED(storage->GetStorage(values.Put())) || !values) return nullptr;
  UnknownPtr entry;
  if (FAILED(values->GetValue(u"app-window", entry.Put())) || !entry) return nullptr;
  auto handle = entry.As<YzIHandle>();
  DWORD type = 0;
  HANDLE value = nullptr;
  if (!handle || FAILED(handle->GetType(&type)) || type != kWindowHandleType || FAILED(handle->GetValue(&value)))
    return nullptr;
  return static_cast<HWND>(value);
}

std::u16string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::u16string text(std::size_t(length > 0 ? length : 0) + 1, u'\0');
  const int copied = GetWindowTextW(window, text.data(), int(text.size()));
  text.resize(std::size_t(copied > 0 ? copied : 0));
  return text;
}

INT BalloonIcon(const std::u16string& name) {
  if (name == u"info") return TTI_INFO;
  if (name == u"warning") return TTI_WARNING;
  if (name == u"error") return TTI_ERROR;
  return TTI_NONE;  // "none" and any other text
}

}  // namespace

FullScreenAddressBarWidget::FullScreenAddressBarWidget(std::u16string id)
    : id_(std::move(id)), properties_(YziStringDictionary::Create()) {
  CreateEdit();
}

FullScreenAddressBarWidget::~FullScreenAddressBarWidget() { Destroy(); }

void FullScreenAddressBarWidget::CreateEdit() {
  HWND parent = ParentWindow();
  // A child control needs its parent; without one the widget keeps its properties only.
  if (!parent) return;
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0, parent,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!edit) return;
  SetClassLongPtrW(edit, GCL_STYLE, CS_GLOBALCLASS | CS_DBLCLKS);
  SetWindowLongPtrW(edit, GWL_EXSTYLE, WS_EX_COMPOSITED);
  Subclass(edit);
  if (auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService")) {
    ComPtr<YzIHandle> font;
    DWORD type = 0;
    HANDLE value = nullptr;
    if (SUCCEEDED(graphics->GetUIFont(font.Put())) && font && SUCCEEDED(font->GetType(&type)) &&
        type == kFontHandleType && SUCCEEDED(font->GetValue(&value)))
      SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(value), TRUE);
  }
}

STDMETHODIMP FullScreenAddressBarWidget::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIWidget, YzIWidgetTemplate, YzIWindow, YzIWidgetProperties>::Query(this, iid, out);
}

STDMETHODIMP FullScreenAddressBarWidget::BuildElement(YzIXmlElement* element, INT) {
  return element ? E_NOTIMPL : E_INVALIDARG;
}

STDMETHODIMP FullScreenAddressBarWidget::GetElement(YzIXmlDocument** document) {
  return document ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP FullScreenAddressBarWidget::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP FullScreenAddressBarWidget::CreateDefinition(YzIStringDictionary* properties) {
  if (!properties) return E_INVALIDARG;
  bool copied = false;
  for (const char16_t* name : kPropertyNames) {
    ComPtr<YzIString> value;
    if (FAILED(properties->GetValue(name, value.Put())) || !value) continue;
    properties_->SetValue(name, TextOf(value.Get()).c_str());
    copied = true;
  }
  if (copied) ApplyProperties();
  return E_NOTIMPL;
}

std::u16string FullScreenAddressBarWidget::Property(LPCWSTR name, bool* present) const {
  ComPtr<YzIString> value;
  const bool found = SUCCEEDED(properties_->GetValue(name, value.Put())) && value;
  if (present) *present = found;
  return found ? TextOf(value.Get()) : std::u16string();
}

bool FullScreenAddressBarWidget::BoolProperty(LPCWSTR name, bool fallback, bool* present) const {
  bool found = false;
  const std::u16string text = Property(name, &found);
  if (present) *present = found;
  return found ? ParseBoolText(text, fallback) : fallback;
}

STDMETHODIMP FullScreenAddressBarWidget::ApplyProperties() {
  HWND edit = Window();
  if (!IsWindow(edit)) return S_OK;
  bool present = false;
  const std::u16string text = Property(u"text", &present);
  if (present && text != WindowText(edit)) SetWindowTextW(edit, text.c_str());
  const bool enable = BoolProperty(u"enable", true, &present);
  if (present) EnableWindow(edit, enable ? TRUE : FALSE);
  const bool show = BoolProperty(u"show", true, &present);
  if (present) ShowWindow(edit, show ? SW_SHOW : SW_HIDE);
  LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  bool multiLinePresent = false;
  const bool multiLine = BoolProperty(u"multi-line", false, &multiLinePresent);
  if (multiLinePresent) {
    style &= ~LONG_PTR(ES_MULTILINE | ES_WANTRETURN);
    if (multiLine) {
      style |= ES_MULTILINE;
      if (BoolProperty(u"multi-line-want-return", false)) style |= ES_WANTRETURN;
    }
  }
  style &= ~LONG_PTR(ES_AUTOVSCROLL | ES_AUTOHSCROLL);
  if (BoolProperty(u"auto-vscroll", multiLine)) style |= ES_AUTOVSCROLL;
  if (BoolProperty(u"auto-hscroll", true)) style |= ES_AUTOHSCROLL;
  SetWindowLongPtrW(edit, GWL_STYLE, style);
  const bool readOnly = BoolProperty(u"read-only", false, &present);
  if (present) SendMessageW(edit, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
  const std::u16string cue = Property(u"cue-banner-text", &present);
  if (present)
    SendMessageW(edit, EM_SETCUEBANNER, BoolProperty(u"cue-banner-text-keep-with-focus", false) ? TRUE : FALSE,
                 reinterpret_cast<LPARAM>(cue.c_str()));
  const bool balloon = BoolProperty(u"baloon-tip", false, &present);
  if (present && balloon) {
    const std::u16string title = Property(u"baloon-tip-title"), body = Property(u"baloon-tip-text");
    bool iconPresent = false;
    const std::u16string icon = Property(u"baloon-tip-icon", &iconPresent);
    EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), title.c_str(), body.c_str(), BalloonIcon(iconPresent ? icon : u"none")};
    SendMessageW(edit, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
  } else if (present) {
    SendMessageW(edit, EM_HIDEBALLOONTIP, 0, 0);
  }
  const bool visible = BoolProperty(u"visible", false, &present);
  bool shown = false;
  IsVisible(&shown);
  if (present && visible != shown) {
    SetVisible(visible);
    if (visible) {
      RECT client{};
      GetClientRect(edit, &client);
      if (client.right - client.left == 0 && client.bottom - client.top == 0)
        MoveWindow(edit, 0, 0, kFirstShowWidth, kFirstShowHeight, TRUE);
      if (GetFocus() != edit) ::SetFocus(edit);
    }
  }
  return S_OK;
}

HRESULT FullScreenAddressBarWidget::FireAddressBarChange(LPCWSTR event, LPCWSTR key, const std::u16string* value) {
  if (!event) return E_INVALIDARG;
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return E_FAIL;
  auto parameters = MakeParameters({{u"id", id_}, {u"event", event}});
  if (!parameters) return E_FAIL;
  if (key) {
    parameters->SetValue(u"key", key);
    bool present = false;
    const std::u16string old = Property(key, &present);
    if (present) parameters->SetValue(u"old-value", old.c_str());
  }
  if (value) parameters->SetValue(u"value", value->c_str());
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"FullScreenAddressbarWidget.Change", parameters.Get(), results.Put());
  return HasResult(results.Get(), u"canceled") ? E_ABORT : S_OK;
}

STDMETHODIMP FullScreenAddressBarWidget::SetPropertyValue(LPCWSTR name, LPCWSTR value) {
  if (!name || !value) return E_INVALIDARG;
  const std::u16string text(value);
  const HRESULT hr = FireAddressBarChange(u"SetPropertyValue", name, &text);
  if (FAILED(hr)) return hr;
  return properties_->SetValue(name, value);
}

STDMETHODIMP FullScreenAddressBarWidget::GetPropertyValue(LPCWSTR name, YzIString** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  if (FAILED(properties_->GetValue(name, value)) || !*value) return E_INVALIDARG;
  return S_OK;
}

STDMETHODIMP FullScreenAddressBarWidget::EraseProperty(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  const HRESULT hr = FireAddressBarChange(u"EraseProperty", name, nullptr);
  if (FAILED(hr)) return hr;
  bool present = false;
  Property(name, &present);
  if (!present) return S_FALSE;
  return properties_->Remove(name);
}

STDMETHODIMP FullScreenAddressBarWidget::GetPropertyNames(YzIStringArray** names, YzIStringArray** values) {
  if (!names) return E_POINTER;
  return values ? properties_->GetKeysAndValues(names, values) : properties_->GetKeys(names);
}

void FullScreenAddressBarWidget::ReportText(LPCWSTR event) {
  const std::u16string text = IsWindow(Window()) ? WindowText(Window()) : Property(u"text");
  FireAddressBarChange(event, u"text", &text);
}

void FullScreenAddressBarWidget::SelectAll() {
  SendMessageW(Window(), EM_SETSEL, 0, -1);
  SendMessageW(Window(), EM_SCROLLCARET, 0, 0);
}

LRESULT FullScreenAddressBarWidget::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  auto base = [&] { return YzWindow::WindowProc(window, message, wParam, lParam, handled); };
  // Opaque repaints are only needed over a glass frame, which this platform does not compose.
  switch (message) {
    case WM_SETFOCUS:
      SelectAll();
      return base();
    case WM_KILLFOCUS:
      ReportText(u"killfocus");
      return base();
    case WM_ERASEBKGND:
      return GetFocus() == window ? base() : 1;
    case WM_KEYDOWN:
      lastKey_ = UINT(wParam);
      return base();
    case WM_KEYUP: {
      // An input method that composes has the keys; what it produces arrives later.
      if (lastKey_ == VK_PROCESSKEY) return 0;
      if (wParam == VK_RETURN) {
        ReportText(u"ok");
      } else if (wParam == VK_ESCAPE) {
        ReportText(u"cancel");
      } else {
        properties_->SetValue(u"text", WindowText(window).c_str());
        ReportText(u"input");
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!captured_) {
        SetCapture(window);
        captured_ = true;
      }
      if (GetFocus() == window) return base();
      // The first click takes the focus, which selects everything, instead of placing the caret.
      ::SetFocus(window);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (captured_) {
        ReleaseCapture();
        captured_ = false;
      }
      return base();
    case WM_LBUTTONDBLCLK:
      SelectAll();
      return 0;
    case WM_RBUTTONDOWN: {
      DWORD start = 0, end = 0;
      SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (start == 0 && end == 0) SendMessageW(window, EM_SETSEL, 0, -1);
      return base();
    }
    case WM_PASTE: {
      DWORD start = 0, end = 0;
      SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      if (start == end) return base();
      const int before = GetWindowTextLengthW(window);
      const LRESULT result = base();
      const int pasted = GetWindowTextLengthW(window) - before + int(end - start);
      SendMessageW(window, EM_SETSEL, 0, 0);
      SendMessageW(window, EM_SCROLLCARET, 0, 0);
      const int caret = int(start) + (pasted > 0 ? pasted : 0);
      SendMessageW(window, EM_SETSEL, caret, caret);
      return result;
    }
    default:
      return base();
  }
}

// --- the factory and the plug-in ---

STDMETHODIMP FullScreenAddressBarFactory::CreateWidget(LPCWSTR id, LPCWSTR name, YzIWidget** widget) {
  if (!id || !name) return E_INVALIDARG;
  if (!widget) return E_POINTER;
  *widget = nullptr;
  if (std::u16string(name) != kFactoryName) return E_INVALIDARG;
  auto made = ComPtr<FullScreenAddressBarWidget>::Adopt(new FullScreenAddressBarWidget(id));
  *widget = static_cast<YzIWidget*>(made.Detach());
  return S_OK;
}

FullScreenAddressBar::FullScreenAddressBar() {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return;
  auto factory = ComPtr<FullScreenAddressBarFactory>(FullScreenAddressBarFactory::Make());
  widgets->Register2(kFactoryName, static_cast<YzIWidgetFactory*>(factory.Get()));
}

ComPtr<FullScreenAddressBar> FullScreenAddressBar::Create() { return ComPtr<FullScreenAddressBar>(Make()); }

STDMETHODIMP FullScreenAddressBar::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{18A9B16C-1864-4358-9CB5-66FF9829F27E}");
  return S_OK;
}

STDMETHODIMP FullScreenAddressBar::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

}  // namespace tab
