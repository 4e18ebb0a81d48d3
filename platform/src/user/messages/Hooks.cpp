// Window and thread hooks: installed per thread, run most recent first, and chained with
// CallNextHookEx even past a hook that removed itself.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "user/input/LowLevelHooks.h"
#include "user/remote/Remote.h"
#include "user/windows/UserState.h"

namespace tw::user {

namespace {

// The hooks now running on this thread, innermost last: each with the chain it was called in
// and its place there, so that CallNextHookEx finds the next one even once the running hook
// has been removed.
struct HookFrame {
  std::shared_ptr<const std::vector<Hook>> chain;
  std::size_t at;
};
thread_local std::vector<HookFrame> t_hookFrames;

std::vector<Hook> HooksOf(int idHook, DWORD thread) {
  std::vector<Hook> out;
  std::lock_guard<std::mutex> guard(UserLock());
  for (const Hook& h : S().hooks)
    if (h.id == idHook && h.thread == thread) out.push_back(h);
  return out;
}

LRESULT RunHook(std::shared_ptr<const std::vector<Hook>> chain, std::size_t at, int code, WPARAM wParam,
                LPARAM lParam) {
  const HOOKPROC proc = (*chain)[at].proc;
  t_hookFrames.push_back(HookFrame{std::move(chain), at});
  LRESULT r = 0;
  try {
    r = proc(code, wParam, lParam);
  } catch (...) {
    r = 0;
  }
  t_hookFrames.pop_back();
  return r;
}

}  // namespace

LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam, bool* any) {
  auto chain = std::make_shared<const std::vector<Hook>>(HooksOf(idHook, GetCurrentThreadId()));
  if (any) *any = !chain->empty();
  if (chain->empty()) return 0;
  return RunHook(std::move(chain), 0, code, wParam, lParam);
}

std::vector<DWORD> HookThreads(int idHook) {
  std::vector<DWORD> threads;
  std::lock_guard<std::mutex> guard(UserLock());
  for (const Hook& h : S().hooks)
    if (h.id == idHook && std::find(threads.begin(), threads.end(), h.thread) == threads.end())
      threads.push_back(h.thread);
  return threads;
}

LRESULT CallHooksOf(int idHook, DWORD thread, int code, WPARAM wParam, LPARAM lParam) {
  auto chain = std::make_shared<const std::vector<Hook>>(HooksOf(idHook, thread));
  if (chain->empty()) return 0;
  return RunHook(std::move(chain), 0, code, wParam, lParam);
}

}  // namespace tw::user

using namespace tw;
using namespace tw::user;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  static const int kKnown[] = {WH_KEYBOARD, WH_GETMESSAGE, WH_CALLWNDPROC, WH_CBT, WH_MOUSE, WH_FOREGROUNDIDLE,
                               WH_CALLWNDPROCRET, WH_MSGFILTER, WH_KEYBOARD_LL, WH_MOUSE_LL};
  if (!proc || std::find(std::begin(kKnown), std::end(kKnown), idHook) == std::end(kKnown)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (idHook == WH_KEYBOARD_LL || idHook == WH_MOUSE_LL) {
    // The user's hook, run on the installing thread's loop for input of every process.
    if (threadId != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    CurrentQueue();
    EnsureWindowServer();
    HHOOK handle;
    {
      std::lock_guard<std::mutex> guard(UserLock());
      State& s = S();
      Hook hook{reinterpret_cast<HHOOK>(s.nextHook), idHook, proc, GetCurrentThreadId()};
      s.nextHook += 4;
      s.hooks.insert(s.hooks.begin(), hook);
      handle = hook.handle;
    }
    NoteLowLevelHooksChanged();
    return handle;
  }
  if (threadId == 0) threadId = GetCurrentThreadId();  // global hooks reach only this process here
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  if (threadId != GetCurrentThreadId() &&
      ::access(("/proc/self/task/" + std::to_string(threadId)).c_str(), F_OK) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // no such thread in this process
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(UserLock());
  State& s = S();
  Hook hook{reinterpret_cast<HHOOK>(s.nextHook), idHook, proc, threadId};
  s.nextHook += 4;
  s.hooks.insert(s.hooks.begin(), hook);
  return hook.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::unique_lock<std::mutex> guard(UserLock());
  auto& hooks = S().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  const bool lowLevel = it->id == WH_KEYBOARD_LL || it->id == WH_MOUSE_LL;
  hooks.erase(it);
  if (lowLevel) {
    guard.unlock();
    NoteLowLevelHooksChanged();
  }
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  // The chain continues after the hook that is running on this thread (the handle passed in
  // may be null or stale, as callers keep it in globals), with the next hook still installed:
  // a hook that removed itself, as one-shot hooks do, still passes the call on.
  if (t_hookFrames.empty()) return 0;
  const HookFrame frame = t_hookFrames.back();
  std::size_t next = frame.at + 1;
  {
    std::lock_guard<std::mutex> guard(UserLock());
    const auto& hooks = S().hooks;
    for (; next < frame.chain->size(); ++next) {
      const HHOOK h = (*frame.chain)[next].handle;
      if (std::any_of(hooks.begin(), hooks.end(), [h](const Hook& x) { return x.handle == h; })) break;
    }
  }
  if (next >= frame.chain->size()) return 0;
  return RunHook(frame.chain, next, code, wParam, lParam);
}
