// The ConfirmDialogPlugin plug-in: asks before the browser closes, while a page downloads a file
// and, when the user asked for it, before every close. Listens to "Client.Closing" and vetoes the
// close with the result "canceled" when the user says no. One object for the life of the client,
// made by the start-up; its subscription lives as long as it does. UI thread.
#pragma once

#include "core_library/YzIEventService.h"
#include "platform/com/unknown.h"

namespace client {

// The judgement of one closing, for the plug-in's listener: S_OK (with "canceled" added to the
// event when the user refuses), E_FAIL without the browser manager, the tab model or the
// settings.
HRESULT ConfirmClosing(YzIEvent* event);

}  // namespace client

IUnknown* CreateConfirmDialogPlugin();
