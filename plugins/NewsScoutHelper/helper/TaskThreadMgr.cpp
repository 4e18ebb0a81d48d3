#include "helper/TaskThreadMgr.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/ThreadTimer.h"
#include "framework/UtilityWindow.h"
#include "platform/com/apartment.h"
#include "platform/kernel/process.h"
#include "platform/kernel/system.h"
#include "platform/kernel/thread.h"
#include "platform/user.h"

namespace {

constexpr UINT kTaskDoneMessage = 0x83FE;
constexpr UINT_PTR kMainThreadTimerId = 1;
constexpr int kPriorities[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
                               THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                               THREAD_PRIORITY_TIME_CRITICAL};

bool ReadSystemTimes(TCpuTimes& times) {
  FILETIME idle{}, kernel{}, user{};
  if (!GetSystemTimes(&idle, &kernel, &user)) return false;
  times.idle = ULONGLONG(tw::FileTimeToInt64(idle));
  times.total = ULONGLONG(tw::FileTimeToInt64(kernel)) + ULONGLONG(tw::FileTimeToInt64(user));
  return true;
}

// Runs the task and its follow-ups; an exception is a failure.
bool Execute(TThreadTask& task) {
  try {
    return task.ExecuteTask();
  } catch (...) {
    return false;
  }
}

}  // namespace

int ThreadPriorityOfStep(int step) { return kPriorities[step < 0 ? 0 : step > 6 ? 6 : step]; }

int StepOfThreadPriority(int priority) {
  for (int step = 0; step < 7; ++step)
    if (kPriorities[step] == priority) return step;
  return 3;
}

// --- CPU load ---

TCpuUsage::TCpuUsage(TCpuTimesReader reader) : reader_(std::move(reader)) {
  unsigned char basic[44] = {};
  if (NtQuerySystemInformation(SystemBasicInformation, basic, sizeof basic, nullptr) == STATUS_SUCCESS && basic[40])
    numOfProcessors_ = basic[40];
}

int TCpuUsage::GetValue() {
  TCpuTimes now;
  if (reader_ ? reader_(now) : ReadSystemTimes(now)) {
    int usage = 0;
    if (oldSystemTime_ != 0 && now.total > oldSystemTime_) {
      const double total = double(now.total - oldSystemTime_);
      const double idle = now.idle >= oldIdleTime_ ? double(now.idle - oldIdleTime_) : 0;
      usage = int((total - idle) / total * 100);
    }
    oldIdleTime_ = now.idle;
    oldSystemTime_ = now.total;
    return usage < 0 ? 0 : usage > 100 ? 100 : usage;
  }
  // Without GetSystemTimes: idle time against the time of day.
  unsigned char performance[312] = {}, timeOfDay[32] = {};
  if (NtQuerySystemInformation(SystemTimeOfDayInformation, timeOfDay, sizeof timeOfDay, nullptr) != STATUS_SUCCESS ||
      NtQuerySystemInformation(SystemPerformanceInformation, performance, sizeof performance, nullptr) != STATUS_SUCCESS)
    return 0;
  ULONGLONG idle = 0, current = 0;
  std::memcpy(&idle, performance, sizeof idle);
  std::memcpy(&current, timeOfDay + 8, sizeof current);
  int usage = 0;
  if (oldIdleTime_ != 0 && current > oldSystemTime_)
    usage = int(100 - double(idle - oldIdleTime_) / double(current - oldSystemTime_) * 100 / numOfProcessors_);
  oldIdleTime_ = idle;
  oldSystemTime_ = current;
  return usage < 0 ? 0 : usage > 100 ? 100 : usage;
}

class TSharedCpuUsageImpl::Timer {
 public:
  explicit Timer(TSharedCpuUsageImpl& owner) {
    timer_.SetInterval(1000);
    timer_.SetOnTimer([&owner](TThreadTimer& timer) {
      timer.SetEnabled(false);
      owner.Sample();
      timer.SetEnabled(true);
    });
    timer_.SetEnabled(true);
  }

 private:
  TThreadTimer timer_;
};

TSharedCpuUsageImpl::TSharedCpuUsageImpl(TCpuTimesReader reader, bool timed) : cpuUsage_(std::move(reader)) {
  cpuUsage_.GetValue();  // the base of the first sample
  if (timed) timer_ = std::make_unique<Timer>(*this);
}

TSharedCpuUsageImpl::~TSharedCpuUsageImpl() = default;

bool TSharedCpuUsageImpl::GetValue(int& percent) {
  std::lock_guard<std::mutex> guard(lock_);
  percent = value_;
  return ready_;
}

void TSharedCpuUsageImpl::Sample() {
  std::lock_guard<std::mutex> guard(lock_);
  value_ = cpuUsage_.GetValue();
  ready_ = true;
}

// --- workers ---

namespace {

class TThreadPriorityAdjusterImpl final : public IThreadPriorityAdjuster {
 public:
  TThreadPriorityAdjusterImpl(std::shared_ptr<ISharedCpuUsage> cpu, int low, int high, int minPriority, int maxPriority)
      : cpu_(std::move(cpu)), low_(low), high_(high), min_(minPriority), max_(maxPriority) {}

  void Adjust() override {
    int usage = 0;
    if (!cpu_ || !cpu_->GetValue(usage)) return;
    const int old = StepOfThreadPriority(GetThreadPriority(GetCurrentThread()));
    int p = old;
    if (usage > high_) {
      Sleep(1);
      if (p > min_) --p;
    } else if (usage < low_ && p < max_) {
      ++p;
    }
    if (p != old) SetThreadPriority(GetCurrentThread(), ThreadPriorityOfStep(p));
  }

 private:
  std::shared_ptr<ISharedCpuUsage> cpu_;
  int low_, high_, min_, max_;
};

struct TTaskThread {
  std::mutex lock;
  TThreadTask* currentTask = nullptr;  // under lock
  std::atomic<bool> canceled{false};
  // Found the queue empty and is on its way out; under the pool's list lock.
  bool leaving = false;

  void Cancel() {
    canceled = true;
    std::lock_guard<std::mutex> guard(lock);
    if (currentTask) currentTask->Cancel();
  }
};

}  // namespace

struct TTaskThreadMgr::Shared final : TUtilityWindowHandler {
  mutable std::mutex queueLock;
  std::deque<std::unique_ptr<TThreadTask>> tasks;  // under queueLock
  mutable std::mutex listLock;
  std::vector<std::shared_ptr<TTaskThread>> threads;  // under listLock
  std::condition_variable threadsGone;                // with listLock
  // The workers started and not yet joined, each with its entry: one that has left `threads`
  // has only its return ahead and is joined at the next start or when the pool goes, so that
  // none is still on its way out when the process ends (a thread ending under the exit's leak
  // check crashed it). Under listLock.
  std::vector<std::pair<std::shared_ptr<TTaskThread>, std::thread>> started;
  std::deque<std::unique_ptr<TThreadTask>> mainThreadTasks;  // UI thread
  HWND window = nullptr;
  std::atomic<bool> destroying{false};

  std::unique_ptr<TThreadTask> Pop() {
    std::lock_guard<std::mutex> guard(queueLock);
    if (tasks.empty()) return nullptr;
    auto task = std::move(tasks.front());
    tasks.pop_front();
    return task;
  }

  void RunMainThreadTask() {
    KillTimer(window, kMainThreadTimerId);
    if (mainThreadTasks.empty()) return;
    std::unique_ptr<TThreadTask> task = std::move(mainThreadTasks.front());
    mainThreadTasks.pop_front();
    const bool success = Execute(*task);
    if (task->OnTaskDone && !destroying) task->OnTaskDone(*task, success);
    task.reset();
    if (!mainThreadTasks.empty() && !destroying) SetTimer(window, kMainThreadTimerId, 1, nullptr);
  }

  LRESULT HandleUtilityMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kTaskDoneMessage) {
      std::unique_ptr<TThreadTask> task(reinterpret_cast<TThreadTask*>(wParam));
      if (task && task->OnTaskDone && !destroying) task->OnTaskDone(*task, lParam == 1);
      return 0;
    }
    if (message == WM_TIMER && wParam == kMainThreadTimerId) {
      RunMainThreadTask();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

namespace {

struct TWorkerSettings {
  int initialPriority;
  DWORD_PTR affinityMask;
  std::shared_ptr<IThreadPriorityAdjuster> adjuster;
};

void RunWorker(const std::shared_ptr<TTaskThreadMgr::Shared>& shared, const std::shared_ptr<TTaskThread>& self,
               const TWorkerSettings& settings) {
  SetThreadPriority(GetCurrentThread(), ThreadPriorityOfStep(settings.initialPriority));
  DWORD_PTR processMask = 0, systemMask = 0;
  if (settings.affinityMask && GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) &&
      std::popcount(static_cast<unsigned long long>(systemMask)) > 1) {
    const DWORD_PTR mask = settings.affinityMask & processMask & systemMask;
    if (mask) SetThreadAffinityMask(GetCurrentThread(), mask);
  }
  SetThreadPriorityBoost(GetCurrentThread(), TRUE);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  while (!self->canceled) {
    settings.adjuster->Adjust();
    if (self->canceled) break;
    std::unique_ptr<TThreadTask> task = shared->Pop();
    if (!task) {
      // Leaving is decided under the list lock, which AddTask's EnsureThread takes after its
      // push: a task pushed meanwhile is either seen here or finds this worker leaving, counts
      // it out and starts another. The worker leaves the list only after COM's tear-down; still
      // counted until then, it would keep a task pushed in that moment queued for good.
      std::unique_lock<std::mutex> guard(shared->listLock);
      {
        std::lock_guard<std::mutex> queue(shared->queueLock);
        if (!shared->tasks.empty()) continue;
      }
      self->leaving = true;
      break;
    }
    bool success = false;
    for (TThreadTask* step = task.get(); step; step = step->NextTask.get()) {
      {
        std::lock_guard<std::mutex> guard(self->lock);
        self->currentTask = step;
      }
      if (self->canceled) step->Cancel();
      step->SetPriorityAdjuster(settings.adjuster.get());
      success = Execute(*step);
      step->SetPriorityAdjuster(nullptr);
      std::lock_guard<std::mutex> guard(self->lock);
      self->currentTask = nullptr;
    }
    if (self->canceled || shared->destroying) break;  // the task is freed without completion
    TThreadTask* done = task.release();
    if (!PostMessageW(shared->window, kTaskDoneMessage, reinterpret_cast<WPARAM>(done), success ? 1 : 0)) delete done;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  std::lock_guard<std::mutex> guard(shared->listLock);
  std::erase(shared->threads, self);
  shared->threadsGone.notify_all();
}

}  // namespace

void TThreadTask::AdjustPriority() {
  IThreadPriorityAdjuster* adjuster = priorityAdjuster_;
  if (adjuster && GetCurrentThreadId() != uiThreadId_) adjuster->Adjust();
}

TTaskThreadMgr::TTaskThreadMgr(int threadCount, int initialPriority, int lowCpuThreshold, int highCpuThreshold,
                               int minPriority, int maxPriority, std::shared_ptr<ISharedCpuUsage> cpuUsage)
    : shared_(std::make_shared<Shared>()),
      cpuUsage_(cpuUsage ? std::move(cpuUsage) : std::make_shared<TSharedCpuUsageImpl>()),
      threadCount_(threadCount),
      initialPriority_(initialPriority),
      lowCpuThreshold_(lowCpuThreshold),
      highCpuThreshold_(highCpuThreshold),
      minPriority_(minPriority),
      maxPriority_(maxPriority) {
  shared_->window = AllocateUtilityWindow(kUtilityWindowClass, shared_.get());
}

TTaskThreadMgr::~TTaskThreadMgr() {
  KillTimer(shared_->window, kMainThreadTimerId);
  shared_->destroying = true;
  {
    std::lock_guard<std::mutex> guard(shared_->listLock);
    for (const auto& thread : shared_->threads) thread->Cancel();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool allLeft = false;
  while (!allLeft && std::chrono::steady_clock::now() < deadline) {
    std::unique_lock<std::mutex> guard(shared_->listLock);
    allLeft = shared_->threadsGone.wait_for(guard, std::chrono::milliseconds(10), [this] { return shared_->threads.empty(); });
    if (allLeft) break;
    guard.unlock();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  std::vector<std::pair<std::shared_ptr<TTaskThread>, std::thread>> started;
  {
    std::lock_guard<std::mutex> guard(shared_->listLock);
    started.swap(shared_->started);
  }
  // One still working past the deadline is let go: it holds the pool's shared state itself.
  for (auto& [entry, worker] : started) {
    if (allLeft) worker.join();
    else worker.detach();
  }
  // Finished tasks still on their way are freed without completion.
  MSG msg;
  while (PeekMessageW(&msg, shared_->window, kTaskDoneMessage, kTaskDoneMessage, PM_REMOVE))
    delete reinterpret_cast<TThreadTask*>(msg.wParam);
  DeallocateUtilityWindow(shared_->window);
  std::lock_guard<std::mutex> guard(shared_->queueLock);
  shared_->tasks.clear();
  shared_->mainThreadTasks.clear();
}

void TTaskThreadMgr::AddTask(std::unique_ptr<TThreadTask> task) {
  task->uiThreadId_ = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> guard(shared_->queueLock);
    shared_->tasks.push_back(std::move(task));
  }
  EnsureThread();
}

void TTaskThreadMgr::AddTaskToHead(std::unique_ptr<TThreadTask> task) {
  task->uiThreadId_ = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> guard(shared_->queueLock);
    shared_->tasks.push_front(std::move(task));
  }
  EnsureThread();
}

void TTaskThreadMgr::AddMainThreadTask(std::unique_ptr<TThreadTask> task) {
  task->uiThreadId_ = GetCurrentThreadId();
  shared_->mainThreadTasks.push_back(std::move(task));
  SetTimer(shared_->window, kMainThreadTimerId, 1, nullptr);
}

int TTaskThreadMgr::TaskCount() const {
  std::lock_guard<std::mutex> guard(shared_->queueLock);
  return int(shared_->tasks.size());
}

int TTaskThreadMgr::ThreadCount() const {
  std::lock_guard<std::mutex> guard(shared_->listLock);
  return int(shared_->threads.size());
}

void TTaskThreadMgr::EnsureThread() {
  std::lock_guard<std::mutex> guard(shared_->listLock);
  const auto working = std::count_if(shared_->threads.begin(), shared_->threads.end(), [](const auto& t) { return !t->leaving; });
  if (int(working) >= threadCount_) return;
  auto self = std::make_shared<TTaskThread>();
  shared_->threads.push_back(self);
  TWorkerSettings settings{initialPriority_, affinityMask_,
                           std::make_shared<TThreadPriorityAdjusterImpl>(cpuUsage_, lowCpuThreshold_, highCpuThreshold_,
                                                                         minPriority_, maxPriority_)};
  // Workers that have left (they take the list lock no more) are joined first.
  std::erase_if(shared_->started, [&](auto& started) {
    if (std::find(shared_->threads.begin(), shared_->threads.end(), started.first) != shared_->threads.end()) return false;
    started.second.join();
    return true;
  });
  shared_->started.emplace_back(self, std::thread([shared = shared_, self, settings] { RunWorker(shared, self, settings); }));
}
