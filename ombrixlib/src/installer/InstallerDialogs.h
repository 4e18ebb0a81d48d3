// The installer's own dialogs: the restart question after a download, the log of the last
// pending-changes pass, and the wait for another copy of the program to end. Each runs modal
// on the UI thread under its parent window.
#pragma once

#include <string>

#include "installer/YSiDescription.h"
#include "runtime/InternalApi.h"

namespace installer {

// Asks whether to restart now that `description` waits for the next start; true for "Restart".
OMBRIXLIB_INTERNAL_API bool RunRestartDialog(HWND parent, const YSiDescription& description,
                                             const std::u16string& appName);
// Shows the log file's text; the user closes it.
OMBRIXLIB_INTERNAL_API void RunInstallLogDialog(HWND parent, const std::u16string& logPath);
// Returns at once when no other copy of the program runs; otherwise shows the waiting dialog
// until none does (true) or the user cancels the wait (false).
OMBRIXLIB_INTERNAL_API bool WaitForOtherInstances(HWND parent);

}  // namespace installer
