// Message boxes: a dialog of the "#32770" class with its icon, text and the buttons of its
// type, run in the modal loop on the calling thread.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/gdi.h"
#include "user/dialogs/Dialogs.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

struct ButtonDef {
  int id;
  const char16_t* text;
};

std::vector<ButtonDef> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDCANCEL, u"OK"}};  // the single button answers Escape too
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default: return {};
  }
}

INT_PTR MessageBoxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  HWND button = GetDlgItem(hwnd, id);
  if (!button) return TRUE;  // e.g. Escape on a box without a cancel button
  const bool okBox = (GetWindowLongPtrW(hwnd, DWLP_USER) & MB_TYPEMASK) == MB_OK;
  EndDialog(hwnd, okBox ? IDOK : id);
  return TRUE;
}

// The window itself, or the outermost of the parents of a child that is still a window of this
// process.
HWND OutermostOwnWindow(HWND window) {
  if (!window || !LookupWindow(window)) return nullptr;
  while (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
    HWND up = GetParent(window);
    if (!up || !LookupWindow(up)) break;
    window = up;
  }
  return window;
}

}  // namespace
}  // namespace tw::user

using namespace tw;
using namespace tw::user;

int MessageBoxIndirectW(const MSGBOXPARAMSW* p) {
  if (!p || p->cbSize != sizeof(MSGBOXPARAMSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<ButtonDef> buttons = ButtonsOf(p->dwStyle);
  if (buttons.empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  HWND owner = p->hwndOwner;
  if (owner == GetDesktopWindow()) owner = nullptr;
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::u16string caption = p->lpszCaption ? p->lpszCaption : u"Error";
  const std::u16string text = p->lpszText ? p->lpszText : u"";
  const int width = std::max<int>(100 * static_cast<int>(buttons.size()) + 40, 320);
  const int height = 160;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME | ((p->dwStyle & MB_TOPMOST) ? WS_EX_TOPMOST : 0), u"#32770",
                             caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, x, y, width, height,
                             owner, nullptr, p->hInstance, nullptr);
  if (!box) return 0;
  SetWindowLongPtrW(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&MessageBoxDlgProc));
  SetWindowLongPtrW(box, DWLP_USER, static_cast<LONG_PTR>(p->dwStyle));
  ULONG_PTR icon = 0;
  if (p->dwStyle & MB_USERICON)
    icon = reinterpret_cast<ULONG_PTR>(p->lpszIcon);
  else if (const UINT bits = p->dwStyle & MB_ICONMASK)
    icon = bits == MB_ICONHAND ? 32513 : bits == MB_ICONQUESTION ? 32514 : bits == MB_ICONEXCLAMATION ? 32515 : 32516;
  HICON userIcon = nullptr;
  if (icon) {
    HWND iconControl = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 16, 16, 32, 32, box,
                                       reinterpret_cast<HMENU>(20), nullptr, nullptr);
    // The system's icons are shared; a module's own is loaded for this box and freed after it.
    HICON shown = nullptr;
    if ((p->dwStyle & MB_USERICON) && p->hInstance)
      shown = userIcon = static_cast<HICON>(LoadImageW(p->hInstance, p->lpszIcon, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    else
      shown = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(icon));
    if (shown) SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(shown), 0);
  }
  // Laid out in the client area, which the caption and the frame make smaller than the box.
  RECT client{};
  GetClientRect(box, &client);
  const int clientWidth = client.right > 0 ? client.right : width;
  const int clientHeight = client.bottom > 0 ? client.bottom : height;
  CreateWindowExW(0, u"Static", text.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP, icon ? 60 : 16, 16,
                  clientWidth - (icon ? 76 : 32), clientHeight - 16 - 44, box, reinterpret_cast<HMENU>(0xFFFF), nullptr,
                  nullptr);
  std::size_t defIndex = (p->dwStyle & MB_DEFMASK) >> 8;
  if (defIndex >= buttons.size()) defIndex = 0;
  int bx = clientWidth - static_cast<int>(buttons.size()) * 96 - 8;
  HWND defButton = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i, bx += 96) {
    HWND b = CreateWindowExW(0, u"Button", buttons[i].text,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx,
                             clientHeight - 36, 88, 26, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)),
                             nullptr, nullptr);
    if (i == defIndex) defButton = b;
  }
  ModalBoxInfo info{box, false, caption, text, static_cast<UINT>(p->dwStyle), {}, buttons[defIndex].id, icon,
                    p->dwLanguageId};
  for (const auto& b : buttons) info.buttons.push_back(b.id);
  // The box's first activation (and the CBT hook's HCBT_ACTIVATE) happens when it is shown.
  HWND owner2 = GetWindow(box, GW_OWNER);
  if (owner2 && IsWindowEnabled(owner2)) EnableWindow(owner2, FALSE);
  // Our window held by another process's window (a page in a browser's frame) gets that window
  // as the box's owner, which this process cannot disable: ours is kept from input instead, so
  // that nothing reaches it while it waits for the answer.
  HWND held = owner2 && !LookupWindow(owner2) ? OutermostOwnWindow(owner) : nullptr;
  const bool releaseHeld = held && IsWindowEnabled(held);
  if (releaseHeld) EnableWindow(held, FALSE);
  // Focus is on the default button before anyone can see the box, so a watcher never finds
  // it on the box itself.
  if (defButton && IsWindow(defButton)) SetFocus(defButton);
  ShowWindow(box, SW_SHOW);
  INT_PTR r = RunModal(box, info, buttons[defIndex].id);
  if (releaseHeld && IsWindow(held)) EnableWindow(held, TRUE);
  if (userIcon) DestroyIcon(userIcon);
  return static_cast<int>(r);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof p;
  p.hwndOwner = owner;
  p.lpszText = text;
  p.lpszCaption = caption;
  p.dwStyle = type;
  return MessageBoxIndirectW(&p);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::u16string t = text ? AnsiToWide(text) : std::u16string();
  std::u16string c = caption ? AnsiToWide(caption) : std::u16string();
  return MessageBoxW(owner, text ? t.c_str() : nullptr, caption ? c.c_str() : nullptr, type);
}
