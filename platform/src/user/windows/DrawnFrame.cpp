// The system's frame of a top-level window with a caption, where no window manager draws one:
// its size in the non-client area, its picture (border, caption bar and caption text) and what
// its parts answer to a hit test. Runs on the window's thread.
#include <algorithm>
#include <mutex>
#include <string>

#include "platform/gdi.h"
#include "platform/user/nonclient.h"
#include "user/display/Display.h"
#include "user/windows/UserState.h"

namespace tw::user {

namespace {

int BorderOf(DWORD style) { return (style & WS_THICKFRAME) ? 4 : 3; }

// The window's styles, with whether DefWindowProcW gave it the system's frame.
bool FrameFacts(HWND hwnd, DWORD* style, DWORD* exStyle) {
  auto w = LookupWindow(hwnd);
  if (!w) return false;
  std::lock_guard<std::mutex> guard(UserLock());
  *style = w->style;
  *exStyle = w->exStyle;
  return w->defaultFrame;
}

}  // namespace

RECT DrawnFrameEdges(DWORD style, DWORD) {
  if ((style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION || !display::DrawsFrames()) return RECT{};
  const int border = BorderOf(style);
  return RECT{border, border + GetSystemMetrics(SM_CYCAPTION), border, border};
}

bool HasDrawnFrame(HWND hwnd) {
  DWORD style = 0, exStyle = 0;
  if (!FrameFacts(hwnd, &style, &exStyle)) return false;
  const RECT edges = DrawnFrameEdges(style, exStyle);
  return edges.top > 0;
}

void PaintDrawnFrame(HWND hwnd, bool active) {
  DWORD style = 0, exStyle = 0;
  if (!FrameFacts(hwnd, &style, &exStyle)) return;
  const RECT edges = DrawnFrameEdges(style, exStyle);
  if (edges.top == 0) return;
  RECT window{};
  GetWindowRect(hwnd, &window);
  RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  // The border, then the caption bar inside it, leaving the client area alone.
  const RECT client{edges.left, edges.top, whole.right - edges.right, whole.bottom - edges.bottom};
  const RECT sides[] = {{0, 0, whole.right, client.top},
                        {0, client.bottom, whole.right, whole.bottom},
                        {0, client.top, client.left, client.bottom},
                        {client.right, client.top, whole.right, client.bottom}};
  for (const RECT& side : sides) FillRect(dc, &side, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = whole;
  DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  RECT caption{edges.left, edges.left, whole.right - edges.right, client.top - 1};
  FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  std::u16string text(static_cast<std::size_t>(std::max(0, GetWindowTextLengthW(hwnd))) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT textArea{caption.left + 6, caption.top, caption.right - 6, caption.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textArea,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(dc, previous);
  DeleteObject(font);
  ReleaseDC(hwnd, dc);
}

LRESULT DrawnFrameHitTest(HWND hwnd, POINT screen) {
  DWORD style = 0, exStyle = 0;
  if (!FrameFacts(hwnd, &style, &exStyle)) return HTCLIENT;
  const RECT edges = DrawnFrameEdges(style, exStyle);
  RECT window{};
  if (edges.top == 0 || !GetWindowRect(hwnd, &window)) return HTCLIENT;
  const POINT at{screen.x - window.left, screen.y - window.top};
  const LONG width = window.right - window.left, height = window.bottom - window.top;
  if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height) return HTNOWHERE;
  if (at.x >= edges.left && at.x < width - edges.right && at.y >= edges.top && at.y < height - edges.bottom)
    return HTCLIENT;
  if (at.x >= edges.left && at.x < width - edges.right && at.y >= edges.left && at.y < edges.top) return HTCAPTION;
  return HTBORDER;
}

}  // namespace tw::user
