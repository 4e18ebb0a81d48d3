// What the system's own controls (button, edit, list box, combo box) share: their procedures
// for the system class table, the WM_COMMAND notification of the parent, and the item list that
// list boxes and combo boxes share. Each runs on the window's thread.
#pragma once

#include <memory>

#include "user/windows/UserState.h"

namespace tw::user {

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Tells the control's parent about it with WM_COMMAND and the notification code. No lock held.
inline void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  const int id = GetDlgCtrlID(control);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// With UserLock() held: a disabled control takes no keyboard or mouse input.
inline bool AcceptsInputLocked(const Window& w) { return !(w.style & WS_DISABLED); }

// The item messages of list boxes and, with `combo`, of combo boxes (whose messages map onto the
// list box ones); any other message goes to the default procedure. No lock held.
LRESULT ItemsMessage(const std::shared_ptr<Window>& w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                     bool combo);

}  // namespace tw::user
