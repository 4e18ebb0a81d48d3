// Every message box of the core: the owner (the main window, else the active window, else the
// desktop), the product name as caption, the standard icons as system icons and the user's UI
// language. PropertyService steers one box: "app.temp.messagebox-owner" names a one-shot owner,
// "app.msgbox.change" = "true" with "app.msgbox.<button>" captions relabels the next box's
// buttons (optionally as wide as "app.msgbox.button.size.text"). A CBT hook of the calling
// thread centres the box over its owner and relabels it when it activates, then removes itself.
// Any thread may show a box; one hook is pending at a time in the module.
#pragma once

#include "platform/user.h"

// The button id the box returns (0 when neither attempt could show it). An icon id of 0 takes
// the icon from the type's icon bits.
int ShowMessageBox(LPCWSTR text, UINT type, UINT iconId, LPCWSTR caption, DWORD_PTR helpContextId,
                   MSGBOXCALLBACK callback);
// The same box with its icon named as a resource (a MAKEINTRESOURCE id or a name); null takes the
// icon from the type's icon bits.
int ShowMessageBoxWithIconName(LPCWSTR text, UINT type, LPCWSTR icon, LPCWSTR caption, DWORD_PTR helpContextId,
                               MSGBOXCALLBACK callback);

// The information box a user gets on asking for a part of the browser that is not installed,
// rather than nothing happening.
void ShowNotInstalledMessage();

// The hook that centres and relabels the box on its activation.
LRESULT MessageBoxCbtHookProc(int code, WPARAM wParam, LPARAM lParam);
