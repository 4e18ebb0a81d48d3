#include "platform/kernel/object.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kernel/NamedObject.h"
#include "kernel/ThreadRegistry.h"
#include "platform/clock.h"
#include "platform/root.h"

namespace tw {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  std::uintptr_t next = 0x100;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

std::condition_variable& WaitCondition() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

// Waits that include an object another process changes cannot sleep on WaitCondition(): they
// sleep on that object's change counter and on this word together (one futex_waitv), and
// WakeWaiters() bumps this word for them as well.
std::uint32_t g_localChanges = 0;
std::atomic<int> g_futexSleepers{0};
// Cleared when the kernel lacks futex_waitv (or a sandbox refuses it); such waits then re-check
// in short slices.
std::atomic<bool> g_haveWaitv{true};

// Without a deadline a wait still wakes now and then, so that a virtual clock installed
// meanwhile is seen (as ClockWaitUntil does).
constexpr DWORD kClockSliceMillis = 50;

class FutexSleeperScope {
 public:
  FutexSleeperScope() { g_futexSleepers.fetch_add(1, std::memory_order_seq_cst); }
  ~FutexSleeperScope() { g_futexSleepers.fetch_sub(1, std::memory_order_seq_cst); }
  FutexSleeperScope(const FutexSleeperScope&) = delete;
  FutexSleeperScope& operator=(const FutexSleeperScope&) = delete;
};

// Sleeps until one of `count` words differs from what `waiters` expects, a wake, or `millis`
// of real time. Answers false when it could not sleep at all.
bool SleepOnWords(futex_waitv* waiters, unsigned count, DWORD millis) {
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += millis / 1000;
  until.tv_nsec += static_cast<long>(millis % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  if (::syscall(SYS_futex_waitv, waiters, count, 0, &until, CLOCK_MONOTONIC) >= 0) return true;
  switch (errno) {
    case EAGAIN:     // a word had changed already
    case ETIMEDOUT:
    case EINTR: return true;
    case ENOSYS:
    case EPERM: g_haveWaitv.store(false); return false;
    default: return false;  // never spin on a call that keeps failing
  }
}

}  // namespace

KernelObject::~KernelObject() = default;

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  if (!object) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> released;  // destroyed outside the table lock
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  released = std::move(it->second);
  t.objects.erase(it);
  return true;
}

std::mutex& WaitLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

void WakeWaiters() {
  { std::lock_guard<std::mutex> guard(WaitLock()); }
  WaitCondition().notify_all();
  __atomic_add_fetch(&g_localChanges, 1, __ATOMIC_SEQ_CST);
  // A sleeper counts itself before it reads the word, so either it sees this bump or this
  // sees it.
  if (g_futexSleepers.load(std::memory_order_seq_cst) > 0)
    ::syscall(SYS_futex, &g_localChanges, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

DWORD WaitForObjects(DWORD count, const std::shared_ptr<WaitableObject>* objects, bool waitAll, DWORD timeoutMillis,
                     const std::function<bool()>& extraWake) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !objects)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  const DWORD self = GetCurrentThreadId();
  // One word per object that another process changes, then one for this process's wakes.
  futex_waitv words[MAXIMUM_WAIT_OBJECTS + 1] = {};
  unsigned shared = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (std::uint32_t* counter = objects[i]->ChangeCounter()) {
      words[shared].uaddr = reinterpret_cast<std::uintptr_t>(counter);
      words[shared].flags = FUTEX_32;
      ++shared;
    }
  }
  words[shared].uaddr = reinterpret_cast<std::uintptr_t>(&g_localChanges);
  words[shared].flags = FUTEX_32 | FUTEX_PRIVATE_FLAG;
  const unsigned wordCount = shared + 1;

  const std::uint64_t deadline = timeoutMillis == INFINITE ? std::numeric_limits<std::uint64_t>::max()
                                                           : ClockMonotonicMillis() + timeoutMillis;
  DWORD result = WAIT_TIMEOUT;
  auto ready = [&]() -> bool {
    if (waitAll && count > 0) {
      for (DWORD i = 0; i < count; ++i)
        if (!objects[i]->IsSignaledFor(self)) goto notAll;
      {
        // Another process may take a shared object after the check: take each for real and
        // give back what was taken when a later one fails.
        bool abandoned = false;
        for (DWORD i = 0; i < count; ++i) {
          bool thisAbandoned = false;
          if (!objects[i]->TryAcquire(self, &thisAbandoned)) {
            while (i-- > 0) objects[i]->Relinquish(self);
            goto notAll;
          }
          abandoned = abandoned || thisAbandoned;
        }
        result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
        return true;
      }
    notAll:;
    } else {
      for (DWORD i = 0; i < count; ++i) {
        bool abandoned = false;
        if (objects[i]->TryAcquire(self, &abandoned)) {
          result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
          return true;
        }
      }
    }
    if (extraWake && extraWake()) {
      result = WAIT_OBJECT_0 + count;
      return true;
    }
    return false;
  };

  std::unique_lock<std::mutex> lock(WaitLock());
  std::optional<FutexSleeperScope> sleeper;
  if (shared > 0) sleeper.emplace();
  std::optional<ClockSleeper> parked;  // a wait with a deadline, once it first sleeps
  for (;;) {
    // Read the counters before looking: a change made after the look bumps them after this
    // read, and the sleep below then returns at once instead of missing it.
    if (shared > 0)
      for (unsigned i = 0; i < wordCount; ++i)
        words[i].val = __atomic_load_n(reinterpret_cast<std::uint32_t*>(words[i].uaddr), __ATOMIC_SEQ_CST);
    if (ready()) return result;
    const std::uint64_t generation = ClockGeneration();
    const std::uint64_t now = ClockMonotonicMillis();
    if (now >= deadline) return WAIT_TIMEOUT;
    if (timeoutMillis != INFINITE) {
      if (!parked) parked.emplace();
      parked->Parked(generation);
    }
    // Slices are real time: under a virtual clock, short ones notice the test moving it.
    DWORD slice = IsVirtualClockInstalled() ? 1 : kClockSliceMillis;
    for (DWORD i = 0; i < count; ++i) slice = std::min(slice, objects[i]->RecheckMillis(self));
    if (deadline - now < slice) slice = static_cast<DWORD>(deadline - now);
    if (shared == 0) {
      WaitCondition().wait_for(lock, std::chrono::milliseconds(slice));
      continue;
    }
    if (g_haveWaitv.load(std::memory_order_relaxed)) {
      lock.unlock();
      const bool slept = SleepOnWords(words, wordCount, slice);
      lock.lock();
      if (slept) continue;
    }
    // Nothing to sleep on that another process's change reaches: look again soon.
    WaitCondition().wait_for(lock, std::chrono::milliseconds(std::min<DWORD>(slice, 1)));
  }
}

}  // namespace tw

using namespace tw;

namespace {

class EventObject final : public WaitableObject {
 public:
  EventObject(bool manualReset, bool initialState) : manual_(manualReset), signaled_(initialState) {}
  bool IsSignaledFor(DWORD) override { return signaled_; }
  bool Acquire(DWORD) override {
    if (!manual_) signaled_ = false;
    return false;
  }
  void Set(bool state) {
    {
      std::lock_guard<std::mutex> guard(WaitLock());
      signaled_ = state;
    }
    if (state) WakeWaiters();
  }

 private:
  const bool manual_;
  bool signaled_;  // guarded by WaitLock()
};

}  // namespace

BOOL CloseHandle(HANDLE handle) {
  if (handle == GetCurrentProcess() || handle == GetCurrentThread()) return TRUE;
  if (!RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, PHANDLE target, DWORD access,
                     BOOL inherit, DWORD options) {
  if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess() || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<KernelObject> object = LookupHandle(source);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *target = InsertHandle(object);
  if (options & DUPLICATE_CLOSE_SOURCE) RemoveHandle(source);
  return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD GetCurrentThreadId() {
  thread_local DWORD id = 0;
  if (id == 0) {
    id = static_cast<DWORD>(::syscall(SYS_gettid));
    // A thread's first use of the platform is where its start is noticed.
    tw::kernel::NoteCurrentThread();
  }
  return id;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMillis) { return WaitForMultipleObjects(1, &handle, FALSE, timeoutMillis); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMillis) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<WaitableObject>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = LookupHandleAs<WaitableObject>(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  return WaitForObjects(count, objects.data(), waitAll != FALSE, timeoutMillis, nullptr);
}

void Sleep(DWORD millis) {
  std::mutex lock;
  std::condition_variable cv;
  std::unique_lock<std::mutex> guard(lock);
  const std::uint64_t deadline =
      millis == INFINITE ? std::numeric_limits<std::uint64_t>::max() : ClockMonotonicMillis() + millis;
  ClockWaitUntil(cv, guard, deadline, [] { return false; });
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (name && *name) return tw::kernel::CreateNamedEvent(manualReset != FALSE, initialState != FALSE, name);
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event);
  if (!object) {
    if (tw::kernel::SetNamedEventState(event, true)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Set(true);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event);
  if (!object) {
    if (tw::kernel::SetNamedEventState(event, false)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Set(false);
  return TRUE;
}
