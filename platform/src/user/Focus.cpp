// Focus, activation, the foreground window and the mouse capture, per input queue (threads
// joined by AttachThreadInput share one).
#include <mutex>

#include "user/Display.h"
#include "user/UserState.h"

using namespace tw;
using namespace tw::user;

namespace {

// Callers hold UserLock. It follows a single link: if A is attached to B and B to C, A gets B's
// queue, not C's. When the joined thread's queue is gone, the thread falls back to its own.
std::shared_ptr<Queue> InputQueueLocked() {
  auto q = QueueOfLocked(GetCurrentThreadId());
  if (q && q->attachedTo) {
    if (auto other = QueueOfLocked(q->attachedTo)) return other;
  }
  return q;
}

}  // namespace

HWND GetFocus() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->focus : nullptr;
}

HWND GetActiveWindow() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->active : nullptr;
}

HWND GetCapture() {
  CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = InputQueueLocked();
  return q ? q->capture : nullptr;
}

// A window of another thread is refused with ERROR_ACCESS_DENIED. Null is allowed and clears the
// focus: the window checks and activation are skipped, and only WM_KILLFOCUS goes out.
HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return nullptr;
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  // UserLock is held just for each read or write of the queue. Hooks and window procedures run
  // without it, because they may call GetFocus or SetFocus, which lock the same non-recursive
  // mutex.
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->focus;
  }
  if (old == hwnd) return old;
  // A nonzero hook result vetoes the change before any state is touched.
  if (CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old), nullptr))
    return nullptr;
  if (hwnd) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    // The top-level window is activated first, so the WM_SETFOCUS below arrives in a window whose
    // root has already been asked to activate.
    if (root && root != GetActiveWindow() && !(GetWindowLongPtrW(root, GWL_STYLE) & WS_CHILD)) SetActiveWindow(root);
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    q->focus = hwnd;
  }
  // Both handles are tested again because a hook or the WM_KILLFOCUS handler may have destroyed
  // either window.
  if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

// Calls SetFocus and is called by it. The recursion ends because the new active window is recorded
// before any message is sent, so a nested call for the same window returns at the equality test.
HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !LookupWindow(hwnd)) return nullptr;
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->active;
  }
  if (old == hwnd) return old;
  if (hwnd) {
    CBTACTIVATESTRUCT cbt{FALSE, old};
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), nullptr))
      return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    q->active = hwnd;
    // Deactivating with null leaves the foreground window as it was.
    if (hwnd) S().foreground = hwnd;
  }
  display::Activated(hwnd);
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd)) {
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    HWND focus = GetFocus();
    // Focus already on the window or one of its descendants stays there; otherwise it moves to the
    // window itself.
    if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
  }
  return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (w->thread == GetCurrentThreadId()) {
    SetActiveWindow(hwnd);
  } else {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) q->active = hwnd;
  }
  // SetActiveWindow takes UserLock itself, so the lock is acquired only after it returns. The
  // foreground is written again here because that call returns early, without setting it, when the
  // window is already active.
  std::lock_guard<std::mutex> guard(UserLock());
  S().foreground = hwnd;
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> guard(UserLock());
  return S().foreground;
}

// Old and new owner are swapped under one lock. Capturing the same window again notifies nobody;
// otherwise the loser gets WM_CAPTURECHANGED with the new owner in lParam.
HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd && !LookupWindow(hwnd)) return nullptr;
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->capture;
    q->capture = hwnd;
  }
  if (old != hwnd) display::CaptureChanged(hwnd);
  if (old && old != hwnd && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

// Succeeds even when nothing was captured; then no notification is sent.
BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    old = q->capture;
    q->capture = nullptr;
  }
  if (old) display::CaptureChanged(nullptr);
  if (old && IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach) {
  if (attach == attachTo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (attach == GetCurrentThreadId()) CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto q = QueueOfLocked(attach);
  // Both threads must already have a queue.
  if (!q || !QueueOfLocked(attachTo)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The attached thread reads the focus, activation and capture of the one it joined.
  q->attachedTo = doAttach ? attachTo : 0;
  return TRUE;
}
