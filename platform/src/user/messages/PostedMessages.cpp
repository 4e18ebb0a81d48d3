// Posted messages and the messages registered by name.
#include <mutex>
#include <string>
#include <utility>

#include "user/remote/ForeignWindows.h"
#include "user/windows/UserState.h"

namespace tw::user {

// Puts posted messages on the queue of the window's thread or of a named thread, stamped with the
// time and cursor position of the post. UserLock guards the queues and the table of registered
// names; waiters are woken only after it is released. A handle not found here goes to
// ForeignPostMessage, also outside the lock.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, static_cast<DWORD>(NowMillis()), CursorPoint()};
  return m;
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  bool foreign = false;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    auto w = FindWindowLocked(hwnd);
    std::shared_ptr<Queue> q = w ? QueueOfLocked(w->thread) : nullptr;
    if (!w) {
      foreign = true;
    } else if (!q) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (q) q->posted.push_back(MakeMsg(hwnd, msg, wParam, lParam));
  }
  if (foreign) return ForeignPostMessage(hwnd, msg, wParam, lParam);  // never waits for its owner
  WakeWaiters();
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Lets a thread post to itself before it has done other message work; the lookup by id below
  // then finds its queue.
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
    // Quit is a flag beside the posted messages, not an entry among them, so a second call just
    // replaces the exit code.
    q->quit = true;
    q->quitCode = exitCode;
  }
  WakeWaiters();
}

// --- registered messages ---

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  // The upper-cased name is the key: names that differ only in case share one id.
  std::u16string key = UpperName(name);
  auto it = s.registeredMessages.find(key);
  if (it != s.registeredMessages.end()) return it->second;
  // 0xFFFF is the last id given out; after it new names get 0, while known names still return
  // above.
  if (s.nextRegistered > 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  UINT id = s.nextRegistered++;
  s.registeredMessages.emplace(std::move(key), id);
  return id;
}
