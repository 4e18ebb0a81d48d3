// Per-thread queues, posted and sent messages, timers, hooks and the message loop functions.
// Sent messages are handled inside GetMessage, PeekMessage and message-aware waits before
// posted ones; a cross-thread send blocks its sender, who meanwhile handles sends to itself.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/gdi/icon.h"
#include "platform/root.h"
#include "platform/utf16.h"
#include "user/Remote.h"
#include "user/UserState.h"

namespace tw::user {
namespace {

// How long a thread may go without retrieving or waiting for messages before IsHungLocked calls it
// hung. SendToOtherThread also uses it as the interval for looking again under
// SMTO_NOTIMEOUTIFNOTHUNG.
constexpr std::uint64_t kHungMillis = 5000;

void ResetUserState();

// Ties a queue to the life of its thread: as a thread_local, its destructor runs when the thread
// ends. The generation records which State the queue was registered in, so that a queue from
// before a reset can be told from a current one.
struct QueueHolder {
  std::shared_ptr<Queue> queue;
  std::uint64_t generation = 0;
  ~QueueHolder();
};

thread_local QueueHolder t_holder;

}  // namespace

// Guards the State and the queues' contents. It is a plain, non-recursive mutex, so code holding
// it must not call LookupWindow, CurrentQueue or CallHooks, which take it themselves; functions
// ending in Locked expect it to be held already.
std::mutex& UserLock() {
  // A thread's first platform call announces the thread to its observers, which may install
  // hooks and so take this lock: let that happen before the caller takes it.
  (void)GetCurrentThreadId();
  // Allocated and not deleted, so that destructors running late, such as QueueHolder's, still find
  // a usable mutex.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Built on first use, which also registers the reset handler once. The reference stays valid
// across resets because ResetUserState assigns a new value into the same object. Hold UserLock
// while using what it returns.
State& S() {
  static State* state = [] {
    RegisterPlatformResetHandler(&ResetUserState);
    return new State;
  }();
  return *state;
}

std::uint64_t NowMillis() { return ClockMonotonicMillis(); }

std::u16string UpperName(LPCWSTR name) { return name ? WideUpper(std::u16string_view(name)) : std::u16string(); }

// Treats a window whose destroying count has reached 2 as gone, while one at 1 is still found and
// can receive messages.
std::shared_ptr<Window> FindWindowLocked(HWND hwnd) {
  auto& w = S().windows;
  auto it = w.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == w.end() || it->second->destroying >= 2 ? nullptr : it->second;
}

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  std::shared_ptr<Window> w;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    w = FindWindowLocked(hwnd);
  }
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

std::shared_ptr<Queue> QueueOfLocked(DWORD thread) {
  auto& q = S().queues;
  auto it = q.find(thread);
  return it == q.end() ? nullptr : it->second;
}

// Gives the calling thread its queue, making it on first use. After a reset the stored generation
// (say 0) differs from the State's (1), so the old queue is dropped and a fresh one is registered
// under the same thread id.
std::shared_ptr<Queue> CurrentQueue() {
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  if (!t_holder.queue || t_holder.generation != s.generation) {
    auto q = std::make_shared<Queue>();
    q->thread = GetCurrentThreadId();
    q->lastPump = NowMillis();
    s.queues[q->thread] = q;
    t_holder.queue = q;
    t_holder.generation = s.generation;
  }
  return t_holder.queue;
}

namespace {

// A thread that ends takes its windows, hooks and timers with it; sends waiting for it fail.
QueueHolder::~QueueHolder() {
  if (!queue) return;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    State& s = S();
    // After a reset the State holds nothing of this queue's generation, and ResetUserState has
    // already failed the sends queued to it, so there is nothing to take out.
    if (generation == s.generation) {
      queue->alive = false;
      // A sender blocked in SendToOtherThread looks at done first and then at failed, so setting
      // both ends its wait with ERROR_INVALID_WINDOW_HANDLE.
      for (auto& m : queue->sent) {
        m->done = true;
        m->failed = true;
      }
      for (auto& m : queue->handling) {
        // A message already answered through ReplyMessage keeps its result; just the unanswered
        // ones fail.
        if (!m->done) {
          m->done = true;
          m->failed = true;
        }
      }
      queue->sent.clear();
      const DWORD tid = queue->thread;
      for (auto it = s.windows.begin(); it != s.windows.end();) {
        if (it->second->thread == tid) {
          HWND h = it->second->hwnd;
          // The handle has to leave the top-level and message-only lists and the children of the
          // remaining windows before the map entry goes, or those lists would name a window that
          // no longer exists.
          auto drop = [h](std::vector<HWND>& v) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); };
          drop(s.topLevel);
          drop(s.messageOnly);
          for (auto& [k, other] : s.windows) drop(other->children);
          it = s.windows.erase(it);
        } else {
          ++it;
        }
      }
      s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(), [tid](const Hook& h) { return h.thread == tid; }),
                    s.hooks.end());
      s.queues.erase(tid);
    }
  }
  WakeWaiters();
}

void ResetUserState() {
  {
    std::lock_guard<std::mutex> guard(UserLock());
    State& s = S();
    // Worked out before the assignment below, which would overwrite the old count. The higher
    // number is what makes CurrentQueue replace the queue each thread still holds.
    const std::uint64_t generation = s.generation + 1;
    for (auto& [tid, q] : s.queues) {
      // Threads may be blocked on these queues through their own shared_ptr. Seeing alive go false
      // makes WaitForWork return and GetMessageW answer -1.
      q->alive = false;
      for (auto& m : q->sent) m->done = m->failed = true;
    }
    s = State();
    s.generation = generation;
  }
  ResetInputState();
  WakeWaiters();
}

}  // namespace

// Keeps exceptions from unwinding through the message functions, whose callers still have
// bookkeeping to finish, such as popping the handling stack. A null procedure and one that throws
// both count as having answered 0.
LRESULT CallProcGuarded(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  try {
    return proc(hwnd, msg, wParam, lParam);
  } catch (...) {
    std::fprintf(stderr, "tarnwick_platform: window procedure of %#x threw on message %#x\n",
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(hwnd)), msg);
    return 0;
  }
}

// --- hooks ---

namespace {

// The hooks now running on this thread, innermost last: each with the chain it was called in
// and its place there, so that CallNextHookEx finds the next one even once the running hook
// has been removed.
struct HookFrame {
  // A snapshot shared by the nested frames of one hook call. Installing or removing hooks
  // meanwhile changes the State's list but not this one, so the position below stays meaningful.
  std::shared_ptr<const std::vector<Hook>> chain;
  std::size_t at;
};
thread_local std::vector<HookFrame> t_hookFrames;

// Copies the matching hooks so that they can run without UserLock; a hook is free to call
// functions that take it. The copy keeps the list's order, newest first, because SetWindowsHookExW
// inserts at the front.
std::vector<Hook> HooksOf(int idHook, DWORD thread) {
  std::vector<Hook> out;
  std::lock_guard<std::mutex> guard(UserLock());
  for (const Hook& h : S().hooks)
    if (h.id == idHook && h.thread == thread) out.push_back(h);
  return out;
}

LRESULT RunHook(std::shared_ptr<const std::vector<Hook>> chain, std::size_t at, int code, WPARAM wParam,
                LPARAM lParam) {
  // Read before the chain is moved into the frame, after which the parameter is empty.
  const HOOKPROC proc = (*chain)[at].proc;
  t_hookFrames.push_back(HookFrame{std::move(chain), at});
  LRESULT r = 0;
  try {
    r = proc(code, wParam, lParam);
  } catch (...) {
    // Catching here also guarantees that the frame is popped; a leftover one would mislead later
    // CallNextHookEx calls on this thread. A hook that throws counts as answering 0.
    r = 0;
  }
  t_hookFrames.pop_back();
  return r;
}

}  // namespace

// Runs just the newest hook of the calling thread. Older ones run if that hook calls
// CallNextHookEx, so a hook that does not pass the call on hides the rest, and its answer is the
// answer of the whole chain.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam, bool* any) {
  auto chain = std::make_shared<const std::vector<Hook>>(HooksOf(idHook, GetCurrentThreadId()));
  if (any) *any = !chain->empty();
  if (chain->empty()) return 0;
  return RunHook(std::move(chain), 0, code, wParam, lParam);
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  static const int kKnown[] = {WH_KEYBOARD, WH_GETMESSAGE, WH_CALLWNDPROC, WH_CBT, WH_MOUSE, WH_FOREGROUNDIDLE,
                               WH_CALLWNDPROCRET, WH_MSGFILTER};
  if (!proc || std::find(std::begin(kKnown), std::end(kKnown), idHook) == std::end(kKnown)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (threadId == 0) threadId = GetCurrentThreadId();  // global hooks reach only this process here
  // Makes sure this thread has a queue, since it is the QueueHolder destructor that takes the
  // thread's hooks away when it ends.
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  if (threadId != GetCurrentThreadId() &&
      ::access(("/proc/self/task/" + std::to_string(threadId)).c_str(), F_OK) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // no such thread in this process
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  Hook hook{reinterpret_cast<HHOOK>(s.nextHook), idHook, proc, threadId};
  // Handles go up by 4 and are not reused while this State lasts, so CallNextHookEx can tell from
  // the handle alone whether a hook in its snapshot is still installed.
  s.nextHook += 4;
  s.hooks.insert(s.hooks.begin(), hook);
  return hook.handle;
}

// Removes the hook from the list but does not disturb a call in progress: the running frame has
// its own copy of the chain, and CallNextHookEx skips the hooks removed since.
BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto& hooks = S().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  // The chain continues after the hook that is running on this thread (the handle passed in
  // may be null or stale, as callers keep it in globals), with the next hook still installed:
  // a hook that removed itself, as one-shot hooks do, still passes the call on.
  if (t_hookFrames.empty()) return 0;
  // Copied rather than referenced, because RunHook adds to the vector this frame lives in; the
  // copy also keeps the chain alive.
  const HookFrame frame = t_hookFrames.back();
  std::size_t next = frame.at + 1;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    const auto& hooks = S().hooks;
    // With three hooks, the first running (at 0) and the second removed since, next goes from 1 to
    // 2 and the third one runs. If none of the rest is still installed, the call ends with 0.
    for (; next < frame.chain->size(); ++next) {
      const HHOOK h = (*frame.chain)[next].handle;
      if (std::any_of(hooks.begin(), hooks.end(), [h](const Hook& x) { return x.handle == h; })) break;
    }
  }
  if (next >= frame.chain->size()) return 0;
  return RunHook(frame.chain, next, code, wParam, lParam);
}

// --- registered messages ---

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  // Names are compared in upper case, so "Refresh" and "REFRESH" give the same number, in
  // whichever thread they are registered.
  std::u16string key = UpperName(name);
  auto it = s.registeredMessages.find(key);
  if (it != s.registeredMessages.end()) return it->second;
  // Registered numbers end at 0xFFFF. Beyond that new names fail, while names already registered
  // are still found by the lookup above.
  if (s.nextRegistered > 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  UINT id = s.nextRegistered++;
  s.registeredMessages.emplace(std::move(key), id);
  return id;
}

// --- sending ---

namespace {

// How many sends from other threads are being handled on this thread, nested ones included.
// InSendMessageEx reads it; direct calls from SendMessageW within one thread do not count.
thread_local int t_inSendDepth = 0;

// The full path of a sent message: hook, window procedure, then a second hook that also sees the
// result. The hooks' own answers are ignored, so they can watch a message but not stop it. Runs
// without UserLock, on the thread that owns the window.
LRESULT CallWindowSent(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWPSTRUCT cwp{lParam, wParam, msg, w->hwnd};
  bool any = false;
  CallHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp), &any);
  // A hook may have replaced the window's procedure; call the one it has now.
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    proc = w->proc;
  }
  LRESULT r = CallProcGuarded(proc, w->hwnd, msg, wParam, lParam);
  CWPRETSTRUCT ret{r, lParam, wParam, msg, w->hwnd};
  CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 0, reinterpret_cast<LPARAM>(&ret), nullptr);
  return r;
}

// Handles every message other threads have sent to this one.
void HandleIncomingSends(const std::shared_ptr<Queue>& q) {
  for (;;) {
    std::shared_ptr<SentMessage> m;
    std::shared_ptr<Window> w;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (q->sent.empty()) return;
      m = q->sent.front();
      // Taken off the queue before it runs, because the window procedure may itself send or
      // retrieve messages and so enter this function again; the nested call must start with the
      // next message.
      q->sent.pop_front();
      w = FindWindowLocked(m->hwnd);
      // The handling list works as a stack: nested sends are pushed after this one and popped
      // before it. The last entry is thus the message being handled now, which ReplyMessage and
      // InSendMessageEx rely on.
      q->handling.push_back(m);
    }
    LRESULT r = 0;
    if (w) {
      ++t_inSendDepth;
      r = CallWindowSent(w, m->message, m->wParam, m->lParam);
      --t_inSendDepth;
    }
    {
      std::lock_guard<std::mutex> guard(UserLock());
      q->handling.pop_back();
      // The replied mark is already set if the procedure called ReplyMessage, the sender timed
      // out, or the message was sent by SendNotifyMessageW. In those cases the returned value is
      // dropped. Otherwise a window that vanished before handling makes the send fail.
      if (!m->replied) {
        m->result = r;
        m->failed = !w;
        m->done = true;
      }
    }
    WakeWaiters();
  }
}

// A thread blocked in a message wait is not hung, however long it waits. Otherwise a thread that
// last retrieved at 1000 ms counts as hung from 6000 ms on.
bool IsHungLocked(const Queue& q, std::uint64_t now) {
  return q.waiting == 0 && now >= q.lastPump + kHungMillis;
}

void NoteRetrieving(const std::shared_ptr<Queue>& q) {
  std::lock_guard<std::mutex> guard(UserLock());
  q->lastPump = NowMillis();
}

// A send to another thread: queue it there and wait, handling sends to this thread meanwhile
// unless SMTO_BLOCK.
bool SendToOtherThread(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                       DWORD timeout, LRESULT* result, std::shared_ptr<const void> hold = nullptr) {
  // Created up front so that other threads have a queue to send to while this one waits; without
  // it, the window called here could not send back to this thread.
  auto self = CurrentQueue();
  auto m = std::make_shared<SentMessage>();
  *m = SentMessage{w->hwnd, msg, wParam, lParam, GetCurrentThreadId()};
  // The caller's data lives as long as the message does. That matters after a timeout: this
  // function returns, but the target may still be reading the memory lParam points to.
  m->hold = std::move(hold);
  std::shared_ptr<Queue> target;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    target = QueueOfLocked(w->thread);
    if (!target || !target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // Checked before queueing, so a send refused for this reason is not handled later.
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
    // At the deadline there are three outcomes: the answer has just arrived and is collected
    // below, the wait is extended because the target still pumps, or the send is given up. All are
    // decided under the lock, so an answer cannot slip in between the check and the withdrawal.
    if (now >= deadline) {
      bool keepWaiting = false;
      {
        std::lock_guard<std::mutex> guard(UserLock());
        if (m->done) {
          keepWaiting = true;  // answered just now
        } else if ((flags & SMTO_NOTIMEOUTIFNOTHUNG) && !IsHungLocked(*target, now)) {
          keepWaiting = true;
          // The earliest time the target could count as hung. If it last pumped at 2000 and now is
          // 4000, the next look is at 7000; if it is blocked in a wait, the look comes five
          // seconds from now.
          wakeAt = target->waiting ? now + kHungMillis : target->lastPump + kHungMillis;
        } else {
          auto& pending = target->sent;
          // A message not yet started is withdrawn and will not run. One already being handled is
          // no longer in this list and runs to its end; the mark below then keeps its result from
          // being stored.
          pending.erase(std::remove(pending.begin(), pending.end(), m), pending.end());
          m->replied = true;  // a late answer goes nowhere
        }
      }
      if (!keepWaiting) {
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
    }
    // Turns an absolute time into a wait. A moment already past gives 0: for wakeAt 1000 at time
    // 1200 the inner min is 1000, and 1000 - 1000 is 0. The cap of INFINITE - 1 keeps a long
    // finite wait from turning into an endless one.
    const std::uint64_t waitFor = wakeAt == std::numeric_limits<std::uint64_t>::max()
                                      ? INFINITE
                                      : std::min<std::uint64_t>(wakeAt - std::min(wakeAt, NowMillis()), INFINITE - 1);
    WaitForObjects(0, nullptr, false, static_cast<DWORD>(waitFor), [&] {
      std::lock_guard<std::mutex> guard(UserLock());
      // Waking for sends to this thread is what lets two threads send to each other at once: each
      // handles the other's message while waiting for its own answer. With SMTO_BLOCK just the
      // answer counts.
      return m->done || (handleOthers && !self->sent.empty());
    });
    bool done;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      done = m->done;
    }
    // Looked at before handling incoming sends, so an answer that is already there is returned
    // without running more window procedures first.
    if (done) {
      if (m->failed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
      }
      *result = m->result;
      return true;
    }
    if (handleOthers) HandleIncomingSends(self);
  }
}

}  // namespace

namespace {

// WM_COPYDATA is the one message that reaches windows of the user's other processes.
// With `flags` the send is timed as SendMessageTimeout's.
bool SendToOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                        const UINT* flags = nullptr, UINT timeout = INFINITE) {
  // Returns without setting an error, so the ERROR_INVALID_WINDOW_HANDLE left by the caller's
  // LookupWindow remains.
  if (msg != WM_COPYDATA || !lParam) return false;
  DWORD error = ERROR_INVALID_WINDOW_HANDLE;
  if (!RemoteCopyData(hwnd, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam), result, flags, timeout,
                      &error)) {
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace

// Takes one of three routes: a window of this thread is called directly, one of another thread is
// sent to and waited for without limit, and an unknown handle is tried in other processes. A
// failed send returns 0, just like a procedure that answered 0; SendMessageTimeoutW can tell the
// two apart.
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

// Flags and timeout matter just when the window belongs to another thread or process; a window of
// this thread is called directly, however long it takes. The result is written on success alone,
// so on a return of 0 the caller's variable is unchanged.
LRESULT tw::user::SendMessageTimeoutHolding(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                            UINT timeout, PDWORD_PTR result, std::shared_ptr<const void> hold) {
  auto w = LookupWindow(hwnd);
  LRESULT r = 0;
  if (!w) {
    if (!SendToOtherProcess(hwnd, msg, wParam, lParam, &r, &flags, timeout)) return 0;
    if (result) *result = static_cast<DWORD_PTR>(r);
    return TRUE;
  }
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
  if (!w) return FALSE;
  // Within one thread the call is as synchronous as SendMessageW. For another thread the message
  // joins the sent queue, ahead of posted ones, and this function returns without waiting.
  if (w->thread == GetCurrentThreadId()) {
    CallWindowSent(w, msg, wParam, lParam);
    return TRUE;
  }
  auto m = std::make_shared<SentMessage>();
  *m = SentMessage{hwnd, msg, wParam, lParam, GetCurrentThreadId()};
  m->notify = true;
  // Set in advance because nobody waits for an answer: HandleIncomingSends then stores no result,
  // and ReplyMessage on this message returns FALSE.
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

// True just while a send whose sender expects an answer is being handled; a message from
// SendNotifyMessageW gives FALSE.
BOOL InSendMessage() { return InSendMessageEx(nullptr) & ISMEX_SEND ? TRUE : FALSE; }

DWORD InSendMessageEx(LPVOID) {
  // Looks at the holder directly rather than through CurrentQueue, so that merely asking does not
  // create a queue.
  if (!t_holder.queue) return ISMEX_NOSEND;
  std::lock_guard<std::mutex> guard(UserLock());
  auto& h = t_holder.queue->handling;
  if (h.empty() || t_inSendDepth == 0) return ISMEX_NOSEND;
  const auto& m = h.back();
  DWORD r = m->notify ? ISMEX_NOTIFY : ISMEX_SEND;
  // The replied mark is also set when the sender gave up at its timeout, so this bit means that no
  // answer is awaited any more, not necessarily that ReplyMessage was called.
  if (!m->notify && m->replied) r |= ISMEX_REPLIED;
  return r;
}

// Lets the sender go on while the window procedure is still running. What the procedure returns
// later is dropped, because replied is set. It acts on the innermost message being handled and
// answers FALSE if there is none or it already has its reply.
BOOL ReplyMessage(LRESULT result) {
  if (!t_holder.queue) return FALSE;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto& h = t_holder.queue->handling;
    if (h.empty() || h.back()->replied) return FALSE;
    h.back()->result = result;
    h.back()->replied = true;
    h.back()->done = true;
  }
  WakeWaiters();
  return TRUE;
}

// --- posting ---

namespace {

// Puts x in the low word and y in the high word, each cut to 16 bits: (10, 20) becomes 0x0014000A.
DWORD PackPos(POINT p) { return static_cast<DWORD>(MAKELONG(p.x, p.y)); }

POINT CursorPoint();

// Callers hold UserLock here and CursorPoint takes g_inputLock, which fixes the lock order:
// UserLock first. Code holding g_inputLock must therefore not take UserLock, or two threads could
// block each other.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, static_cast<DWORD>(NowMillis()), CursorPoint()};
  return m;
}

}  // namespace

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  {
    // The window lookup and the push share one hold of the lock, so the window cannot go away or
    // its thread end in between.
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(hwnd);
    std::shared_ptr<Queue> q = w ? QueueOfLocked(w->thread) : nullptr;
    if (!w || !q) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q->posted.push_back(MakeMsg(hwnd, msg, wParam, lParam));
  }
  WakeWaiters();
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A thread may post to itself before it has used any message function, so its queue is made
  // here. Another thread must already have a queue of its own, or the post fails with
  // ERROR_INVALID_THREAD_ID.
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto q = QueueOfLocked(threadId);
    if (!q || !q->alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    q->posted.push_back(MakeMsg(nullptr, msg, wParam, lParam));
  }
  WakeWaiters();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Quitting is a flag, not an entry in the posted queue. TakeLocked turns it into WM_QUIT once
    // no posted message matches, so messages posted even after this call come out first. A second
    // call just replaces the exit code.
    q->quit = true;
    q->quitCode = exitCode;
  }
  WakeWaiters();
}

// --- timers ---

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::shared_ptr<Queue> q;
  if (hwnd) {
    auto w = LookupWindow(hwnd);
    if (!w) return 0;
    // Timers are kept in the calling thread's queue and fire there, so a window of another thread
    // is refused.
    if (w->thread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // Fetched before UserLock is taken below, as CurrentQueue locks it too.
  q = CurrentQueue();
  // Keeps the period between 10 ms and 0x7FFFFFFF ms; a request for 0 becomes 10.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  if (!hwnd) {
    // An id passed without a window counts just if it names a thread timer that exists, which is
    // then restarted. Otherwise it is ignored and the caller must use the id returned.
    auto existing = std::find_if(q->timers.begin(), q->timers.end(),
                                 [id](const Timer& t) { return !t.hwnd && t.id == id && id != 0; });
    if (existing == q->timers.end()) {
      // A thread timer gets an id of its own, distinct from every other timer of the thread.
      do {
        id = s.nextThreadTimer++;
        // Ids wrap from 0xFFFF back to 0x7FFF, so after a wrap they may meet timers still running;
        // the loop goes on until it finds a free one.
        if (s.nextThreadTimer > 0xFFFF) s.nextThreadTimer = 0x7FFF;
      } while (std::any_of(q->timers.begin(), q->timers.end(), [id](const Timer& t) { return !t.hwnd && t.id == id; }));
      q->timers.push_back(Timer{nullptr, id, elapse, proc, NowMillis() + elapse});
    } else {
      *existing = Timer{nullptr, id, elapse, proc, NowMillis() + elapse};
    }
    return id;
  }
  // Window timers are identified by window and id together. Setting the same pair again replaces
  // period and procedure and starts a full new period instead of adding a second timer.
  for (Timer& t : q->timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t = Timer{hwnd, id, elapse, proc, NowMillis() + elapse};
      return id == 0 ? 1 : id;
    }
  }
  q->timers.push_back(Timer{hwnd, id, elapse, proc, NowMillis() + elapse});
  // A return of 0 would mean failure, so a timer with id 0 answers 1. It is still stored under 0,
  // and that is the id KillTimer must be given.
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(hwnd && !FindWindowLocked(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q->timers.erase(it);
  // A WM_TIMER already taken from the queue by a peek stays; nothing else is pending.
  return TRUE;
}

// --- retrieving ---

namespace {

// The window and message range a retrieval asks for. Matches walks the window tree through
// FindWindowLocked, so it needs UserLock held.
struct Filter {
  HWND hwnd;
  UINT min;
  UINT max;
  bool Matches(const MSG& m) const {
    // Both limits at 0 mean no range. If just one is 0 the range still applies: a minimum of 5
    // with a maximum of 0 matches nothing.
    if (min != 0 || max != 0) {
      if (m.message < min || m.message > max) return false;
    }
    // The handle -1 selects messages that belong to no window, such as those from
    // PostThreadMessageW, and a null handle selects everything.
    if (hwnd == reinterpret_cast<HWND>(-1)) return m.hwnd == nullptr;
    if (!hwnd) return true;
    if (m.hwnd == hwnd) return true;
    // The window's children match too.
    for (HWND p = m.hwnd; p;) {
      auto w = FindWindowLocked(p);
      if (!w) return false;
      // The climb goes on through WS_CHILD windows and stops at the first other one, so a pop-up
      // does not match a filter on its owner.
      p = (w->style & WS_CHILD) ? w->parent : nullptr;
      if (p == hwnd) return true;
    }
    return false;
  }
};

// Paint messages are not stored: one is made up whenever a window of the thread has needsPaint set
// and is not being destroyed. The probe carries just what the filter looks at.
HWND PaintWindowLocked(DWORD thread, const Filter& f) {
  for (auto& [k, w] : S().windows) {
    if (w->thread == thread && w->needsPaint && w->destroying == 0) {
      MSG probe{w->hwnd, WM_PAINT};
      if (f.Matches(probe)) return w->hwnd;
    }
  }
  return nullptr;
}

// Finds the next message in Windows order: posted, quit, input, paint, timer. With `remove`
// it leaves the queue. Answers 0 for none, 1 for a message, 2 for an input message to hook.
int TakeLocked(Queue& q, const Filter& f, bool remove, MSG* out) {
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (f.Matches(*it)) {
      *out = *it;
      if (remove) q.posted.erase(it);
      return 1;
    }
  }
  // The quit flag belongs to the thread, so a filter on a particular window does not see it, and a
  // message range has to include WM_QUIT.
  if (q.quit && (f.hwnd == nullptr || f.hwnd == reinterpret_cast<HWND>(-1)) &&
      ((f.min == 0 && f.max == 0) || (WM_QUIT >= f.min && WM_QUIT <= f.max))) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(NowMillis()), {}};
    if (remove) q.quit = false;
    return 1;
  }
  for (auto it = q.input.begin(); it != q.input.end(); ++it) {
    if (f.Matches(*it)) {
      *out = *it;
      if (remove) q.input.erase(it);
      // With remove, the message has left the queue before the hooks see it, so PeekOnce has
      // nothing more to erase when a hook discards it.
      return 2;
    }
  }
  // Not affected by remove: the window's needsPaint stays set, so WM_PAINT is found again until
  // the window is validated, which DispatchMessageW does.
  if (HWND p = PaintWindowLocked(q.thread, f)) {
    *out = MakeMsg(p, WM_PAINT, 0, 0);
    return 1;
  }
  const std::uint64_t now = NowMillis();
  // Hover comes from the system's timer: with the timers, before them.
  if (MSG hover{}; MouseHoverDueLocked(q.thread, now, &hover, false) && f.Matches(hover)) {
    // The look in the condition leaves the hover pending; it is consumed here, once the filter is
    // known to match.
    if (remove) MouseHoverDueLocked(q.thread, now, &hover, true);
    *out = hover;
    return 1;
  }
  // Picks the timer longest overdue, so that a short period cannot starve the others. A late timer
  // does not catch up: with a period of 100, due at 1000 and taken at 1350, it gives one message
  // and is next due at 1450.
  Timer* best = nullptr;
  for (Timer& t : q.timers) {
    if (t.due <= now && (!best || t.due < best->due)) {
      MSG probe{t.hwnd, WM_TIMER};
      if (f.Matches(probe)) best = &t;
    }
  }
  if (best) {
    *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
    // One WM_TIMER at a time per timer: the next is due a full period after this one.
    if (remove) best->due = now + best->elapse;
    return 1;
  }
  return 0;
}

// Answers whether a wait with this mask should end, taking nothing from the queue. A pending quit
// counts as a posted message, matching how TakeLocked delivers it.
bool HasWorkLocked(Queue& q, DWORD mask, bool includeOld) {
  if ((mask & QS_SENDMESSAGE) && !q.sent.empty()) return true;
  if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!q.posted.empty() || q.quit)) return true;
  if ((mask & QS_INPUT) && !q.input.empty()) return true;
  if ((mask & QS_PAINT) && PaintWindowLocked(q.thread, Filter{nullptr, 0, 0})) return true;
  if (mask & QS_TIMER) {
    const std::uint64_t now = NowMillis();
    for (const Timer& t : q.timers)
      if (t.due <= now) return true;
    if (MSG hover{}; MouseHoverDueLocked(q.thread, now, &hover, false)) return true;
  }
  (void)includeOld;
  return false;
}

// The moment a wait must end by itself, since a timer coming due wakes nobody. The largest value
// stands for no timer at all, and callers turn it into INFINITE.
std::uint64_t NextTimerDueLocked(const Queue& q) {
  std::uint64_t due = std::numeric_limits<std::uint64_t>::max();
  for (const Timer& t : q.timers) due = std::min(due, t.due);
  return std::min(due, MouseHoverDueAtLocked(q.thread));
}

// One attempt at retrieving: handles sends, then takes a message and runs the hooks on it.
// Answers whether `out` holds a message.
bool PeekOnce(const std::shared_ptr<Queue>& q, MSG* out, const Filter& f, UINT flags) {
  const bool remove = (flags & PM_REMOVE) != 0;
  // Goes round again just when a hook discards an input message, in order to try the next one.
  for (;;) {
    HandleIncomingSends(q);
    // Counts as a sign of life even when no message is found, so a thread that polls with
    // PeekMessageW is not taken for hung.
    NoteRetrieving(q);
    int kind;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      kind = TakeLocked(*q, f, remove, out);
    }
    if (kind == 0) return false;
    if (kind == 2) {
      // Keyboard and mouse hooks see input first; a non-zero answer discards it.
      LRESULT veto = 0;
      const int code = remove ? HC_ACTION : HC_NOREMOVE;
      if (out->message >= WM_KEYFIRST && out->message <= WM_KEYLAST) {
        veto = CallHooks(WH_KEYBOARD, code, out->wParam, out->lParam, nullptr);
      } else {
        MOUSEHOOKSTRUCTEX mh{};
        mh.pt = out->pt;
        mh.hwnd = out->hwnd;
        mh.wHitTestCode = 1;
        // Moves the high word of wParam, where InjectMouse puts the wheel distance, to the high
        // word of mouseData: 120 gives 0x00780000.
        mh.mouseData = static_cast<DWORD>(HIWORD(out->wParam)) << 16;
        veto = CallHooks(WH_MOUSE, code, out->message, reinterpret_cast<LPARAM>(&mh), nullptr);
      }
      if (veto) {
        // A peek without removal left the message in the queue, and going round without erasing it
        // would find it again forever. It is searched for by its contents because the hooks ran
        // unlocked and the queue may have changed since.
        if (!remove) {
          std::lock_guard<std::mutex> guard(UserLock());
          for (auto it = q->input.begin(); it != q->input.end(); ++it) {
            if (it->message == out->message && it->hwnd == out->hwnd && it->time == out->time &&
                it->wParam == out->wParam && it->lParam == out->lParam) {
              q->input.erase(it);
              break;
            }
          }
        }
        continue;
      }
    }
    {
      std::lock_guard<std::mutex> guard(UserLock());
      // What GetMessageTime and GetMessagePos report afterwards. It is updated by a peek without
      // removal too.
      q->messageTime = static_cast<LONG>(out->time);
      q->messagePos = PackPos(out->pt);
    }
    // Runs just for messages leaving the queue. The hook gets a pointer to the caller's message
    // and may change it, so GetMessageW tests for WM_QUIT on the altered version.
    if (remove) CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(out), nullptr);
    return true;
  }
}

// Blocks until something the mask names is there (sends are always handled).
void WaitForWork(const std::shared_ptr<Queue>& q, DWORD mask) {
  bool idleHooksRan = false;
  for (;;) {
    HandleIncomingSends(q);
    std::uint64_t due;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (HasWorkLocked(*q, mask, true)) return;
      due = NextTimerDueLocked(*q);
    }
    // Idle hooks run once per wait, when the thread is about to block. They may queue work
    // themselves, so the loop checks again before sleeping.
    if (!idleHooksRan) {
      idleHooksRan = true;
      CallHooks(WH_FOREGROUNDIDLE, HC_ACTION, 0, 0, nullptr);
      continue;
    }
    const std::uint64_t now = NowMillis();
    DWORD timeout = due == std::numeric_limits<std::uint64_t>::max()
                        ? INFINITE
                        : static_cast<DWORD>(std::min<std::uint64_t>(due > now ? due - now : 0, INFINITE - 1));
    {
      std::lock_guard<std::mutex> guard(UserLock());
      // While this is above 0 the thread does not count as hung. It is a counter because waits
      // nest: a procedure called during a wait may wait again.
      ++q->waiting;
    }
    WaitForObjects(0, nullptr, false, timeout, [&] {
      std::lock_guard<std::mutex> guard(UserLock());
      return !q->alive || !q->sent.empty() || HasWorkLocked(*q, mask, true);
    });
    {
      std::lock_guard<std::mutex> guard(UserLock());
      --q->waiting;
      // Refreshed together with the decrement. Otherwise, after a minute's wait, lastPump would be
      // a minute old and the thread would look hung the moment it woke.
      q->lastPump = NowMillis();
      // The State was reset, so no work will reach this queue any more. Returning lets GetMessageW
      // notice and answer -1.
      if (!q->alive) return;
    }
  }
}

}  // namespace

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !LookupWindow(hwnd)) return FALSE;
  auto q = CurrentQueue();
  return PeekOnce(q, msg, Filter{hwnd, filterMin, filterMax}, removeFlags) ? TRUE : FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Errors answer -1, which is also non-zero, so a loop that merely tests for non-zero goes on
    // after an error.
    return -1;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !LookupWindow(hwnd)) return -1;
  auto q = CurrentQueue();
  const Filter f{hwnd, filterMin, filterMax};
  for (;;) {
    if (PeekOnce(q, msg, f, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (!q->alive) return -1;
    }
    WaitForWork(q, QS_ALLINPUT);
  }
}

BOOL WaitMessage() {
  WaitForWork(CurrentQueue(), QS_ALLINPUT);
  return TRUE;
}

// Reports what is waiting now without taking or marking anything. The same bits go in both halves:
// a due timer, QS_TIMER or 0x10, gives 0x00100010 if the caller asked for it.
DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  DWORD bits = 0;
  if (!q->sent.empty()) bits |= QS_SENDMESSAGE;
  if (!q->posted.empty() || q->quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  // Input that is neither a key message nor a mouse move is reported as a button, the wheel
  // included.
  for (const MSG& m : q->input) bits |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? QS_KEY
                                        : m.message == WM_MOUSEMOVE                         ? QS_MOUSEMOVE
                                                                                            : QS_MOUSEBUTTON;
  if (PaintWindowLocked(q->thread, Filter{nullptr, 0, 0})) bits |= QS_PAINT;
  const std::uint64_t now = NowMillis();
  for (const Timer& t : q->timers)
    if (t.due <= now) bits |= QS_TIMER;
  bits &= flags;
  return (bits << 16) | bits;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout, DWORD wakeMask, DWORD flags) {
  // The value WAIT_OBJECT_0 + count reports messages, which takes one of the MAXIMUM_WAIT_OBJECTS
  // results, so the handles must number fewer than that.
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Holds the objects themselves, so they outlive the wait even if another thread closes a handle
  // meanwhile.
  std::vector<std::shared_ptr<WaitableObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto o = LookupHandleAs<WaitableObject>(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  auto q = CurrentQueue();
  // Without MWMO_INPUTAVAILABLE only what arrived since the last look wakes the wait; we keep
  // no "seen" marks, so input already queued wakes it too, which errs on the side of waking.
  const std::uint64_t deadline =
      timeout == INFINITE ? std::numeric_limits<std::uint64_t>::max() : NowMillis() + timeout;
  for (;;) {
    HandleIncomingSends(q);
    const std::uint64_t now = NowMillis();
    std::uint64_t due;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      // Timers shorten the wait just when the caller asked for QS_TIMER; otherwise one coming due
      // must not end it.
      due = (wakeMask & QS_TIMER) ? NextTimerDueLocked(*q) : std::numeric_limits<std::uint64_t>::max();
      ++q->waiting;
    }
    const std::uint64_t until = std::min(deadline, due);
    const DWORD slice = until == std::numeric_limits<std::uint64_t>::max()
                            ? INFINITE
                            : static_cast<DWORD>(std::min<std::uint64_t>(until > now ? until - now : 0, INFINITE - 1));
    bool sendArrived = false;
    DWORD r = WaitForObjects(count, objects.data(), (flags & MWMO_WAITALL) != 0, slice, [&] {
      std::lock_guard<std::mutex> guard(UserLock());
      // Sends wake the thread whatever the mask says, since their senders may be blocked on it.
      // They are noted separately, because they end the caller's wait just if QS_SENDMESSAGE was
      // asked for.
      if (!q->sent.empty()) {
        sendArrived = true;
        return true;
      }
      return HasWorkLocked(*q, wakeMask & ~QS_SENDMESSAGE, true);
    });
    {
      std::lock_guard<std::mutex> guard(UserLock());
      --q->waiting;
      q->lastPump = NowMillis();
    }
    if (r == WAIT_OBJECT_0 + count) {
      if (sendArrived) {
        HandleIncomingSends(q);
        if (wakeMask & QS_SENDMESSAGE) return WAIT_OBJECT_0 + count;
        // The sends are done and the caller did not ask about them, so the wait resumes with the
        // same deadline, not a fresh timeout.
        continue;
      }
      return WAIT_OBJECT_0 + count;
    }
    if (r == WAIT_TIMEOUT) {
      if (NowMillis() >= deadline) return WAIT_TIMEOUT;
      continue;  // a timer came due; the wake check sees it
    }
    return r;
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout, DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, timeout, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

LONG GetMessageTime() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  return q->messageTime;
}

DWORD GetMessagePos() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  return q->messagePos;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // The timer's procedure runs instead of the window's.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    {
      std::lock_guard<std::mutex> guard(UserLock());
      auto q = QueueOfLocked(GetCurrentThreadId());
      // The timer must still exist with this window, id and procedure. After KillTimer, or for a
      // WM_TIMER posted by hand, no entry matches and the address in lParam is not called.
      bool live = q && std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer& t) {
                    return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
                  });
      if (!live) return 0;
    }
    try {
      // Runs without UserLock, so the procedure may call SetTimer or KillTimer. An exception ends
      // here, as with window procedures.
      proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(NowMillis()));
    } catch (...) {
    }
    return 0;
  }
  // Messages posted to a thread have no window to go to; the program's own loop has to handle them
  // before dispatching.
  if (!msg->hwnd) return 0;
  auto w = LookupWindow(msg->hwnd);
  if (!w) return 0;
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  WNDPROC proc;
  {
    // The procedure is read at dispatch time, so replacing it affects messages already queued. The
    // lock is released before the call because the procedure will use functions that take it.
    std::lock_guard<std::mutex> guard(UserLock());
    proc = w->proc;
  }
  LRESULT r = CallProcGuarded(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A procedure that did not paint would be asked again at once; validate as Windows does.
    std::lock_guard<std::mutex> guard(UserLock());
    w->needsPaint = false;
  }
  return r;
}

// Handles a fixed set of keys: letters, which follow Shift, digits, and a few control keys whose
// virtual-key code equals their character. 'A' without Shift gives 'a', while '1' gives '1' with
// or without it. Other keys return FALSE and queue nothing.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  WPARAM vk = msg->wParam;
  char16_t ch = 0;
  const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (vk >= 'A' && vk <= 'Z')
    ch = shift ? static_cast<char16_t>(vk) : static_cast<char16_t>(vk - 'A' + 'a');
  else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB ||
           vk == VK_ESCAPE)
    ch = static_cast<char16_t>(vk);
  if (!ch) return FALSE;
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(UserLock());
    // Starts from the key message so that the character keeps its window, lParam, time and
    // position.
    MSG c = *msg;
    c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = ch;
    // WM_CHAR comes next, before anything already posted.
    q->posted.push_front(c);
  }
  return TRUE;
}

// --- input injection and key state ---

namespace {

// Guards the key table and the two cursor values below. It is held briefly and released before
// calling anything that might take UserLock.
std::mutex g_inputLock;
// One byte per virtual key: 0x80 means held down, and 1 flips with each new press.
BYTE g_keys[256];
POINT g_cursor{0, 0};
HCURSOR g_currentCursor = nullptr;

POINT CursorPoint() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return g_cursor;
}

}  // namespace

void tw::user::ResetInputState() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  std::fill(std::begin(g_keys), std::end(g_keys), BYTE{0});
  g_cursor = POINT{0, 0};
  g_currentCursor = nullptr;
}

// Moves the held bit to 0x8000 and keeps the toggle bit. The first press of a key gives 0x8001,
// its release 1, and the second press 0x8000. Codes outside 0 to 255 give 0, which also keeps the
// index within the table.
SHORT GetKeyState(int vk) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return (vk < 0 || vk > 255) ? 0 : static_cast<SHORT>((g_keys[vk] & 0x80) ? 0x8000 | (g_keys[vk] & 1) : (g_keys[vk] & 1));
}

SHORT GetAsyncKeyState(int vk) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return (vk < 0 || vk > 255) ? 0 : static_cast<SHORT>((g_keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *point = CursorPoint();
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return std::exchange(g_currentCursor, cursor);
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> guard(g_inputLock);
  return g_currentCursor;
}

BOOL SetCursorPos(int x, int y) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    g_cursor = POINT{x, y};
  }
  // Called after g_inputLock is released, in keeping with the lock order. No message is queued by
  // this function itself.
  NoteMouseMoved(POINT{x, y});
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

namespace tw {

void InjectKey(UINT vk, bool down) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    BYTE& k = g_keys[vk & 0xFF];
    if (down) {
      // The toggle flips just when the key was up, so repeated down calls for a held key do not
      // flip it back and forth.
      if (!(k & 0x80)) k ^= 1;  // toggle on each press
      k |= 0x80;
    } else {
      k &= ~0x80;
    }
  }
  // Tries the focus, then the active window, then the foreground window. If there is none, no
  // message is sent, but the key state above has still changed.
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) target = GetForegroundWindow();
  if (!target) return;
  auto w = LookupWindow(target);
  if (!w) return;
  const LPARAM flags = down ? 1 : static_cast<LPARAM>(0xC0000001u);
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) q->input.push_back(MakeMsg(target, down ? WM_KEYDOWN : WM_KEYUP, vk, flags));
  }
  WakeWaiters();
}

void InjectMouse(UINT message, POINT pt, WPARAM keys, short wheel) {
  {
    std::lock_guard<std::mutex> guard(g_inputLock);
    g_cursor = pt;
    // Changes just the held bit and leaves the toggle bit alone. Moves and wheel messages touch no
    // button.
    auto set = [](int vk, bool down) { g_keys[vk] = down ? (g_keys[vk] | 0x80) : (g_keys[vk] & ~0x80); };
    if (message == WM_LBUTTONDOWN) set(VK_LBUTTON, true);
    if (message == WM_LBUTTONUP) set(VK_LBUTTON, false);
    if (message == WM_RBUTTONDOWN) set(VK_RBUTTON, true);
    if (message == WM_RBUTTONUP) set(VK_RBUTTON, false);
    if (message == WM_MBUTTONDOWN) set(VK_MBUTTON, true);
    if (message == WM_MBUTTONUP) set(VK_MBUTTON, false);
  }
  user::NoteMouseMoved(pt);
  // A window that has captured the mouse gets the message wherever the pointer is; otherwise the
  // window under the point does.
  HWND target = GetCapture();
  if (!target) target = WindowFromPoint(pt);
  if (!target) return;
  auto w = LookupWindow(target);
  if (!w) return;
  POINT client = pt;
  ScreenToClient(target, &client);
  WPARAM wp = keys;
  LPARAM lp = MAKELPARAM(client.x, client.y);
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
    // The wheel distance goes in the high word and the keys in the low one. A distance of -120 is
    // stored as 0xFF88.
    wp = MAKEWPARAM(keys, static_cast<WORD>(wheel));
    lp = MAKELPARAM(pt.x, pt.y);  // wheel messages carry screen coordinates
  }
  {
    std::lock_guard<std::mutex> guard(UserLock());
    if (auto q = QueueOfLocked(w->thread)) {
      MSG m = MakeMsg(target, message, wp, lp);
      // MakeMsg stamps the current cursor position, which another thread may have moved by now, so
      // the message is given the point it was injected with.
      m.pt = pt;
      q->input.push_back(m);
    }
  }
  WakeWaiters();
}

}  // namespace tw
