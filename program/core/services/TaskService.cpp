#include "TaskService.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "core_library/ValueObjects.h"
#include "platform/kernel/module.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

namespace {

std::atomic<TaskService*> g_service{nullptr};
std::atomic<UINT> g_taskMessage{0};

// The tick as a 64-bit count: it does not wrap after 49.7 days as the 32-bit tick does.
std::uint64_t Now() { return GetTickCount64(); }

// Runs a task and keeps whatever it throws from leaving the window procedure or the worker.
void ExecuteGuarded(YzITask* task) {
  try {
    task->Execute();
  } catch (...) {
  }
}

}  // namespace

// Six threads taking jobs by priority (higher first; equal priorities in the order they came).
// The destructor lets every pending and running job finish, then joins the threads. A job may
// drop the last reference to the service, so the destructor can run on a worker: that worker
// is left to end by itself, and the pool's state lives as long as any worker needs it.
class TaskWorkerPool {
 public:
  static constexpr int kThreads = 6;

  TaskWorkerPool() : state_(std::make_shared<State>()) {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([state = state_] { Work(*state); });
    // Each worker has its message queue before the service goes on.
    std::unique_lock<std::mutex> lock(state_->lock);
    state_->ready.wait(lock, [this] { return state_->started == kThreads; });
  }
  ~TaskWorkerPool() { Join(); }

  // Lets every pending and running job finish, then ends the threads. A job still running may
  // schedule more: the pool takes them until its threads are gone, so the pool must stay
  // reachable until Join returns.
  void Join() {
    if (threads_.empty()) return;
    {
      std::lock_guard<std::mutex> guard(state_->lock);
      state_->stopping = true;
    }
    state_->wake.notify_all();
    const std::thread::id self = std::this_thread::get_id();
    for (std::thread& t : threads_) {
      if (t.get_id() == self)
        t.detach();
      else
        t.join();
    }
    threads_.clear();
  }

  void Schedule(unsigned priority, std::function<void()> job) {
    {
      std::lock_guard<std::mutex> guard(state_->lock);
      state_->jobs.push(Job{priority, state_->nextSequence++, std::move(job)});
    }
    state_->wake.notify_one();
  }

 private:
  struct Job {
    unsigned priority;
    std::uint64_t sequence;
    std::function<void()> run;
  };
  struct Later {
    bool operator()(const Job& a, const Job& b) const {
      if (a.priority != b.priority) return a.priority < b.priority;
      return a.sequence > b.sequence;
    }
  };
  struct State {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ready;
    std::priority_queue<Job, std::vector<Job>, Later> jobs;
    std::uint64_t nextSequence = 0;
    int started = 0;
    bool stopping = false;
  };

  static void Work(State& state) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    {
      std::lock_guard<std::mutex> guard(state.lock);
      ++state.started;
    }
    state.ready.notify_all();
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(state.lock);
        state.wake.wait(lock, [&state] { return state.stopping || !state.jobs.empty(); });
        if (state.jobs.empty()) return;  // stopping, and nothing is left to run
        job = std::move(const_cast<Job&>(state.jobs.top()));
        state.jobs.pop();
      }
      job.run();
      job.run = nullptr;  // the job's references go on this thread, before the next job
    }
  }

  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

struct TaskService::SendRecord {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool ran = false;
  bool taken = false;      // the UI thread has begun to run the task
  bool abandoned = false;  // the sender gave up before that
  ComPtr<YzITask> task;
};

ComPtr<TaskService> TaskService::Create() { return Make(); }

TaskService::TaskService() {
  g_taskMessage = RegisterWindowMessageW(kTaskMessageName);
  uiThreadId_ = GetCurrentThreadId();
  const std::u16string className = tw::WideFormat(u"msgw%X", uiThreadId_);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &TaskService::TaskWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);  // a class left from an earlier service of this thread is reused
  taskWindow_ = CreateWindowExW(0, className.c_str(), className.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  pool_ = std::make_unique<TaskWorkerPool>();
  g_service = this;
  timerId_ = SetTimer(nullptr, 0, 10, &TaskService::TimerProc);
}

TaskService::~TaskService() {
  if (timerId_) {
    KillTimer(nullptr, timerId_);
    timerId_ = 0;
  }
  TaskService* self = this;
  g_service.compare_exchange_strong(self, nullptr);
  if (IsWindow(taskWindow_)) DestroyWindow(taskWindow_);
  // Senders still waiting are released: their tasks will not run any more.
  {
    std::lock_guard<std::mutex> guard(sendLock_);
    for (auto& [id, record] : sends_) {
      std::lock_guard<std::mutex> recordGuard(record->lock);
      record->finished = true;
      record->done.notify_all();
    }
    sends_.clear();
  }
  // Background jobs still running may post more work while the pool winds down.
  pool_->Join();
  pool_.reset();
}

// --- the queue ---

void TaskService::AppendLocked(TaskEntry entry) {
  const std::uint64_t sequence = nextSequence_++;
  byDue_.emplace(entry.due, sequence);
  byName_[entry.name].insert(sequence);
  byTask_[entry.task.Get()].insert(sequence);
  queue_.emplace(sequence, std::move(entry));
}

TaskService::TaskEntry TaskService::EraseLocked(std::uint64_t sequence) {
  auto it = queue_.find(sequence);
  if (it == queue_.end()) return {};
  TaskEntry entry = std::move(it->second);
  byDue_.erase({entry.due, sequence});
  if (auto n = byName_.find(entry.name); n != byName_.end()) {
    n->second.erase(sequence);
    if (n->second.empty()) byName_.erase(n);
  }
  if (auto t = byTask_.find(entry.task.Get()); t != byTask_.end()) {
    t->second.erase(sequence);
    if (t->second.empty()) byTask_.erase(t);
  }
  queue_.erase(it);
  return entry;
}

void TaskService::SetDueLocked(std::uint64_t sequence, std::uint64_t due) {
  auto it = queue_.find(sequence);
  if (it == queue_.end()) return;
  byDue_.erase({it->second.due, sequence});
  it->second.due = due;
  byDue_.emplace(due, sequence);
}

void TaskService::CancelLocked(const std::u16string& name, std::vector<TaskEntry>& removed) {
  if (auto n = byName_.find(name); n != byName_.end()) {
    const std::set<std::uint64_t> sequences = n->second;
    for (std::uint64_t sequence : sequences) removed.push_back(EraseLocked(sequence));
  }
  auto [first, last] = running_.equal_range(name);
  for (auto it = first; it != last; ++it) removed.push_back(std::move(it->second.entry));
  running_.erase(first, last);
}

STDMETHODIMP TaskService::PostTask(YzITask* task, LPCWSTR name, UINT flags) {
  if (!task || !name) return E_INVALIDARG;
  if (flags == kYzTaskUiThread) {
    {
      std::lock_guard<std::mutex> guard(queueLock_);
      AppendLocked(TaskEntry{Now(), false, 0, ComPtr<YzITask>(task), name});
    }
    // One pass message at a time is enough: a pass not yet begun finds every entry appended
    // before it; the flag drops when the pass begins.
    if (!passPosted_.exchange(true) && !PostMessageW(taskWindow_, g_taskMessage, kTaskCodeRunDue, 0))
      passPosted_ = false;
    return S_OK;
  }
  if (flags == kYzTaskBackground || flags == kYzTaskBackgroundLow) {
    const unsigned priority = flags == kYzTaskBackground ? 10 : 5;
    std::lock_guard<std::mutex> guard(backgroundLock_);
    backgroundNames_.insert(name);
    ComPtr<YzITask> held(task);
    std::u16string taskName(name);
    pool_->Schedule(priority, [this, held, taskName] { RunBackgroundTask(held, taskName); });
    return S_OK;
  }
  return S_OK;  // unknown flags: nothing is done
}

STDMETHODIMP TaskService::PostDelayedTask(YzITask* task, LPCWSTR name, UINT delayMillis, bool repeat) {
  if (!task || !name) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(queueLock_);
  AppendLocked(TaskEntry{Now() + delayMillis, repeat, delayMillis, ComPtr<YzITask>(task), name});
  return S_OK;
}

STDMETHODIMP TaskService::CancelTask(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  // The tasks are released after the lock: a task's clean-up may post or cancel tasks itself.
  std::vector<TaskEntry> removed;
  std::lock_guard<std::mutex> guard(queueLock_);
  CancelLocked(name, removed);
  return S_OK;
}

STDMETHODIMP TaskService::CancelDelayedTask(LPCWSTR name) { return CancelTask(name); }

STDMETHODIMP TaskService::IsTaskPending(LPCWSTR name, bool* pending) {
  if (!name) return E_INVALIDARG;
  if (!pending) return E_POINTER;
  std::lock_guard<std::mutex> guard(queueLock_);
  *pending = byName_.count(name) != 0;
  return S_OK;
}

STDMETHODIMP TaskService::CancelBackgroundTask(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(backgroundLock_);
  backgroundNames_.erase(name);
  return S_OK;
}

void TaskService::RunBackgroundTask(const ComPtr<YzITask>& task, const std::u16string& name) {
  bool live;
  {
    std::lock_guard<std::mutex> guard(backgroundLock_);
    live = backgroundNames_.count(name) != 0;
  }
  if (live) ExecuteGuarded(task.Get());
}

// --- the UI thread ---

void TaskService::RunDuePass() {
  const std::uint64_t start = Now();
  for (;;) {
    ComPtr<YzITask> task;
    std::u16string name;
    std::uint64_t runToken = 0;
    {
      std::lock_guard<std::mutex> guard(queueLock_);
      if (byDue_.empty()) return;
      const auto [due, sequence] = *byDue_.begin();
      if (Now() < due) return;
      TaskEntry& entry = queue_.at(sequence);
      task = entry.task;
      name = entry.name;
      if (entry.repeat) {
        runToken = nextRunToken_++;
        running_.emplace(name, RunningEntry{entry, runToken});
      }
      EraseLocked(sequence);
    }

    ExecuteGuarded(task.Get());

    {
      std::lock_guard<std::mutex> guard(queueLock_);
      // The same task object queued again as a repeating task while it ran: its period starts now.
      if (auto t = byTask_.find(task.Get()); t != byTask_.end()) {
        const std::uint64_t sequence = *t->second.begin();
        const TaskEntry& again = queue_.at(sequence);
        if (again.repeat) SetDueLocked(sequence, Now() + again.interval);
      }
      // A repeating task goes back to the end of the queue unless its name was cancelled.
      if (runToken) {
        auto [first, last] = running_.equal_range(name);
        for (auto it = first; it != last; ++it) {
          if (it->second.token != runToken) continue;
          TaskEntry entry = std::move(it->second.entry);
          running_.erase(it);
          entry.due = Now() + entry.interval;
          AppendLocked(std::move(entry));
          break;
        }
      }
    }
    task.Reset();
    if (Now() > start + 10) return;
  }
}

STDMETHODIMP TaskService::SendTask(YzITask* task, DWORD threadId) {
  if (!task) return E_INVALIDARG;
  // Only the UI thread has a task window.
  if (threadId != uiThreadId_ || !IsWindow(taskWindow_)) return E_INVALIDARG;
  if (GetCurrentThreadId() == threadId) {
    // Sending to one's own thread would wait for itself: the task runs here and now.
    ExecuteGuarded(task);
    return S_OK;
  }
  auto record = std::make_shared<SendRecord>();
  record->task = ComPtr<YzITask>(task);
  std::uint64_t id;
  {
    std::lock_guard<std::mutex> guard(sendLock_);
    id = nextSendId_++;
    sends_.emplace(id, record);
  }
  const HWND window = taskWindow_;
  if (!PostMessageW(window, g_taskMessage, kTaskCodeRunSent, static_cast<LPARAM>(id))) {
    std::lock_guard<std::mutex> guard(sendLock_);
    sends_.erase(id);
    return E_FAIL;
  }
  // The sender touches only the record from here on: the service may go away while it waits.
  std::unique_lock<std::mutex> lock(record->lock);
  while (!record->done.wait_for(lock, std::chrono::milliseconds(500), [&] { return record->finished; })) {
    // The task window went away with the message still queued: the task will never run.
    if (!record->taken && !IsWindow(window)) {
      record->abandoned = true;
      return E_FAIL;
    }
  }
  return record->ran ? S_OK : E_FAIL;
}

void TaskService::RunSentTask(std::uint64_t recordId) {
  std::shared_ptr<SendRecord> record;
  {
    std::lock_guard<std::mutex> guard(sendLock_);
    auto it = sends_.find(recordId);
    if (it == sends_.end()) return;
    record = it->second;
    sends_.erase(it);
  }
  {
    std::lock_guard<std::mutex> guard(record->lock);
    if (record->abandoned) return;
    record->taken = true;
  }
  ExecuteGuarded(record->task.Get());
  std::lock_guard<std::mutex> guard(record->lock);
  record->ran = true;
  record->finished = true;
  record->done.notify_all();
}

LRESULT TaskService::TaskWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != g_taskMessage || message == 0) return DefWindowProcW(hwnd, message, wParam, lParam);
  TaskService* service = g_service;
  if (!service || service->taskWindow_ != hwnd) return 0;
  if (wParam == kTaskCodeRunSent) {
    service->RunSentTask(static_cast<std::uint64_t>(lParam));
  } else if (wParam == kTaskCodeRunDue) {
    service->passPosted_ = false;
    service->RunDuePass();
  }
  return 0;
}

void TaskService::TimerProc(HWND, UINT, UINT_PTR, DWORD) {
  TaskService* service = g_service;
  if (!service) return;
  bool any;
  {
    std::lock_guard<std::mutex> guard(service->queueLock_);
    any = !service->queue_.empty();
  }
  if (any) SendMessageW(service->taskWindow_, g_taskMessage, kTaskCodeRunDue, 0);
}
