#include "ombrixlib/YEdit.h"

#include "window/HostModules.h"
#include "core_library/RefHolder.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"

namespace {

constexpr UINT_PTR kHoverTimer = 50;
constexpr UINT kHoverPeriod = 10;
constexpr int kInset = 3;

}  // namespace

YEdit::YEdit() : m_bTimer(false), m_hEdit(nullptr), m_bHot(false) {}
YEdit::~YEdit() = default;

bool YEdit::Install(HWND) { return false; }
bool YEdit::Uninstall() { return false; }

bool YEdit::Create(const WCHAR*, const WCHAR*, DWORD style, const RECT* rect, HWND parent, UINT id) {
  return Create(style, rect, parent, id);
}

bool YEdit::Create(DWORD editStyle, const RECT* rect, HWND parent, UINT) {
  // A class registered by an earlier edit serves as well.
  RegisterCustomClass(u"OmbrixEditCtrl", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
  if (!YWnd::Create(u"OmbrixEditCtrl", u"", WS_CHILD | WS_VISIBLE, rect, parent, 0)) return false;
  const RECT place = rect ? *rect : RECT{};
  YIClient* client = YyxGetClient();
  m_hEdit = ::CreateWindowExW(0, u"EDIT", u"", editStyle, kInset, kInset, place.right - place.left - 2 * kInset,
                              place.bottom - place.top - 2 * kInset, m_hWnd, nullptr,
                              client ? client->GetModuleInstance() : nullptr, nullptr);
  if (!m_hEdit) {
    YWnd::DestroyWindow();
    return false;
  }
  OpenThemeData(u"Edit");
  m_bTimer = ::SetTimer(m_hWnd, kHoverTimer, kHoverPeriod, nullptr) != 0;
  return true;
}

bool YEdit::DestroyWindow() {
  if (m_hEdit) {
    ::DestroyWindow(m_hEdit);
    m_hEdit = nullptr;
  }
  return YWnd::DestroyWindow();
}

HWND YEdit::GetEditHwnd() { return m_hEdit; }

LRESULT YEdit::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_TIMER: {
      if (wParam != kHoverTimer) break;
      POINT cursor{};
      RECT bounds{};
      ::GetCursorPos(&cursor);
      ::GetWindowRect(m_hWnd, &bounds);
      const bool inside = ::PtInRect(&bounds, cursor);
      if (inside) {
        if (!m_bHot) {
          m_bHot = true;
          ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        return 0;
      }
      if (m_bTimer) {
        ::KillTimer(m_hWnd, kHoverTimer);
        m_bTimer = false;
      }
      if (m_bHot) {
        m_bHot = false;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return 0;
    }
    default:
      break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}

void YEdit::OnSize(UINT, int width, int height) {
  if (m_hEdit) ::MoveWindow(m_hEdit, kInset, kInset, width - 2 * kInset, height - 2 * kInset, FALSE);
}

void YEdit::OnMouseMove(UINT, POINT) {
  if (m_bTimer) return;
  m_bTimer = ::SetTimer(m_hWnd, kHoverTimer, kHoverPeriod, nullptr) != 0;
}

bool YEdit::OnEraseBkgnd(HDC dc) {
  RECT rect{};
  ::GetClientRect(m_hWnd, &rect);
  ComPtr<YISkinManager> skin = SkinModule();
  if (skin && skin->HasEditSkin()) {
    skin->DrawEdit(dc, &rect, m_bHot ? 16 : 0);
    return true;
  }
  if (IsThemeEnabled()) {
    ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    const int state = (::GetWindowLongW(m_hWnd, GWL_STYLE) & ES_READONLY) ? 6 : m_bHot ? 2 : 1;
    if (YThemeManager* themes = YyxGetThemeManager()) themes->DrawThemeBackground(m_hWnd, dc, 1, state, &rect, nullptr, 0);
    return true;
  }
  ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_WINDOW));
  ::DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
  return true;
}
