// Controls of the account dialogs found and used as a user does, for their tests: a control
// anywhere under a dialog (its pages included), its text and state, a click reported to its
// dialog, a choice between two radio buttons and typing. Test thread only.
#pragma once

#include <string>

#include "platform/user.h"

namespace account_dialog_testing {

// A control anywhere under the window, the pages' included.
inline HWND Control(HWND root, int id) {
  for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND found = Control(child, id)) return found;
  }
  return nullptr;
}

inline std::u16string Text(HWND root, int id) {
  WCHAR text[512] = {};
  GetWindowTextW(Control(root, id), text, 512);
  return text;
}

inline bool Enabled(HWND root, int id) { return IsWindowEnabled(Control(root, id)) != FALSE; }
inline bool Visible(HWND root, int id) { return IsWindowVisible(Control(root, id)) != FALSE; }

// A click as the control reports it to its dialog.
inline void Click(HWND root, int id) {
  const HWND control = Control(root, id);
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

inline void Choose(HWND root, int radio, int other) {
  CheckDlgButton(GetParent(Control(root, radio)), radio, BST_CHECKED);
  CheckDlgButton(GetParent(Control(root, other)), other, BST_UNCHECKED);
  Click(root, radio);
}

inline void Type(HWND root, int id, const std::u16string& text) { SetWindowTextW(Control(root, id), text.c_str()); }

}  // namespace account_dialog_testing
