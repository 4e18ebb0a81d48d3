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

class FutexSleeperScope {
 public:
  FutexSleeperScope() { g_futexSleepers.fetch_add(1, std::memory_order_seq_cst); }
  ~FutexSleeperScope() { g_futexSleepers.fetch_sub(1, std::memory_order_seq_cst); }
  FutexSleeperScope(const FutexSleeperScope&) = delete;
  FutexSleeperScope& operator=(const FutexSleeperScope&) = delete;
};

// Sleeps until one of `count` words differs from what `waiters` expects, a wake, or `millis`
// of real time (INFINITE: no limit). Answers false when it could not sleep at all.
bool SleepOnWords(futex_waitv* waiters, unsigned count, DWORD millis) {
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += millis / 1000;
  until.tv_nsec += static_cast<long>(millis % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  timespec* limit = millis == INFINITE ? nullptr : &until;
  if (::syscall(SYS_futex_waitv, waiters, count, 0, limit, CLOCK_MONOTONIC) >= 0) return true;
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

namespace {

using WaitObjects = const std::shared_ptr<WaitableObject>*;

bool WaitArgumentsValid(DWORD count, WaitObjects objects) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !objects)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
  }
  return true;
}

// What a wait sleeps on: one word per object that another process changes, then one for this
// process's wakes.
struct WaitWords {
  futex_waitv words[MAXIMUM_WAIT_OBJECTS + 2] = {};
  unsigned shared = 0;
  unsigned count() const { return shared + 1; }

  WaitWords(DWORD objectCount, WaitObjects objects, std::uint32_t* wakeWord) {
    for (DWORD i = 0; i < objectCount; ++i) Add(objects[i]->ChangeCounter());
    Add(wakeWord);
    words[shared].uaddr = reinterpret_cast<std::uintptr_t>(&g_localChanges);
    words[shared].flags = FUTEX_32 | FUTEX_PRIVATE_FLAG;
  }
  void Add(std::uint32_t* counter) {
    if (!counter) return;
    words[shared].uaddr = reinterpret_cast<std::uintptr_t>(counter);
    words[shared].flags = FUTEX_32;
    ++shared;
  }
  // Read before looking at the objects: a change made after the look bumps a word after this
  // read, and the sleep then returns at once instead of missing it.
  void Read() {
    for (unsigned i = 0; i < count(); ++i)
      words[i].val = __atomic_load_n(reinterpret_cast<std::uint32_t*>(words[i].uaddr), __ATOMIC_SEQ_CST);
  }
};

// Counts the wait among the sleepers of each shared word for as long as it may sleep, so that
// a change of another process wakes it (see ChangeWords).
class SharedSleeperCounts {
 public:
  SharedSleeperCounts() = default;
  ~SharedSleeperCounts() {
    for (unsigned i = 0; i < counted_; ++i) __atomic_sub_fetch(sleepers_[i], 1, __ATOMIC_SEQ_CST);
  }
  SharedSleeperCounts(const SharedSleeperCounts&) = delete;
  SharedSleeperCounts& operator=(const SharedSleeperCounts&) = delete;

  bool counted() const { return counted_ > 0; }
  void Count(const WaitWords& words) {
    for (unsigned i = 0; i < words.shared; ++i) {
      auto* counter = reinterpret_cast<std::uint32_t*>(words.words[i].uaddr);
      sleepers_[i] = &kernel::ChangeWordsOf(counter)->sleepers;
      __atomic_add_fetch(sleepers_[i], 1, __ATOMIC_SEQ_CST);
    }
    counted_ = words.shared;
  }

 private:
  std::uint32_t* sleepers_[MAXIMUM_WAIT_OBJECTS + 1] = {};
  unsigned counted_ = 0;
};

// Takes every object or none: another process may take a shared object after the check, so
// each is taken for real and what was taken goes back when a later one fails.
std::optional<DWORD> TakeAll(DWORD count, WaitObjects objects, DWORD self) {
  for (DWORD i = 0; i < count; ++i)
    if (!objects[i]->IsSignaledFor(self)) return std::nullopt;
  bool abandoned = false;
  for (DWORD i = 0; i < count; ++i) {
    bool thisAbandoned = false;
    if (!objects[i]->TryAcquire(self, &thisAbandoned)) {
      while (i-- > 0) objects[i]->Relinquish(self);
      return std::nullopt;
    }
    abandoned = abandoned || thisAbandoned;
  }
  return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
}

std::optional<DWORD> TakeFirst(DWORD count, WaitObjects objects, DWORD self) {
  for (DWORD i = 0; i < count; ++i) {
    bool abandoned = false;
    if (objects[i]->TryAcquire(self, &abandoned)) return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
  }
  return std::nullopt;
}

// The wait's result when it can end now. Under WaitLock().
std::optional<DWORD> TryEndWait(DWORD count, WaitObjects objects, bool waitAll, DWORD self,
                                const std::function<bool()>& extraWake) {
  std::optional<DWORD> taken = waitAll && count > 0 ? TakeAll(count, objects, self) : TakeFirst(count, objects, self);
  if (taken) return taken;
  if (extraWake && extraWake()) return WAIT_OBJECT_0 + count;
  return std::nullopt;
}

// How long the next sleep may last, in real time: under a virtual clock, short slices notice
// the test moving it; under the real clock a wait sleeps until its deadline or a wake (one
// comes when a virtual clock is installed), so that an idle thread costs nothing.
DWORD SliceMillis(DWORD count, WaitObjects objects, DWORD self, std::uint64_t untilDeadline) {
  DWORD slice = IsVirtualClockInstalled() ? 1 : INFINITE;
  for (DWORD i = 0; i < count; ++i) slice = std::min(slice, objects[i]->RecheckMillis(self));
  if (untilDeadline < slice) slice = static_cast<DWORD>(untilDeadline);
  return slice;
}

// Sleeps for at most `slice` or until a change: on WaitCondition() when only this process's
// objects are waited on, else on the words.
void SleepSlice(std::unique_lock<std::mutex>& lock, WaitWords& words, DWORD slice) {
  if (words.shared == 0) {
    if (slice == INFINITE) {
      WaitCondition().wait(lock);
    } else {
      WaitCondition().wait_for(lock, std::chrono::milliseconds(slice));
    }
    return;
  }
  if (g_haveWaitv.load(std::memory_order_relaxed)) {
    lock.unlock();
    const bool slept = SleepOnWords(words.words, words.count(), slice);
    lock.lock();
    if (slept) return;
  }
  // Nothing to sleep on that another process's change reaches: look again soon.
  WaitCondition().wait_for(lock, std::chrono::milliseconds(std::min<DWORD>(slice, 1)));
}

}  // namespace

DWORD WaitForObjects(DWORD count, const std::shared_ptr<WaitableObject>* objects, bool waitAll, DWORD timeoutMillis,
                     const std::function<bool()>& extraWake, std::uint32_t* wakeWord) {
  if (!WaitArgumentsValid(count, objects)) return WAIT_FAILED;
  const DWORD self = GetCurrentThreadId();
  WaitWords words(count, objects, wakeWord);
  const std::uint64_t deadline = timeoutMillis == INFINITE ? std::numeric_limits<std::uint64_t>::max()
                                                           : ClockMonotonicMillis() + timeoutMillis;
  std::unique_lock<std::mutex> lock(WaitLock());
  std::optional<FutexSleeperScope> sleeper;
  if (words.shared > 0) sleeper.emplace();
  SharedSleeperCounts sharedSleepers;
  std::optional<ClockSleeper> parked;  // a wait with a deadline, once it first sleeps
  for (;;) {
    if (words.shared > 0) words.Read();
    if (std::optional<DWORD> result = TryEndWait(count, objects, waitAll, self, extraWake)) return *result;
    const std::uint64_t generation = ClockGeneration();
    const std::uint64_t now = ClockMonotonicMillis();
    if (now >= deadline) return WAIT_TIMEOUT;
    if (words.shared > 0 && !sharedSleepers.counted()) {
      // Counted only once it is to sleep, so that a wait that ends at once costs no change a
      // wake; then it looks again, as a change may have come before it was counted.
      sharedSleepers.Count(words);
      continue;
    }
    if (timeoutMillis != INFINITE) {
      if (!parked) parked.emplace();
      parked->Parked(generation);
    }
    SleepSlice(lock, words, SliceMillis(count, objects, self, deadline - now));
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
