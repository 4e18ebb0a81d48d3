// The site-updates worker's task pool: at most a few worker threads that start below normal
// priority, without priority boost, pinned by an affinity mask, and stepped down or up one
// priority step at a time by the machine's CPU load; finished tasks come back to the UI thread
// through a hidden window, and a second queue runs tasks on the UI thread itself, one per tick.
// The pool is made, fed and destroyed on the UI thread; its workers are its own threads.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base.h"

class ISharedCpuUsage {
 public:
  virtual ~ISharedCpuUsage() = default;
  // Whether a sample exists; `percent` the last one, 0 before the first. Any thread.
  virtual bool GetValue(int& percent) = 0;
};

// Processor times in 100-ns units: idle and total (kernel, idle included, plus user).
struct TCpuTimes {
  ULONGLONG idle = 0;
  ULONGLONG total = 0;
};
using TCpuTimesReader = std::function<bool(TCpuTimes& times)>;

// Load from two successive readings, by GetSystemTimes unless another reader is given, or else
// by NtQuerySystemInformation's idle and current times. The first reading gives 0.
class TCpuUsage {
 public:
  explicit TCpuUsage(TCpuTimesReader reader = nullptr);
  int GetValue();

 private:
  TCpuTimesReader reader_;
  ULONGLONG oldIdleTime_ = 0;
  ULONGLONG oldSystemTime_ = 0;
  BYTE numOfProcessors_ = 1;
};

// Samples a TCpuUsage every second on the UI thread's timer. `Sample` takes one at once.
class TSharedCpuUsageImpl final : public ISharedCpuUsage {
 public:
  explicit TSharedCpuUsageImpl(TCpuTimesReader reader = nullptr, bool timed = true);
  ~TSharedCpuUsageImpl() override;
  bool GetValue(int& percent) override;
  void Sample();

 private:
  class Timer;
  std::mutex lock_;
  TCpuUsage cpuUsage_;   // under lock_
  int value_ = 0;        // under lock_
  bool ready_ = false;   // under lock_
  std::unique_ptr<Timer> timer_;
};

class IThreadPriorityAdjuster {
 public:
  virtual ~IThreadPriorityAdjuster() = default;
  // One step for the calling worker thread.
  virtual void Adjust() = 0;
};

// The seven steps idle to time-critical as 0..6.
int ThreadPriorityOfStep(int step);
int StepOfThreadPriority(int priority);

class TThreadTask {
 public:
  using TTaskDone = std::function<void(TThreadTask& task, bool success)>;
  virtual ~TThreadTask() = default;
  // The work, on a worker (or, for main-thread tasks, on the UI thread); true is success.
  virtual bool ExecuteTask() = 0;
  // Any thread; long tasks poll Canceled.
  virtual void Cancel() { canceled_ = true; }
  bool Canceled() const { return canceled_; }
  // One step of the running worker's priority adjuster; nothing on the UI thread.
  void AdjustPriority();

  TTaskDone OnTaskDone;
  std::unique_ptr<TThreadTask> NextTask;  // run by the same worker right after this one

  // The running worker's adjuster, set by the pool around ExecuteTask.
  void SetPriorityAdjuster(IThreadPriorityAdjuster* adjuster) { priorityAdjuster_ = adjuster; }

 private:
  friend class TTaskThreadMgr;
  std::atomic<bool> canceled_{false};
  std::atomic<IThreadPriorityAdjuster*> priorityAdjuster_{nullptr};
  DWORD uiThreadId_ = 0;
};

class TTaskThreadMgr {
 public:
  // Priorities as steps 0..6; thresholds in percent. `cpuUsage` replaces the pool's own
  // sampler (tests), which is otherwise made here.
  TTaskThreadMgr(int threadCount, int initialPriority, int lowCpuThreshold, int highCpuThreshold, int minPriority,
                 int maxPriority, std::shared_ptr<ISharedCpuUsage> cpuUsage = nullptr);
  // Cancels running tasks and waits for their workers (at most a minute); waiting tasks are
  // freed without completion, and no completion is called from here on.
  ~TTaskThreadMgr();
  TTaskThreadMgr(const TTaskThreadMgr&) = delete;
  TTaskThreadMgr& operator=(const TTaskThreadMgr&) = delete;

  void AddTask(std::unique_ptr<TThreadTask> task);
  void AddTaskToHead(std::unique_ptr<TThreadTask> task);
  void AddMainThreadTask(std::unique_ptr<TThreadTask> task);
  // Worker tasks waiting, running ones not counted. Any thread.
  int TaskCount() const;
  // Workers running now. Any thread.
  int ThreadCount() const;
  void SetThreadAffinityMask(DWORD_PTR mask) { affinityMask_ = mask; }

  struct Shared;

 private:
  void EnsureThread();

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<ISharedCpuUsage> cpuUsage_;
  int threadCount_;
  int initialPriority_;
  int lowCpuThreshold_, highCpuThreshold_, minPriority_, maxPriority_;
  std::atomic<DWORD_PTR> affinityMask_{0};
};
