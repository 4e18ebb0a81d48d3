// The user area's process-wide state: the window and class tables, the per-thread queues and
// the hooks, all under one lock (UserLock). Lock order: WaitLock() before UserLock() (a wait's
// wake check reads the queues); code holding UserLock() never waits and never calls a window
// procedure or a hook.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/functions.h"
#include "platform/user.h"

namespace tw::user {

std::mutex& UserLock();

struct WindowClass {
  std::u16string name;  // as registered
  ATOM atom = 0;
  WNDCLASSEXW info{};
  std::u16string menuName;
  std::vector<BYTE> extra;
  bool system = false;
};

// A window region: the window owns it once set and deletes it when it is replaced or the
// window goes.
struct OwnedRegion {
  HRGN handle = nullptr;
  OwnedRegion() = default;
  OwnedRegion(const OwnedRegion&) = delete;
  OwnedRegion& operator=(const OwnedRegion&) = delete;
  ~OwnedRegion() {
    if (handle) DeleteObject(handle);
  }
};

struct Subclass {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR ref;
};

// The state one model keeps for a window (a control's, or the layered contents), told apart
// from the window's other states by its kind (ControlState.h).
struct WindowStateSlot {
  const void* kind;
  std::shared_ptr<void> state;
};

struct Window {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // null: a top-level window; HWND_MESSAGE: message-only
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (screen for top-level windows)
  RECT client{};  // in window coordinates, as the last WM_NCCALCSIZE answered
  bool defaultFrame = true;  // that answer came from DefWindowProcW: the window has the system's frame
  // Set by the display: the server lets the pointer through this top-level window to what lies
  // below (a transparent layered window, or a layered one before its first pixels), so hit
  // tests pass over it too.
  bool pointerPassesThrough = false;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  std::map<std::u16string, HANDLE> props;  // upper-cased names: atoms compare without case
  std::vector<Subclass> subclasses;        // most recent first
  WNDPROC procBeforeSubclass = nullptr;
  int destroying = 0;  // 1 while WM_DESTROY runs, 2 once gone
  bool needsPaint = false;
  bool needsErase = false;  // WM_ERASEBKGND is due before the next paint
  bool needsFrame = false;  // WM_NCPAINT is due before the next paint
  bool redrawOff = false;   // WM_SETREDRAW FALSE: what is due waits until redraw is on again
  OwnedRegion region;
  bool minimized = false;
  bool maximized = false;
  bool restoreToMaximized = false;  // minimized from the maximized state: a restore maximizes
  WPARAM pressedCaptionButton = 0;  // the hit code of a caption button pressed and not yet released
  RECT normalRect{};
  std::vector<WindowStateSlot> states;  // the controls' and dialogs' own, dropped right after WM_NCDESTROY
};

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD sender;
  bool notify = false;
  bool done = false;
  bool failed = false;
  bool replied = false;
  LRESULT result = 0;
  // What lParam points into, kept while the message is queued or handled (not only while its
  // sender waits).
  std::shared_ptr<const void> hold;
  // Set: run on the receiving thread in place of the window's procedure (RunOnWindowThread).
  std::function<LRESULT()> task;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  std::uint64_t due;
};

struct Queue {
  DWORD thread = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<std::shared_ptr<SentMessage>> handling;  // sends being handled, innermost last
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  std::uint64_t lastPump = 0;
  int waiting = 0;  // inside a message wait: idle, not hung
  LONG messageTime = 0;
  DWORD messagePos = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  // How often news from another process moved this thread's keyboard into its window that one
  // of ours holds (ForeignWindows.cpp): an ask to activate such a window carries it, and the
  // focus that the ask made that process take counts only if no other news came meanwhile.
  std::uint32_t foreignFocusNews = 0;
  // The thread whose input this one joined (AttachThreadInput); read without the lock by
  // GetKeyState, which callers holding the lock call too.
  std::atomic<DWORD> attachedTo{0};
};

struct Hook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
  DWORD thread;
};

// The one window whose mouse leave or hover is tracked: the window under the pointer.
struct MouseTracking {
  HWND hwnd = nullptr;
  DWORD flags = 0;  // TME_HOVER, TME_LEAVE
  bool nonClientLeave = false;  // TME_LEAVE | TME_NONCLIENT: WM_NCMOUSELEAVE once off the window
  DWORD hoverTime = 0;
  RECT hoverRect{};  // screen; the pointer leaving it starts the hover time again
  std::uint64_t hoverDue = 0;
  POINT client{};  // the pointer in the window's client coordinates
  POINT screen{};
};

// A window of another process that is the child of one of ours, as its owner last told us: what
// hit-testing, composing and the window tree need without asking it (ForeignWindows.cpp).
struct ForeignChild {
  HWND hwnd = nullptr;
  DWORD process = 0;
  DWORD thread = 0;
  HWND parent = nullptr;  // ours; the child is in its children
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};    // in the parent's client coordinates
  RECT client{};  // in window coordinates
  std::u16string className;
};

struct State {
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::unordered_map<std::uintptr_t, ForeignChild> foreignChildren;
  std::vector<HWND> topLevel;     // z-order, top first
  std::vector<HWND> messageOnly;  // creation order
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  std::vector<Hook> hooks;  // most recent first
  std::uintptr_t nextHook = 0x10;
  std::map<std::u16string, UINT> registeredMessages;
  UINT nextRegistered = 0xC000;
  UINT_PTR nextThreadTimer = 0x7FFF;
  HWND foreground = nullptr;
  MouseTracking tracking;
  std::uint64_t generation = 1;
};

State& S();  // with UserLock() held

std::shared_ptr<Window> FindWindowLocked(HWND hwnd);
std::shared_ptr<Window> LookupWindow(HWND hwnd);  // takes the lock; sets 1400 when missing
std::shared_ptr<Queue> CurrentQueue();            // creates the calling thread's queue
// The queue the calling thread made last, without making one: null for none; it may belong to
// an earlier generation of the state.
const std::shared_ptr<Queue>& ThisThreadQueue();
std::shared_ptr<Queue> QueueOfLocked(DWORD thread);
std::uint64_t NowMillis();
std::u16string UpperName(LPCWSTR name);

// SendMessageTimeoutW for a message whose lParam points into `hold`: a receiver still handling
// it after the sender gave up keeps `hold` until its procedure returns.
LRESULT SendMessageTimeoutHolding(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                  PDWORD_PTR result, std::shared_ptr<const void> hold);

// Runs `task` on the window's thread where that thread handles sent messages, as a sent
// message would be (at once on that thread itself), waiting at most `timeout` ms on the
// platform clock. False with ERROR_TIMEOUT or ERROR_INVALID_WINDOW_HANDLE. No lock held.
bool RunOnWindowThread(HWND hwnd, std::function<LRESULT()> task, UINT timeout, LRESULT* result);
// Gives `task` to the thread that owns `hwnd` to run however long that thread is busy, and
// waits for it as RunOnWindowThread does for at most `timeout` ms: true when it ran in that
// time; later it still runs, before the thread's next posted message or input. Any thread.
bool HandOverToWindowThread(HWND hwnd, std::function<LRESULT()> task, UINT timeout);
// The same for a thread with a message queue, whether or not it has windows.
bool RunOnThreadLoop(DWORD thread, std::function<LRESULT()> task, UINT timeout, LRESULT* result);

// Handles every message other threads have sent to the calling thread's queue. No lock held.
void HandleIncomingSends(const std::shared_ptr<Queue>& q);
// A message to queue, stamped with the time and the pointer's position now. Any lock.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The pointer's position on the screen. Any lock.
POINT CursorPoint();

// Calls a procedure guarded: no exception leaves a window procedure.
LRESULT CallProcGuarded(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the calling thread's hooks of a kind, most recent first; the first one starts the chain.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam, bool* any);
// The threads that installed hooks of a kind (each once, the most recent hook's first).
std::vector<DWORD> HookThreads(int idHook);
// CallHooks for the hooks of that kind installed by `thread`, on that thread.
LRESULT CallHooksOf(int idHook, DWORD thread, int code, WPARAM wParam, LPARAM lParam);
void RegisterSystemClasses();
// Releases every key and puts the pointer back at the origin (with the platform state).
void ResetInputState();

// Input from the display (Input.cpp), any thread, no lock held: a key or button went down or
// up (the key-state tables follow); the pointer is at a screen point now; the character a
// key press gives, kept for TranslateMessage to take for that message.
void NoteKeyState(UINT vk, bool down);
void NotePointerAt(POINT screen);
// The display's key state now (256 bytes, the down bit 0x80), as low-level hooks are offered it;
// and the taking of such a state by the thread that runs a hook, for its GetKeyState and
// GetAsyncKeyState of this process.
void CopyAsyncKeyState(BYTE* keys);
void AdoptOfferedKeyState(const BYTE* keys);
// The thread of `q` took an input message out of its queue (GetMessage, PeekMessage with
// PM_REMOVE): its key state (GetKeyState's, shared with the thread it joined) moves past the
// message's key or button. UserLock may be held.
void NoteInputTakenLocked(Queue& q, const MSG& m);
void RememberKeyCharacter(const MSG& keyDown, char16_t character);
bool TakeKeyCharacter(const MSG& keyDown, char16_t* character);

// Mouse tracking (window_extras): the pointer moved to a screen point (no lock held); the
// WM_MOUSEHOVER due for a thread's window by now, taken or looked at (lock held); when the next
// one falls due (lock held; the maximum for none).
void NoteMouseMoved(POINT screen);
bool MouseHoverDueLocked(DWORD thread, std::uint64_t now, MSG* out, bool take);
std::uint64_t MouseHoverDueAtLocked(DWORD thread);
// The part of the screen the task bar leaves to windows. Any lock.
RECT WorkArea();
// Size and frame (SizeMove.cpp), no lock held. Whether WM_GETMINMAXINFO's tracking sizes bound
// the window's size: top-level windows that are overlapped or have a sizing border. The tracking
// sizes, the system's defaults as the window's WM_GETMINMAXINFO leaves them. The client area
// that WM_NCCALCSIZE gives for a window rectangle (the parent's client coordinates), in window
// coordinates; `params` with the old rectangles for a change of an existing window, else null.
bool TakesTrackingSizes(DWORD style, HWND parent);
// Flags SetWindowPos adds for WM_WINDOWPOSCHANGED: the client area kept its size, its place.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
MINMAXINFO QueryTrackingSizes(HWND hwnd);
RECT QueryClientArea(HWND hwnd, const RECT& window, NCCALCSIZE_PARAMS* params);
// The system's move or size loop of WM_SYSCOMMAND SC_MOVE or SC_SIZE (DefWindowProcW).
// `lParam` is the command's: the screen point of the press that started it, or 0 for none.
void RunSizeMoveLoop(HWND hwnd, WPARAM command, LPARAM lParam);

// Whether the window and each parent up to its top-level window carry WS_VISIBLE: only such a
// window is painted. A parent in another process counts as shown. Lock held.
bool ShownWithParentsLocked(const Window& w);
// Marks every window below this one as due to paint. Lock held.
void InvalidateDescendantsLocked(const Window& w);

// The frame a top-level window with a caption gets where the system draws it (no window
// manager does): the widths of its border and caption around the client area, zero elsewhere.
// Whether a window has that frame, its picture drawn into its non-client area and what a screen
// point on it is. No lock held.
RECT DrawnFrameEdges(DWORD style, DWORD exStyle);
bool HasDrawnFrame(HWND hwnd);
void PaintDrawnFrame(HWND hwnd, bool active);
LRESULT DrawnFrameHitTest(HWND hwnd, POINT screen);

// The pending WM_NCPAINT and WM_ERASEBKGND of a window, sent and cleared; whether the erase
// is still to do (nobody erased). No lock held.
bool SendPendingFrameAndErase(HWND hwnd);

// Clears the window's pending paint, as its WM_PAINT goes to the procedure and again at its
// BeginPaint: a procedure that does not paint is not asked again at once, and an invalidation
// made while it paints, or after it returned but before the caller resumed (the procedure's
// thread goes on when it answers a send), stays due. No lock held.
void ValidateForPaint(Window& w);

}  // namespace tw::user
