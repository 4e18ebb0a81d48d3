// The display backend as the rest of the user area sees it: the places where window state
// changes tell the backend, and the backend's input that the owning thread resolves when it
// retrieves it. Headless every call is a cheap no-op. The functions take no lock of the caller
// and are called with no lock held (the backend takes UserLock() itself, after its own).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/user.h"

namespace tw::user {

// The icons WM_SETICON gave a window, kept in its state slots (ControlState) under UserLock().
struct WindowIcons {
  HICON big = nullptr;
  HICON small = nullptr;
};

// What SetLayeredWindowAttributes recorded, in the window's state slots; replaced whole.
struct LayeredAttributes {
  COLORREF colorKey = 0;
  BYTE alpha = 255;
  DWORD flags = 0;
};

// The opacity a fade in (AnimateWindow with AW_BLEND) has reached, on top of the layered
// attributes, in the window's state slots; 255 once the fade is over.
struct FadeOpacity {
  BYTE alpha = 255;
};

// Another X client took the clipboard: the process's own data goes, and its viewers and format
// listeners hear of the change (Clipboard.cpp). Display thread, no lock held.
void NoteClipboardTakenElsewhere();

}  // namespace tw::user

namespace tw::user::display {

// Chooses the backend once per process, at the first window: X11 when DISPLAY names a server
// that answers and TARNWICK_HEADLESS does not force headless. Any thread.
void Start();
bool Active();
// Whether the frames and captions of top-level windows are ours to draw: a display is shown
// with no window manager to draw them. Any thread.
bool DrawsFrames();

// A top-level window's visibility, rectangle, z-order or frame changed (SetWindowPos,
// ShowWindow), or it is going (before its record leaves the table). Any thread.
void WindowPlaced(HWND hwnd);
void WindowDestroyed(HWND hwnd);
// Its text, icon, region or layered contents and attributes changed. Any thread.
void TextChanged(HWND hwnd);
void IconChanged(HWND hwnd);
void RegionChanged(HWND hwnd);
void LayeredChanged(HWND hwnd);
// Drawing through a window DC ended (ReleaseDC): the drawn part goes to the screen. The
// calling thread is the one that drew.
void WindowDrawn(HWND hwnd);
// The calling thread activated a top-level window (null: none); the X focus follows.
void Activated(HWND hwnd);
// The calling thread's capture changed (null: released); the pointer grab follows.
void CaptureChanged(HWND hwnd);
void CursorChanged(HCURSOR cursor);
void CursorMoved(POINT screen);

// The work area on the screen: what the window manager publishes (_NET_WORKAREA), else the
// whole screen; false headless.
bool WorkArea(RECT* area);

// Input the display queued that the owning thread resolves as it retrieves it (pointer
// messages that ask WM_NCHITTEST first, actions run on the window's thread). IsDisplayInput
// answers for a message number in the queue; Resolve answers the message to deliver, or
// nullopt when it was consumed. The message number a filter compares is OrdinaryMessage's.
bool IsDisplayInput(UINT message);
UINT OrdinaryMessage(UINT message);
std::optional<MSG> ResolveDisplayInput(const MSG& queued);
// Runs `action` on the thread that owns `hwnd` when that thread next retrieves messages. Any
// thread; false when the window is gone.
bool RunOnWindowThread(HWND hwnd, std::function<void()> action);

// The clipboard: our process's text went onto the clipboard (the selection becomes ours) or left
// it (nullopt). Any thread.
void ClipboardTextSet(const std::optional<std::u16string>& text);
// The text of the selection another X client holds, waiting at most a second; nullopt for none.
std::optional<std::u16string> ReadSelectionText();

}  // namespace tw::user::display
