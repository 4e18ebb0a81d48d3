// Sent messages: a send on the window's thread calls its procedure (with the call hooks); a send
// to another thread queues there and blocks its sender, who meanwhile handles sends to itself;
// WM_COPYDATA reaches the windows of the user's other processes.
#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "user/remote/ForeignWindows.h"
#include "user/remote/Remote.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

// Delivers a message and brings back its result in one of three ways: a direct call when the
// window belongs to the calling thread, a shared SentMessage queued on the owning thread, or a
// remote call when the handle is not found here. HandleIncomingSends is the receiving half of the
// second way: it runs what is queued and fills in the result that SendToThread waits for. Once a
// message is queued, its state changes under UserLock, which is released before procedures, hooks
// or tasks run. A thread that has not pumped for 5000 ms can count as hung.
constexpr std::uint64_t kHungMillis = 5000;

// Counts the window procedures this thread is running for queued sends. Tasks do not raise it, so
// InSendMessageEx can tell the two apart although both sit in `handling`.
thread_local int t_inSendDepth = 0;

LRESULT CallWindowSent(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWPSTRUCT cwp{lParam, wParam, msg, w->hwnd};
  bool any = false;
  CallHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp), &any);
  // A hook may have replaced the window's procedure; call the one it has now.
  WNDPROC proc;
  {
    // The lock covers only the copy of the pointer: the procedure may send or post itself, which
    // takes UserLock again.
    std::lock_guard<std::mutex> guard(UserLock());
    proc = w->proc;
  }
  LRESULT r = CallProcGuarded(proc, w->hwnd, msg, wParam, lParam);
  CWPRETSTRUCT ret{r, lParam, wParam, msg, w->hwnd};
  CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 0, reinterpret_cast<LPARAM>(&ret), nullptr);
  return r;
}

// With lastPump at 10000 the thread is hung from 15000 on, but not while it is inside a counted
// wait. Adding to lastPump rather than subtracting it from `now` keeps the unsigned arithmetic
// from wrapping when the pump is the later of the two.
bool IsHungLocked(const Queue& q, std::uint64_t now) {
  return q.waiting == 0 && now >= q.lastPump + kHungMillis;
}

// A send to another thread: queue it there and wait, handling sends to this thread meanwhile
// unless SMTO_BLOCK.
// A task for a thread rather than one of its windows has no window (`hwnd` null). A task that
// `keepsOnTimeout` stays queued once the sender stops waiting, and runs when the thread gets to it.
bool SendToThread(DWORD thread, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout,
                  LRESULT* result, std::shared_ptr<const void> hold = nullptr, std::function<LRESULT()> task = nullptr,
                  bool keepsOnTimeout = false) {
  auto self = CurrentQueue();
  auto m = std::make_shared<SentMessage>();
  *m = SentMessage{hwnd, msg, wParam, lParam, GetCurrentThreadId()};
  // The message owns `hold` and the task, so both live on if the receiver is still working after
  // the sender has given up.
  m->hold = std::move(hold);
  m->task = std::move(task);
  std::shared_ptr<Queue> target;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    target = QueueOfLocked(thread);
    if (!target || !target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if ((flags & SMTO_ABORTIFHUNG) && IsHungLocked(*target, NowMillis())) {
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    target->sent.push_back(m);
  }
  WakeWaiters();
  const std::uint64_t deadline =
      timeout == INFINITE ? std::numeric_limits<std::uint64_t>::max() : NowMillis() + timeout;
  const bool handleOthers = !(flags & SMTO_BLOCK);
  for (;;) {
    const std::uint64_t now = NowMillis();
    std::uint64_t wakeAt = deadline;
    // Past the deadline, the choice between answered, still waiting and given up is made under one
    // lock, so an answer cannot slip in between. Example for SMTO_NOTIMEOUTIFNOTHUNG: a 200 ms
    // timeout ends at 1200 and the target last pumped at 1000 and is not waiting; the next look is
    // at 6000, and the send fails then if it has not pumped since.
    if (now >= deadline) {
      bool keepWaiting = false;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (m->done) {
          keepWaiting = true;  // answered just now
        } else if ((flags & SMTO_NOTIMEOUTIFNOTHUNG) && !IsHungLocked(*target, now)) {
          keepWaiting = true;
          wakeAt = target->waiting ? now + kHungMillis : target->lastPump + kHungMillis;
        } else {
          // The erase finds nothing if the receiver has already taken the message; it then runs to
          // its end, so a task must not rely on its sender's stack after a timeout.
          if (!keepsOnTimeout) {
            auto& pending = target->sent;
            pending.erase(std::remove(pending.begin(), pending.end(), m), pending.end());
          }
          m->replied = true;  // a late answer goes nowhere
        }
      }
      if (!keepWaiting) {
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
    }
    // The inner min turns a moment already past into a wait of 0 instead of a wrapped number; the
    // outer one stops a long finite wait from being read as INFINITE.
    const std::uint64_t waitFor = wakeAt == std::numeric_limits<std::uint64_t>::max()
                                      ? INFINITE
                                      : std::min<std::uint64_t>(wakeAt - std::min(wakeAt, NowMillis()), INFINITE - 1);
    WaitForObjects(0, nullptr, false, static_cast<DWORD>(waitFor), [&] {
      std::lock_guard<std::mutex> guard(UserLock());
      return m->done || (handleOthers && !self->sent.empty());
    });
    bool done;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      done = m->done;
    }
    if (done) {
      if (m->failed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
      }
      *result = m->result;
      return true;
    }
    // Two threads sending to each other would otherwise both block. The loop then looks again, as
    // the wake may have been for an incoming send and not for the answer.
    if (handleOthers) HandleIncomingSends(self);
  }
}

bool SendToOtherThread(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                       DWORD timeout, LRESULT* result, std::shared_ptr<const void> hold = nullptr,
                       std::function<LRESULT()> task = nullptr) {
  return SendToThread(w->thread, w->hwnd, msg, wParam, lParam, flags, timeout, result, std::move(hold),
                      std::move(task));
}

// WM_COPYDATA with its data, and the messages of applications (their parameters are values),
// reach windows of the user's other processes. With `flags` the send is timed as
// SendMessageTimeout's.
bool SendToOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                        const UINT* flags = nullptr, UINT timeout = INFINITE) {
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  if (IsRemotelySendable(msg)) {
    if (!RemoteSendMessage(hwnd, msg, wParam, lParam, result, flags, timeout, &error)) {
      SetLastError(error);
      return false;
    }
    return true;
  }
  // Any other message is not sent at all, and the last error stays as it was.
  if (msg != WM_COPYDATA || !lParam) return false;
  if (!RemoteCopyData(hwnd, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam), result, flags, timeout,
                      &error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

// A task that throws counts as answered with 0, not as failed, so its sender still sees success.
LRESULT RunTaskGuarded(const std::function<LRESULT()>& task) {
  try {
    return task();
  } catch (...) {
    return 0;  // as a procedure that throws: nothing leaves the thread's message handling
  }
}

}  // namespace

bool RunOnWindowThread(HWND hwnd, std::function<LRESULT()> task, UINT timeout, LRESULT* result) {
  auto w = LookupWindow(hwnd);
  if (!w) return false;
  if (w->thread == GetCurrentThreadId()) {
    *result = RunTaskGuarded(task);
    return true;
  }
  return SendToOtherThread(w, WM_NULL, 0, 0, SMTO_NORMAL, timeout, result, nullptr, std::move(task));
}

// False after a timeout does not mean the task was dropped: it stays queued and may run later, so
// what it captures must outlive this call. It is skipped if the window is gone by then.
bool HandOverToWindowThread(HWND hwnd, std::function<LRESULT()> task, UINT timeout) {
  auto w = LookupWindow(hwnd);
  if (!w) return false;
  if (w->thread == GetCurrentThreadId()) {
    RunTaskGuarded(task);
    return true;
  }
  LRESULT ignored = 0;
  return SendToThread(w->thread, hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &ignored, nullptr, std::move(task), true);
}

// The null window marks a task for the thread itself, which HandleIncomingSends runs without
// looking for a window.
bool RunOnThreadLoop(DWORD thread, std::function<LRESULT()> task, UINT timeout, LRESULT* result) {
  if (thread == GetCurrentThreadId()) {
    *result = RunTaskGuarded(task);
    return true;
  }
  return SendToThread(thread, nullptr, WM_NULL, 0, 0, SMTO_NORMAL, timeout, result, nullptr, std::move(task));
}

// Runs until the queue is empty, including sends that arrive meanwhile. Each message leaves `sent`
// before it runs, so a nested call from a procedure that itself sends cannot run it twice.
void HandleIncomingSends(const std::shared_ptr<Queue>& q) {
  for (;;) {
    std::shared_ptr<SentMessage> m;
    std::shared_ptr<Window> w;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (q->sent.empty()) return;
      m = q->sent.front();
      q->sent.pop_front();
      w = FindWindowLocked(m->hwnd);
      q->handling.push_back(m);
    }
    LRESULT r = 0;
    const bool threadTask = m->task && !m->hwnd;
    if ((w || threadTask) && m->task) {
      r = RunTaskGuarded(m->task);
    } else if (w) {
      ++t_inSendDepth;
      r = CallWindowSent(w, m->message, m->wParam, m->lParam);
      --t_inSendDepth;
    }
    {
      std::lock_guard<std::mutex> guard(UserLock());
      // Nested calls have removed their own entries by now, so the last one is this message.
      q->handling.pop_back();
      // If ReplyMessage answered, the sender timed out, or it was a notification, `replied` is
      // already set and the procedure's return value is dropped.
      if (!m->replied) {
        m->result = r;
        m->failed = !w && !threadTask;
        m->done = true;
      }
    }
    WakeWaiters();
  }
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

// Returns 0 when the send fails, which looks the same as a procedure that answered 0.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  if (!w) {
    LRESULT r = 0;
    SendToOtherProcess(hwnd, msg, wParam, lParam, &r);
    return r;
  }
  if (w->thread == GetCurrentThreadId()) return CallWindowSent(w, msg, wParam, lParam);
  LRESULT r = 0;
  SendToOtherThread(w, msg, wParam, lParam, SMTO_NORMAL, INFINITE, &r);
  return r;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result) {
  return SendMessageTimeoutHolding(hwnd, msg, wParam, lParam, flags, timeout, result, nullptr);
}

LRESULT tw::user::SendMessageTimeoutHolding(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                            UINT timeout, PDWORD_PTR result, std::shared_ptr<const void> hold) {
  auto w = LookupWindow(hwnd);
  LRESULT r = 0;
  if (!w) {
    if (!SendToOtherProcess(hwnd, msg, wParam, lParam, &r, &flags, timeout)) return 0;
    if (result) *result = static_cast<DWORD_PTR>(r);
    return TRUE;
  }
  // On the window's own thread neither the flags nor the timeout apply: the call lasts as long as
  // the procedure does.
  if (w->thread == GetCurrentThreadId()) {
    r = CallWindowSent(w, msg, wParam, lParam);
  } else if (!SendToOtherThread(w, msg, wParam, lParam, flags, timeout, &r, std::move(hold))) {
    return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(r);
  return TRUE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = LookupWindow(hwnd);
  // A window of another process gets it from its owner's queue: the sender waits for no answer
  // either way.
  if (!w) return ForeignProcessOf(hwnd) ? ForeignPostMessage(hwnd, msg, wParam, lParam) : FALSE;
  if (w->thread == GetCurrentThreadId()) {
    CallWindowSent(w, msg, wParam, lParam);
    return TRUE;
  }
  auto m = std::make_shared<SentMessage>();
  *m = SentMessage{hwnd, msg, wParam, lParam, GetCurrentThreadId()};
  m->notify = true;
  // Marked as replied from the start, so the receiver stores no result and ReplyMessage returns
  // FALSE for it.
  m->replied = true;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto target = QueueOfLocked(w->thread);
    if (!target || !target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    target->sent.push_back(m);
  }
  WakeWaiters();
  return TRUE;
}

BOOL InSendMessage() { return InSendMessageEx(nullptr) & ISMEX_SEND ? TRUE : FALSE; }

// Judges the innermost message being handled. One answered early gives ISMEX_SEND with
// ISMEX_REPLIED; a notification gives ISMEX_NOTIFY alone, though its `replied` is set too.
DWORD InSendMessageEx(LPVOID) {
  if (!ThisThreadQueue()) return ISMEX_NOSEND;
  std::lock_guard<std::mutex> guard(UserLock());
  auto& h = ThisThreadQueue()->handling;
  if (h.empty() || t_inSendDepth == 0) return ISMEX_NOSEND;
  const auto& m = h.back();
  DWORD r = m->notify ? ISMEX_NOTIFY : ISMEX_SEND;
  if (!m->notify && m->replied) r |= ISMEX_REPLIED;
  return r;
}

// Frees the sender while the procedure runs on. Only the first reply counts; a second call, or one
// after the sender timed out, returns FALSE.
BOOL ReplyMessage(LRESULT result) {
  if (!ThisThreadQueue()) return FALSE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto& h = ThisThreadQueue()->handling;
    if (h.empty() || h.back()->replied) return FALSE;
    h.back()->result = result;
    h.back()->replied = true;
    h.back()->done = true;
  }
  WakeWaiters();
  return TRUE;
}
