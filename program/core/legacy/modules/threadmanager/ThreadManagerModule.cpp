#include "modules/threadmanager/ThreadManagerModule.h"

#include <new>

#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"

namespace {

constexpr IID kPoolId = __uuidof(YIThreadPool);

}  // namespace

struct WorkItem {
  std::weak_ptr<WorkerPoolState> pool;
  bool started = false;
  bool abandoned = false;  // its pool let it go while it ran
  HANDLE thread = nullptr;
  DWORD result = 0;
  void* context = nullptr;
  void* argument = nullptr;
  YIRunnable* runnable = nullptr;  // one reference, released on the UI thread
  YyxThreadPoolCallback callback = nullptr;
  DWORD spare = 0;
};

namespace {

void ScheduleRun(const std::shared_ptr<WorkerPoolState>& state);

void ReleaseRunnable(WorkItem* item) {
  if (item->runnable) item->runnable->Release();
  item->runnable = nullptr;
}

// On the UI thread, once per finished worker.
void Complete(void* argument) {
  auto* item = static_cast<WorkItem*>(argument);
  // The worker still releases the client it posted through after the post; wait for its end so
  // that it never holds the last reference of anything once its item is done here.
  if (item->thread) {
    WaitForSingleObject(item->thread, INFINITE);
    CloseHandle(item->thread);
  }
  item->thread = nullptr;
  std::shared_ptr<WorkerPoolState> state = item->pool.lock();
  if (item->abandoned || !state || state->destroyed) {
    ReleaseRunnable(item);
    delete item;
    return;
  }
  if (item->callback) item->callback(item->context, item->runnable, item->result);
  state->items.remove(item);
  ReleaseRunnable(item);
  delete item;
  ScheduleRun(state);
}

// On the worker thread: touches only its own item.
unsigned Work(void* argument) {
  auto* item = static_cast<WorkItem*>(argument);
  item->result = item->runnable->Run(item->argument);
  YyxThreadSafeFunction::ExecInMainThread(&Complete, item);
  return 0;
}

// On the UI thread: starts at most one item.
void Schedule(void* argument) {
  auto* run = static_cast<std::weak_ptr<WorkerPoolState>*>(argument);
  std::shared_ptr<WorkerPoolState> state = run->lock();
  delete run;
  if (!state || state->destroyed || state->items.empty()) return;
  int running = 0;
  for (WorkItem* item : state->items)
    if (item->started) ++running;
  if (running >= state->maxThreads) return;
  for (auto it = state->items.begin(); it != state->items.end(); ++it) {
    WorkItem* item = *it;
    if (item->started) continue;
    unsigned id = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Work, item, CREATE_SUSPENDED, &id));
    if (!thread) {
      state->items.erase(it);
      ReleaseRunnable(item);
      delete item;
      return;
    }
    item->thread = thread;
    item->started = true;
    ResumeThread(thread);
    return;
  }
}

void ScheduleRun(const std::shared_ptr<WorkerPoolState>& state) {
  auto* run = new (std::nothrow) std::weak_ptr<WorkerPoolState>(state);
  if (run) YyxThreadSafeFunction::ExecInMainThread(&Schedule, run);
}

}  // namespace

ThreadManagerModule::ThreadManagerModule()
    : LegacyModule(u"{C2851085-3766-45c6-B6E5-06434C260B5A}") {}

const IID* ThreadManagerModule::GetClassId(int) { return &kPoolId; }

bool ThreadManagerModule::CreateInstance(REFIID iid, void** object) {
  if (!object || iid != kPoolId) return false;
  tw::ComRef<WorkerThreadPool> pool = WorkerThreadPool::Make();
  if (!pool) return false;
  *object = static_cast<YIThreadPool*>(pool.Detach());
  return true;
}

WorkerThreadPool::WorkerThreadPool() : state_(std::make_shared<WorkerPoolState>()) {}

WorkerThreadPool::~WorkerThreadPool() {
  TerminateAll();
  state_->destroyed = true;
}

bool WorkerThreadPool::SetMaxThreads(int count) {
  state_->maxThreads = WORD(count);
  return true;
}

bool WorkerThreadPool::AddTask(void* context, void* argument, YIRunnable* runnable, YyxThreadPoolCallback callback,
                               DWORD spare) {
  auto* item = new (std::nothrow) WorkItem();
  if (!item) {
    if (runnable) runnable->Release();
    return true;
  }
  item->pool = state_;
  item->context = context;
  item->argument = argument;
  item->runnable = runnable;
  item->callback = callback;
  item->spare = spare;
  state_->items.push_back(item);
  ScheduleRun(state_);
  return true;
}

bool WorkerThreadPool::TerminateAll() {
  for (WorkItem* item : state_->items) {
    if (item->started) {
      // Its completion is queued or will be; it releases what the item holds.
      item->abandoned = true;
    } else {
      ReleaseRunnable(item);
      delete item;
    }
  }
  state_->items.clear();
  return true;
}
