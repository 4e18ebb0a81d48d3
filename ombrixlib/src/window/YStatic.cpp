/*
 * Shows a line of text over whatever its parent paints behind it, with optional glow, alignment
 * and underline, and can report clicks. Erasing has the parent draw its background into the
 * control's DC, and painting then puts the text on top in transparent mode. Colour, margin and
 * underline are merely stored by their setters and read at the next paint, while glow and
 * alignment bits come from Create. Clicks go as WM_COMMAND to the parent given there.
 */
#include "ombrixlib/YStatic.h"

#include "drawing/LibraryDpi.h"
#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "core_library/ThemeTextCompat.h"
#include "ombrixlib/YDC.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"

namespace {

constexpr DWORD kNotify = 0x0100;  // SS_NOTIFY
constexpr int kGlow = 7;
constexpr int kClickSlack = 20;  // a click this far past the text still counts as on it

// The extra element holds the terminating null that GetWindowTextW writes; an empty title gives an
// empty string.
YString WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  ::GetWindowTextW(window, text.data(), length + 1);
  return YString(text.c_str());
}

}  // namespace

YStatic::YStatic()
    : m_hWndNotify(nullptr), m_crText(0), m_eDrawState(DS_NORMAL), m_nMargin(0), m_bUnderline(false) {}

YStatic::~YStatic() = default;

bool YStatic::Create(const WCHAR* text, DWORD style, const RECT* rect, HWND parent, UINT id, EDrawState drawState) {
  RegisterCustomClass(u"OmbrixStaticCtrl", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
  if (!YWnd::Create(u"OmbrixStaticCtrl", text, style, rect, parent, id)) return false;
  m_hWndNotify = parent;
  m_eDrawState = drawState;
  return true;
}

LRESULT YStatic::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = ::BeginPaint(window, &ps);
      if (dc) OnPaint(dc);
      ::EndPaint(window, &ps);
      break;
    }
    case WM_ERASEBKGND: return OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_LBUTTONDOWN:
      if (::GetWindowLongW(window, GWL_STYLE) & kNotify) {
        const YString text = WindowText(window);
        SIZE extent{};
        {
          YClientDC dc(window);
          HFONT font = HostDefaultFont();
          HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
          ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.GetLength()), &extent);
          if (previous) ::SelectObject(dc, previous);
        }
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(window, &cursor);
        // The high word is 1 for a click on the text and 0 beside it. The low word stays 0, so the
        // receiver has to tell the control by the handle in lParam. With text 80 pixels wide, x 99
        // counts as on it and x 100 does not.
        const WPARAM onText = cursor.x < extent.cx + kClickSlack ? 0x10000 : 0;
        ::SendMessageW(m_hWndNotify, WM_COMMAND, onText, reinterpret_cast<LPARAM>(window));
      }
      break;
    default: break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}

// Shifts the DC's origin by the control's place in the parent so that the parent's drawing lines
// up. For a control at (10, 20), what the parent draws at (10, 20) lands on the control's (0, 0).
// The old origin must come back, or text drawn later in this DC would be shifted too.
bool YStatic::OnEraseBkgnd(HDC dc) {
  HWND parent = GetParent();
  POINT offset{0, 0};
  ::MapWindowPoints(m_hWnd, parent, &offset, 1);
  POINT previous{};
  ::OffsetWindowOrgEx(dc, offset.x, offset.y, &previous);
  const LRESULT answer = ::SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ::SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
  return answer != 0;
}

void YStatic::OnPaint(HDC dc) {
  const YString text = WindowText(m_hWnd);
  HFONT font = HostDefaultFont();
  const COLORREF previousColor = ::SetTextColor(dc, m_crText);
  const int previousMode = ::SetBkMode(dc, TRANSPARENT);
  HGDIOBJ previousFont = font ? ::SelectObject(dc, font) : nullptr;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  const int length = static_cast<int>(text.GetLength());

  bool drawn = false;
  if (m_eDrawState & DS_GLOW) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HDC paintDc = nullptr;
    HPAINTBUFFER buffer = ombrixlib::BeginBufferedPaint(dc, &client, nullptr, &paintDc);
    if (buffer && paintDc) {
      // The buffer is painted through a DC of its own, which does not have the font selected into
      // dc above.
      if (font) ::SelectObject(paintDc, font);
      HTHEME theme = ::OpenThemeData(m_hWnd, u"Window");
      DTTOPTS options{};
      options.dwSize = sizeof options;
      options.dwFlags = DTT_COMPOSITED | DTT_GLOWSIZE;
      options.iGlowSize = kGlow;
      DWORD format = DT_SINGLELINE | DT_NOPREFIX;
      if (m_eDrawState & DS_CENTER)
        format |= DT_CENTER;
      else if (m_eDrawState & DS_RIGHT)
        format |= DT_RIGHT;
      else if (m_eDrawState & DS_VCENTER)
        format |= DT_VCENTER;
      else if (m_eDrawState & DS_BOTTOM)
        format |= DT_BOTTOM;
      DrawThemeTextExCompat(theme, paintDc, 0, 0, text.c_str(), length, format, &client, &options);
      if (theme) ::CloseThemeData(theme);
      ombrixlib::EndBufferedPaint(buffer);
      drawn = true;
    }
    // Without buffered painting the text is drawn plainly rather than not at all.
  }
  if (!drawn) {
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), length, &size);
    // Horizontal and vertical placement are chosen apart, so a centre bit of each kind can apply
    // at once. The margin counts only when the text is neither centred nor right-aligned. Text 60
    // wide in a window 100 wide starts at 20 when centred and at 40 when right-aligned.
    int x = m_nMargin, y = 0;
    if (m_eDrawState & DS_CENTER)
      x = (width - size.cx) / 2;
    else if (m_eDrawState & DS_RIGHT)
      x = width - size.cx;
    if (m_eDrawState & DS_VCENTER)
      y = (height - size.cy) / 2;
    else if (m_eDrawState & DS_BOTTOM)
      y = height - size.cy;
    ::TextOutW(dc, x, y, text.c_str(), length);
    if (m_bUnderline) {
      YPenT pen;
      pen.CreatePen(m_crText);
      pen.SelectObject(dc);
      ::MoveToEx(dc, x, y + size.cy + 1, nullptr);
      ::LineTo(dc, x + size.cx, y + size.cy + 1);
    }
  }
  ::SetTextColor(dc, previousColor);
  ::SetBkMode(dc, previousMode);
  if (previousFont) ::SelectObject(dc, previousFont);
}

void YStatic::SetStaticColor(COLORREF color) { m_crText = color; }
void YStatic::SetMargin(int pixels) { m_nMargin = pixels; }
void YStatic::SetUnderline(bool underline) { m_bUnderline = underline; }
