// The message box of the share and memo dialogs: a multi-line edit that shows its vertical
// scroll bar only while its lines do not fit, and selects the whole message on Ctrl+A. Escape
// is left to the dialog, which cancels. UI thread.
#pragma once

#include "platform/user.h"

// Gives the edit the memo's behaviour for the rest of its life.
void MakeMessageMemo(HWND edit);
// Shows or hides the vertical scroll bar as the lines need; the memo does it after each change.
void UpdateMessageMemoScrollBar(HWND edit);
