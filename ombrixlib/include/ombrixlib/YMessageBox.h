// YMessageBox: the library's replacement for MessageBoxW. Every box gets the product name as
// its default caption, a sensible owner (the host's main window, else the active window, else
// the desktop), the user's interface language and the standard icons as user icons. A one-shot
// CBT hook centres the box over its owner at its activation and applies the button captions
// that the caller left in PropertyService just before the call; "app.temp.messagebox-owner"
// names a one-shot owner. Whatever part of a caption request no box used is removed once the
// box returns. The box shows no sound of its own: callers that want one call YMessageBeep.
// UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "platform/user.h"

// The id of the button pressed, as MessageBoxW answers. icon is a resource name or integer
// resource, null to take the icon from the type's icon bits.
YYX_API int YMessageBox(const WCHAR* text, UINT type, const WCHAR* icon, const WCHAR* caption,
                        DWORD_PTR helpContextId, MSGBOXCALLBACK helpCallback);

// Plays the system sound of the type (MessageBeep); true when it played.
YYX_API bool YMessageBeep(UINT type);
