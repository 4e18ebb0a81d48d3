// Opens the link under the mouse cursor in a new tab by clicking the page there as a user would:
// a middle click, or for the old engine before version 7 a left press followed by its command
// that follows a link into a new window. UI thread.
#pragma once

#include "platform/base.h"

namespace input {

// S_OK when the clicks were sent or a new tab appeared; S_FALSE when the old engine's path made
// no new tab; E_FAIL without the tab manager, its active tab, that tab's page or a dictionary.
HRESULT OpenLinkUnderCursor();

}  // namespace input
