// Retrieving messages in Windows order (sent ones first, then posted, quit, input, paint and
// timers), with the input and message hooks; waiting for messages and objects at once;
// dispatching and translating.
#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <string>

#include "user/display/Display.h"
#include "user/input/ForeignKeys.h"
#include "user/messages/InputIdle.h"
#include "user/remote/InputInbox.h"
#include "user/windows/UserState.h"

using namespace tw;
using namespace tw::user;

namespace {

DWORD PackPos(POINT p) { return static_cast<DWORD>(MAKELONG(p.x, p.y)); }

void NoteRetrieving(const std::shared_ptr<Queue>& q) {
  std::lock_guard<std::mutex> guard(UserLock());
  q->lastPump = NowMillis();
}

struct Filter {
  HWND hwnd;
  UINT min;
  UINT max;
  bool Matches(const MSG& m) const {
    if (min != 0 || max != 0) {
      const UINT number = display::OrdinaryMessage(m.message);
      if (number < min || number > max) return false;
    }
    if (hwnd == reinterpret_cast<HWND>(-1)) return m.hwnd == nullptr;
    if (!hwnd) return true;
    if (m.hwnd == hwnd) return true;
    // The window's children match too.
    for (HWND p = m.hwnd; p;) {
      auto w = FindWindowLocked(p);
      if (!w) return false;
      p = (w->style & WS_CHILD) ? w->parent : nullptr;
      if (p == hwnd) return true;
    }
    return false;
  }
};

HWND PaintWindowLocked(DWORD thread, const Filter& f) {
  for (auto& [k, w] : S().windows) {
    // A hidden window, or one under a hidden parent, waits until it shows.
    if (w->thread == thread && w->needsPaint && !w->redrawOff && w->destroying == 0 && ShownWithParentsLocked(*w)) {
      // A parent paints before its children, which draw over it where they stand.
      HWND first = w->hwnd;
      for (auto p = w; (p->style & WS_CHILD) && p->parent;) {
        p = FindWindowLocked(p->parent);
        if (!p) break;
        if (p->thread == thread && p->needsPaint && !p->redrawOff && p->destroying == 0) first = p->hwnd;
      }
      MSG probe{first, WM_PAINT};
      if (f.Matches(probe)) return first;
      probe.hwnd = w->hwnd;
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
      return 2;
    }
  }
  if (HWND p = PaintWindowLocked(q.thread, f)) {
    *out = MakeMsg(p, WM_PAINT, 0, 0);
    return 1;
  }
  const std::uint64_t now = NowMillis();
  // Hover comes from the system's timer: with the timers, before them.
  if (MSG hover{}; MouseHoverDueLocked(q.thread, now, &hover, false) && f.Matches(hover)) {
    if (remove) MouseHoverDueLocked(q.thread, now, &hover, true);
    *out = hover;
    return 1;
  }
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

std::uint64_t NextTimerDueLocked(const Queue& q) {
  std::uint64_t due = std::numeric_limits<std::uint64_t>::max();
  for (const Timer& t : q.timers) due = std::min(due, t.due);
  return std::min(due, MouseHoverDueAtLocked(q.thread));
}

// One attempt at retrieving: handles sends, then takes a message and runs the hooks on it.
// Answers whether `out` holds a message.
bool PeekOnce(const std::shared_ptr<Queue>& q, MSG* out, const Filter& f, UINT flags) {
  const bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    HandleIncomingSends(q);
    TakeInputInbox();
    NoteRetrieving(q);
    int kind;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      kind = TakeLocked(*q, f, remove, out);
    }
    if (kind == 0) return false;
    if (kind == 2 && display::IsDisplayInput(out->message)) {
      // The display's input becomes a message once, when its thread first takes it: a look
      // without removing puts the resolved message back in its place.
      const MSG queued = *out;
      if (!remove) {
        std::lock_guard<std::mutex> guard(UserLock());
        for (auto it = q->input.begin(); it != q->input.end(); ++it) {
          if (it->message == queued.message && it->hwnd == queued.hwnd && it->time == queued.time &&
              it->wParam == queued.wParam && it->lParam == queued.lParam) {
            q->input.erase(it);
            break;
          }
        }
      }
      std::optional<MSG> resolved = display::ResolveDisplayInput(queued);
      if (!resolved) continue;
      *out = *resolved;
      if (!remove) {
        std::lock_guard<std::mutex> guard(UserLock());
        q->input.push_front(*out);
      }
    }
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
        mh.mouseData = static_cast<DWORD>(HIWORD(out->wParam)) << 16;
        veto = CallHooks(WH_MOUSE, code, out->message, reinterpret_cast<LPARAM>(&mh), nullptr);
      }
      if (veto) {
        // A key a hook kept was still pressed: the thread's key state moves past it.
        if (remove) {
          std::lock_guard<std::mutex> guard(UserLock());
          NoteInputTakenLocked(*q, *out);
        } else {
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
      if (kind == 2 && remove) NoteInputTakenLocked(*q, *out);
      q->messageTime = static_cast<LONG>(out->time);
      q->messagePos = PackPos(out->pt);
    }
    if (remove) CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(out), nullptr);
    return true;
  }
}

// Blocks until something the mask names is there (sends are always handled).
void WaitForWork(const std::shared_ptr<Queue>& q, DWORD mask) {
  bool idleHooksRan = false;
  for (;;) {
    HandleIncomingSends(q);
    TakeInputInbox();
    std::uint64_t due;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      if (HasWorkLocked(*q, mask, true)) return;
      due = NextTimerDueLocked(*q);
    }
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
      ++q->waiting;
    }
    NoteInputIdle();
    WaitForObjects(
        0, nullptr, false, timeout,
        [&] {
          if (InputInboxHasNews()) return true;
          std::lock_guard<std::mutex> guard(UserLock());
          return !q->alive || !q->sent.empty() || HasWorkLocked(*q, mask, true);
        },
        InputInboxWakeWord());
    {
      std::lock_guard<std::mutex> guard(UserLock());
      --q->waiting;
      q->lastPump = NowMillis();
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

DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(UserLock());
  DWORD bits = 0;
  if (!q->sent.empty()) bits |= QS_SENDMESSAGE;
  if (!q->posted.empty() || q->quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const MSG& m : q->input) {
    const UINT number = display::OrdinaryMessage(m.message);
    bits |= (number >= WM_KEYFIRST && number <= WM_KEYLAST) ? QS_KEY
            : number == WM_MOUSEMOVE                        ? QS_MOUSEMOVE
                                                            : QS_MOUSEBUTTON;
  }
  if (PaintWindowLocked(q->thread, Filter{nullptr, 0, 0})) bits |= QS_PAINT;
  const std::uint64_t now = NowMillis();
  for (const Timer& t : q->timers)
    if (t.due <= now) bits |= QS_TIMER;
  bits &= flags;
  return (bits << 16) | bits;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout, DWORD wakeMask, DWORD flags) {
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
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
    TakeInputInbox();
    const std::uint64_t now = NowMillis();
    std::uint64_t due;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      due = (wakeMask & QS_TIMER) ? NextTimerDueLocked(*q) : std::numeric_limits<std::uint64_t>::max();
      ++q->waiting;
    }
    const std::uint64_t until = std::min(deadline, due);
    const DWORD slice = until == std::numeric_limits<std::uint64_t>::max()
                            ? INFINITE
                            : static_cast<DWORD>(std::min<std::uint64_t>(until > now ? until - now : 0, INFINITE - 1));
    bool sendArrived = false, inboxNews = false;
    DWORD r = WaitForObjects(
        count, objects.data(), (flags & MWMO_WAITALL) != 0, slice,
        [&] {
          std::lock_guard<std::mutex> guard(UserLock());
          if (!q->sent.empty()) {
            sendArrived = true;
            return true;
          }
          if (HasWorkLocked(*q, wakeMask & ~QS_SENDMESSAGE, true)) return true;
          // Input from another process waits in the inbox until this thread takes it (above).
          inboxNews = InputInboxHasNews();
          return inboxNews;
        },
        InputInboxWakeWord());
    {
      std::lock_guard<std::mutex> guard(UserLock());
      --q->waiting;
      q->lastPump = NowMillis();
    }
    if (r == WAIT_OBJECT_0 + count) {
      if (inboxNews) continue;  // whether what it brought wakes this wait is seen once taken
      if (sendArrived) {
        HandleIncomingSends(q);
        if (wakeMask & QS_SENDMESSAGE) return WAIT_OBJECT_0 + count;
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

LPARAM GetMessageExtraInfo() { return 0; }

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
      bool live = q && std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer& t) {
                    return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
                  });
      if (!live) return 0;
    }
    try {
      proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(NowMillis()));
    } catch (...) {
    }
    return 0;
  }
  if (!msg->hwnd) return 0;
  if (DispatchInputToForeign(*msg)) return 0;
  auto w = LookupWindow(msg->hwnd);
  if (!w) return 0;
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    proc = w->proc;
  }
  if (msg->message == WM_PAINT) ValidateForPaint(*w);
  return CallProcGuarded(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  // The character of a key for another process's window goes with the key when it is dispatched.
  if (IsKeyForForeignWindow(*msg)) return FALSE;
  WPARAM vk = msg->wParam;
  char16_t ch = 0;
  const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (TakeKeyCharacter(*msg, &ch)) {
    // The display's keyboard gave the character itself.
  } else if (vk >= 'A' && vk <= 'Z')
    ch = shift ? static_cast<char16_t>(vk) : static_cast<char16_t>(vk - 'A' + 'a');
  else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB ||
           vk == VK_ESCAPE)
    ch = static_cast<char16_t>(vk);
  if (!ch) return FALSE;
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(UserLock());
    MSG c = *msg;
    c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = ch;
    // WM_CHAR comes next, before anything already posted.
    q->posted.push_front(c);
  }
  return TRUE;
}
