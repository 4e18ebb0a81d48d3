#include "EditWidget.h"

#include <vector>

#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWidgetService.h"
#include "platform/commctrl/tooltip.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"
#include "platform/user.h"
#include "platform/user/edit_listbox.h"

namespace toolbar {
namespace {

constexpr char16_t kFactoryName[] = u"EditWidgetFactory";
constexpr DWORD kWindowHandleType = 0x10001;
constexpr DWORD kFontHandleType = 0x10005;
constexpr LPARAM kForcedPaint = 255;  // a WM_PAINT that always paints
constexpr DWORD kLeftAligned = 0;     // WS_EX_LEFT

// The properties an element may set, in the order they are taken over.
constexpr const char16_t* kPropertyNames[] = {
    u"text",          u"enable",          u"show",           u"multi-line",
    u"multi-line-want-return",            u"auto-vscroll",   u"auto-hscroll",
    u"read-only",     u"cue-banner-text", u"cue-banner-text-keep-with-focus",
    u"baloon-tip",    u"baloon-tip-title", u"baloon-tip-text", u"baloon-tip-icon"};

HWND HandleWindow(IUnknown* entry) {
  auto handle = entry ? UnknownPtr(entry).As<YzIHandle>() : ComPtr<YzIHandle>();
  DWORD type = 0;
  HANDLE value = nullptr;
  if (!handle || FAILED(handle->GetType(&type)) || type != kWindowHandleType || FAILED(handle->GetValue(&value)))
    return nullptr;
  return static_cast<HWND>(value);
}

// The main window, else the application window the start-up stored.
HWND ParentWindow() {
  if (HWND main = GetWidgetHwnd(u"MainWindow")) return main;
  auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService");
  ComPtr<YzIDictionary> values;
  if (!storage || FAILED(storage->GetStorage(values.Put())) || !values) return nullptr;
  UnknownPtr entry;
  if (FAILED(values->GetValue(u"app-window", entry.Put()))) return nullptr;
  return HandleWindow(entry.Get());
}

std::u16string ControlText(HWND window) {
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
  return TTI_NONE;
}

std::pair<DWORD, DWORD> Selection(HWND window) {
  DWORD start = 0, end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

}  // namespace

EditWidget::EditWidget(std::u16string id) : id_(std::move(id)), properties_(YziStringDictionary::Create()) {
  BOOL composition = FALSE;
  compositionOn_ = SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition;
  CreateEdit();
}

EditWidget::~EditWidget() {
  if (theme_) CloseThemeData(theme_);
  Destroy();
}

void EditWidget::CreateEdit() {
  HWND parent = ParentWindow();
  // A child control needs its parent; without one the widget keeps its properties only.
  if (!parent) return;
  HWND edit = CreateWindowExW(kLeftAligned, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!edit) return;
  Subclass(edit);
  theme_ = OpenThemeData(edit, u"EditWidget");
  if (auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService")) {
    ComPtr<YzIHandle> font;
    DWORD type = 0;
    HANDLE value = nullptr;
    if (SUCCEEDED(graphics->GetUIFont(font.Put())) && font && SUCCEEDED(font->GetType(&type)) &&
        type == kFontHandleType && SUCCEEDED(font->GetValue(&value)))
      SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(value), TRUE);
  }
}

STDMETHODIMP EditWidget::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIWidget, YzIWidgetTemplate, YzIWindow, YzIWidgetProperties>::Query(this, iid, out);
}

STDMETHODIMP EditWidget::BuildElement(YzIXmlElement* element, INT) { return element ? E_NOTIMPL : E_INVALIDARG; }

STDMETHODIMP EditWidget::GetElement(YzIXmlDocument** document) { return document ? E_NOTIMPL : E_POINTER; }

STDMETHODIMP EditWidget::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

STDMETHODIMP EditWidget::CreateDefinition(YzIStringDictionary* properties) {
  if (!properties) return E_INVALIDARG;
  bool copied = false;
  for (const char16_t* name : kPropertyNames) {
    ComPtr<YzIString> value;
    if (FAILED(properties->GetValue(name, value.Put())) || !value) continue;
    properties_->SetValue(name, GetStdStringFromInterface(value.Get(), u"").c_str());
    copied = true;
  }
  if (copied) ApplyProperties();
  return E_NOTIMPL;
}

std::u16string EditWidget::Property(const char16_t* name, bool* present) const {
  ComPtr<YzIString> value;
  const bool found = properties_ && SUCCEEDED(properties_->GetValue(name, value.Put())) && value;
  if (present) *present = found;
  return found ? GetStdStringFromInterface(value.Get(), u"") : std::u16string();
}

bool EditWidget::FlagProperty(const char16_t* name, bool fallback) const {
  bool present = false;
  const std::u16string text = Property(name, &present);
  return present ? ParseBoolText(text.c_str(), fallback) : fallback;
}

STDMETHODIMP EditWidget::ApplyProperties() {
  HWND edit = Window();
  if (!IsWindow(edit)) return S_OK;
  bool present = false;
  const std::u16string text = Property(u"text", &present);
  if (present) SetWindowTextW(edit, text.c_str());
  Property(u"enable", &present);
  if (present) EnableWindow(edit, FlagProperty(u"enable", true) ? TRUE : FALSE);
  Property(u"show", &present);
  if (present) ShowWindow(edit, FlagProperty(u"show", true) ? SW_SHOW : SW_HIDE);
  ApplyStyle();
  Property(u"read-only", &present);
  if (present) SendMessageW(edit, EM_SETREADONLY, FlagProperty(u"read-only", false) ? TRUE : FALSE, 0);
  const std::u16string cue = Property(u"cue-banner-text", &present);
  if (present)
    SendMessageW(edit, EM_SETCUEBANNER, FlagProperty(u"cue-banner-text-keep-with-focus", false) ? TRUE : FALSE,
                 reinterpret_cast<LPARAM>(cue.c_str()));
  ApplyBalloon();
  return S_OK;
}

void EditWidget::ApplyStyle() {
  HWND edit = Window();
  LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  bool multiLinePresent = false;
  Property(u"multi-line", &multiLinePresent);
  const bool multiLine = FlagProperty(u"multi-line", false);
  if (multiLinePresent) {
    style &= ~LONG_PTR(ES_MULTILINE | ES_WANTRETURN);
    if (multiLine) style |= ES_MULTILINE | (FlagProperty(u"multi-line-want-return", false) ? ES_WANTRETURN : 0);
  }
  // The scroll styles are always written, from their defaults when absent.
  style &= ~LONG_PTR(ES_AUTOVSCROLL | ES_AUTOHSCROLL);
  if (FlagProperty(u"auto-vscroll", multiLine)) style |= ES_AUTOVSCROLL;
  if (FlagProperty(u"auto-hscroll", true)) style |= ES_AUTOHSCROLL;
  SetWindowLongPtrW(edit, GWL_STYLE, style);
}

void EditWidget::ApplyBalloon() {
  bool present = false;
  Property(u"baloon-tip", &present);
  if (!present) return;
  if (!FlagProperty(u"baloon-tip", false)) {
    SendMessageW(Window(), EM_HIDEBALLOONTIP, 0, 0);
    return;
  }
  const std::u16string title = Property(u"baloon-tip-title"), body = Property(u"baloon-tip-text");
  bool iconPresent = false;
  const std::u16string icon = Property(u"baloon-tip-icon", &iconPresent);
  EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), title.c_str(), body.c_str(), BalloonIcon(iconPresent ? icon : u"none")};
  SendMessageW(Window(), EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
}

HRESULT EditWidget::FireChange(const char16_t* event, const char16_t* key, const std::u16string* value) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return E_FAIL;
  parameters->SetValue(u"id", id_.c_str());
  parameters->SetValue(u"event", event);
  if (key) {
    parameters->SetValue(u"key", key);
    bool present = false;
    const std::u16string old = Property(key, &present);
    if (present) parameters->SetValue(u"old-value", old.c_str());
  }
  if (value) parameters->SetValue(u"value", value->c_str());
  ComPtr<YzIStringArray> results;
  events->FireEventNow(u"EditWidget.Change", parameters.Get(), results.Put());
  UINT count = 0;
  if (results) results->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> result;
    if (SUCCEEDED(results->GetAt(i, result.Put())) && GetStdStringFromInterface(result.Get(), u"") == u"canceled")
      return E_ABORT;
  }
  return S_OK;
}

STDMETHODIMP EditWidget::SetPropertyValue(LPCWSTR name, LPCWSTR value) {
  if (!name || !value) return E_INVALIDARG;
  const std::u16string text(value);
  if (FireChange(u"SetPropertyValue", name, &text) == E_ABORT) return E_ABORT;
  return properties_->SetValue(name, value);
}

STDMETHODIMP EditWidget::GetPropertyValue(LPCWSTR name, YzIString** value) {
  if (!name) return E_INVALIDARG;
  if (!value) return E_POINTER;
  *value = nullptr;
  if (FAILED(properties_->GetValue(name, value)) || !*value) return E_INVALIDARG;
  return S_OK;
}

STDMETHODIMP EditWidget::EraseProperty(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  if (FireChange(u"EraseProperty", name, nullptr) == E_ABORT) return E_ABORT;
  bool present = false;
  Property(name, &present);
  if (!present) return S_FALSE;
  return properties_->Remove(name);
}

STDMETHODIMP EditWidget::GetPropertyNames(YzIStringArray** names, YzIStringArray** values) {
  if (!names) return E_POINTER;
  return values ? properties_->GetKeysAndValues(names, values) : properties_->GetKeys(names);
}

void EditWidget::SelectAll() {
  SendMessageW(Window(), EM_SETSEL, 0, -1);
  SendMessageW(Window(), EM_SCROLLCARET, 0, 0);
}

void EditWidget::RepairAlpha() {
  HWND edit = Window();
  if (!compositionOn_ || !IsWindow(edit)) return;
  RECT client{};
  GetClientRect(edit, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = GetDC(edit);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section && bits) {
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    auto* pixels = static_cast<uint8_t*>(bits);
    for (int i = 0; i < width * height; ++i)
      if (pixels[i * 4 + 3] == 0) pixels[i * 4 + 3] = 0xFF;
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
  }
  if (section) DeleteObject(section);
  DeleteDC(memory);
  ReleaseDC(edit, dc);
}

LRESULT EditWidget::HandleKeyUp(HWND window, WPARAM key) {
  if (key == VK_RETURN) {
    const std::u16string text = ControlText(window);
    FireChange(u"ok", u"text", &text);
  } else if (key == VK_ESCAPE) {
    FireChange(u"cancel", nullptr, nullptr);
  } else {
    properties_->SetValue(u"text", ControlText(window).c_str());
  }
  return 0;
}

LRESULT EditWidget::HandlePaste(HWND window, const std::function<LRESULT()>& control) {
  const auto [start, end] = Selection(window);
  if (start == end) return control();
  const int before = GetWindowTextLengthW(window);
  const LRESULT result = control();
  const int pasted = GetWindowTextLengthW(window) - before + int(end - start);
  // The start of the line in view, the caret after what was pasted.
  SendMessageW(window, EM_SETSEL, 0, 0);
  SendMessageW(window, EM_SCROLLCARET, 0, 0);
  const int caret = int(start) + (pasted > 0 ? pasted : 0);
  SendMessageW(window, EM_SETSEL, caret, caret);
  SendMessageW(window, EM_SCROLLCARET, 0, 0);
  return result;
}

LRESULT EditWidget::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  auto control = [&] { return YzWindow::WindowProc(window, message, wParam, lParam, handled); };
  auto repaired = [&] {
    const LRESULT result = control();
    RepairAlpha();
    return result;
  };
  const bool focused = GetFocus() == window;
  switch (message) {
    case WM_SETFOCUS:
      SelectAll();
      return repaired();
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_NCPAINT:
    case EM_SETSEL:
      return repaired();
    case WM_KEYUP:
      return HandleKeyUp(window, wParam);
    case WM_LBUTTONDOWN:
      if (!capturing_) {
        SetCapture(window);
        capturing_ = true;
      }
      if (focused) return repaired();
      // The first click only takes the focus, which selects everything.
      ::SetFocus(window);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (capturing_) {
        ReleaseCapture();
        capturing_ = false;
      }
      return control();
    case WM_LBUTTONDBLCLK:
      SelectAll();
      return 0;
    case WM_RBUTTONDOWN:
      if (Selection(window) == std::pair<DWORD, DWORD>{0, 0}) SendMessageW(window, EM_SETSEL, 0, -1);
      return control();
    case WM_PASTE:
      return HandlePaste(window, control);
    case WM_ERASEBKGND:
      return focused ? control() : 1;
    case WM_PAINT:
      if (!focused && !needsPaint_ && lParam != kForcedPaint) {
        // Validated unpainted, so that the system does not ask again.
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
      }
      needsPaint_ = false;
      return repaired();
    default:
      return control();
  }
}

STDMETHODIMP EditWidgetFactory::CreateWidget(LPCWSTR id, LPCWSTR name, YzIWidget** widget) {
  if (!id || !name) return E_INVALIDARG;
  if (!widget) return E_POINTER;
  *widget = nullptr;
  if (std::u16string(name) != kFactoryName) return E_INVALIDARG;
  auto made = ComPtr<EditWidget>::Adopt(new (std::nothrow) EditWidget(id));
  if (!made) return E_OUTOFMEMORY;
  *widget = static_cast<YzIWidget*>(made.Detach());
  return S_OK;
}

EditWidgetPlugin::EditWidgetPlugin() {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  auto factory = EditWidgetFactory::Make();
  // A factory already registered stays; this one goes with its last reference here.
  if (widgets && factory) widgets->Register2(kFactoryName, static_cast<YzIWidgetFactory*>(factory.Get()));
}

ComPtr<EditWidgetPlugin> EditWidgetPlugin::Create() { return ComPtr<EditWidgetPlugin>(Make()); }

STDMETHODIMP EditWidgetPlugin::GetGUID(YzIString** guid) {
  if (!guid) return E_POINTER;
  *guid = YziString::FromChars(u"{0145E690-7E1A-40D9-A1FE-DD286A620DAF}");
  return S_OK;
}

STDMETHODIMP EditWidgetPlugin::GetVersion(YzIString** version) {
  if (!version) return E_POINTER;
  *version = YziString::FromChars(u"3.0.0");
  return S_OK;
}

}  // namespace toolbar

IUnknown* CreateEditWidget() { return static_cast<YzIPlugin*>(toolbar::EditWidgetPlugin::Create().Detach()); }
