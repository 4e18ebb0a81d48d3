/*
 * Wraps a native window, either one it creates or one it subclasses, and routes the window's
 * messages to the objects attached to it. StaticWindowProc looks the window up in a process-wide
 * table and calls the handlers registered for the message, or else passes it to WindowProc and on
 * to the saved procedure. Changes to show state, parent, rectangle, kind, topmost and shadow are
 * collected as pending values and applied together in EndUpdate; a setter called outside an update
 * opens and closes one of its own. The property methods assert that they run on the owning thread.
 */
#include "core_library/YzWindow.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "platform/gdi.h"
#include "platform/kernel/module.h"

namespace {

constexpr char16_t kOwnUpdate[] = u"YzWindow";
constexpr DWORD kClipStyles = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT kDropShadow = 0x00020000;  // CS_DROPSHADOW

// The window table: the objects attached to each window, by address, and the window's saved
// procedure. Entries stay for the life of the process. UI thread only.
struct TableEntry {
  WNDPROC savedProc = &DefWindowProcW;
  std::set<YzWindow*> objects;
};
// The map is made on the heap and not deleted, so it outlives static destruction and messages
// arriving during exit still find it.
std::unordered_map<HWND, TableEntry>& WindowTable() {
  static auto* table = new std::unordered_map<HWND, TableEntry>;
  return *table;
}

using CreateCallback = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

bool Composited() {
  BOOL enabled = FALSE;
  return IsThemeActive() && SUCCEEDED(DwmIsCompositionEnabledDynamic(&enabled)) && enabled;
}

// The low edge stays and the high edge moves. The minimum is applied last, so it wins if the
// limits conflict. For example, 100 to 900 with limits 200 and 500 becomes 100 to 600.
void Clamp(LONG& low, LONG& high, LONG minimum, LONG maximum) {
  if (high - low > maximum) high = low + maximum;
  if (high - low < minimum) high = low + minimum;
}

void MoveRect(RECT& r, LONG dx, LONG dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

// Edges that only touch do not overlap: 0 to 10 and 10 to 20 give 10 < 10, which is false.
bool Overlaps(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

YzWindow::~YzWindow() {
  if (subclassed_) {
    Unsubclass();
  } else {
    Destroy();
  }
}

// --- creation and the window table ---

void YzWindow::GetDefaultRect(RECT* rect) { *rect = RECT{100, 100, 500, 500}; }

HWND YzWindow::Create(LPCWSTR className, LPCWSTR windowName, HWND parent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &YzWindow::StaticWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = className;
  RegisterClassExW(&wc);  // a class registered before is reused
  RECT rect{};
  GetDefaultRect(&rect);
  // The callback travels as the creation parameter and runs on WM_NCCREATE, so the object is in
  // the table before CreateWindowExW returns and its handlers see the creation messages that
  // follow. It lives on this stack frame, which is enough because creation is synchronous.
  CreateCallback attach = [this](HWND window, UINT, WPARAM, LPARAM) {
    AttachToTable(this, window);
    return LRESULT(0);
  };
  window_ = CreateWindowExW(0, className, windowName, WS_OVERLAPPEDWINDOW | kClipStyles, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, GetModuleHandleW(nullptr),
                            &attach);
  glassMargins_ = RECT{0, 0, 0, 0};
  SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  if (Composited()) {
    MARGINS none{0, 0, 0, 0};
    DwmExtendFrameIntoClientAreaDynamic(window_, &none);
    SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
  }
  return window_;
}

HWND YzWindow::CreateWithClass(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, HWND parent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &YzWindow::StaticWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
  CreateCallback attach = [this](HWND window, UINT, WPARAM, LPARAM) {
    AttachToTable(this, window);
    return LRESULT(0);
  };
  HWND window = CreateWindowExW(exStyle, className, windowName, style, 0, 0, 400, 400, parent, nullptr,
                                GetModuleHandleW(nullptr), &attach);
  if (window) {
    window_ = window;
    glassMargins_ = RECT{0, 0, 0, 0};
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  }
  return window;
}

void YzWindow::AttachToTable(YzWindow* object, HWND window) {
  object->window_ = window;
  WindowTable()[window].objects.insert(object);
}

void YzWindow::Subclass(HWND window) {
  subclassed_ = true;
  auto it = WindowTable().find(window);
  // The window already runs StaticWindowProc when other objects are attached. Reading its
  // procedure again would save StaticWindowProc as its own predecessor and send messages round in
  // an endless loop, so this object only joins the set.
  if (it != WindowTable().end() && !it->second.objects.empty()) {
    it->second.objects.insert(this);
    window_ = window;
    return;
  }
  TableEntry& entry = WindowTable()[window];
  entry.objects.insert(this);
  window_ = window;
  entry.savedProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&YzWindow::StaticWindowProc));
}

// Only the last object to leave puts the saved procedure back; until then the others still need
// StaticWindowProc. The window may already be gone, hence the IsWindow check.
void YzWindow::LeaveTable() {
  auto it = WindowTable().find(window_);
  if (it == WindowTable().end()) return;
  it->second.objects.erase(this);
  if (it->second.objects.empty()) {
    if (IsWindow(window_)) SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.savedProc));
    // The entry itself stays, and a handle value can come back for a new window, so the default is
    // restored for an attachment that saves no procedure of its own.
    it->second.savedProc = &DefWindowProcW;
  }
}

void YzWindow::Unsubclass() {
  LeaveTable();
  subclassed_ = false;
  window_ = nullptr;
}

void YzWindow::Destroy() {
  // Leaving the table comes first: this object's handlers then no longer see the messages that
  // DestroyWindow sends, WM_DESTROY among them. Other objects still attached to the same window do
  // get them.
  LeaveTable();
  if (IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
  ClearMessageHandlers();
}

void YzWindow::AddMessageHandler(UINT message, MessageHandler handler) { handlers_[message] = std::move(handler); }

void YzWindow::FindMessageHandler(UINT message, MessageHandler* handler) {
  auto it = handlers_.find(message);
  if (it != handlers_.end() && handler) *handler = it->second;
}

void YzWindow::RemoveMessageHandler(UINT message) { handlers_.erase(message); }

void YzWindow::ClearMessageHandlers() { handlers_.clear(); }

LRESULT YzWindow::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE && lParam) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // A non-null creation parameter is taken to be a CreateCallback, so windows of these classes
    // must be created with one or with null.
    if (create->lpCreateParams) (*static_cast<CreateCallback*>(create->lpCreateParams))(window, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) return DefWindowProcW(window, message, wParam, lParam);
  auto it = WindowTable().find(window);
  if (it == WindowTable().end()) return DefWindowProcW(window, message, wParam, lParam);
  // Handlers are copied before they are called, since one may add or remove handlers, attach
  // objects or delete its own object while it runs, which would invalidate the iterators.
  std::vector<MessageHandler> handlers;
  YzWindow* first = nullptr;
  for (YzWindow* object : it->second.objects) {
    if (!first) first = object;
    object->previousProc_ = it->second.savedProc;
    auto handler = object->handlers_.find(message);
    if (handler != object->handlers_.end()) handlers.push_back(handler->second);
  }
  // A window that goes tells the handlers that asked for WM_DESTROY (a widget window hands its
  // child windows over then, so that they do not go with it), but never its previous procedure:
  // a subclassed window's own procedure may already be gone.
  if (message == WM_DESTROY && handlers.empty()) return DefWindowProcW(window, message, wParam, lParam);
  if (!handlers.empty()) {
    LRESULT result = 0;
    // All the handlers found run, in the address order of their objects, and the last one's result
    // is returned. WindowProc and the saved procedure are not called then, so a handler that wants
    // the default behaviour must call for it itself.
    for (const MessageHandler& handler : handlers) result = handler(window, message, wParam, lParam);
    return result;
  }
  if (!first) return 0;
  return first->WindowProc(window, message, wParam, lParam, nullptr);
}

LRESULT YzWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  if (message == WM_SIZING && window == window_ && lParam) {
    RECT& r = *reinterpret_cast<RECT*>(lParam);
    // wParam names the dragged edge or corner: 4 is the top left one, so both left and top are
    // true. Only the dragged edge is corrected and the opposite one stays: with right at 500, a
    // minimum of 200 and left dragged to 400, left goes back to 300.
    const bool left = wParam == 1 || wParam == 4 || wParam == 7;
    const bool right = wParam == 2 || wParam == 5 || wParam == 8;
    const bool top = wParam == 3 || wParam == 4 || wParam == 5;
    const bool bottom = wParam == 6 || wParam == 7 || wParam == 8;
    if (left) {
      if (r.right - r.left > maxSize_.cx) r.left = r.right - maxSize_.cx;
      if (r.right - r.left < minSize_.cx) r.left = r.right - minSize_.cx;
    }
    if (right) {
      if (r.right - r.left > maxSize_.cx) r.right = r.left + maxSize_.cx;
      if (r.right - r.left < minSize_.cx) r.right = r.left + minSize_.cx;
    }
    if (top) {
      if (r.bottom - r.top > maxSize_.cy) r.top = r.bottom - maxSize_.cy;
      if (r.bottom - r.top < minSize_.cy) r.top = r.bottom - minSize_.cy;
    }
    if (bottom) {
      if (r.bottom - r.top > maxSize_.cy) r.bottom = r.top + maxSize_.cy;
      if (r.bottom - r.top < minSize_.cy) r.bottom = r.top + minSize_.cy;
    }
  }
  if (noActivate_ && message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  // Passing TRUE makes the default procedure draw the frame as active, whatever the real state is.
  if (message == WM_NCACTIVATE && (activeFrameHolds_ > 0 || noActivate_))
    return CallWindowProcW(previousProc_, window, WM_NCACTIVATE, TRUE, lParam);
  // The message stops here, since the default procedure would give the window the keyboard focus.
  if (noActivate_ && message == WM_ACTIVATE) return 1;
  LRESULT result = 0;
  const BOOL dwm = DwmDefWindowProcDynamic(window, message, wParam, lParam, &result);
  if (handled) *handled = dwm != FALSE;
  if (dwm) return result;
  return CallWindowProcW(previousProc_, window, message, wParam, lParam);
}

// --- properties ---

STDMETHODIMP YzWindow::GetHandle(YzIHandle** handle) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!handle) return E_POINTER;
  *handle = YziHandle::CreateWindow(window_);
  return *handle ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP YzWindow::IsVisible(bool* visible) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!visible) return E_POINTER;
  // A missing window counts as hidden, and S_FALSE tells it apart from a window that is merely not
  // shown.
  if (!IsWindow(window_)) {
    *visible = false;
    return S_FALSE;
  }
  *visible = IsWindowVisible(window_) != FALSE;
  return S_OK;
}

STDMETHODIMP YzWindow::SetVisible(bool visible) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return SetShowCommand(visible ? SW_SHOW : SW_HIDE);
}

STDMETHODIMP YzWindow::GetShowCommand(INT* command) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!command) return E_POINTER;
  if (!IsWindow(window_)) return E_FAIL;
  WINDOWPLACEMENT placement{sizeof(placement)};
  GetWindowPlacement(window_, &placement);
  *command = static_cast<INT>(placement.showCmd);
  return S_OK;
}

STDMETHODIMP YzWindow::GetParent(YzIHandle** parent) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!parent) return E_POINTER;
  if (!IsWindow(window_)) return E_FAIL;
  *parent = YziHandle::CreateWindow(::GetParent(window_));
  return *parent ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP YzWindow::SetFocus() {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  ::SetFocus(window_);
  return S_OK;
}

// For kRectParentEdges each edge is given relative to the same edge of the parent: a window at
// 110, 110, 490, 390 in a parent at 100, 100, 500, 400 gives 10, 10, -10, -10. The right and
// bottom values are thus offsets from the parent's far edges, not positions.
STDMETHODIMP YzWindow::GetRect(RECT* rect, INT mode) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!rect) return E_POINTER;
  if (!IsWindow(window_)) return E_FAIL;
  RECT r{};
  GetWindowRect(window_, &r);
  if (mode == kRectParentEdges || mode == kRectParentClient) {
    const HWND parent = ::GetParent(window_);
    if (!IsWindow(parent)) return E_FAIL;
    if (mode == kRectParentEdges) {
      RECT p{};
      GetWindowRect(parent, &p);
      r = RECT{r.left - p.left, r.top - p.top, r.right - p.right, r.bottom - p.bottom};
    } else {
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    }
  }
  *rect = r;
  return S_OK;
}

STDMETHODIMP YzWindow::SetRect(const RECT* rect, INT mode) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!rect) return E_INVALIDARG;
  if (mode == kRectScreen || mode == kRectParentClient) return RecordChange([&] { pendingRect_ = *rect; });
  if (mode == kRectParentEdges) {
    const HWND parent = ::GetParent(window_);
    if (!IsWindow(parent)) return E_FAIL;
    RECT p{};
    GetWindowRect(parent, &p);
    // Undoes the edge offsets of GetRect: 10, 10, -10, -10 in a parent at 100, 100, 500, 400 gives
    // 110, 110, 490, 390 on the screen, which is then mapped to the parent's client coordinates.
    RECT r{rect->left + p.left, rect->top + p.top, rect->right + p.right, rect->bottom + p.bottom};
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return RecordChange([&] { pendingRect_ = r; });
  }
  return S_OK;
}

STDMETHODIMP YzWindow::GetClientScreenRect(RECT* rect) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!rect) return E_POINTER;
  if (!IsWindow(window_)) {
    *rect = RECT{};
    return S_FALSE;
  }
  RECT r{};
  GetClientRect(window_, &r);
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&r), 2);
  *rect = r;
  return S_OK;
}

STDMETHODIMP YzWindow::SetGlassMargins(const RECT* margins) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!margins) return E_INVALIDARG;
  if (!Composited()) return S_OK;
  // The four values are kept in MARGINS order (left, right, top, bottom), so the top field holds
  // the right margin. That is enough for the comparison below, which skips the call when nothing
  // changed.
  const RECT wanted{margins->left, margins->right, margins->top, margins->bottom};
  if (glassMargins_ && glassMargins_->left == wanted.left && glassMargins_->top == wanted.top &&
      glassMargins_->right == wanted.right && glassMargins_->bottom == wanted.bottom)
    return S_OK;
  MARGINS m{margins->left, margins->right, margins->top, margins->bottom};
  DwmExtendFrameIntoClientAreaDynamic(window_, &m);
  glassMargins_ = wanted;
  return S_OK;
}

STDMETHODIMP YzWindow::GetMinSize(SIZE* size) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!size) return E_POINTER;
  *size = minSize_;
  return S_OK;
}

STDMETHODIMP YzWindow::SetMinSize(SIZE size) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  minSize_ = size;
  return S_OK;
}

STDMETHODIMP YzWindow::GetMaxSize(SIZE* size) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!size) return E_POINTER;
  *size = maxSize_;
  return S_OK;
}

STDMETHODIMP YzWindow::SetMaxSize(SIZE size) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  maxSize_ = size;
  return SetSize(size_);
}

STDMETHODIMP YzWindow::GetSize(SIZE* size) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!size) return E_POINTER;
  *size = size_;
  return SetSize(size_);
}

// Sets only the size that CalcPopupRect works with; the window itself does not change. The maximum
// is applied last and wins if the limits conflict.
STDMETHODIMP YzWindow::SetSize(SIZE size) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  size_.cx = std::min(std::max(size.cx, minSize_.cx), maxSize_.cx);
  size_.cy = std::min(std::max(size.cy, minSize_.cy), maxSize_.cy);
  return S_OK;
}

// Places a box of the stored size so that the point at fractions px, py of the box lies on the
// point at fractions ax, ay of the anchor; 0 is left or top, 1 is right or bottom. Without adjust,
// S_FALSE reports a box that leaves the work area. With adjust, the box is flipped to the other
// side if that makes it fit, or else slid inside and, if it then covers the anchor, moved beside
// it.
STDMETHODIMP YzWindow::CalcPopupRect(const RECT* anchor, float ax, float ay, float px, float py, bool adjust,
                                     RECT* out) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!anchor) return E_INVALIDARG;
  if (!out) return E_POINTER;
  const RECT& a = *anchor;
  // For an anchor of 100, 200, 180, 220, a size of 300 by 400 and ax 0, ay 1, px 0, py 0, the box
  // hangs from the anchor's lower left corner: 100, 220, 400, 620.
  const float x0 = ax * a.right + (1 - ax) * a.left;
  const float y0 = ay * a.bottom + (1 - ay) * a.top;
  const float dx = px * size_.cx, dy = py * size_.cy;
  RECT r{static_cast<LONG>(x0 - dx), static_cast<LONG>(y0 - dy), static_cast<LONG>((x0 - dx) + size_.cx),
         static_cast<LONG>((y0 - dy) + size_.cy)};
  MONITORINFO info{sizeof(info)};
  GetMonitorInfoW(MonitorFromPoint(POINT{a.left, a.top}, MONITOR_DEFAULTTONEAREST), &info);
  const RECT w = info.rcWork;
  if (!adjust) {
    *out = r;
    return (r.left < w.left || r.top < w.top || r.right > w.right || r.bottom > w.bottom) ? S_FALSE : S_OK;
  }
  *out = r;
  auto near0 = [](float f) { return f <= 0.01f; };
  auto near1 = [](float f) { return f >= 0.99f; };
  float nax = ax, npx = px, nay = ay, npy = py;
  bool flipped = false;
  // Each axis flips on its own, and only when both of its fractions are at an end and the box
  // leaves the work area on the matching side; a popup centred at 0.5 is left for sliding.
  if (near0(ax) && near1(px) && r.left < w.left) nax = 1 - ax, npx = 0, flipped = true;
  else if (near1(ax) && near0(px) && r.right > w.right) nax = 1 - ax, npx = 1, flipped = true;
  else if (near0(ax) && near0(px) && r.right > w.right) nax = 1 - ax, npx = 1, flipped = true;
  else if (near1(ax) && near1(px) && r.left < w.left) nax = 1 - ax, npx = 0, flipped = true;
  if (near0(ay) && near1(py) && r.top < w.top) nay = 1 - ay, npy = 0, flipped = true;
  else if (near1(ay) && near0(py) && r.bottom > w.bottom) nay = 1 - ay, npy = 1, flipped = true;
  else if (near0(ay) && near0(py) && r.bottom > w.bottom) nay = 1 - ay, npy = 1, flipped = true;
  else if (near1(ay) && near1(py) && r.top < w.top) nay = 1 - ay, npy = 0, flipped = true;
  if (flipped) {
    RECT again{};
    // With adjust off this call cannot recurse further. Its result counts only if the flipped box
    // fits entirely: in the example, with a work area from 0 to 600 in height, the flip gives a
    // top of 200 - 400 = -200 and is dropped.
    if (CalcPopupRect(anchor, nax, nay, npx, npy, false, &again) == S_OK) {
      *out = again;
      return S_OK;
    }
  }
  const LONG width = r.right - r.left;
  // Bottom is corrected before top and right before left, so a box larger than the work area is
  // lined up with its top left corner. The example moves up by 20 to 100, 200, 400, 600.
  if (r.bottom > w.bottom) MoveRect(r, 0, w.bottom - r.bottom);
  if (r.top < w.top) MoveRect(r, 0, w.top - r.top);
  if (r.right > w.right) MoveRect(r, w.right - r.right, 0);
  if (r.left < w.left) MoveRect(r, w.left - r.left, 0);
  // Sliding may have covered the anchor, so the box goes to its right, or to its left if there is
  // no room. The example ends at 180, 200, 480, 600 on a work area 1920 wide. With room on neither
  // side it stays over the anchor.
  if (Overlaps(r, a)) {
    if (a.right + width < w.right) {
      r.left = a.right;
      r.right = a.right + width;
    } else if (a.left - width > w.left) {
      r.right = a.left;
      r.left = a.left - width;
    }
  }
  *out = r;
  return S_OK;
}

STDMETHODIMP YzWindow::GetWindowKind(INT* kind) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!kind) return E_POINTER;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
  // All bits of a mask must be set. The bordered popup has to be tested before the plain one,
  // because its mask includes 0x80000000 too.
  if ((style & 0xCF0000) == 0xCF0000) {
    *kind = kKindFramed;
  } else if ((style & 0x80880000) == 0x80880000) {
    *kind = kKindBorderedPopup;
  } else if (style & 0x80000000) {
    *kind = kKindPopup;
  } else {
    return E_FAIL;
  }
  return S_OK;
}

STDMETHODIMP YzWindow::GetUserValue(INT* value) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!value) return E_POINTER;
  *value = userValue_;
  return S_OK;
}

STDMETHODIMP YzWindow::SetUserValue(INT value) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  userValue_ = value;
  return S_OK;
}

STDMETHODIMP YzWindow::HoldActiveFrame(bool hold) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  // Holds are counted, so those of several callers can overlap; a surplus release stops at zero
  // and cannot cancel a later hold.
  activeFrameHolds_ = hold ? activeFrameHolds_ + 1 : std::max(0, activeFrameHolds_ - 1);
  return S_OK;
}

STDMETHODIMP YzWindow::IsFullScreen(bool* fullScreen) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!fullScreen) return E_POINTER;
  *fullScreen = fullScreen_;
  return S_OK;
}

STDMETHODIMP YzWindow::SetMaximized(bool maximized) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  ShowWindow(window_, maximized ? SW_SHOWMAXIMIZED : SW_RESTORE);
  return S_OK;
}

STDMETHODIMP YzWindow::IsMaximized(bool* maximized) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!maximized) return E_POINTER;
  WINDOWPLACEMENT placement{sizeof(placement)};
  GetWindowPlacement(window_, &placement);
  *maximized = placement.showCmd == SW_SHOWMAXIMIZED;
  return S_OK;
}

STDMETHODIMP YzWindow::SetFullScreen(bool fullScreen) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  fullScreen_ = fullScreen;
  const LONG style = GetWindowLongW(window_, GWL_STYLE);
  if (fullScreen) {
    // Read before the caption goes, so that leaving full screen brings back the framed rectangle.
    // Leaving relies on an earlier entry having filled savedRect_.
    GetWindowRect(window_, &savedRect_);
    if (style & WS_CAPTION) SetWindowLongW(window_, GWL_STYLE, style & ~WS_CAPTION);
    RECT cover{};
    MONITORINFO info{sizeof(info)};
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) {
      cover = info.rcMonitor;
    } else {
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &cover, 0);
    }
    SetWindowPos(window_, nullptr, cover.left, cover.top, cover.right - cover.left, cover.bottom - cover.top,
                 SWP_NOZORDER);
  } else {
    // WS_CAPTION consists of two bits, so the comparison asks for both; a window with only one of
    // them still gets its caption back.
    if ((style & WS_CAPTION) != WS_CAPTION) SetWindowLongW(window_, GWL_STYLE, style | WS_CAPTION);
    SetWindowPos(window_, nullptr, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
                 savedRect_.bottom - savedRect_.top, SWP_NOZORDER);
  }
  return S_OK;
}

STDMETHODIMP YzWindow::Close() {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!IsWindow(window_)) return S_FALSE;
  return GuardHResult([&] {
    ComPtr<YzITaskService> tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return S_OK;
    // Closed later on the UI thread, so that the window's own close handling never runs inside
    // its caller's stack.
    const HWND window = window_;
    // The task captures the handle and not this, since the object may be gone when it runs; the
    // window may be gone too, hence the second check.
    ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([window] {
      if (IsWindow(window)) SendNotifyMessageW(window, WM_CLOSE, 0, 0);
    }));
    if (task) tasks->PostTask(task.Get(), u"YzWindow.Close", 0);
    return S_OK;
  });
}

// --- batched changes ---

template <class Record>
HRESULT YzWindow::RecordChange(Record record) {
  // An open update only collects the value for its EndUpdate to apply with the others, so a later
  // value for the same property replaces an earlier one.
  if (!updateName_.empty()) {
    record();
    return S_OK;
  }
  BeginUpdate(kOwnUpdate);
  record();
  EndUpdate(kOwnUpdate);
  return S_OK;
}

STDMETHODIMP YzWindow::SetShowCommand(INT command) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return RecordChange([&] { pendingShow_ = command; });
}

STDMETHODIMP YzWindow::SetParent(YzIHandle* parent) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!parent) return E_INVALIDARG;
  return RecordChange([&] {
    if (!pendingParent_ || pendingParent_->Get() != parent) pendingParent_ = ComPtr<YzIHandle>(parent);
  });
}

STDMETHODIMP YzWindow::SetWindowKind(INT kind) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return RecordChange([&] { pendingKind_ = kind; });
}

STDMETHODIMP YzWindow::SetTopmostNoActivate() {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return RecordChange([&] { pendingTopmost_ = true; });
}

STDMETHODIMP YzWindow::EnableDropShadow() {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return RecordChange([&] { pendingDropShadow_ = true; });
}

STDMETHODIMP YzWindow::DisableDropShadow() {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  return RecordChange([&] { pendingDropShadow_ = false; });
}

STDMETHODIMP YzWindow::BeginUpdate(LPCWSTR name) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name) return E_INVALIDARG;
  if (!updateName_.empty()) return E_FAIL;
  return GuardHResult([&] {
    updateName_ = name;  // an empty name opens no update
    return S_OK;
  });
}

bool YzWindow::HasPendingChange() const {
  // These are optionals, so a stored zero or false counts as a change: SW_HIDE is 0, and false
  // removes the drop shadow.
  return pendingShow_ || pendingParent_ || pendingRect_ || pendingKind_ || pendingTopmost_ || pendingDropShadow_;
}

void YzWindow::ClearPending() {
  pendingShow_.reset();
  pendingParent_.reset();
  pendingRect_.reset();
  pendingKind_.reset();
  pendingTopmost_.reset();
  pendingDropShadow_.reset();
  updateName_.clear();
}

STDMETHODIMP YzWindow::EndUpdate(LPCWSTR name) {
  TW_ASSERT_OWNING_THREAD(uiThread_);
  if (!name || updateName_ != name) return E_INVALIDARG;
  // Without a window the pending changes are dropped, not kept for a window created later.
  if (!HasPendingChange() || !IsWindow(window_)) {
    ClearPending();
    return S_OK;
  }
  const HWND currentParent = ::GetParent(window_);
  HWND targetParent = currentParent;
  const DWORD currentStyle = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
  DWORD targetStyle = currentStyle;
  UINT flags = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
  if (pendingKind_) {
    if (*pendingKind_ == kKindFramed) kindStyle_ = 0xCF0000;
    else if (*pendingKind_ == kKindBorderedPopup) kindStyle_ = 0x80880000;
    else if (*pendingKind_ == kKindPopup) kindStyle_ = 0x80000000;
    targetStyle = kindStyle_ | kClipStyles;
    flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
  }
  if (pendingParent_) {
    HANDLE value = nullptr;
    // A handle that yields no value leaves the parent null, which makes SetParent move the window
    // to the desktop.
    if (!*pendingParent_ || FAILED((*pendingParent_)->GetValue(&value))) value = nullptr;
    targetParent = static_cast<HWND>(value);
    if (targetParent != currentParent && targetParent) {
      flags &= ~SWP_NOREDRAW;
      flags |= SWP_FRAMECHANGED;
    }
  }
  if (pendingRect_) {
    flags &= ~SWP_NOREDRAW;
  } else {
    // With no rectangle recorded, r below starts as zeros and is stretched to the minimum size;
    // these two flags keep it from being applied.
    flags |= SWP_NOSIZE | SWP_NOMOVE;
  }
  if (targetParent != currentParent) {
    ::SetParent(window_, targetParent);
  } else if (targetStyle != currentStyle) {
    SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(targetStyle));
  }
  RECT r = pendingRect_.value_or(RECT{});
  Clamp(r.left, r.right, minSize_.cx, maxSize_.cx);
  Clamp(r.top, r.bottom, minSize_.cy, maxSize_.cy);
  if (pendingDropShadow_) {
    // The shadow is a class style, so a change here concerns the other windows of the class as
    // well.
    const ULONG_PTR classStyle = GetClassLongPtrW(window_, GCL_STYLE);
    const ULONG_PTR wanted = *pendingDropShadow_ ? (classStyle | kDropShadow) : (classStyle & ~ULONG_PTR(kDropShadow));
    if (wanted != classStyle) SetClassLongPtrW(window_, GCL_STYLE, static_cast<LONG_PTR>(wanted));
  }
  if (pendingTopmost_ && *pendingTopmost_) {
    noActivate_ = true;
    SetWindowLongW(window_, GWL_EXSTYLE, WS_EX_NOACTIVATE);
    flags &= ~SWP_NOZORDER;
    flags |= SWP_NOACTIVATE;
    if (pendingShow_) flags |= SWP_SHOWWINDOW;
    SetWindowPos(window_, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  } else {
    // 0x1F is the starting flags 0x1C (no z-order change, redraw or activation) plus 0x03 (no size
    // or move): nothing would change, so the call is left out.
    if (flags != 0x1F) {
      SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags | SWP_NOACTIVATE);
    }
    if (pendingShow_) ShowWindow(window_, *pendingShow_);
  }
  ClearPending();
  return S_OK;
}
