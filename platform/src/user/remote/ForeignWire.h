// The inside of the windows of other processes (ForeignWindows.h), shared by its parts: the
// requests and answers on the wire, the asking side, and the mirror of foreign children.
// ForeignWindows.cpp serves requests and keeps the mirror, ForeignWindowOperations.cpp carries
// the window functions to a window's owner, ForeignParents.cpp keeps our windows that another
// process's window holds, or that hold one, and their input.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "user/remote/ForeignWindows.h"
#include "user/remote/Remote.h"

namespace tw::user::foreign {

enum Op : std::uint32_t {
  // Answered.
  kOpState = 1,  // a window's state, as the asker's mirror keeps it and as its owner sees it
  kOpSetParent = 2,
  kOpShowWindow = 3,
  kOpSetWindowPos = 4,
  kOpSetWindowLong = 5,
  kOpGetWindow = 6,
  kOpRedraw = 7,
  kOpUpdate = 8,
  kOpSetFocus = 9,
  kOpSetActive = 10,
  kOpSetForeground = 11,
  kOpChildState = 12,  // from a child's owner to its parent's: the child as it is now
  kOpGainFocus = 13,   // the focus moved into the child from its parent's process
  // Posted: the asker never waits for them.
  kOpPostMessage = 100,
  kOpInput = 101,
  kOpKillFocus = 102,
  kOpOrphan = 103,          // the child's parent has gone from the asker's process
  kOpSurfaceChanged = 104,  // the child published a new picture
  kOpFocusTaken = 105,      // from a child's owner to its parent's: the child took its process's focus
  kOpPressHandled = 106,    // from a child's owner: it handled the input of that ticket (kOpInput)
};

// Handles are 32-bit values on the wire, as on every protocol of the system.
inline std::uint32_t Wire(HWND h) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }
inline HWND FromWire(std::uint32_t h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
// Handles that stand for a place in the z-order (HWND_TOPMOST...) travel as signed values.
inline std::int64_t WireInsertAfter(HWND h) { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(h)); }
inline HWND FromWireInsertAfter(std::int64_t h) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(h)); }

// A window as its owner reports it. The last three are what the owner computes (screen
// positions and visibility follow the parents) and are sent only to an asker without a mirror.
struct WindowReport {
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  DWORD thread = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};
  RECT client{};
  std::u16string className;
  BOOL visible = FALSE;
  RECT screen{};
  POINT clientOrigin{};
};

void PutRect(std::string& s, const RECT& r);
RECT GetRect(wire::Reader& r);
// A request's head: the operation and the window it is for.
std::string Request(Op op, HWND hwnd);
// No window (null), the message-only parent or the desktop.
bool IsSpecialHandle(HWND hwnd);
// Whether the window is ours. With UserLock() held.
bool IsLocalLocked(HWND hwnd);
void PutReport(std::string& s, const WindowReport& w, bool computed);
bool GetReport(wire::Reader& r, WindowReport* w);
// Our window's report; false when it is not ours (any more).
bool ReportOf(HWND hwnd, bool computed, WindowReport* out);

// Carries a request to the owner of `hwnd` and waits for its answer. True when the owner
// carried it out: *value is the operation's result, the last error its error, *extra what it
// returned besides. False with the last error set when it could not be carried out.
bool Call(HWND hwnd, const std::string& payload, LONG_PTR* value, std::string* extra = nullptr);
// Sends a request that nobody waits for; false with the last error set when it could not go.
// Unless `inputOrdered` is false (news that changes no input's way), the answers to input from
// that process follow it.
bool Post(HWND hwnd, const std::string& payload, bool inputOrdered = true);
// The same for input and posted messages (kOpInput, kOpPostMessage), which keep one order: to a
// child of one of ours they go straight to the thread of its window, which reads them in its
// message wait (RemoteInputPost; `move` for a pointer move).
bool PostInput(HWND hwnd, const std::string& payload, bool move = false);
// What a read needs of a window of another process: from the mirror for a child of one of
// ours, else from its owner.
bool ViewOf(HWND hwnd, WindowReport* view);
// Whether making `child` the child of `parent` would make it its own ancestor, following the
// parents through every process. The walk is bounded: a loop already there ends it too.
bool WouldBeOwnAncestor(HWND child, HWND parent);

// Watches the process for its end (once): its windows then leave ours, and ours that its
// windows held become top-level windows again.
void EnsureWatching(DWORD pid);
// Unlinks a mirrored child from its parent's children and forgets it. With UserLock() held.
void DropMirrorLocked(std::unordered_map<std::uintptr_t, ForeignChild>::iterator it);
// The windows that went with their process hold the pointer no longer (ForeignParents.cpp).
void ForgetPointerTarget(const std::vector<HWND>& gone);
// On the thread of our window `holder`: this thread's keyboard focus goes to the child `child`
// of another process that `holder` holds, the holder's top-level window activated first when it
// is not active, as a click on it would. Our window that had the focus gets WM_KILLFOCUS; with
// `tellChild` the child's process is told that its window gained the focus (when the focus
// moved from there, it knows already). Answers the window that had the focus.
HWND MoveFocusIntoForeignChild(HWND child, HWND holder, bool tellChild);
// A window of ours activated because the process of the window that holds it asked (kOpSetActive,
// kOpSetForeground, with that thread's count of focus news, Queue::foreignFocusNews, as it
// asked): the focus the activation takes is that process's own asking, and the news of it
// (kOpFocusTaken) carries the count back, so that the holder tells it from a move of the
// user's. Set on the window's thread while it carries out the ask.
class ActivationAsked {
 public:
  ActivationAsked(DWORD asker, std::uint32_t news);
  ~ActivationAsked();
  ActivationAsked(const ActivationAsked&) = delete;
  ActivationAsked& operator=(const ActivationAsked&) = delete;
  // The count of the ask this thread carries out for `holderProcess`, if it carries one out.
  static bool NewsCountFor(DWORD holderProcess, std::uint32_t* news);

 private:
  DWORD asker_;
  std::uint32_t news_;
  const ActivationAsked* outer_;
};
// The count to send with an ask to activate `hwnd`, a window of another process: that of the
// thread of ours that holds it, 0 when none does. Takes UserLock().
std::uint32_t FocusNewsCountOfHolder(HWND hwnd);
// The owner of a window that one of ours holds answered the input of `ticket`; 0 for `peer`
// when the input never went (ForeignParents.cpp).
void NotePressHandled(DWORD peer, std::uint32_t ticket);
// The peer has gone: nothing it was sent will be answered.
void ForgetRoutedInputOf(DWORD peer);

}  // namespace tw::user::foreign
