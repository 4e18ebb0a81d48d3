// The "ComboBox" class: its item messages, on the item list it shares with list boxes. Runs on
// the thread that owns the window.
#include "user/controls/Controls.h"

namespace tw::user {

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  if (msg >= CB_GETEDITSEL && msg <= CB_SETITEMDATA + 0x20) return ItemsMessage(w, hwnd, msg, wParam, lParam, true);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace tw::user
