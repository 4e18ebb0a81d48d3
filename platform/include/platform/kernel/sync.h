// Synchronisation: events, mutexes and semaphores (unnamed, or named and shared with the user's
// other processes through the runtime folder), critical sections, interlocked operations and
// thread-local storage slots. Every function may be called from any thread.
#pragma once

#include <pthread.h>

#include "platform/base.h"
#include "platform/kernel/object.h"

#define SYNCHRONIZE 0x00100000u
#define STANDARD_RIGHTS_REQUIRED 0x000F0000u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u

// Named objects: a "Global\" or "Local\" prefix names the same per-user namespace. Create* on
// an existing name opens it and sets ERROR_ALREADY_EXISTS (ERROR_SUCCESS otherwise); a name
// held by an object of another kind gives ERROR_INVALID_HANDLE. An object lives while any
// process holds a handle to it, and its files are owner-only.
TW_PLATFORM_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
TW_PLATFORM_API HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
TW_PLATFORM_API HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);

// A mutex is recursive for its owner thread; a mutex whose owner thread or process ended while
// owning it is acquired with WAIT_ABANDONED.
TW_PLATFORM_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
TW_PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
TW_PLATFORM_API HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
TW_PLATFORM_API HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
TW_PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);

TW_PLATFORM_API HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                                        LPCWSTR name);
TW_PLATFORM_API HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name);
TW_PLATFORM_API BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// --- critical sections: recursive, process-local ---
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  DWORD OwningThread;
  LONG RecursionCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
TW_PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
TW_PLATFORM_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
TW_PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
TW_PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
TW_PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
TW_PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

// --- interlocked operations: full barriers, answering the values Windows answers ---
inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;  // the initial value, whether or not the exchange happened
}
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline void* InterlockedExchangePointer(void* volatile* target, void* value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// --- thread-local storage slots ---
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define TLS_MINIMUM_AVAILABLE 64
TW_PLATFORM_API DWORD TlsAlloc();
// Sets the last error to ERROR_SUCCESS, so that a null value can be told from a failure.
TW_PLATFORM_API LPVOID TlsGetValue(DWORD index);
TW_PLATFORM_API BOOL TlsSetValue(DWORD index, LPVOID value);
// Every thread's value of a freed slot reads null when the slot is handed out again.
TW_PLATFORM_API BOOL TlsFree(DWORD index);
