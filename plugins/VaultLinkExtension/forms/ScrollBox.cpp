#include "forms/ScrollBox.h"

#include <algorithm>

#include "framework/Graphics.h"
#include "framework/WindowClass.h"

namespace {
constexpr char16_t kScrollBoxClass[] = u"TVaultLinkScrollBox";
constexpr COLORREF kTrackColour = RGB(0xE8, 0xE8, 0xE8), kThumbColour = RGB(0xA8, 0xA8, 0xA8);
}  // namespace

TScrollBox::~TScrollBox() {
  if (handle_) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

bool TScrollBox::Create(HWND parent, const RECT& bounds, COLORREF colour) {
  if (handle_) return true;
  if (RegisterWindowClassOnce(kScrollBoxClass, &TScrollBox::StaticProc, LoadCursorW(nullptr, IDC_ARROW)) ==
      TWindowClassRegistration::Failed)
    return false;
  colour_ = colour;
  handle_ = CreateWindowExW(0, kScrollBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, bounds.left, bounds.top,
                            bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr, nullptr, this);
  return handle_ != nullptr;
}

int TScrollBox::ViewHeight() const {
  RECT client{};
  if (handle_) GetClientRect(handle_, &client);
  return client.bottom;
}

int TScrollBox::ScrollRange() const { return std::max(0, contentHeight_ - ViewHeight()); }

void TScrollBox::SetContentHeight(int height) {
  contentHeight_ = std::max(0, height);
  ScrollTo(scrollTop_);
  if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void TScrollBox::ScrollTo(int top) {
  top = std::clamp(top, 0, ScrollRange());
  if (top == scrollTop_) return;
  scrollTop_ = top;
  if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

bool TScrollBox::Wheel(short delta) {
  if (delta < 0 && scrollTop_ < ScrollRange()) {
    ScrollTo(scrollTop_ + kWheelStep);
    return true;
  }
  if (delta > 0 && scrollTop_ > 0) {
    ScrollTo(scrollTop_ - kWheelStep);
    return true;
  }
  return false;
}

RECT TScrollBox::ThumbRect() const {
  RECT client{};
  GetClientRect(handle_, &client);
  if (ScrollRange() <= 0 || contentHeight_ <= 0) return RECT{};
  const int view = client.bottom;
  const int thumb = std::max(16, view * view / contentHeight_);
  const int top = (view - thumb) * scrollTop_ / ScrollRange();
  return RECT{client.right - kBarWidth, top, client.right, top + thumb};
}

void TScrollBox::Paint(HDC dc) {
  RECT client{};
  GetClientRect(handle_, &client);
  // Drawn off screen, so that the rows never flicker while the content moves.
  TBitmap canvas(client.right, client.bottom);
  if (canvas.Empty()) return;
  HDC into = canvas.Canvas();
  HBRUSH back = CreateSolidBrush(colour_);
  FillRect(into, &client, back);
  DeleteObject(back);
  if (OnPaint) OnPaint(into, scrollTop_);
  if (ScrollRange() > 0) {
    HBRUSH track = CreateSolidBrush(kTrackColour), thumb = CreateSolidBrush(kThumbColour);
    RECT bar{client.right - kBarWidth, 0, client.right, client.bottom};
    FillRect(into, &bar, track);
    const RECT at = ThumbRect();
    FillRect(into, &at, thumb);
    DeleteObject(track);
    DeleteObject(thumb);
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, into, 0, 0, SRCCOPY);
}

LRESULT TScrollBox::StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* box = static_cast<TScrollBox*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    if (box) box->handle_ = window;
  }
  auto* box = reinterpret_cast<TScrollBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!box) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return box->WindowProc(message, wParam, lParam);
  } catch (...) {
    return 0;  // no exception leaves a window procedure
  }
}

LRESULT TScrollBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(handle_, &paint);
      Paint(dc);
      EndPaint(handle_, &paint);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (Wheel(short(HIWORD(wParam)))) return 0;
      // The owner may take what the box cannot.
      return SendMessageW(GetParent(handle_), message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      SetFocus(handle_);
      const RECT thumb = ThumbRect();
      if (PtInRect(&thumb, at)) {
        dragging_ = true;
        dragStartY_ = at.y;
        dragStartTop_ = scrollTop_;
        SetCapture(handle_);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        const RECT thumb = ThumbRect();
        const int track = ViewHeight() - (thumb.bottom - thumb.top);
        if (track > 0) ScrollTo(dragStartTop_ + (at.y - dragStartY_) * ScrollRange() / track);
      }
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
        return 0;
      }
      if (OnClick) OnClick(POINT{at.x, at.y + scrollTop_});
      return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: dragging_ = false; return 0;
    default: return DefWindowProcW(handle_, message, wParam, lParam);
  }
}
