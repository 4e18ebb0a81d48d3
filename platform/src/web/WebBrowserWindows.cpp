// The control's windows: "Shell Embedding" and "Shell DocObject View" only hold the one inside
// them; "Internet Explorer_Server" paints the page and takes the input (wheel and keys scroll,
// clicks follow links).
#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "platform/kernel.h"
#include "platform/web_host.h"
#include "web/WebBrowserControl.h"
#include "web/WebDocument.h"
#include "web/WebElementFaces.h"
#include "web/WebFormControl.h"

namespace tw::web {

UINT WorkerDoneMessage();

namespace {

constexpr int kWheelStep = 100;  // pixels per notch
constexpr int kLineStep = 40;
constexpr int kPageKeyPrior = 0x21;
constexpr int kPageKeyNext = 0x22;
constexpr int kKeyEnd = 0x23;
constexpr int kKeyHome = 0x24;

const char16_t kEmbeddingClass[] = u"Shell Embedding";
const char16_t kViewClass[] = u"Shell DocObject View";
const char16_t kServerClass[] = u"Internet Explorer_Server";

// The outer windows keep their only child filling them.
LRESULT HolderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    HWND child = GetWindow(window, GW_CHILD);
    if (child) MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ServerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<WebBrowserControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  if (!control) return DefWindowProcW(window, message, wParam, lParam);
  return control->ServerMessage(message, wParam, lParam);
}

// The class table can be replaced (each platform root has its own): registered at each attach,
// a class already there is left as it is.
void RegisterClasses() {
  {
    WNDCLASSEXW holder{};
    holder.cbSize = sizeof(holder);
    holder.lpfnWndProc = HolderProc;
    holder.hInstance = GetModuleHandleW(nullptr);
    holder.lpszClassName = kEmbeddingClass;
    RegisterClassExW(&holder);
    holder.lpszClassName = kViewClass;
    RegisterClassExW(&holder);
    WNDCLASSEXW server = holder;
    server.lpfnWndProc = ServerProc;
    server.style = CS_DBLCLKS;
    server.lpszClassName = kServerClass;
    RegisterClassExW(&server);
  }
}

}  // namespace

HRESULT WebBrowserControl::Attach(HWND parent, const RECT& bounds, IDispatch* ambient) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Attach(parent, bounds, ambient));
  ambient_.Reset();
  if (ambient) {
    ambient->AddRef();
    ambient_ = ComRef<IDispatch>::Adopt(ambient);
  }
  if (embedding_) {
    SetParent(embedding_, parent);
    SetBounds(bounds);
    return S_OK;
  }
  RegisterClasses();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  int width = bounds.right - bounds.left;
  int height = bounds.bottom - bounds.top;
  embedding_ = CreateWindowExW(0, kEmbeddingClass, nullptr, style, bounds.left, bounds.top, width, height, parent,
                               nullptr, instance, nullptr);
  view_ = CreateWindowExW(0, kViewClass, nullptr, style, 0, 0, width, height, embedding_, nullptr, instance, nullptr);
  server_ = CreateWindowExW(0, kServerClass, nullptr, style, 0, 0, width, height, view_, nullptr, instance, nullptr);
  if (!embedding_ || !view_ || !server_) return E_FAIL;
  SetWindowLongPtrW(server_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  std::lock_guard<std::mutex> hold(inbox_->lock);
  inbox_->window = server_;
  // A worker that finished before the window existed had nowhere to say so.
  if (!inbox_->pages.empty() || !inbox_->images.empty()) PostMessageW(server_, WorkerDoneMessage(), 0, 0);
  return S_OK;
}

void WebBrowserControl::SetBounds(const RECT& bounds) {
  if (embedding_) {
    MoveWindow(embedding_, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
  }
}

int WebBrowserControl::ClientHeight() const {
  RECT client{};
  if (server_) GetClientRect(server_, &client);
  return client.bottom - client.top;
}

void WebBrowserControl::Relayout() {
  if (!document_ || !container_) return;
  selection_.Clear();  // its positions were those of the old layout
  RECT client{};
  if (server_) GetClientRect(server_, &client);
  int width = std::max<int>(client.right - client.left, 1);
  container_->SetViewport(width, std::max<int>(client.bottom - client.top, 1));
  document_->media_changed();
  document_->render(width);
  ScrollTo(scrollX_, scrollY_);
  if (server_) InvalidateRect(server_, nullptr, FALSE);
}

SIZE WebBrowserControl::ClientSize() const {
  RECT client{};
  if (server_) GetClientRect(server_, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

void WebBrowserControl::ScrollTo(int x, int y) {
  const SIZE client = ClientSize();
  const int wide = document_ ? std::max(0, document_->width() - int(client.cx)) : 0;
  const int tall = document_ ? std::max(0, document_->height() - int(client.cy)) : 0;
  const int left = std::clamp(x, 0, wide), top = std::clamp(y, 0, tall);
  if (left == scrollX_ && top == scrollY_) return;
  scrollX_ = left;
  scrollY_ = top;
  if (server_) InvalidateRect(server_, nullptr, FALSE);
}

namespace {

// The colour of the page's canvas: the root element's background, else the body's, which a page
// sets for its whole window; white when neither has one.
COLORREF CanvasColour(const litehtml::document::ptr& document) {
  litehtml::element::ptr root = document ? document->root() : nullptr;
  if (!root) return RGB(255, 255, 255);
  auto colour = [](const litehtml::element::ptr& element) -> const litehtml::background* {
    const litehtml::background* background = element->get_background(true);
    return background && background->m_color.alpha ? background : nullptr;
  };
  const litehtml::background* chosen = colour(root);
  for (std::size_t i = 0; !chosen && i < root->get_children_count(); ++i) {
    litehtml::element::ptr child = root->get_child(static_cast<int>(i));
    if (child && child->is_body()) chosen = colour(child);
  }
  if (!chosen) return RGB(255, 255, 255);
  return RGB(chosen->m_color.red, chosen->m_color.green, chosen->m_color.blue);
}

}  // namespace

// The shown part of the page, its top-left corner at `origin` of the DC, within `area`.
void WebBrowserControl::DrawPage(HDC dc, POINT origin, const RECT& area) {
  HBRUSH canvas = CreateSolidBrush(CanvasColour(document_));
  FillRect(dc, &area, canvas);
  DeleteObject(canvas);
  if (!document_ || !container_) return;
  litehtml::position clip(area.left, area.top, area.right - area.left, area.bottom - area.top);
  container_->SetPaintDc(dc);
  document_->draw(reinterpret_cast<litehtml::uint_ptr>(dc), origin.x - scrollX_, origin.y - scrollY_, &clip);
  container_->SetPaintDc(nullptr);
}

void WebBrowserControl::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(server_, &paint);
  if (!dc) return;
  DrawPage(dc, POINT{0, 0}, paint.rcPaint);
  if (document_ && container_) {
    // The selection's marks lie in page coordinates, shifted as the page is.
    POINT before{};
    SetViewportOrgEx(dc, -scrollX_, 0, &before);
    selection_.Paint(dc, scrollY_);
    SetViewportOrgEx(dc, before.x, before.y, nullptr);
  }
  EndPaint(server_, &paint);
}

HRESULT WebBrowserControl::DrawInto(HDC dc, const RECT& bounds) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, DrawInto(dc, bounds));
  if (!dc) return E_INVALIDARG;
  if (!document_) return S_FALSE;
  DrawPage(dc, POINT{bounds.left, bounds.top}, bounds);
  return S_OK;
}

void WebBrowserControl::SelectAll() {
  if (!document_ || !container_) return;
  selection_.SelectAll(document_, *container_);
  InvalidateRect(server_, nullptr, FALSE);
}

HRESULT WebBrowserControl::FindText(const std::u16string& text, bool forward, std::u16string* bookmark) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, FindText(text, forward, bookmark));
  int top = 0;
  const bool found = document_ && container_ && selection_.Find(document_, *container_, text, forward, bookmark, &top);
  if (found) {
    // A hit far from the middle of the window is brought to it.
    const int height = ClientHeight();
    if (std::abs(top - (scrollY_ + height / 2)) > height / 4) ScrollTo(top - height / 2);
  }
  if (server_) InvalidateRect(server_, nullptr, FALSE);
  return found ? S_OK : S_FALSE;
}

bool WebBrowserControl::CopySelection() {
  if (selection_.Empty() || !OpenClipboard(server_)) return false;
  std::u16string text = selection_.Text();
  EmptyClipboard();
  bool stored = false;
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t))) {
    if (void* bytes = GlobalLock(block)) {
      std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char16_t*>(bytes));
      GlobalUnlock(block);
      stored = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    }
    if (!stored) GlobalFree(block);
  }
  CloseClipboard();
  return stored;
}

// The host's UI handler, found through the site it attached the control with, sees each key
// before the control acts on it; its S_OK takes the key.
bool WebBrowserControl::HostTakesKey(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!ambient_) return false;
  void* found = nullptr;
  if (FAILED(ambient_->QueryInterface(__uuidof(IDocHostUIHandlerDispatch), &found)) || !found) return false;
  auto handler = ComRef<IDocHostUIHandlerDispatch>::Adopt(static_cast<IDocHostUIHandlerDispatch*>(found));
  HRESULT result = S_FALSE;
  const HRESULT answer = handler->TranslateAccelerator(reinterpret_cast<DWORD_PTR>(server_), message, wParam,
                                                       static_cast<DWORD_PTR>(lParam), nullptr, 0, &result);
  return answer == S_OK;
}

// The page's vertical scroll bar's requests.
void WebBrowserControl::ScrollRequest(WORD request) {
  const int page = std::max(ClientHeight() - kLineStep, kLineStep);
  switch (request) {
    case SB_LINEUP: ScrollTo(scrollY_ - kLineStep); break;
    case SB_LINEDOWN: ScrollTo(scrollY_ + kLineStep); break;
    case SB_PAGEUP: ScrollTo(scrollY_ - page); break;
    case SB_PAGEDOWN: ScrollTo(scrollY_ + page); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(document_ ? document_->height() : 0); break;
    default: break;
  }
}

bool WebBrowserControl::KeyDown(WPARAM key) {
  if (FormKeyDown(key)) return true;
  if (GetKeyState(VK_CONTROL) < 0) {
    if (key == 'A') SelectAll();
    if (key == 'C') CopySelection();
    // The shown page again in a window of its own, which the host is asked for.
    if (key == 'N' && document_ && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0) {
      FireNewWindow(location_);
      return true;
    }
    return key == 'A' || key == 'C';
  }
  switch (key) {
    case VK_DOWN: ScrollRequest(SB_LINEDOWN); return true;
    case VK_UP: ScrollRequest(SB_LINEUP); return true;
    case kPageKeyNext:
    case VK_SPACE: ScrollRequest(SB_PAGEDOWN); return true;
    case kPageKeyPrior: ScrollRequest(SB_PAGEUP); return true;
    case kKeyHome: ScrollRequest(SB_TOP); return true;
    case kKeyEnd: ScrollRequest(SB_BOTTOM); return true;
    default: return false;
  }
}

void WebBrowserControl::Mouse(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!document_ || !container_) return;
  const int clientX = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  // Page coordinates across, as litehtml takes them (down, the scroll is added at each call).
  const int x = clientX + scrollX_;
  litehtml::position::vector redraw;
  bool repaint = false;
  // The document may be replaced by what the click starts: hold this one to the end.
  litehtml::document::ptr document = document_;
  if (message == WM_LBUTTONDOWN) {
    SetFocus(server_);
    SetCapture(server_);
    repaint = !selection_.Empty();
    selection_.Begin(document, *container_, x, y + scrollY_);
    selecting_ = true;
    document->on_lbutton_down(x, y + scrollY_, clientX, y, redraw);
  } else if (message == WM_LBUTTONUP) {
    selecting_ = false;
    ReleaseCapture();
    FireMouseUp(clientX, y);
    // A handler may have shown another page or none.
    if (document != document_ || !container_) return;
    // A drag that selected text is no click on the link it started on.
    if (selection_.Empty()) {
      if (ClickFormControl(clientX, y)) return;
      document->on_lbutton_up(x, y + scrollY_, clientX, y, redraw);
    } else {
      document->on_mouse_leave(redraw);
    }
  } else {
    if (selecting_ && (wParam & MK_LBUTTON)) repaint = selection_.Extend(x, y + scrollY_);
    document->on_mouse_over(x, y + scrollY_, clientX, y, redraw);
    HoverStatus(x, y + scrollY_, clientX, y);
  }
  if ((repaint || !redraw.empty()) && server_) InvalidateRect(server_, nullptr, FALSE);
}

void WebBrowserControl::FireMouseUp(int x, int y) {
  if (!htmlDocument_ || !document_) return;
  const int pageX = x + scrollX_, pageY = y + scrollY_;
  litehtml::element::ptr target = document_->root()->get_element_by_point(pageX, pageY, x, y);
  // Text is no element of its own: the event is the element's around it.
  while (target && (!target->get_tagName() || !*target->get_tagName())) target = target->parent();
  if (!target) return;
  WebEventObject::Pointer pointer{};
  pointer.button = 1;
  pointer.client = POINT{x, y};
  pointer.screen = pointer.client;
  ClientToScreen(server_, &pointer.screen);
  const litehtml::position box = target->get_placement();
  pointer.offset = POINT{pageX - box.x, pageY - box.y};
  // Held: a handler may show another page.
  ComRef<WebDocument> page = ComRef<WebDocument>::Adopt((htmlDocument_->AddRef(), htmlDocument_.Get()));
  if (auto event = WebEventObject::Make(page.Get(), "mouseup", target, pointer))
    page->FireElementEvent(target, "mouseup", event.Get());
}

void WebBrowserControl::RepaintPage() {
  if (server_) InvalidateRect(server_, nullptr, FALSE);
}

// The status text names the link under the pointer, and goes back to empty off it.
void WebBrowserControl::HoverStatus(int x, int y, int clientX, int clientY) {
  std::string href;
  for (litehtml::element::ptr element = document_->root()->get_element_by_point(x, y, clientX, clientY); element;
       element = element->parent()) {
    const char* tag = element->get_tagName();
    const char* link = element->get_attr("href");
    if (tag && strcasecmp(tag, "a") == 0 && link) {
      href = container_->ResolveLink(link);
      break;
    }
  }
  if (href == statusText_) return;
  statusText_ = href;
  FireText(DISPID_STATUSTEXTCHANGE, statusText_);
}

LRESULT WebBrowserControl::ServerMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WorkerDoneMessage()) {
    // Held: a sink called from here may let go of the last reference.
    ComRef<WebBrowserControl> self = ComRef<WebBrowserControl>::Adopt((AddRef(), this));
    DrainInbox();
    return 0;
  }
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: {
      ComRef<WebBrowserControl> self = ComRef<WebBrowserControl>::Adopt((AddRef(), this));
      Relayout();
      // The body's onresize, as the page's window changed size.
      if (htmlDocument_ && document_) {
        ComRef<WebDocument> page = ComRef<WebDocument>::Adopt((htmlDocument_->AddRef(), htmlDocument_.Get()));
        if (auto event = WebEventObject::Make(page.Get(), "resize"))
          page->FireElementEvent(page->Body(), "resize", event.Get());
      }
      return 0;
    }
    case WM_MOUSEWHEEL: ScrollTo(scrollY_ - static_cast<short>(HIWORD(wParam)) * kWheelStep / 120); return 0;
    case WM_VSCROLL:
      ScrollRequest(LOWORD(wParam));
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (HostTakesKey(message, wParam, lParam)) return 0;
      if (message == WM_KEYDOWN && KeyDown(wParam)) return 0;
      if (message == WM_SYSKEYDOWN && (FormKeyDown(wParam) || AccessKey(wParam))) return 0;
      break;
    case WM_CHAR:
      if (FormCharacter(wParam)) return 0;
      break;
    case WM_GETDLGCODE: {
      // Tab moves between the page's controls instead of leaving the page, and Enter in a
      // TEXTAREA breaks its line instead of pressing the dialog's default button.
      LRESULT code = HasFocusableControls() ? DLGC_WANTTAB | DLGC_WANTCHARS : 0;
      const MSG* asked = reinterpret_cast<const MSG*>(lParam);
      if (asked && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN && focused_ && focused_->MultiLine() &&
          !focused_->Disabled())
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_RBUTTONUP: {
      ComRef<WebBrowserControl> self = ComRef<WebBrowserControl>::Adopt((AddRef(), this));
      ContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    }
    case WM_COMMAND: {
      ComRef<WebBrowserControl> self = ComRef<WebBrowserControl>::Adopt((AddRef(), this));
      Command(LOWORD(wParam));
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      ComRef<WebBrowserControl> self = ComRef<WebBrowserControl>::Adopt((AddRef(), this));
      Mouse(message, wParam, lParam);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(server_, message, wParam, lParam);
}

}  // namespace tw::web
