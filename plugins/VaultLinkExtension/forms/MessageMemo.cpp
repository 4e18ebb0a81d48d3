#include "forms/MessageMemo.h"

#include "platform/gdi.h"

namespace {

constexpr UINT_PTR kMemoSubclassId = 0x4D454D4F;

bool ChangesLines(UINT message) {
  switch (message) {
    case WM_SETTEXT:
    case WM_CHAR:
    case WM_KEYDOWN:
    case EM_REPLACESEL:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case WM_SIZE:
    case WM_SETFONT: return true;
    default: return false;
  }
}

LRESULT MemoProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (message == WM_KEYDOWN && wParam == 'A' && control) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return 0;
  }
  // The character Ctrl+A makes is not text.
  if (message == WM_CHAR && wParam == 0x01) return 0;
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, &MemoProc, kMemoSubclassId);
  const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
  if (ChangesLines(message)) UpdateMessageMemoScrollBar(edit);
  return result;
}

}  // namespace

void MakeMessageMemo(HWND edit) {
  if (!edit) return;
  SetWindowSubclass(edit, &MemoProc, kMemoSubclassId, 0);
  UpdateMessageMemoScrollBar(edit);
}

void UpdateMessageMemoScrollBar(HWND edit) {
  // Showing the bar narrows the lines, which may wrap anew and ask again.
  static thread_local bool updating = false;
  if (!edit || updating) return;
  updating = true;
  RECT client{};
  GetClientRect(edit, &client);
  HDC dc = GetDC(edit);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  const LRESULT lines = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
  const bool needed = client.bottom - client.top < LONG(lines) * metrics.tmHeight;
  const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  if (needed != ((style & WS_VSCROLL) != 0)) {
    SetWindowLongPtrW(edit, GWL_STYLE, needed ? style | WS_VSCROLL : style & ~LONG_PTR(WS_VSCROLL));
    SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  updating = false;
}
