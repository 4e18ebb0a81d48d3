// The positions the pointer was read at, for GetMouseMovePointsEx. Any thread: the trail has a
// lock of its own, taken with no other lock of the platform held inside it.
#pragma once

#include "platform/user.h"

namespace tw::user {

// Notes the pointer at `screen` now; a position equal to the last one is not noted again.
void NotePointerTrail(POINT screen);

}  // namespace tw::user
