#include "ombrixlib/YMessageBox.h"

#include "core_library/MessageBoxes.h"

// The core's message box does the whole work: its owner is the same "MainWindow" widget that
// GetMainWindowHandle answers, and one hook is pending at a time for both.
int YMessageBox(const WCHAR* text, UINT type, const WCHAR* icon, const WCHAR* caption, DWORD_PTR helpContextId,
                MSGBOXCALLBACK helpCallback) {
  return ShowMessageBoxWithIconName(text, type, icon, caption, helpContextId, helpCallback);
}

bool YMessageBeep(UINT type) { return ::MessageBeep(type) != FALSE; }
