// The user area's process-wide state: its lock, the window table and the per-thread queues,
// what a thread that ends takes with it, and the reset of the whole state.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/clock.h"
#include "platform/root.h"
#include "platform/utf16.h"
#include "user/windows/UserState.h"

namespace tw::user {
namespace {

void ResetUserState();

struct QueueHolder {
  std::shared_ptr<Queue> queue;
  std::uint64_t generation = 0;
  ~QueueHolder();
};

thread_local QueueHolder t_holder;

}  // namespace

std::mutex& UserLock() {
  // A thread's first platform call announces the thread to its observers, which may install
  // hooks and so take this lock: let that happen before the caller takes it.
  (void)GetCurrentThreadId();
  static std::mutex* lock = new std::mutex;
  return *lock;
}

State& S() {
  static State* state = [] {
    RegisterPlatformResetHandler(&ResetUserState);
    return new State;
  }();
  return *state;
}

std::uint64_t NowMillis() { return ClockMonotonicMillis(); }

std::u16string UpperName(LPCWSTR name) { return name ? WideUpper(std::u16string_view(name)) : std::u16string(); }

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

const std::shared_ptr<Queue>& ThisThreadQueue() { return t_holder.queue; }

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
    if (generation == s.generation) {
      queue->alive = false;
      for (auto& m : queue->sent) {
        m->done = true;
        m->failed = true;
      }
      for (auto& m : queue->handling) {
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
    const std::uint64_t generation = s.generation + 1;
    for (auto& [tid, q] : s.queues) {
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

}  // namespace tw::user
