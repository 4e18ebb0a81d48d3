// The windows of other processes that our windows hold, on the X server: their published
// pictures go into each top-level window's picture just before it is pushed, so the screen
// shows them in place; their input goes to them from the backend's input (X11Input.cpp).
#include "user/display/X11Display.h"
#include "user/remote/ForeignWindows.h"

#include <mutex>

namespace tw::user {

void ShowForeignChildrenOnScreen() {
  // Once a process holds such a child it may hold others later: the compositor stays.
  static std::once_flag added;
  std::call_once(added, [] { x11::AddPushCompositor(&ComposeForeignChildrenIntoPixels); });
}

}  // namespace tw::user
