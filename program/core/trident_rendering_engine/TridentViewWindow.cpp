#include "TridentViewWindow.h"

#include <mutex>
#include <unordered_map>

#include "TridentBrowserView.h"
#include "platform/gdi.h"

BrowserViewWindow::~BrowserViewWindow() {
  if (window_ && IsWindow(window_)) Unsubclass();
}

bool BrowserViewWindow::RegisterClass(const WCHAR* className, HINSTANCE instance, UINT classStyle) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.style = classStyle;
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = instance;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  type.lpszClassName = className;
  return RegisterClassExW(&type) != 0;
}

bool BrowserViewWindow::Subclass(HWND window) {
  window_ = window;
  previous_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BrowserViewWindow::Dispatch));
  return true;
}

bool BrowserViewWindow::Unsubclass() {
  if (window_ && previous_) {
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  }
  window_ = nullptr;
  previous_ = nullptr;
  return true;
}

bool BrowserViewWindow::Create(const WCHAR* className, const WCHAR* title, DWORD style, const RECT& rect, HWND parent,
                               UINT controlId, HINSTANCE instance) {
  HWND window = CreateWindowExW(0, className, title, style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, nullptr, instance, this);
  if (!window) return false;
  SetWindowLongPtrW(window, GWLP_ID, static_cast<LONG_PTR>(controlId));
  controlId_ = controlId;
  return Subclass(window);
}

bool BrowserViewWindow::Destroy() {
  if (!window_) return false;
  HWND window = window_;
  window_ = nullptr;
  DestroyWindow(window);
  return true;
}

std::u16string BrowserViewWindow::GetText() const {
  const int length = GetWindowTextLengthW(window_);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window_, text.data(), length + 1)));
  return text;
}

LRESULT BrowserViewWindow::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<BrowserViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return 0;
  try {
    return self->WindowProc(window, message, wParam, lParam);
  } catch (...) {
    return 0;
  }
}

LRESULT BrowserViewWindow::CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return previous_ ? CallWindowProcW(previous_, window, message, wParam, lParam)
                   : DefWindowProcW(window, message, wParam, lParam);
}

// WM_DROPFILES, which a shell that drops files on the window sends.
constexpr UINT kDropFilesMessage = 0x0233;

LRESULT BrowserViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BrowserView& view = *owner_;
  switch (message) {
    case WM_DESTROY: {
      // The window goes whatever the view does next: put the old procedure back first, so that
      // nothing reaches this object once the view forgets it.
      Unsubclass();
      view.OnWindowDestroyed();
      return 0;
    }
    case WM_SIZE:
      view.OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_ERASEBKGND:
      return view.OnEraseBackground(wParam) ? 1 : 0;
    case WM_SHOWWINDOW:
      view.OnShowWindow(wParam != 0, lParam);
      break;
    case WM_NOTIFY:
      return view.OnNotify(wParam, lParam);
    case WM_COMMAND:
      return view.OnCommand(wParam, lParam) ? 1 : 0;
    case WM_TIMER:
      view.OnTimer(wParam);
      break;
    case kDropFilesMessage: {
      LRESULT handled = 0;
      view.OnDropFiles(reinterpret_cast<HDROP>(wParam), lParam, &handled);
      if (handled) return handled;
      break;
    }
    case BrowserView::kActivateRequestMessage:
      view.OnActivateRequest();
      return 0;
    case BrowserView::kFocusWindowMessage:
      ::SetFocus(reinterpret_cast<HWND>(wParam));
      return 0;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

// --- the control-window sizer ---

namespace {

struct SizerMap {
  std::mutex lock;
  std::unordered_map<HWND, WNDPROC> previous;
};

SizerMap& Sizers() {
  static SizerMap* map = new SizerMap;
  return *map;
}

}  // namespace

void ControlWindowSizer::Add(HWND window, WNDPROC previous) {
  std::lock_guard<std::mutex> hold(Sizers().lock);
  Sizers().previous[window] = previous;
}

LRESULT ControlWindowSizer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    RECT parent{};
    if (::GetClientRect(::GetParent(window), &parent)) {
      MoveWindow(window, 0, 0, parent.right - parent.left, parent.bottom - parent.top, TRUE);
    }
  }
  WNDPROC previous = nullptr;
  {
    std::lock_guard<std::mutex> hold(Sizers().lock);
    auto found = Sizers().previous.find(window);
    if (found != Sizers().previous.end()) previous = found->second;
  }
  return previous ? CallWindowProcW(previous, window, message, wParam, lParam) : 0;
}

void ControlWindowSizer::Remove(HWND window) {
  std::lock_guard<std::mutex> hold(Sizers().lock);
  auto found = Sizers().previous.find(window);
  if (found == Sizers().previous.end()) return;
  if (found->second) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second));
  Sizers().previous.erase(found);
}
