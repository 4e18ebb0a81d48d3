// The widget window's presentation: the back buffer the render target draws into, showing it,
// the colours, painting, the desktop-glass margins, the active look and the tooltip.
#include "WidgetWindowPresentation.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "WidgetElementAccess.h"
#include "WidgetWindowEvents.h"
#include "WidgetWindowSupport.h"
#include "XmlWidgetWindow.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicsService.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/utf16.h"

using namespace widget_access;
using widget_events::FireNow;
using widget_events::ParametersOf;
using widget_events::FirePosted;
using widget_window::CompositionEnabled;
using widget_window::kMainWindow;
using widget_window::PostWindowTask;

namespace {

// The memory DCs of the back buffers: a few are kept for the next buffer instead of being
// deleted, shared by every window of the process.
constexpr int kCachedDcs = 4;
std::atomic<HDC> cachedDcs[kCachedDcs];

HDC TakeCachedDc() {
  for (auto& slot : cachedDcs) {
    if (HDC dc = slot.exchange(nullptr)) return dc;
  }
  return CreateCompatibleDC(nullptr);
}

void GiveBackDc(HDC dc) {
  for (auto& slot : cachedDcs) {
    HDC empty = nullptr;
    if (slot.compare_exchange_strong(empty, dc)) return;
  }
  DeleteDC(dc);
}

// The cached DCs belong to the platform state they were made in.
void ForgetCachedDcs() {
  for (auto& slot : cachedDcs) slot.store(nullptr);
}
const bool cachedDcsReset = (tw::RegisterPlatformResetHandler(&ForgetCachedDcs), true);

bool GlassAvailable() {
  BOOL composed = FALSE;
  return IsThemeActive() && IsOsVersionAtLeast(6, 0, 0) && SUCCEEDED(DwmIsCompositionEnabledDynamic(&composed)) &&
         composed;
}

// COLOR_BTNFACE as opaque ARGB.
DWORD ButtonFaceArgb() {
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  return 0xFF000000u | (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
}

// AARRGGBB as hexadecimal text; its leading hexadecimal digits count, and a value beyond 32
// bits gives 0.
DWORD ParseColour(const std::u16string& text) {
  const std::string narrow = tw::Utf16ToUtf8(text);
  errno = 0;
  const unsigned long long value = std::strtoull(narrow.c_str(), nullptr, 16);
  if (errno == ERANGE || value > 0xFFFFFFFFull) return 0;
  return DWORD(value);
}

// A theme without composition: the system does not draw the active look behind the widgets.
bool IsThemedWithoutComposition() {
  return IsThemeActive() && IsOsVersionAtLeast(6, 0, 0) && !CompositionEnabled();
}

bool IsWindows10OrLater() {
  static const bool answer = IsOsVersionAtLeast(10, 0, 0);
  return answer;
}

// The root window's frame in this window's client coordinates with its caption left out, and
// its client rectangle: what the render target needs to draw the active look.
void ActiveLookRects(HWND window, RECT* frame, RECT* client) {
  const HWND root = GetAncestor(window, GA_ROOT);
  POINT origin{0, 0};
  ClientToScreen(root, &origin);
  GetWindowRect(root, frame);
  const LONG caption = origin.y - frame->top;
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(frame), 2);
  frame->top += caption;
  GetClientRect(root, client);
}

constexpr char16_t kActivateTask[] = u"YzXmlWidgetWindow.WM_ACTIVATE";
constexpr INT kTooltip = 300, kTooltipTime = 783;
constexpr UINT kDefaultHoverTime = 1000;

}  // namespace

WidgetWindowPresentation::WidgetWindowPresentation(XmlWidgetWindow& window)
    : window_(window), backgroundColor_(CompositionEnabled() ? 0 : ButtonFaceArgb()) {}

// --- the back buffer ---

bool WidgetBackBuffer::Create(int width, int height) {
  Release();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  dc_ = TakeCachedDc();
  if (!dc_) return false;
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  width_ = width;
  height_ = height;
  if (!bitmap_) {
    bits_ = nullptr;
    return false;
  }
  previous_ = SelectObject(dc_, bitmap_);
  return true;
}

void WidgetBackBuffer::Release() {
  if (dc_) {
    if (previous_) SelectObject(dc_, previous_);
    GiveBackDc(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

void WidgetWindowPresentation::EnsureBackBuffer(int width, int height) {
  const int w = WidgetBackBuffer::RoundedSize(width), h = WidgetBackBuffer::RoundedSize(height);
  if (backBuffer_.Exists() && (backBuffer_.Width() != w || backBuffer_.Height() != h)) backBuffer_.Release();
  if (!backBuffer_.Exists()) {
    // The old renderer drew into the DC that went back to the cache: it never draws again.
    renderer_.Reset();
    backBuffer_.Create(w, h);
    if (auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService")) {
      HandlePtr dc = HandlePtr::Adopt(YziHandle::CreateDc(backBuffer_.Dc(), false, nullptr));
      const RECT surface{0, 0, w, h};
      ComPtr<YzIDrawCommandRenderer> renderer;
      if (dc && SUCCEEDED(graphics->CreateRenderer(dc.Get(), &surface, renderer.Put())) && renderer)
        renderer_ = renderer;
    }
  }
  if (!renderer_) return;
  const RECT view{0, 0, width, height};
  ComPtr<YzIXmlDocument> document;
  if (SUCCEEDED(renderer_->GetDocument(document.Put())) && document) {
    renderer_->SetRect(&view);
    renderer_->Layout();
  } else {
    renderer_->Reset();
    if (YzIXmlDocument* layout = window_.Layout()) window_.ArrangeLayout(layout, view);
  }
  ApplyColours();
  SIZE minimum{0, 0};
  if (SUCCEEDED(renderer_->GetContentSize(&minimum))) window_.SetMinSize(minimum);
}

void WidgetWindowPresentation::BlitBackBuffer(HDC dc, POINT point) {
  if (!backBuffer_.Bitmap()) return;
  BitBlt(dc, point.x, point.y, backBuffer_.Width(), backBuffer_.Height(), backBuffer_.Dc(), point.x, point.y,
         SRCCOPY);
}

void WidgetWindowPresentation::PresentFrame() {
  UINT flags = RDW_INVALIDATE | RDW_NOFRAME;
  if (!InSendMessage()) flags |= RDW_UPDATENOW;
  RedrawWindow(window_.Window(), nullptr, nullptr, flags);
}

void WidgetWindowPresentation::RedrawContent() {
  if (!renderer_) return;
  renderer_->Layout();
  ApplyColours();
  renderer_->Render(nullptr);
  PresentFrame();
}

void WidgetWindowPresentation::RedrawActiveState() {
  if (!renderer_) return;
  if (GlassAvailable()) {
    RECT client{};
    GetClientRect(window_.Window(), &client);
    const HWND root = GetAncestor(window_.Window(), GA_ROOT);
    POINT origin{0, 0};
    ClientToScreen(root, &origin);
    RECT frame{};
    GetWindowRect(root, &frame);
    const LONG captionHeight = origin.y - frame.top;
    MapWindowPoints(nullptr, window_.Window(), reinterpret_cast<POINT*>(&frame), 2);
    frame.top += captionHeight;
    renderer_->SetThemeBackground(GetActiveWindow() == window_.Window() ? 1 : 2, &frame, &client);
  }
  renderer_->Render(nullptr);
}

void WidgetWindowPresentation::UpdateGlassMargins() {
  if (!window_.Layout()) return;
  RECT client{};
  GetClientRect(window_.Window(), &client);
  RECT margins{0, 0, 0, 0};
  if (ComPtr<YzIXmlElement> box = FindElement(window_.Layout(), u"OpaqueBox")) {
    const RECT b = OwnRect(box.Get(), kRect);
    // The glass surrounds the box and reaches 3 pixels into it at the sides and the bottom.
    margins = RECT{b.left + 3, b.top, client.right - b.right + 3, client.bottom - b.bottom + 3};
    margins.left = std::max<LONG>(margins.left, 0);
    margins.top = std::max<LONG>(margins.top, 0);
    margins.right = std::max<LONG>(margins.right, 0);
    margins.bottom = std::max<LONG>(margins.bottom, 0);
  } else if (OwnBoolByName(Root(window_.Layout()).Get(), u"opaque", false)) {
    margins = RECT{0, 0, client.right - client.left, client.bottom - client.top};
  }
  glassMarginsSet_ = margins;
  window_.SetGlassMargins(&margins);
}

void WidgetWindowPresentation::ClearGlassBands() {
  RECT frame{};
  GetWindowRect(window_.Window(), &frame);
  MapWindowPoints(nullptr, window_.Window(), reinterpret_cast<POINT*>(&frame), 2);
  const POINT o{frame.left, frame.top};
  const int bw = backBuffer_.Width(), bh = backBuffer_.Height();
  WidgetBackBuffer clear;
  if (!clear.Create(WidgetBackBuffer::RoundedSize(frame.right - frame.left),
                    WidgetBackBuffer::RoundedSize(frame.bottom - frame.top)))
    return;
  const RECT& m = glassMarginsSet_;
  HDC dc = GetWindowDC(window_.Window());
  BitBlt(dc, o.x, o.y, bw, m.top, clear.Dc(), o.x, o.y, SRCCOPY);
  BitBlt(dc, o.x, o.y + bh - m.bottom, bw, m.bottom, clear.Dc(), o.x, o.y, SRCCOPY);
  BitBlt(dc, o.x, o.y, m.left, bh, clear.Dc(), o.x, o.y, SRCCOPY);
  BitBlt(dc, o.x + bw - m.right, o.y, m.right, bh, clear.Dc(), o.x, o.y, SRCCOPY);
  ReleaseDC(window_.Window(), dc);
}

// --- tooltip ---

void WidgetWindowPresentation::ShowTooltip(const std::u16string& text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = ::GetParent(window_.Window());
  tool.uId = reinterpret_cast<UINT_PTR>(window_.Window());
  tool.lpszText = const_cast<LPWSTR>(text.c_str());
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(0, u"tooltips_class32", nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, window_.Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 800);
    SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
    return;
  }
  if (IsWindowVisible(tooltip_)) {
    SendMessageW(tooltip_, TTM_POP, 0, 0);
    SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  }
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  if (!text.empty() && GetAncestor(window_.Window(), GA_ROOT) == GetActiveWindow()) {
    SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
    SendMessageW(tooltip_, TTM_POPUP, 0, 0);
  }
}

// --- colours ---

void WidgetWindowPresentation::ReadColours(YzIXmlElement* root) {
  auto windowStyle = [&](const char16_t* key) {
    ComPtr<YzIStringDictionary> style;
    YzIXmlWidgetManager* manager = window_.Manager();
    if (!manager || FAILED(manager->GetStyle(u".Window", style.Put())) || !style) return std::u16string();
    return Parameter(style.Get(), key);
  };
  std::u16string text = OwnText(root, kTextColor);
  if (text.empty()) text = windowStyle(u"text-color");
  textColor_ = text.empty() ? 0xFF000000u : ParseColour(text);
  text = OwnText(root, kBackgroundColor);
  if (text.empty()) text = windowStyle(u"background-color");
  if (!text.empty()) {
    backgroundColor_ = ParseColour(text);
  } else {
    backgroundColor_ = CompositionEnabled() ? 0 : ButtonFaceArgb();
  }
}

void WidgetWindowPresentation::ApplyColours() {
  renderer_->SetBackgroundColor(backgroundColor_);
  renderer_->SetTextColor(textColor_);
}

void WidgetWindowPresentation::RenderDirtyIds(const std::vector<std::u16string>& dirty) {
  if (!renderer_) return;
  std::vector<std::u16string> targets;
  for (const auto& id : dirty) {
    if (id.rfind(u"BookmarkTree-", 0) == 0 || id.rfind(u"BreadcrumbTree-", 0) == 0) {
      // The trees lay their rows out as a whole: a part of one cannot be drawn alone.
      renderer_->Layout();
      ApplyColours();
      renderer_->Render(nullptr);
      targets.clear();
      break;
    }
    ComPtr<YzIXmlElement> element = FindElement(window_.Layout(), id);
    if (!element) continue;
    std::u16string target = id;
    for (ComPtr<YzIXmlElement> e = element; e; e = Parent(e.Get())) {
      const std::u16string method = StyledText(e.Get(), kMethod);
      if (method == u"drawframe" || method == u"drawwindow") {
        target = OwnText(e.Get(), kId);
        break;
      }
      if (!StyledText(e.Get(), kSrcId).empty()) target = OwnText(e.Get(), kId);
    }
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
  }
  for (const auto& target : targets) {
    ComPtr<YzIXmlElement> element = FindElement(window_.Layout(), target);
    if (!element) continue;
    ComPtr<YzIXmlElement> parent = Parent(element.Get());
    renderer_->Render(parent ? parent.Get() : element.Get());
  }
  PresentFrame();
}

// --- painting ---

LRESULT WidgetWindowPresentation::OnPaint(HWND window, UINT, WPARAM, LPARAM) {
  if (paintSuspended_) return 1;
  if (!backBuffer_.Exists()) {
    RECT client{};
    GetClientRect(window, &client);
    EnsureBackBuffer(client.right, client.bottom);
    UpdateGlassMargins();
    RedrawActiveState();
  }
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (dc) BlitBackBuffer(dc, POINT{0, 0});
  EndPaint(window, &paint);
  return 1;
}

LRESULT WidgetWindowPresentation::OnEraseBackground(HWND window, UINT, WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  if (dc && WindowFromDC(dc) != window) BlitBackBuffer(dc, POINT{0, 0});
  return 1;
}

// --- the redraw and combo-button events ---

// Events aimed at another window by "window-id" are not this window's.
bool WidgetWindowPresentation::ForThisWindow(YzIStringDictionary* parameters) const {
  const std::u16string windowId = Parameter(parameters, u"window-id");
  return windowId.empty() || windowId == window_.Name();
}

HRESULT WidgetWindowPresentation::OnRedrawEvent(LPCWSTR, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  if (!ForThisWindow(parameters.Get())) return S_OK;
  if (!renderer_) return S_OK;
  renderer_->Layout();
  ApplyColours();
  ComPtr<YzIXmlElement> target = FindElement(window_.Layout(), Parameter(parameters.Get(), u"target-id"));
  renderer_->Render(target.Get());
  PresentFrame();
  return S_OK;
}

HRESULT WidgetWindowPresentation::OnComboDropEvent(LPCWSTR eventId, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters = ParametersOf(event);
  if (!parameters) return E_INVALIDARG;
  if (!ForThisWindow(parameters.Get())) return S_OK;
  const bool enter = std::u16string(eventId ? eventId : u"") == u"XmlWidget.ComboDropEnter";
  if (ComPtr<YzIXmlElement> combo = FindElement(window_.Layout(), Parameter(parameters.Get(), u"combo-id"))) {
    std::u16string style = StyledText(combo.Get(), kClass, enter ? u"ComboButton" : u"ComboButtonR");
    const bool pressedLook = !style.empty() && style.back() == u'R';
    if (enter && !pressedLook) style += u'R';
    if (!enter && pressedLook) style.pop_back();
    combo->SetText(kClass, style.c_str());
  }
  RedrawContent();
  return S_OK;
}

// --- the active look ---

LRESULT WidgetWindowPresentation::OnActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The active look is drawn once the activation has settled.
  PostMessageW(window, kWidgetActiveLook, wParam, 0);
  if (IsThemedWithoutComposition() && renderer_) {
    RECT frame{}, client{};
    ActiveLookRects(window, &frame, &client);
    renderer_->SetThemeBackground(LOWORD(wParam) ? 1 : 2, &frame, &client);
    renderer_->Render(nullptr);
    InvalidateRect(window, nullptr, TRUE);
  }
  if (wParam && window_.Name() == kMainWindow && IsWindowEnabled(window)) {
    PostWindowTask(&window_, kActivateTask, 0, [](XmlWidgetWindow* self) {
      FireNow(u"XmlWidget.Activate", {{u"id", self->Name()}, {u"window-id", self->Name()}});
    });
  }
  if (window_.Name() == kMainWindow)
    FirePosted(u"YzXmlWidgetWindow.Active", {{u"WPARAM", tw::WideFormat(u"%u", unsigned(wParam))}});
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowPresentation::OnActiveLook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool windows10 = IsWindows10OrLater();
  if ((IsThemedWithoutComposition() || (windows10 && window_.Name() == kMainWindow)) && renderer_) {
    RECT frame{}, client{};
    ActiveLookRects(window, &frame, &client);
    const bool active = windows10 ? GetForegroundWindow() == window : LOWORD(wParam) != 0;
    renderer_->SetThemeBackground(active ? 1 : 2, &frame, &client);
    renderer_->Render(nullptr);
    InvalidateRect(window, nullptr, TRUE);
  }
  return window_.Default(window, message, wParam, lParam);
}

// --- tooltips ---

void WidgetWindowPresentation::HideTooltip() {
  if (!tooltip_ || !IsWindowVisible(tooltip_)) return;
  SendMessageW(tooltip_, TTM_POP, 0, 0);
  SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  tooltipText_.clear();
}

bool WidgetWindowPresentation::ShowTooltipAt(POINT client, bool show) {
  for (const auto& element : HitList(window_.Layout(), client.x, client.y)) {
    const std::u16string tip = StyledText(element.Get(), kTooltip);
    if (tip.empty()) continue;
    const std::u16string id = OwnText(element.Get(), kId);
    if (id != tooltipText_ && show) {
      tooltipText_ = id;
      ShowTooltip(tip);
    }
    return true;
  }
  return false;
}

bool WidgetWindowPresentation::GetTooltipTime(POINT client, UINT* milliseconds) {
  for (const auto& element : HitList(window_.Layout(), client.x, client.y)) {
    if (StyledText(element.Get(), kTooltip).empty()) continue;
    INT time = INT(kDefaultHoverTime);
    element->GetInt(kTooltipTime, &time, INT(kDefaultHoverTime));
    *milliseconds = UINT(time);
    return true;
  }
  return false;
}

