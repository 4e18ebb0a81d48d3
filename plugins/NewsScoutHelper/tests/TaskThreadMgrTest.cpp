// The task pool: order, completion on the UI thread, the load-driven priority steps, hand-over
// to departing workers, and a shut-down that completes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "helper/TaskThreadMgr.h"
#include "platform/kernel/thread.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"

namespace {

using tw::testing::PumpUntil;

// Small tasks are queued on a TTaskThreadMgr, and the tests check where, when and in what order
// they run and complete. A pool test makes its ScopedPlatformRoot first, then the pool through
// MakePool, and pumps messages with PumpUntil, because completions arrive on the test's own
// thread. GatedTask keeps a worker busy at a Gate, RecordingTask notes its turn and LambdaTask
// runs whatever a test gives it. FakeCpu supplies the load, and its return value says whether
// there is a sample yet. The last test reads the load classes without a pool.
class FakeCpu final : public ISharedCpuUsage {
 public:
  bool GetValue(int& percent) override {
    percent = value;
    return ready;
  }
  // Atomic because the test's thread sets them while pool threads may be reading.
  std::atomic<int> value{0};
  std::atomic<bool> ready{false};
};

// A gate a task waits at until the test opens it or the task is cancelled.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  // The flag changes under the lock, so a task that has just found the gate shut cannot go to
  // sleep after the notification and miss it.
  void Open() {
    std::lock_guard<std::mutex> guard(lock);
    open = true;
    changed.notify_all();
  }
};

// Even ids succeed and odd ids fail, so the list of results also shows that each answer reached
// its own task's completion.
class RecordingTask : public TThreadTask {
 public:
  RecordingTask(int id, std::vector<int>& ran, std::mutex& lock) : id_(id), ran_(ran), lock_(lock) {}
  bool ExecuteTask() override {
    std::lock_guard<std::mutex> guard(lock_);
    ran_.push_back(id_);
    return id_ % 2 == 0;
  }

 private:
  int id_;
  std::vector<int>& ran_;
  std::mutex& lock_;
};

class GatedTask : public TThreadTask {
 public:
  GatedTask(Gate& gate, std::atomic<int>& freed, std::atomic<bool>& started)
      : gate_(gate), freed_(freed), started_(started) {}
  // Counts destroyed tasks, which shows that the pool freed a task even when it never ran.
  ~GatedTask() override { ++freed_; }
  bool ExecuteTask() override {
    // Set before the wait, so a test that sees it knows the worker is taken and later tasks stay
    // queued.
    started_ = true;
    std::unique_lock<std::mutex> guard(gate_.lock);
    gate_.changed.wait(guard, [this] { return gate_.open || Canceled(); });
    return true;
  }
  // The base call comes first, so that Canceled() is already true when the waiter wakes. Taking
  // the gate's lock before notifying closes the gap between the waiter's check and its sleep;
  // without it the wake-up could be lost and the worker would hang.
  void Cancel() override {
    TThreadTask::Cancel();
    std::lock_guard<std::mutex> guard(gate_.lock);
    gate_.changed.notify_all();
  }

 private:
  Gate& gate_;
  std::atomic<int>& freed_;
  std::atomic<bool>& started_;
};

// The work receives the task itself, so it can call members such as AdjustPriority from inside the
// run. Whatever the lambda captures by reference has to outlive the task.
class LambdaTask : public TThreadTask {
 public:
  explicit LambdaTask(std::function<bool(LambdaTask&)> work) : work_(std::move(work)) {}
  bool ExecuteTask() override { return work_(*this); }

 private:
  std::function<bool(LambdaTask&)> work_;
};

// The 10 and 30 are the load bounds the priority test relies on: 9 raises the priority, 20 keeps
// it and 31 lowers it.
std::unique_ptr<TTaskThreadMgr> MakePool(int threads, std::shared_ptr<FakeCpu> cpu) {
  return std::make_unique<TTaskThreadMgr>(threads, 2, 10, 30, 0, 3, std::move(cpu));
}

TEST(TaskPool, HeadTasksRunBeforeWaitingOnesAndCompleteOnTheUiThread) {
  tw::testing::ScopedPlatformRoot root;
  auto pool = MakePool(1, std::make_shared<FakeCpu>());
  Gate gate;
  std::atomic<int> freed{0};
  std::atomic<bool> started{false};
  std::vector<int> ran, done;
  std::vector<bool> results;
  std::mutex lock;
  const DWORD ui = GetCurrentThreadId();
  bool allOnUi = true;
  pool->AddTask(std::make_unique<GatedTask>(gate, freed, started));
  // Without this wait the gated task might still be queued when the head task arrives, and the
  // head task would then run first.
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
  for (int id : {1, 2}) {
    auto task = std::make_unique<RecordingTask>(id, ran, lock);
    // The id is captured by value because the loop variable is gone by the time the completion
    // runs.
    task->OnTaskDone = [&, id](TThreadTask&, bool success) {
      done.push_back(id);
      results.push_back(success);
      allOnUi = allOnUi && GetCurrentThreadId() == ui;
    };
    pool->AddTask(std::move(task));
  }
  auto head = std::make_unique<RecordingTask>(0, ran, lock);
  head->OnTaskDone = [&](TThreadTask&, bool success) {
    done.push_back(0);
    results.push_back(success);
  };
  pool->AddTaskToHead(std::move(head));
  // The running gated task is not counted; 1, 2 and 0 are the three still waiting.
  EXPECT_EQ(pool->TaskCount(), 3);
  gate.Open();
  ASSERT_TRUE(PumpUntil([&] { return done.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(results, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(allOnUi);
  EXPECT_EQ(freed, 1);
}

TEST(TaskPool, AThrowingTaskCompletesAsAFailure) {
  tw::testing::ScopedPlatformRoot root;
  auto pool = MakePool(2, std::make_shared<FakeCpu>());
  std::optional<bool> result;
  // An exception that left a worker's thread function would end the process, so the pool has to
  // catch it and report failure.
  auto task = std::make_unique<LambdaTask>([](LambdaTask&) -> bool { throw std::runtime_error("broken"); });
  task->OnTaskDone = [&](TThreadTask&, bool success) { result = success; };
  pool->AddTask(std::move(task));
  ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
}

TEST(TaskPool, MainThreadTasksRunOneATickInQueueOrder) {
  tw::testing::ScopedPlatformRoot root;
  auto pool = MakePool(2, std::make_shared<FakeCpu>());
  std::vector<std::string> events;
  const DWORD ui = GetCurrentThreadId();
  for (int id : {1, 2}) {
    auto task = std::make_unique<LambdaTask>([&, id](LambdaTask&) {
      events.push_back("run" + std::to_string(id) + (GetCurrentThreadId() == ui ? "" : " off the UI thread"));
      return true;
    });
    task->OnTaskDone = [&, id](TThreadTask&, bool) { events.push_back("done" + std::to_string(id)); };
    pool->AddMainThreadTask(std::move(task));
  }
  // Adding only queues the task. Nothing runs inside AddMainThreadTask, even though this is
  // already the UI thread.
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 4; }));
  EXPECT_EQ(events, (std::vector<std::string>{"run1", "done1", "run2", "done2"}));
}

TEST(TaskPool, PrioritiesStepWithTheLoadBetweenIdleAndNormal) {
  tw::testing::ScopedPlatformRoot root;
  auto cpu = std::make_shared<FakeCpu>();
  auto pool = MakePool(1, cpu);
  // With bounds 10 and 30, a load of 31 lowers the priority one step at a time, from below normal
  // to lowest to idle, where it stays. A load of 9 raises it to normal and no further, and 20
  // leaves it alone. The 90 of the first run is ignored because no sample is ready.
  struct Run {
    bool ready;
    int load;
    std::vector<int> expected;  // the priority after each of four steps
  } runs[] = {
      {false, 90, {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_BELOW_NORMAL,
                   THREAD_PRIORITY_BELOW_NORMAL}},
      {true, 31, {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_IDLE, THREAD_PRIORITY_IDLE, THREAD_PRIORITY_IDLE}},
      {true, 9, {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_NORMAL}},
      {true, 20, {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_BELOW_NORMAL,
                  THREAD_PRIORITY_BELOW_NORMAL}},
  };
  for (const Run& run : runs) {
    cpu->ready = run.ready;
    cpu->value = run.load;
    std::vector<int> seen;
    bool done = false;
    // A new worker each time: it starts at the pool's initial priority (below normal); the
    // loop's own step before the task is the first of the four.
    auto task = std::make_unique<LambdaTask>([&](LambdaTask& self) {
      seen.push_back(GetThreadPriority(GetCurrentThread()));
      for (int i = 0; i < 3; ++i) {
        self.AdjustPriority();
        seen.push_back(GetThreadPriority(GetCurrentThread()));
      }
      return true;
    });
    task->OnTaskDone = [&](TThreadTask&, bool) { done = true; };
    pool->AddTask(std::move(task));
    // The worker has to be gone as well; otherwise the next run would reuse it with the priority
    // this one left.
    ASSERT_TRUE(PumpUntil([&] { return done && pool->ThreadCount() == 0; }));
    EXPECT_EQ(seen, run.expected) << "load " << run.load << (run.ready ? "" : " before the first sample");
  }
}

TEST(TaskPool, NoTaskStaysQueuedWhileWorkersLeave) {
  tw::testing::ScopedPlatformRoot root;
  auto pool = MakePool(2, std::make_shared<FakeCpu>());
  // A plain int is enough: completions run on the thread that pumps, which is this one.
  int done = 0;
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < 1 + round % 3; ++i) {
      auto task = std::make_unique<LambdaTask>([](LambdaTask&) { return true; });
      task->OnTaskDone = [&](TThreadTask&, bool) { ++done; };
      pool->AddTask(std::move(task));
    }
    // Sometimes add right as the workers run out of work, sometimes after they left.
    if (round % 2) {
      // Waits for an empty queue but not for the workers to leave, so the next round's tasks can
      // meet a worker that is just going.
      ASSERT_TRUE(PumpUntil([&] { return pool->TaskCount() == 0; }));
    }
  }
  // The rounds add 1, 2 and 3 tasks in turn, so 300 rounds make 100 of each, 600 in all.
  const int expected = 100 * (1 + 2 + 3);
  ASSERT_TRUE(PumpUntil([&] { return done == expected; })) << done;
  ASSERT_TRUE(PumpUntil([&] { return pool->ThreadCount() == 0; }));
  EXPECT_EQ(pool->TaskCount(), 0);
}

TEST(TaskPool, ShutDownCancelsRunningTasksAndCompletesNothing) {
  tw::testing::ScopedPlatformRoot root;
  auto pool = MakePool(1, std::make_shared<FakeCpu>());
  Gate gate;
  std::atomic<int> freed{0};
  std::atomic<bool> started{false}, secondStarted{false};
  int completions = 0;
  auto running = std::make_unique<GatedTask>(gate, freed, started);
  running->OnTaskDone = [&](TThreadTask&, bool) { ++completions; };
  auto waiting = std::make_unique<GatedTask>(gate, freed, secondStarted);
  waiting->OnTaskDone = [&](TThreadTask&, bool) { ++completions; };
  pool->AddTask(std::move(running));
  pool->AddTask(std::move(waiting));
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
  // The gate is never opened, so cancelling is what lets the running task return; without it the
  // pool's destructor would have nothing to end its wait.
  pool.reset();
  // Delivers any completion that was already posted, so the zero below does not merely mean that
  // no message was pumped yet.
  tw::testing::PumpMessages();
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(secondStarted);
}

TEST(CpuUsage, LoadComesFromSuccessiveReadings) {
  // Pairs of idle and total time. The load is the share of the passed time that was not idle: from
  // 150/1100 to 160/1200, 10 of 100 were idle, which gives 90.
  std::vector<TCpuTimes> readings = {{100, 1000}, {150, 1100}, {150, 1100}, {160, 1200}};
  std::size_t next = 0;
  TCpuUsage usage([&](TCpuTimes& times) {
    if (next >= readings.size()) return false;
    times = readings[next++];
    return true;
  });
  EXPECT_EQ(usage.GetValue(), 0);   // the first reading has nothing to compare with
  EXPECT_EQ(usage.GetValue(), 50);  // 100 passed, 50 of them idle
  EXPECT_EQ(usage.GetValue(), 0);   // no time passed
  EXPECT_EQ(usage.GetValue(), 90);
  // A quarter of the time is idle, so whichever two successive readings are compared, 25 of 100
  // are idle and the load is 75. Until there is a sample, GetValue answers false and still writes
  // 0 over the caller's -1.
  TSharedCpuUsageImpl shared([](TCpuTimes& times) {
    static ULONGLONG total = 0;
    total += 100;
    times = {total / 4, total};
    return true;
  }, false);
  int percent = -1;
  EXPECT_FALSE(shared.GetValue(percent));
  EXPECT_EQ(percent, 0);
  shared.Sample();
  EXPECT_TRUE(shared.GetValue(percent));
  EXPECT_EQ(percent, 75);
}

}  // namespace
