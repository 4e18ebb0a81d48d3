// Kernel objects and their handles: the process's handle table, the objects that a wait can be
// satisfied by, and the one wait core that WaitForMultipleObjects, the message-aware waits and
// every other blocking call of the platform use.
//
// Lock order: WaitLock() is taken before any area's own lock is taken inside a wait's
// `extraWake` check; code holding an area lock never takes WaitLock() (it calls WakeWaiters()
// after releasing its own lock).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_ABANDONED WAIT_ABANDONED_0
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// The generic access rights every kind of handle takes.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

namespace tw {

class TW_PLATFORM_API KernelObject {
 public:
  virtual ~KernelObject();
};

// An object a wait can be satisfied by. Every operation but ChangeCounter runs with WaitLock()
// held.
class TW_PLATFORM_API WaitableObject : public KernelObject {
 public:
  // Whether acquiring would succeed now for the calling thread.
  virtual bool IsSignaledFor(DWORD threadId) = 0;
  // Takes the signal (resets an auto-reset event, counts a semaphore down, owns a mutex).
  // Answers true when the acquisition is of an abandoned mutex.
  virtual bool Acquire(DWORD threadId) = 0;
  // Checks and takes in one step, for objects that another process may take between the two;
  // `*abandoned` as Acquire answers.
  virtual bool TryAcquire(DWORD threadId, bool* abandoned) {
    if (!IsSignaledFor(threadId)) return false;
    *abandoned = Acquire(threadId);
    return true;
  }
  // Gives back what TryAcquire took, when a wait for all objects could not take the rest.
  virtual void Relinquish(DWORD threadId) {}
  // An object whose changes wake nobody (neither through WakeWaiters() nor a change counter);
  // waits that include one re-check it in short slices.
  virtual bool NeedsPolling() const { return false; }
  // A word in memory shared with other processes that the object bumps, followed by a shared
  // futex wake, after every change that may satisfy a wait, so that a wait sleeps until one
  // comes; null for objects that only this process changes (those call WakeWaiters()). The
  // word lives as long as the object, and the word after it counts the waits asleep on it
  // (the kernel's ChangeWords), which a change reads to skip the wake when there are none.
  virtual std::uint32_t* ChangeCounter() { return nullptr; }
  // How long a wait on the object may sleep before checking it again by itself, for a change
  // that nobody signals (an owner that ends); INFINITE when every change is signalled.
  virtual DWORD RecheckMillis(DWORD threadId) { return NeedsPolling() ? 1 : INFINITE; }
};

// The handle table. Handles are small multiples of four, never reused while open.
TW_PLATFORM_API HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
TW_PLATFORM_API std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes the handle; the object lives on while other handles or holders keep it.
TW_PLATFORM_API bool RemoveHandle(HANDLE handle);

TW_PLATFORM_API std::mutex& WaitLock();
// Call after changing anything a wait may be waiting for (do not hold WaitLock()).
TW_PLATFORM_API void WakeWaiters();

// The wait core: waits until one object (all of them with waitAll) can be acquired, or
// `extraWake` (checked with WaitLock() held) answers true, or the timeout passes on the
// platform clock. Answers WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + count for
// extraWake, WAIT_TIMEOUT, or WAIT_FAILED with the last error set. `wakeWord`, when given, is a
// change counter in memory shared with other processes (as ChangeCounter answers, its sleeper
// count after it) whose change wakes the wait for extraWake to judge: another process's news
// for this thread that belongs to no object.
TW_PLATFORM_API DWORD WaitForObjects(DWORD count, const std::shared_ptr<WaitableObject>* objects, bool waitAll,
                                     DWORD timeoutMillis, const std::function<bool()>& extraWake,
                                     std::uint32_t* wakeWord = nullptr);

}  // namespace tw

TW_PLATFORM_API BOOL CloseHandle(HANDLE handle);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
TW_PLATFORM_API BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, PHANDLE target,
                                     DWORD access, BOOL inherit, DWORD options);

TW_PLATFORM_API HANDLE GetCurrentProcess();  // the pseudo-handle (HANDLE)-1
TW_PLATFORM_API HANDLE GetCurrentThread();   // the pseudo-handle (HANDLE)-2
TW_PLATFORM_API DWORD GetCurrentProcessId();
// The kernel's thread id: unique among live threads of every process, and fits 32 bits.
TW_PLATFORM_API DWORD GetCurrentThreadId();

TW_PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMillis);
TW_PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMillis);
TW_PLATFORM_API void Sleep(DWORD millis);

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
TW_PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
TW_PLATFORM_API BOOL SetEvent(HANDLE event);
TW_PLATFORM_API BOOL ResetEvent(HANDLE event);
