// What the dialog manager shares with message boxes and dialogs built from templates: the
// dialog class's procedure and the modal loop. On the thread that owns the box.
#pragma once

#include <vector>

#include "platform/user.h"
#include "user/controls/ControlState.h"

namespace tw::user {

// What a dialog remembers beyond the window record: the values behind DWLP_DLGPROC,
// DWLP_MSGRESULT and DWLP_USER, its default button, how its modal loop ends, and the control that
// takes the focus when a dialog from a template shows, the one that had it when the dialog was
// last deactivated, and its font. In the window's state slots; touched only
// under UserLock().
struct DialogState {
  DLGPROC proc = nullptr;
  LONG_PTR msgResult = 0;
  LONG_PTR user = 0;
  int defId = 0;  // DM_SETDEFID's choice, once defIdSet
  bool defIdSet = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND firstFocus = nullptr;
  HWND savedFocus = nullptr;  // the control that had the focus when the dialog lost the activation
  HFONT font = nullptr;       // WM_SETFONT's, answered by WM_GETFONT
  HFONT ownedFont = nullptr;  // made from the template; deleted with the dialog
};

inline DialogState& DialogOfLocked(Window& w) { return ControlState<DialogState>::OfLocked(w); }

// The procedure of the "#32770" class: the dialog procedure first, then the defaults.
LRESULT DialogBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the box, hands it to the script of the tests (or answers it headless with
// `headlessAnswer`) and pumps until it ends; answers its result and destroys it.
INT_PTR RunModal(HWND box, ModalBoxInfo info, int headlessAnswer);

// Gives `control` the keyboard as the dialog manager does: an edit has its text selected, so
// that what the user types replaces it.
void FocusDialogControl(HWND control);

// The control ids of the box's buttons, in z-order.
std::vector<int> ButtonIds(HWND box);

}  // namespace tw::user
