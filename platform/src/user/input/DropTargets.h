// The drop targets that RegisterDragDrop keeps with their windows, for the drag loop and for the
// display backend, which hands drops from other programs to the same targets. Any thread; no
// lock is held while a target runs.
#pragma once

#include "platform/com/dragdrop.h"
#include "platform/com/object.h"

namespace tw::com {

// The target registered for the window, or none; with `thread` not 0, only a target that thread
// registered (a target is called on the thread of its window).
ComRef<IDropTarget> RegisteredDropTarget(HWND hwnd, DWORD thread = 0);

// The target under a screen point: the registered target of the window there (WindowFromPoint)
// or of its nearest ancestor that has one, registered by `thread` (0: any); `window` receives
// the window whose target it is (null for none).
ComRef<IDropTarget> DropTargetAt(POINT screen, DWORD thread, HWND* window);

// The target of a window that accepts dropped files (WS_EX_ACCEPTFILES): it takes a drag that
// offers CF_HDROP and posts the window a WM_DROPFILES with a copy of the files. Any thread.
ComRef<IDropTarget> AcceptedFilesTarget(HWND hwnd);

// Whether the window or one of its descendants has a registered target. Any thread.
bool HasDropTargetWithin(HWND hwnd);

}  // namespace tw::com

namespace tw::user::display {

// A drop target was registered for the window (X11DragDrop.cpp): its top-level window, once on
// the screen, takes drops from other programs. Any thread; headless a no-op.
void DropTargetRegistered(HWND hwnd);

}  // namespace tw::user::display
