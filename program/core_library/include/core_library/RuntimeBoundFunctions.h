// System functions that some systems lack, bound by name on first use: the desktop window
// manager, the process DEP query and the explicit application user model id. A missing DLL or
// function is replaced by a stub that sets the last error to tw::kFunctionAbsentError and fails;
// the binding is kept for the process and never retried. Used on the UI thread.
#pragma once

#include "platform/gdi/absent.h"
#include "platform/user.h"

BOOL DwmDefWindowProcDynamic(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
HRESULT DwmEnableMMCSSDynamic(BOOL enable);
HRESULT DwmExtendFrameIntoClientAreaDynamic(HWND window, const MARGINS* margins);
HRESULT DwmGetColorizationColorDynamic(DWORD* color, BOOL* opaqueBlend);
HRESULT DwmIsCompositionEnabledDynamic(BOOL* enabled);
HRESULT DwmFlushDynamic();
using GetProcessDEPPolicyFunction = BOOL (*)(HANDLE process, LPDWORD flags, BOOL* permanent);
// The bound address, for callers that keep and call it.
GetProcessDEPPolicyFunction GetProcessDEPPolicyDynamic();
HRESULT SetCurrentProcessExplicitAppUserModelIDDynamic(LPCWSTR id);

// The application user model id of the process (E_NOTIMPL where the system lacks it).
HRESULT SetAppUserModelId(LPCWSTR id);
// Sends WM_SETFONT (no redraw) to every descendant of the window, children's children first.
void SetFontOnChildrenRecursive(HFONT font, HWND window);
// Brings the window to the foreground even when another thread's window has it; true when
// SetForegroundWindow succeeded or the window was the foreground window already.
bool ForceForegroundWindow(HWND window);
