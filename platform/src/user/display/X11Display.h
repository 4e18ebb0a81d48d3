// The X11 backend's shared parts: the one connection of the process, its atoms, the record of
// each top-level window shown on the server, and the point where files of the backend add
// their own event handling. Included only by the backend's files (Xlib's macros would clash
// with the window interfaces' names elsewhere).
//
// Threads: the display thread reads every event and runs the handlers; the threads that own
// windows make their own requests (Xlib with XInitThreads) and flush them. Lock order:
// XLock() before UserLock(); code holding XLock() makes X requests but never calls a window
// procedure or waits for another thread.
#pragma once

// The window interfaces come first: Xlib's macros must not meet their declarations.
#include "user/windows/UserState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw::user::x11 {

std::mutex& XLock();

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, netWmName, netWmPid, netWmIcon, netWmWindowOpacity, netWmWindowType,
      netWmWindowTypeNormal, netWmWindowTypeDialog, netWmWindowTypePopupMenu, netWmWindowTypeTooltip, netActiveWindow,
      netWorkarea, netSupportingWmCheck, motifWmHints, utf8String, clipboard, targets, selectionProperty, netWmState,
      netWmStateMaximizedVert, netWmStateMaximizedHorz, wmState;
};

// The connection while it is usable: null headless and after it broke. Any thread.
::Display* Connection();
const Atoms& GetAtoms();
int Screen();
::Window Root();
// A 32-bit visual with alpha for layered windows, when the server has one.
Visual* ArgbVisual();
Colormap ArgbColormap();
// An unmapped window of ours that owns the selection and receives replies.
::Window HelperWindow();
// Takes (reads and deletes) the 8-bit property a selection reply left on the helper window;
// nothing when it is missing, of another format or, with a type given, of another type.
std::optional<std::string> TakeSelectionBytes(::Display* d, Atom property, Atom type = AnyPropertyType);
bool HasWindowManager();

// One top-level window on the server. Under XLock().
struct ShownWindow {
  HWND hwnd = nullptr;
  ::Window xwindow = 0;
  bool argb = false;          // made with the 32-bit visual
  bool mapped = false;        // MapNotify arrived
  bool wantsFocus = false;    // to take the X focus once mapped
  bool overrideRedirect = false;
  bool undecorated = false;   // as _MOTIF_WM_HINTS says
  bool iconic = false;        // asked to be minimized
  bool maximized = false;     // as _NET_WM_STATE last said or was asked to say
  bool keyShaped = false;     // its shape leaves out its colour key's pixels
  bool composedHere = false;  // its layered pixels are put over what lies below it by us
  // A layered window shows what lies below it until its first pixels come: the pointer goes
  // through it to that meanwhile, so that a click lands on what the user sees there.
  bool inputHeldBack = false;
  RECT placed{};              // the rectangle last asked of (or reported by) the server
  // The request number of the latest rectangle asked of the server: a report made before the
  // server handled it is one the request overtakes.
  unsigned long placeRequest = 0;
  GC gc = nullptr;
  HBITMAP store = nullptr;    // the backing store windows without a surface of their own draw into
  std::uint32_t* storeBits = nullptr;
  SIZE storeSize{};
};
ShownWindow* FindShownLocked(HWND hwnd);
ShownWindow* FindShownByXLocked(::Window xwindow);
// The window of ours that an X window shows; null for none. Takes XLock().
HWND WindowOfX(::Window xwindow);

// Event handling that another file of the backend adds: the handler sees every event before
// the backend's own and answers true when it took it. Runs on the display thread with no lock
// held. The answer names the registration for RemoveEventHandler.
using EventHandler = std::function<bool(XEvent& event)>;
int AddEventHandler(EventHandler handler);
void RemoveEventHandler(int id);

// The X window that shows a top-level window; 0 for none. Takes XLock().
::Window XWindowOf(HWND top);

// What another file of the backend adds to each X window we make (XdndAware, say): called on
// the thread that shows the window, with XLock() held, right after the window is made and
// before it is mapped. It may make X requests but waits for no reply and takes no other lock
// than UserLock().
using WindowMadeHandler = std::function<void(::Display* display, HWND hwnd, ::Window xwindow)>;
void AddWindowMadeHandler(WindowMadeHandler handler);  // once per process, for good

// Pixels that another file of the backend puts into a top-level window's picture just before
// a part of it goes to the screen (windows of another process shown as children, for one):
// `pixels` is the window's backing store (0xAARRGGBB, `size` wide and high), `part` the window
// rectangle about to be pushed. Runs on the pushing thread with XLock() held: it may take
// UserLock() but makes no X request of its own.
using PushCompositor = std::function<void(HWND top, std::uint32_t* pixels, SIZE size, const RECT& part)>;
int AddPushCompositor(PushCompositor compositor);
void RemovePushCompositor(int id);

// Parts of the backend, each in its own file, called from the display thread's event loop
// (no lock held): the windows' own events, input, the clipboard's selection events.
bool HandleWindowEvent(XEvent& event);
bool HandleInputEvent(XEvent& event);
bool HandleSelectionEvent(XEvent& event);
// Set up once the connection is open (display thread, before the loop): input and the
// clipboard's listening.
void StartInput();
void StartSelections();
// The display's input method, where it composes in the callback style (X11InputMethod.cpp).
void StartInputMethod(::Display* display);
// Window DCs of shown windows draw into their backing stores from now on.
void InstallSurfaceHooks();
// The record of every shown window is dropped without X requests (the connection broke or the
// platform state reset). Under XLock().
void ForgetShownLocked();

// The focus requests of our own activations: the serial of the latest (any thread, under
// XLock() while it is made), and whether an event of that serial predates it. While a
// FollowingServerFocus lives on a thread, its activations come from the server and ask
// nothing of it.
void NoteFocusRequestLocked(unsigned long serial);
bool FocusRequestedAfter(unsigned long eventSerial);
class FollowingServerFocus {
 public:
  FollowingServerFocus();
  ~FollowingServerFocus();
  FollowingServerFocus(const FollowingServerFocus&) = delete;
  FollowingServerFocus& operator=(const FollowingServerFocus&) = delete;
  static bool Now();
};

// Flushes requests made outside the display thread, so that the server sees them now.
void Flush();

}  // namespace tw::user::x11
