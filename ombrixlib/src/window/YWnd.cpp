#include "ombrixlib/YWnd.h"

#include <vector>

#include "ombrixlib/YGuiManager.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"

namespace {

HINSTANCE HostInstance() {
  YIClient* client = YyxGetClient();
  return client ? client->GetModuleInstance() : nullptr;
}

}  // namespace

YWnd::YWnd() : m_pfnPrevWndProc(nullptr), m_hWnd(nullptr), m_nID(0), m_bPreTranslate(false) {}

YWnd::~YWnd() {
  if (m_pfnPrevWndProc) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevWndProc));
    m_pfnPrevWndProc = nullptr;
  }
  // Messages that still arrive through a procedure chained after ours find no object.
  ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  LeavePreTranslateChain();
}

LRESULT YWnd::stWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* object = reinterpret_cast<YWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!object) return ::DefWindowProcW(window, message, wParam, lParam);
  return object->WndProc(window, message, wParam, lParam);
}

LRESULT YWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    if (IsThemeOpened()) CloseThemeData();
    LeavePreTranslateChain();
  }
  return ::CallWindowProcW(m_pfnPrevWndProc, window, message, wParam, lParam);
}

bool YWnd::PreTranslateMessage(MSG*) { return false; }

bool YWnd::RegisterCustomClass(const WCHAR* className, UINT classStyle) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = classStyle;
  wc.lpfnWndProc = &::DefWindowProcW;
  wc.hInstance = HostInstance();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = className;
  return ::RegisterClassExW(&wc) != 0;
}

bool YWnd::OpenThemeData(const WCHAR* classList) {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->OpenThemeData(m_hWnd, classList);
}

void YWnd::CloseThemeData() {
  YThemeManager* themes = YyxGetThemeManager();
  if (themes && themes->GetThemeCount(m_hWnd) != 0) themes->CloseThemeData(m_hWnd);
}

bool YWnd::IsThemeEnabled() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->IsThemeEnabled(m_hWnd);
}

bool YWnd::IsThemeOpened() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->GetThemeCount(m_hWnd) != 0;
}

void YWnd::EnablePreTranslateMessage() {
  if (m_bPreTranslate) return;
  if (YGuiManager* gui = YyxGetGuiManager()) gui->AddPreTransChain(this);
  m_bPreTranslate = true;
}

void YWnd::LeavePreTranslateChain() {
  if (!m_bPreTranslate) return;
  if (YGuiManager* gui = YyxGetGuiManager()) gui->RemovePreTransChain(this);
  m_bPreTranslate = false;
}

void YWnd::Bind(HWND window) {
  m_hWnd = window;
  m_pfnPrevWndProc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
  // The full address: user data is pointer-sized.
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&YWnd::stWndProc));
}

bool YWnd::Install(HWND window) {
  Bind(window);
  return true;
}

bool YWnd::Uninstall() {
  CloseThemeData();
  ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevWndProc));
  m_pfnPrevWndProc = nullptr;
  m_hWnd = nullptr;
  return true;
}

bool YWnd::Create(const WCHAR* className, const WCHAR* windowName, DWORD style, const RECT* rect, HWND parent,
                  UINT id) {
  RECT place = rect ? *rect : RECT{};
  HWND window = ::CreateWindowExW(0, className, windowName, style, place.left, place.top, place.right - place.left,
                                  place.bottom - place.top, parent, nullptr, HostInstance(), this);
  if (!window) return false;
  ::SetWindowLongPtrW(window, GWL_ID, static_cast<LONG_PTR>(id));
  m_nID = id;
  Bind(window);
  return true;
}

bool YWnd::DestroyWindow() {
  if (!m_hWnd) return false;
  ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  return true;
}

HWND YWnd::GetHwnd() { return m_hWnd; }
bool YWnd::SetWindowTextW(const WCHAR* text) { return ::SetWindowTextW(m_hWnd, text) != 0; }
int YWnd::GetWindowTextW(WCHAR* buffer, int count) { return ::GetWindowTextW(m_hWnd, buffer, count); }

YString YWnd::GetWindowTextW() {
  const int length = ::GetWindowTextLengthW(m_hWnd);
  std::vector<WCHAR> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  ::GetWindowTextW(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
  return YString(buffer.data());
}

void YWnd::SetFont(HFONT font, bool redraw) {
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? 1 : 0);
}
HFONT YWnd::GetFont() { return reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)); }
bool YWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command) != 0; }
bool YWnd::IsWindowVisible() { return ::IsWindowVisible(m_hWnd) != 0; }
bool YWnd::EnableWindow(bool enable) { return ::EnableWindow(m_hWnd, enable ? TRUE : FALSE) != 0; }
bool YWnd::IsWindowEnabled() { return ::IsWindowEnabled(m_hWnd) != 0; }
bool YWnd::SetTimer(UINT_PTR id, UINT interval, TIMERPROC procedure) {
  return ::SetTimer(m_hWnd, id, interval, procedure) != 0;
}
bool YWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id) != 0; }
bool YWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
  return ::MoveWindow(m_hWnd, x, y, width, height, repaint ? TRUE : FALSE) != 0;
}
bool YWnd::SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags) != 0;
}
LONG YWnd::SetWindowLongW(int index, LONG value) { return ::SetWindowLongW(m_hWnd, index, value); }
LONG YWnd::GetWindowLongW(int index) { return ::GetWindowLongW(m_hWnd, index); }
LRESULT YWnd::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
bool YWnd::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, message, wParam, lParam) != 0;
}
bool YWnd::InvalidateRect(const RECT* rect, bool erase) { return ::InvalidateRect(m_hWnd, rect, erase) != 0; }
bool YWnd::Invalidate(bool erase) { return ::InvalidateRect(m_hWnd, nullptr, erase) != 0; }
bool YWnd::GetClientRect(RECT* rect) { return ::GetClientRect(m_hWnd, rect) != 0; }
bool YWnd::GetWindowRect(RECT* rect) { return ::GetWindowRect(m_hWnd, rect) != 0; }
HWND YWnd::SetCapture() { return ::SetCapture(m_hWnd); }
bool YWnd::ReleaseCapture() { return ::ReleaseCapture() != 0; }
HWND YWnd::SetFocus() { return ::SetFocus(m_hWnd); }
HWND YWnd::GetFocus() { return ::GetFocus(); }
HWND YWnd::GetParent() { return ::GetParent(m_hWnd); }
bool YWnd::GetCursorPos(POINT* point) { return ::GetCursorPos(point) != 0; }
bool YWnd::SetCursorPos(const POINT* point) { return ::SetCursorPos(point->x, point->y) != 0; }
bool YWnd::SetCursorPos(int x, int y) { return ::SetCursorPos(x, y) != 0; }

bool YWnd::ClientToScreen(RECT* rect) {
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ::ClientToScreen(m_hWnd, &corners[0]);
  ::ClientToScreen(m_hWnd, &corners[1]);
  *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}
bool YWnd::ClientToScreen(POINT* point) { return ::ClientToScreen(m_hWnd, point) != 0; }
bool YWnd::ScreenToClient(RECT* rect) {
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ::ScreenToClient(m_hWnd, &corners[0]);
  ::ScreenToClient(m_hWnd, &corners[1]);
  *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}
bool YWnd::ScreenToClient(POINT* point) { return ::ScreenToClient(m_hWnd, point) != 0; }

// --- YHoldWnd ---

YHoldWnd::YHoldWnd() : m_hHoldWnd(nullptr) {}
YHoldWnd::~YHoldWnd() = default;

LRESULT YHoldWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), static_cast<short>(HIWORD(lParam)));
      break;
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_NOTIFY: {
      LRESULT result = 0;
      OnNotify(wParam, lParam, &result);
      return result;
    }
    case WM_COMMAND:
      return OnCommand(wParam, lParam) ? 1 : 0;
    default:
      break;
  }
  return YWnd::WndProc(window, message, wParam, lParam);
}

void YHoldWnd::OnDestroy() {
  if (m_hHoldWnd) Unhold();
}

bool YHoldWnd::OnEraseBkgnd(HDC dc) {
  HWND parent = GetParent();
  POINT offset{0, 0};
  ::MapWindowPoints(m_hWnd, parent, &offset, 1);
  POINT previous{};
  ::OffsetWindowOrgEx(dc, offset.x, offset.y, &previous);
  const LRESULT answer = ::SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ::SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
  return answer != 0;
}

void YHoldWnd::OnSize(UINT, int width, int height) {
  if (m_hHoldWnd) ::MoveWindow(m_hHoldWnd, 0, 0, width, height, FALSE);
}

void YHoldWnd::OnSetFocus(HWND) {
  if (m_hHoldWnd) ::SetFocus(m_hHoldWnd);
}

void YHoldWnd::OnNotify(WPARAM, LPARAM, LRESULT*) {}
bool YHoldWnd::OnCommand(WPARAM, LPARAM) { return false; }

bool YHoldWnd::Create(const WCHAR* className, DWORD style, const RECT* rect, HWND parent, UINT id) {
  // A class registered by an earlier object serves as well.
  RegisterCustomClass(className, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
  return YWnd::Create(className, u"", style, rect, parent, id);
}

void YHoldWnd::Hold(HWND window) {
  m_hHoldWnd = window;
  if (!window) return;
  RECT client{};
  GetClientRect(&client);
  ::MoveWindow(window, 0, 0, client.right - client.left, client.bottom - client.top, FALSE);
}

void YHoldWnd::Unhold() { m_hHoldWnd = nullptr; }
HWND YHoldWnd::GetHoldHwnd() { return m_hHoldWnd; }
