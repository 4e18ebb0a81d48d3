// Threads: creation with waitable thread handles and exit codes, thread ids, recorded
// priorities, and the thread-start and thread-end notification that takes the place of a
// module's thread-attach and thread-detach entry. Every function may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/base.h"
#include "platform/kernel/object.h"

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

#define THREAD_TERMINATE 0x0001u
#define THREAD_SUSPEND_RESUME 0x0002u
#define THREAD_SET_INFORMATION 0x0020u
#define THREAD_QUERY_INFORMATION 0x0040u
#define THREAD_QUERY_LIMITED_INFORMATION 0x0800u
#define THREAD_ALL_ACCESS 0x001FFFFFu

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// The handle is signalled when the thread has ended; CREATE_SUSPENDED holds the thread before
// its start routine until ResumeThread.
TW_PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The C run-time's form: answers the thread handle, 0 on failure (errno set as well).
TW_PLATFORM_API std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*),
                                              void* argument, unsigned initFlags, unsigned* threadId);
[[noreturn]] TW_PLATFORM_API void _endthreadex(unsigned exitCode);
// Ends the calling thread; its thread-local objects are destroyed as at a normal return.
[[noreturn]] TW_PLATFORM_API void ExitThread(DWORD exitCode);
TW_PLATFORM_API DWORD ResumeThread(HANDLE thread);
TW_PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
TW_PLATFORM_API DWORD GetThreadId(HANDLE thread);
// Opens a live thread of this process that the platform knows (one that has used it).
TW_PLATFORM_API HANDLE OpenThread(DWORD access, BOOL inherit, DWORD threadId);
// Priorities are recorded and answered back; the scheduler is not asked.
TW_PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
TW_PLATFORM_API int GetThreadPriority(HANDLE thread);
// The dynamic boost switch, recorded and answered back like the priority.
TW_PLATFORM_API BOOL SetThreadPriorityBoost(HANDLE thread, BOOL disable);
TW_PLATFORM_API BOOL GetThreadPriorityBoost(HANDLE thread, LPBOOL disabled);
// Restricts the thread to the processors of the mask (bit n: processor n, the first 64 only)
// and answers the mask it had; 0 on failure. The calling thread only, by its pseudo handle or
// a handle of it: another thread's handle fails with ERROR_ACCESS_DENIED, a mask that names no
// processor the thread may use with ERROR_INVALID_PARAMETER.
TW_PLATFORM_API DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);

namespace tw {

// Told of every thread of the process as it starts and as it ends, on that thread. A thread is
// seen starting at its first use of the platform, or when its code calls NoteThreadStart; it is
// seen ending when its thread-local objects are destroyed. Threads from std::thread or
// Boost.Thread are seen the same way as those from CreateThread.
class ThreadObserver {
 public:
  virtual void OnThreadAttach(DWORD threadId) = 0;
  virtual void OnThreadDetach(DWORD threadId) = 0;

 protected:
  ~ThreadObserver() = default;
};

// The observer is borrowed: remove it before it is destroyed. Any thread.
TW_PLATFORM_API void AddThreadObserver(ThreadObserver* observer);
TW_PLATFORM_API void RemoveThreadObserver(ThreadObserver* observer);
// Announces the calling thread now, for code that wants its start seen before any other call.
TW_PLATFORM_API void NoteThreadStart();

}  // namespace tw
