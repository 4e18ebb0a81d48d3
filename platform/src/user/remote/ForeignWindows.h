// Windows of the user's other processes used as our own: an operation on one is carried over
// the per-user socket folder to the process that owns it and run there, on the window's thread
// where it changes the window. A window of another process that becomes the child of one of
// ours is mirrored in State::foreignChildren, which its owner keeps up to date, so that
// hit-testing, composing and the window tree need not ask. Unless said otherwise the functions
// here take no lock and are called with none held; each sets the last error as the local
// operation would, ERROR_INVALID_WINDOW_HANDLE when no process owns the handle,
// ERROR_ACCESS_DENIED for another user's process, ERROR_TIMEOUT for an owner that did not
// answer in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "user/windows/UserState.h"

namespace tw::user {

// How long a caller waits for the owner of a window of another process, as long as a thread
// may stop pumping before it counts as hung: the UI thread never waits longer.
constexpr UINT kForeignCallMillis = 5000;

// The process that owns a handle of another process; 0 for ours, a special value or nobody's.
DWORD ForeignProcessOf(HWND hwnd);

// --- the window operations on a window of another process (the callers found no local one) ---
HWND ForeignGetParent(HWND hwnd);
HWND ForeignSetParent(HWND child, HWND newParent);
BOOL ForeignIsWindow(HWND hwnd);
BOOL ForeignIsWindowVisible(HWND hwnd);
BOOL ForeignShowWindow(HWND hwnd, int command);
BOOL ForeignSetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ForeignGetWindowRect(HWND hwnd, LPRECT rect);
BOOL ForeignGetClientRect(HWND hwnd, LPRECT rect);
LONG_PTR ForeignGetWindowLong(HWND hwnd, int index);
LONG_PTR ForeignSetWindowLong(HWND hwnd, int index, LONG_PTR value);
int ForeignGetClassName(HWND hwnd, LPWSTR buffer, int capacity);
HWND ForeignGetWindow(HWND hwnd, UINT command);
BOOL ForeignPostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ForeignRedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags);
BOOL ForeignUpdateWindow(HWND hwnd);
HWND ForeignSetFocus(HWND hwnd);
HWND ForeignSetActiveWindow(HWND hwnd);
BOOL ForeignSetForegroundWindow(HWND hwnd);
// ClientToScreen, or ScreenToClient with `toClient`.
BOOL ForeignMapPoint(HWND hwnd, LPPOINT point, bool toClient);

// --- our windows whose parent is a window of another process ---
// Makes our window `child` the child of another process's window (SetParent's part for it).
HWND SetForeignParent(HWND child, HWND foreignParent);
// Where the chain of parents of our window leaves this process: that window of another
// process, else null; *held (when asked) is our window whose parent it is. With UserLock() held.
HWND ForeignAncestorLocked(HWND hwnd, HWND* held = nullptr);
// Our window took this process's keyboard focus: when a window of another process holds it
// (through its ancestors), that process is told, so that it sends its keys here from now on.
// Never waits.
void TellForeignHolderOfFocus(HWND hwnd);
// The screen position of the client area of a window of another process; (0, 0) when its
// owner cannot tell.
POINT ForeignClientOrigin(HWND hwnd);
// Our window moved, changed its style or parent, or went: tells the owner of the parent in
// another process that held it or holds it now (`formerParent`, or its parent now).
void NoteForeignParentedChange(HWND hwnd, HWND formerParent = nullptr);

// --- our windows that hold windows of other processes ---
// Whether the foreign child `hwnd` (listed among a window's children) holds the point of its
// parent's client area. With UserLock() held.
bool ForeignChildHitLocked(HWND hwnd, POINT local);
// The top-level window of ours that holds a window of another process, else null: the owner a
// dialog gets that names that window as its owner. With UserLock() held.
HWND LocalHolderOfForeignLocked(HWND hwnd);
// Takes the windows of other processes out of a tree about to be destroyed (both orders) and
// orphans them in their processes.
void ReleaseForeignChildren(std::vector<HWND>* tree, std::vector<HWND>* leavesFirst);
// WM_KILLFOCUS to the window that loses the focus to `next`, in its own process.
void SendKillFocus(HWND lost, HWND next);
// Key and pointer input that falls on a window of another process goes there through its owner
// (the pointer in the window's client coordinates, wheel messages in screen coordinates); a
// button pressed over one keeps the pointer's messages going to it until every button is up, and
// one pressed over a window of ours keeps them from going to another process's child: `hit`
// becomes that window then. True when the message went to another process.
// A key press carries the character the display's keyboard gave it (0 for none), which
// TranslateMessage there makes its WM_CHAR of.
bool DeliverKeyToForeign(HWND target, UINT message, WPARAM wParam, LPARAM lParam, char16_t character = 0);
bool DeliverPointerToForeign(HWND& hit, UINT message, POINT screen, WPARAM wParam, LPARAM lParam);
// The two halves of DeliverPointerToForeign: the window of another process that takes the
// pointer message (null when none does; `hit` as there), and the message posted to it.
HWND RouteForeignPointer(HWND& hit, UINT message);
// `ticket` (from TakeForeignPressTicket, 0 for none) asks the window's process to answer once it
// has handled the press.
bool PostPointerToForeign(HWND target, UINT message, POINT screen, WPARAM wParam, LPARAM lParam,
                          std::uint32_t ticket = 0);
// The main window and the windows of other processes it holds take their input in one order, as
// attached input queues do on Windows: a key or button message sent to such a window (the
// ticket above, and every key DeliverKeyToForeign sends) may move the keyboard there or back
// here (the window takes the focus in its process and tells us; a shortcut it hands back to us
// moves ours), so the display's input read after it finds its window only once that process has
// answered that its thread handled it. The press's ticket is taken as it is sent (`press` as
// queued); moves and the wheel take none.
std::uint32_t TakeForeignPressTicket(const MSG& press);
// Waits until every key and button message this thread sent to windows of other processes is
// answered, taking what other threads send this one meanwhile (the move of the focus that the
// input makes comes so). No time limit but the hung peer's: one that has left input unanswered
// and answered nothing for kForeignCallMillis of this wait is passed over from then on, until it
// answers again. Within a send from another thread it waits for nothing: the sender may be the peer
// waited for. The window's thread, with no lock held.
void WaitForForeignInputAnswers();
// Whether the peer counts as hung (above): its windows lose their right to the keyboard.
bool ForeignPeerHung(DWORD peer);
// Queues an input message for our window as input from the system (Input.cpp): the key state
// and the pointer follow it.
void QueueInputMessage(HWND target, UINT message, WPARAM wParam, LPARAM lParam, POINT screen, char16_t character = 0);

// --- pixels (ForeignSurfaces.cpp) ---
// Where the client area of our window (its whole window with `wholeWindow`) starts in the picture
// published for the window's topmost ancestor in this process, when that one is the child of
// another process's window: a DC of such a window draws there, as the copy publishes from there.
// Nullopt for a window that no window of another process holds. Takes UserLock().
std::optional<POINT> ForeignParentedOrigin(HWND hwnd, bool wholeWindow);
// After drawing through a window DC (its release): publishes the picture of the window's topmost
// ancestor in this process when that one is the child of another process's window, and tells
// that window's owner.
void PublishForeignParentedSurface(HWND painted);
// Drops what was published for a window that goes.
void RetireSurface(HWND hwnd);
// Removes the picture that another process published for its window, which went with that
// process.
void RemoveForeignSurface(HWND hwnd);
// Tells the owner of the window of another process that holds our window that its picture
// changed, so that it repaints that part within a frame (never waits).
void TellSurfaceChanged(HWND hwnd, HWND foreignParent);
// The same into the picture of a top-level window that the display pushes to the screen
// (0xAARRGGBB words, `size` wide and high), in the part given (window coordinates).
void ComposeForeignChildrenIntoPixels(HWND top, std::uint32_t* pixels, SIZE size, const RECT& part);
// From the first child of another process that one of our windows holds on: the display puts
// their pictures into what it pushes to the screen (X11ForeignWindows.cpp). Any thread.
void ShowForeignChildrenOnScreen();
// Draws the published pictures of the visible windows of other processes inside `window` into
// `dc`, where the area of `window` (its whole window, or its client area) starts at `origin`,
// each clipped to its parents and to `clip` (logical coordinates of `dc`); answers the parts
// where a picture was due and none was drawn. Any thread.
std::vector<RECT> ComposeForeignChildren(HWND window, bool wholeWindow, HDC dc, POINT origin, const RECT& clip);
// Of the pictures ComposeForeignChildren would draw with the same arguments, the parts that no
// other of them overlaps: a copy of the window's own pixels may leave these out, the picture
// painting them whole. Any thread.
std::vector<RECT> ForeignChildrenAlone(HWND window, bool wholeWindow, POINT origin, const RECT& clip);

}  // namespace tw::user
