// What the dialog manager shares with message boxes and dialogs built from templates: the
// dialog class's procedure and the modal loop. On the thread that owns the box.
#pragma once

#include <vector>

#include "platform/user.h"

namespace tw::user {

// The procedure of the "#32770" class: the dialog procedure first, then the defaults.
LRESULT DialogBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Shows the box, hands it to the script of the tests (or answers it headless with
// `headlessAnswer`) and pumps until it ends; answers its result and destroys it.
INT_PTR RunModal(HWND box, ModalBoxInfo info, int headlessAnswer);

// The control ids of the box's buttons, in z-order.
std::vector<int> ButtonIds(HWND box);

}  // namespace tw::user
