// Events, mutexes and semaphores. Each keeps its state in a SyncState block guarded by a robust
// mutex: inside the named object's shared file for named objects, on the heap otherwise, so
// that both kinds share one code path. A named object's block also holds a change counter that
// every signal or release bumps with a shared futex wake, so that waiters in any process sleep
// until something changes. A mutex owned by another thread is still re-checked now and then,
// because an owner that ends without releasing it wakes nobody.
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <mutex>
#include <vector>

#include "kernel/NamedObject.h"
#include "platform/kernel/sync.h"
#include "platform/utf16.h"

namespace tw::kernel {
namespace {

struct SyncState {
  pthread_mutex_t lock;
  // event
  std::int32_t manualReset;
  std::int32_t signaled;
  // mutex
  std::int32_t ownerPid;
  std::int32_t ownerTid;
  std::uint64_t ownerStart;
  std::int32_t recursion;
  // semaphore
  std::int32_t count;
  std::int32_t maximum;
  // Bumped after every change that may satisfy a wait; the futex word waiters sleep on.
  ChangeWords changes;
};
static_assert(kNamedStateOffset + sizeof(SyncState) <= 4096);

// How often a wait re-checks that a mutex's owner is still alive: a dead owner cannot signal,
// and a normal release wakes the wait at once anyway.
constexpr DWORD kOwnerRecheckMillis = 50;

std::uint64_t OwnStartTime() {
  static const std::uint64_t start = ProcessStartTime(::getpid()).value_or(0);
  return start;
}

class SyncObject final : public WaitableObject {
 public:
  SyncObject(NamedKind kind, std::unique_ptr<NamedFile> file)
      : kind_(kind), file_(std::move(file)), state_(static_cast<SyncState*>(file_->state())) {}
  explicit SyncObject(NamedKind kind) : kind_(kind), local_(std::make_unique<SyncState>()), state_(local_.get()) {}
  ~SyncObject() override {
    if (local_) ::pthread_mutex_destroy(&local_->lock);
  }

  NamedKind kind() const { return kind_; }
  SyncState* state() { return state_; }

  bool IsSignaledFor(DWORD threadId) override {
    RobustLock lock(&state_->lock);
    return SignaledLocked(threadId);
  }
  bool Acquire(DWORD threadId) override {
    bool abandoned = false;
    RobustLock lock(&state_->lock);
    TakeLocked(threadId, &abandoned);
    return abandoned;
  }
  bool TryAcquire(DWORD threadId, bool* abandoned) override {
    RobustLock lock(&state_->lock);
    *abandoned = false;
    if (!SignaledLocked(threadId)) return false;
    TakeLocked(threadId, abandoned);
    return true;
  }
  void Relinquish(DWORD threadId) override {
    {
      RobustLock lock(&state_->lock);
      switch (kind_) {
        case NamedKind::kEvent: state_->signaled = 1; break;
        case NamedKind::kSemaphore: ++state_->count; break;
        case NamedKind::kMutex:
          if (--state_->recursion <= 0) ClearOwner();
          break;
        default: break;
      }
    }
    // Another process may have looked while the wait held it, and gone to sleep. This
    // process's waiters look only under WaitLock(), which the caller holds, so they never saw
    // the object taken.
    if (file_) PublishChange(&state_->changes);
  }
  std::uint32_t* ChangeCounter() override { return file_ ? &state_->changes.changes : nullptr; }
  DWORD RecheckMillis(DWORD threadId) override {
    if (kind_ != NamedKind::kMutex) return INFINITE;
    RobustLock lock(&state_->lock);
    return state_->ownerTid != 0 && !OwnedBy(threadId) ? kOwnerRecheckMillis : INFINITE;
  }
  // Wakes the waits that the change just made may satisfy. Call without WaitLock() or the
  // state's lock held.
  void Changed() {
    if (file_)
      PublishChange(&state_->changes);  // reaches this process's waiters as well
    else
      WakeWaiters();
  }

 private:
  bool OwnedBy(DWORD threadId) const {
    return state_->ownerTid == static_cast<std::int32_t>(threadId) && state_->ownerPid == ::getpid();
  }
  void ClearOwner() {
    state_->ownerPid = 0;
    state_->ownerTid = 0;
    state_->ownerStart = 0;
    state_->recursion = 0;
  }
  bool OwnerGone() const {
    return state_->ownerTid != 0 && !ThreadAlive(state_->ownerPid, state_->ownerTid, state_->ownerStart);
  }
  bool SignaledLocked(DWORD threadId) {
    switch (kind_) {
      case NamedKind::kEvent: return state_->signaled != 0;
      case NamedKind::kSemaphore: return state_->count > 0;
      case NamedKind::kMutex: return state_->ownerTid == 0 || OwnedBy(threadId) || OwnerGone();
      default: return false;
    }
  }
  void TakeLocked(DWORD threadId, bool* abandoned) {
    switch (kind_) {
      case NamedKind::kEvent:
        if (!state_->manualReset) state_->signaled = 0;
        break;
      case NamedKind::kSemaphore:
        if (state_->count > 0) --state_->count;
        break;
      case NamedKind::kMutex:
        if (OwnedBy(threadId)) {
          ++state_->recursion;
          break;
        }
        *abandoned = state_->ownerTid != 0;  // only a dead owner lets another thread in
        state_->ownerPid = ::getpid();
        state_->ownerTid = static_cast<std::int32_t>(threadId);
        state_->ownerStart = OwnStartTime();
        state_->recursion = 1;
        break;
      default: break;
    }
  }

  const NamedKind kind_;
  std::unique_ptr<NamedFile> file_;
  std::unique_ptr<SyncState> local_;
  SyncState* state_;
};

void InitState(void* raw, NamedKind kind, std::int32_t a, std::int32_t b) {
  auto* state = new (raw) SyncState{};
  InitRobustMutex(&state->lock, true);
  switch (kind) {
    case NamedKind::kEvent:
      state->manualReset = a;
      state->signaled = b;
      break;
    case NamedKind::kSemaphore:
      state->count = a;
      state->maximum = b;
      break;
    default: break;
  }
}

// Create (or, with `create` false, open) a sync object. `a`/`b` are the initial state of a new
// object: manual-reset and signalled for events, count and maximum for semaphores.
HANDLE MakeSyncObject(NamedKind kind, std::u16string_view name, bool create, std::int32_t a, std::int32_t b,
                      bool takeOwnership) {
  std::shared_ptr<SyncObject> object;
  bool existed = false;
  if (name.empty()) {
    if (!create) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    object = std::make_shared<SyncObject>(kind);
    InitState(object->state(), kind, a, b);
  } else {
    DWORD error = ERROR_SUCCESS;
    auto file = NamedFile::Open(
        name, kind, create, 0, [&](void* state) { InitState(state, kind, a, b); }, &error, &existed);
    if (!file) {
      SetLastError(error);
      return nullptr;
    }
    object = std::make_shared<SyncObject>(kind, std::move(file));
  }
  if (takeOwnership && !existed) object->Acquire(GetCurrentThreadId());
  HANDLE handle = InsertHandle(object);
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

std::shared_ptr<SyncObject> LookupSync(HANDLE handle, NamedKind kind) {
  auto object = LookupHandleAs<SyncObject>(handle);
  if (!object || object->kind() != kind) return nullptr;
  return object;
}

std::u16string WideName(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

}  // namespace

HANDLE CreateNamedEvent(bool manualReset, bool initialState, std::u16string_view name) {
  return MakeSyncObject(NamedKind::kEvent, name, true, manualReset, initialState, false);
}

bool SetNamedEventState(HANDLE handle, bool signaled) {
  auto object = LookupSync(handle, NamedKind::kEvent);
  if (!object) return false;
  {
    RobustLock lock(&object->state()->lock);
    object->state()->signaled = signaled ? 1 : 0;
  }
  if (signaled) object->Changed();
  return true;
}

}  // namespace tw::kernel

using namespace tw::kernel;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
  const std::u16string wide = NameFromAnsi(name);
  return CreateEventW(attributes, manualReset, initialState, wide.empty() ? nullptr : wide.c_str());
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeSyncObject(NamedKind::kEvent, name, false, 0, 0, false);
}

HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name) {
  const std::u16string wide = NameFromAnsi(name);
  return OpenEventW(access, inherit, name ? wide.c_str() : nullptr);
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  return MakeSyncObject(NamedKind::kMutex, WideName(name), true, 0, 0, initialOwner != FALSE);
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name) {
  const std::u16string wide = NameFromAnsi(name);
  return CreateMutexW(attributes, initialOwner, wide.empty() ? nullptr : wide.c_str());
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeSyncObject(NamedKind::kMutex, name, false, 0, 0, false);
}

HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name) {
  const std::u16string wide = NameFromAnsi(name);
  return OpenMutexW(access, inherit, name ? wide.c_str() : nullptr);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = LookupSync(mutex, NamedKind::kMutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool released = false;
  {
    SyncState* state = object->state();
    RobustLock lock(&state->lock);
    if (state->ownerTid != static_cast<std::int32_t>(GetCurrentThreadId()) || state->ownerPid != ::getpid()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--state->recursion <= 0) {
      state->ownerPid = 0;
      state->ownerTid = 0;
      state->ownerStart = 0;
      state->recursion = 0;
      released = true;
    }
  }
  if (released) object->Changed();
  return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeSyncObject(NamedKind::kSemaphore, WideName(name), true, initialCount, maximumCount, false);
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeSyncObject(NamedKind::kSemaphore, name, false, 0, 0, false);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  auto object = LookupSync(semaphore, NamedKind::kSemaphore);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    SyncState* state = object->state();
    RobustLock lock(&state->lock);
    if (static_cast<long long>(state->count) + releaseCount > state->maximum) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (previousCount) *previousCount = state->count;
    state->count += releaseCount;
  }
  object->Changed();
  return TRUE;
}

// --- critical sections ---

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  pthread_mutexattr_t attr;
  ::pthread_mutexattr_init(&attr);
  ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  ::pthread_mutex_init(&section->mutex, &attr);
  ::pthread_mutexattr_destroy(&attr);
  section->OwningThread = 0;
  section->RecursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  ::pthread_mutex_lock(&section->mutex);
  section->OwningThread = GetCurrentThreadId();
  ++section->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (!section || ::pthread_mutex_trylock(&section->mutex) != 0) return FALSE;
  section->OwningThread = GetCurrentThreadId();
  ++section->RecursionCount;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // Leaving a section this thread does not hold would corrupt the count for its owner.
  if (!section || section->OwningThread != GetCurrentThreadId() || section->RecursionCount <= 0) return;
  if (--section->RecursionCount == 0) section->OwningThread = 0;
  ::pthread_mutex_unlock(&section->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (section) ::pthread_mutex_destroy(&section->mutex);
}

// --- thread-local storage ---
namespace {

constexpr DWORD kTlsSlots = 1088;

struct TlsSlotTable {
  std::mutex lock;
  std::array<std::atomic<bool>, kTlsSlots> used{};
  // Bumped at every free, so that values stored under an earlier owner of a slot read null.
  std::array<std::atomic<std::uint32_t>, kTlsSlots> generation{};
};

TlsSlotTable& Slots() {
  static TlsSlotTable* table = new TlsSlotTable;
  return *table;
}

struct TlsValue {
  std::uint32_t generation;
  void* value;
};
thread_local std::array<TlsValue, kTlsSlots> t_tlsValues{};

// Like Windows, only the range is checked: a freed slot reads null.
bool SlotInRange(DWORD index) { return index < kTlsSlots; }

}  // namespace

DWORD TlsAlloc() {
  TlsSlotTable& t = Slots();
  std::lock_guard<std::mutex> guard(t.lock);
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    if (!t.used[i]) {
      ++t.generation[i];  // values stored into the free slot do not carry over
      t.used[i] = true;
      return i;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return TLS_OUT_OF_INDEXES;
}

LPVOID TlsGetValue(DWORD index) {
  if (!SlotInRange(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  const TlsValue& v = t_tlsValues[index];
  return v.generation == Slots().generation[index].load() ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (!SlotInRange(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_tlsValues[index] = TlsValue{Slots().generation[index].load(), value};
  return TRUE;
}

BOOL TlsFree(DWORD index) {
  TlsSlotTable& t = Slots();
  std::lock_guard<std::mutex> guard(t.lock);
  if (index >= kTlsSlots || !t.used[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ++t.generation[index];
  t.used[index] = false;
  return TRUE;
}
