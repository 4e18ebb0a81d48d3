// The process's threads: one ThreadObject per thread the platform has seen, signalled when the
// thread ends, and the observers told of starts and ends. A thread's record is kept alive by a
// thread-local holder on the thread itself and by the handles open to it.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kernel/EntryHooks.h"
#include "kernel/ThreadRegistry.h"
#include "platform/kernel/thread.h"

namespace tw::kernel {
namespace {

class ThreadObject final : public WaitableObject {
 public:
  // Reads exited_ without locking, so the caller must hold WaitLock(). Once set, exited_ is not
  // cleared, and the thread stays signalled for later waits too.
  bool IsSignaledFor(DWORD) override { return exited_; }
  bool Acquire(DWORD) override { return false; }

  // Code and flag change under one lock, so whoever sees the thread as ended also sees its final
  // code. Waiters are woken after the lock is released.
  void MarkExited(DWORD code) {
    {
      std::lock_guard<std::mutex> guard(WaitLock());
      exitCode_ = code;
      exited_ = true;
    }
    WakeWaiters();
  }
  bool exited() {
    std::lock_guard<std::mutex> guard(WaitLock());
    return exited_;
  }
  DWORD exitCode() {
    std::lock_guard<std::mutex> guard(WaitLock());
    return exited_ ? exitCode_ : STILL_ACTIVE;
  }

  std::atomic<DWORD> id{0};
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  std::atomic<bool> priorityBoostDisabled{false};
  // The code the thread ends with when its start routine returns or it calls ExitThread.
  DWORD pendingExitCode = 0;

  // Start handshake and suspension, for threads this file starts.
  std::mutex gateLock;
  // Serves two waits: the creator's for idPublished and the new thread's for a suspendCount of
  // zero.
  std::condition_variable gate;
  bool idPublished = false;
  // 1 for a thread created with CREATE_SUSPENDED, otherwise 0. ThreadTrampoline looks at it once,
  // before the start routine runs.
  int suspendCount = 0;

 private:
  bool exited_ = false;  // guarded by WaitLock()
  DWORD exitCode_ = STILL_ACTIVE;
};

struct ThreadTable {
  std::mutex lock;
  // Weak, so that the table doesn't keep the record of an ended thread alive.
  std::unordered_map<DWORD, std::weak_ptr<ThreadObject>> threads;
  std::vector<ThreadObserver*> observers;
};

ThreadTable& Table() {
  // Allocated and not freed, so thread-local destructors that run late in process exit still find
  // the table.
  static ThreadTable* table = new ThreadTable;
  return *table;
}

// Returns a copy so that observers are called without the table lock held; a callback may then add
// or remove observers, or open a thread, without deadlock.
std::vector<ThreadObserver*> Observers() {
  ThreadTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.observers;
}

// Set by the start trampoline so that the thread adopts the record its creator holds.
thread_local std::shared_ptr<ThreadObject> t_startingRecord;

// Its destructor runs as the thread ends, and the order matters: observers are told first, then
// the id leaves the table, and the handle is signalled last. A waiter that wakes therefore finds
// the first two steps done.
struct CurrentThread {
  std::shared_ptr<ThreadObject> record;
  ~CurrentThread() {
    if (!record) return;
    const DWORD id = record->id.load();
    for (ThreadObserver* observer : Observers()) observer->OnThreadDetach(id);
    {
      ThreadTable& t = Table();
      std::lock_guard<std::mutex> guard(t.lock);
      auto it = t.threads.find(id);
      // The system can reuse a thread id, so the entry is erased only if it still refers to this
      // record.
      if (it != t.threads.end() && it->second.lock() == record) t.threads.erase(it);
    }
    record->MarkExited(record->pendingExitCode);
  }
};
thread_local CurrentThread t_current;

std::shared_ptr<ThreadObject> CurrentRecord() {
  GetCurrentThreadId();  // registers the thread when this is its first use
  return t_current.record;
}

// The value GetCurrentThread returns stands for whichever thread asks, so it is resolved to the
// caller's own record and not looked up as a handle. Callers treat a null result as an invalid
// handle.
std::shared_ptr<ThreadObject> RecordFor(HANDLE handle) {
  if (handle == GetCurrentThread()) return CurrentRecord();
  return LookupHandleAs<ThreadObject>(handle);
}

struct StartContext {
  std::shared_ptr<ThreadObject> record;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

// Runs on the new thread and owns the context. It registers the thread, lets the creator continue,
// waits while suspended, and only then calls the start routine. The returned value becomes the
// exit code when t_current is destroyed.
void* ThreadTrampoline(void* raw) {
  std::unique_ptr<StartContext> context(static_cast<StartContext*>(raw));
  std::shared_ptr<ThreadObject> record = context->record;
  // Must be set before GetCurrentThreadId, whose first use registers the thread; otherwise
  // NoteCurrentThread would make a second record and the creator's handle would never be
  // signalled.
  t_startingRecord = record;
  GetCurrentThreadId();
  {
    std::unique_lock<std::mutex> guard(record->gateLock);
    record->idPublished = true;
    record->gate.notify_all();
    record->gate.wait(guard, [&] { return record->suspendCount == 0; });
  }
  record->pendingExitCode = context->start(context->parameter);
  return nullptr;
}

HANDLE StartThread(SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, DWORD* threadId) {
  auto record = std::make_shared<ThreadObject>();
  record->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  auto context = std::make_unique<StartContext>(StartContext{record, start, parameter});

  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // Zero keeps the pthread default size; a request for 64 KB is raised to 256 KB.
  if (stackSize > 0) {
    // A small stack asked for on Windows is only a commitment hint there; keep room to run.
    const SIZE_T minimum = 256 * 1024;
    ::pthread_attr_setstacksize(&attr, std::max(stackSize, minimum));
  }
  pthread_t thread;
  // The context is handed over only if this succeeds; on failure the unique_ptr here still frees
  // it. After success it must not be read here, as the new thread may already have deleted it.
  const int rc = ::pthread_create(&thread, &attr, ThreadTrampoline, context.get());
  ::pthread_attr_destroy(&attr);
  if (rc != 0) {
    SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  context.release();  // owned by the new thread
  {
    // Waits until the new thread has registered, so the id read below is set. This also returns
    // for a suspended thread, which publishes its id before it waits to be resumed.
    std::unique_lock<std::mutex> guard(record->gateLock);
    record->gate.wait(guard, [&] { return record->idPublished; });
  }
  if (threadId) *threadId = record->id.load();
  return InsertHandle(record);
}

}  // namespace

void NoteCurrentThread() {
  if (t_current.record) return;
  // A thread begun by StartThread takes the record its creator holds; others, such as the main
  // thread, get a new one. Moving it out leaves t_current as the thread's lasting holder.
  std::shared_ptr<ThreadObject> record = std::move(t_startingRecord);
  if (!record) record = std::make_shared<ThreadObject>();
  // t_current.record is still empty here, so this nested call must return the id without
  // registering again, or the two functions would recurse.
  const DWORD id = GetCurrentThreadId();
  record->id = id;
  t_current.record = record;
  {
    ThreadTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.threads[id] = record;
  }
  // Observers are told after the table entry exists, so OpenThread already works for this id
  // inside the callback.
  for (ThreadObserver* observer : Observers()) observer->OnThreadAttach(id);
}

}  // namespace tw::kernel

namespace tw {

void AddThreadObserver(ThreadObserver* observer) {
  if (!observer) return;
  kernel::ThreadTable& t = kernel::Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Adding an observer twice has no effect, so one removal is enough.
  if (std::find(t.observers.begin(), t.observers.end(), observer) == t.observers.end()) t.observers.push_back(observer);
}

void RemoveThreadObserver(ThreadObserver* observer) {
  kernel::ThreadTable& t = kernel::Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.observers.erase(std::remove(t.observers.begin(), t.observers.end(), observer), t.observers.end());
}

void NoteThreadStart() { GetCurrentThreadId(); }

}  // namespace tw

using namespace tw::kernel;

HANDLE tw::kernel::CreateThreadUnhooked(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                        LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StartThread(stackSize, start, parameter, creationFlags, threadId);
}

// Goes through the function currently set for the kCreateThread entry, whereas
// CreateThreadUnhooked and _beginthreadex call StartThread directly.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  using Function = HANDLE(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD);
  return Current<Function>(HookableEntry::kCreateThread)(attributes, stackSize, start, parameter, creationFlags,
                                                          threadId);
}

namespace {
// Carries a C runtime start routine through CrtTrampoline, so that it is called with its real type
// and not through a cast pointer.
struct CrtStart {
  unsigned (*start)(void*);
  void* argument;
};
DWORD CrtTrampoline(LPVOID raw) {
  std::unique_ptr<CrtStart> crt(static_cast<CrtStart*>(raw));
  return crt->start(crt->argument);
}
}  // namespace

std::uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned (*start)(void*), void* argument, unsigned initFlags,
                              unsigned* threadId) {
  if (!start) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto crt = std::make_unique<CrtStart>(CrtStart{start, argument});
  DWORD id = 0;
  // As with StartContext, crt stays owned here until the thread is known to exist, and a failed
  // start frees it.
  HANDLE handle = StartThread(stackSize, CrtTrampoline, crt.get(), initFlags, &id);
  if (!handle) {
    errno = EAGAIN;
    return 0;
  }
  crt.release();  // owned by the new thread
  if (threadId) *threadId = id;
  return reinterpret_cast<std::uintptr_t>(handle);
}

void ExitThread(DWORD exitCode) {
  // Kept in the record because pthread_exit never returns to ThreadTrampoline, which would
  // otherwise store the code.
  CurrentRecord()->pendingExitCode = exitCode;
  // pthread_exit unwinds the thread's stack and destroys its thread-local objects, which
  // signal the thread's handle with this code.
  ::pthread_exit(nullptr);
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

// Returns the count from before the call. For a thread created suspended the first call returns 1
// and lets it run; a second returns 0 and changes nothing.
DWORD ResumeThread(HANDLE thread) {
  auto record = RecordFor(thread);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> guard(record->gateLock);
  const int previous = record->suspendCount;
  if (record->suspendCount > 0 && --record->suspendCount == 0) record->gate.notify_all();
  return static_cast<DWORD>(previous);
}

// Gives STILL_ACTIVE until the thread has ended. An open handle keeps the record, so the final
// code can be read long after that.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto record = RecordFor(thread);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = record->exitCode();
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  auto record = RecordFor(thread);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return record->id.load();
}

HANDLE OpenThread(DWORD, BOOL, DWORD threadId) {
  std::shared_ptr<ThreadObject> record;
  {
    ThreadTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.threads.find(threadId);
    // The lock can yield null when the record is already being destroyed, which is treated like an
    // unknown id.
    if (it != t.threads.end()) record = it->second.lock();
  }
  if (!record || threadId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return InsertHandle(record);
}

// The value is stored for GetThreadPriority and isn't passed to the scheduler. Values between the
// named levels, such as 3, are refused.
BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto record = RecordFor(thread);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL: record->priority = priority; return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  auto record = RecordFor(thread);
  // The calls below act on pthread_self(), so another thread's handle is refused with
  // ERROR_ACCESS_DENIED.
  if (!record || record != CurrentRecord()) {
    SetLastError(record ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return 0;
  }
  cpu_set_t had;
  CPU_ZERO(&had);
  if (::pthread_getaffinity_np(::pthread_self(), sizeof had, &had) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  cpu_set_t wanted;
  CPU_ZERO(&wanted);
  // Bit n stands for processor n: a mask of 5 selects processors 0 and 2. A mask of 0 selects none
  // and is refused below.
  for (int cpu = 0; cpu < 64; ++cpu)
    if (mask & (DWORD_PTR(1) << cpu)) CPU_SET(cpu, &wanted);
  if (CPU_COUNT(&wanted) == 0 || ::pthread_setaffinity_np(::pthread_self(), sizeof wanted, &wanted) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD_PTR previous = 0;
  // The result is the mask from before the change; processors above 63 have no bit in it.
  for (int cpu = 0; cpu < 64; ++cpu)
    if (CPU_ISSET(cpu, &had)) previous |= DWORD_PTR(1) << cpu;
  return previous;
}

BOOL SetThreadPriorityBoost(HANDLE thread, BOOL disable) {
  auto record = RecordFor(thread);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  record->priorityBoostDisabled = disable != FALSE;
  return TRUE;
}

BOOL GetThreadPriorityBoost(HANDLE thread, LPBOOL disabled) {
  auto record = RecordFor(thread);
  if (!record || !disabled) {
    SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *disabled = record->priorityBoostDisabled ? TRUE : FALSE;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto record = RecordFor(thread);
  if (!record) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return record->priority.load();
}
