/*
 * Exercises the task service from the test's own thread, which acts as the UI thread, covering
 * queued, delayed, repeating, sent and background tasks. A virtual clock decides when delayed work
 * is due and queued work waits until the test dispatches messages, while background jobs run on
 * real threads and are awaited with WaitUntil. Many task objects live on the test's stack, so a
 * count back at 1 shows that the service has let go, which has to happen before the test body
 * ends. The fixture owns one service reference; the tests of destruction take it out and release
 * it themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ServiceTestSupport.h"
#include "TaskService.h"
#include "core_library/FunctionTask.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/testing/VirtualClock.h"

namespace {

// The service on the test's thread, which is its UI thread, over a virtual clock.
class TaskServiceTest : public ::testing::Test {
 protected:
  // clock_ is initialised before the body runs, so the service is created with the chosen start
  // time already in force.
  explicit TaskServiceTest(std::uint64_t startMillis = 1000000) : clock_(startMillis) {
    service_ = TaskService::Create().Detach();  // tests choose the moment of the last Release
  }
  // Runs after the test body's locals are gone, so no task from the stack may still be queued
  // here. clock_ and the objects in tasks_ outlive this Release, as members are destroyed after
  // the destructor body. service_ is null when a test has released the service itself.
  ~TaskServiceTest() override {
    if (service_) service_->Release();
  }
  // Moves the clock in 10 ms steps, letting the timer run a pass after each.
  void AdvanceAndPump(std::uint64_t millis) {
    // Work that is already due runs before the clock moves.
    PumpMessages();
    for (std::uint64_t moved = 0; moved < millis; moved += 10) {
      // The last step is cut to what remains: 25 ms move as 10, 10 and 5.
      clock_.Advance(std::min<std::uint64_t>(10, millis - moved));
      PumpMessages();
    }
  }
  // Returns a borrowed pointer; tasks_ keeps the object alive until the fixture goes. The task
  // holds log by reference, so log has to outlive every run.
  YzITask* Record(std::vector<std::string>& log, std::string text) {
    tasks_.push_back(ComPtr<YzITask>::Adopt(MakeTask([&log, text] { log.push_back(text); })));
    return tasks_.back().Get();
  }

  tw::testing::VirtualClock clock_;
  TaskService* service_ = nullptr;
  std::vector<ComPtr<YzITask>> tasks_;
};

TEST_F(TaskServiceTest, TaskPostedFromWorkerThreadRunsOnUiThread) {
  std::atomic<DWORD> ranOn{0};
  CountedTask task([&] { ranOn = GetCurrentThreadId(); });
  std::thread poster([&] { EXPECT_EQ(S_OK, service_->PostTask(&task, u"Test.Post", 0)); });
  // Joining before any message is dispatched shows that PostTask returns without help from the UI
  // thread, which is blocked here.
  poster.join();
  ASSERT_TRUE(PumpUntil([&] { return task.runs() == 1; }));
  EXPECT_EQ(GetCurrentThreadId(), ranOn.load());
  EXPECT_EQ(1u, task.refs());
}

// A delay of zero gives no later place: the entry is due at once and keeps its posting position
// between the two plain tasks, hence a, zero, b.
TEST_F(TaskServiceTest, QueuedTasksRunInPostingOrderAndZeroDelayAfterThem) {
  std::vector<std::string> log;
  service_->PostTask(Record(log, "a"), u"Test.A", 0);
  service_->PostDelayedTask(Record(log, "zero"), u"Test.Zero", 0, false);
  service_->PostTask(Record(log, "b"), u"Test.B", 0);
  PumpMessages();
  EXPECT_EQ((std::vector<std::string>{"a", "zero", "b"}), log);
}

TEST_F(TaskServiceTest, DelayedTaskWaitsForItsDelay) {
  std::vector<std::string> log;
  service_->PostDelayedTask(Record(log, "late"), u"Test.Late", 100, false);
  AdvanceAndPump(90);
  EXPECT_TRUE(log.empty());
  bool pending = false;
  EXPECT_EQ(S_OK, service_->IsTaskPending(u"Test.Late", &pending));
  EXPECT_TRUE(pending);
  // Brings the total to 110 ms, one timer step past the delay of 100 ms.
  AdvanceAndPump(20);
  EXPECT_EQ(std::vector<std::string>{"late"}, log);
  EXPECT_EQ(S_OK, service_->IsTaskPending(u"Test.Late", &pending));
  EXPECT_FALSE(pending);
}

// With T as the posting time, the first run starts at T+250 and ends at T+350, so the second is
// due at T+600. A period counted from the start would bring it at T+500, a gap of only 150 ms.
TEST_F(TaskServiceTest, RepeatingPeriodIsMeasuredFromTheEndOfTheRun) {
  std::vector<std::uint64_t> starts;
  CountedTask task([&] {
    starts.push_back(GetTickCount64());
    clock_.Advance(100);  // the run takes 100 ms
  });
  service_->PostDelayedTask(&task, u"Test.Repeat", 250, true);
  AdvanceAndPump(1000);
  ASSERT_GE(starts.size(), 2u);
  // 250 ms after the end of the previous run, within the timer's 10 ms grain.
  const std::uint64_t gap = starts[1] - (starts[0] + 100);
  EXPECT_GE(gap, 250u);
  EXPECT_LT(gap, 270u);
  // A repeating entry would keep its reference to the stack object beyond the end of this body,
  // and the fixture releases the service only after that.
  service_->CancelDelayedTask(u"Test.Repeat");
}

// While a repeating task runs, its entry counts as not pending, yet a cancel by name from inside
// the run still has to keep it from being queued again. About ten periods pass afterwards without
// a second run.
TEST_F(TaskServiceTest, RepeatingTaskThatCancelsItselfNeverRunsAgain) {
  bool pendingInside = true;
  CountedTask task([&] {
    service_->IsTaskPending(u"Test.Self", &pendingInside);
    service_->CancelDelayedTask(u"Test.Self");
  });
  service_->PostDelayedTask(&task, u"Test.Self", 20, true);
  AdvanceAndPump(200);
  EXPECT_EQ(1, task.runs());
  EXPECT_FALSE(pendingInside);
  EXPECT_EQ(1u, task.refs());
}

// One cancel takes out both the one-time and the repeating entry of the name. Their references are
// dropped within the call, before any message is dispatched, and the entry with another name still
// runs.
TEST_F(TaskServiceTest, CancelRemovesEveryEntryOfTheName) {
  CountedTask first, second, other;
  service_->PostDelayedTask(&first, u"Test.Same", 50, false);
  service_->PostDelayedTask(&second, u"Test.Same", 60, true);
  service_->PostDelayedTask(&other, u"Test.Other", 50, false);
  EXPECT_EQ(S_OK, service_->CancelTask(u"Test.Same"));
  EXPECT_EQ(1u, first.refs());
  EXPECT_EQ(1u, second.refs());
  AdvanceAndPump(100);
  EXPECT_EQ(0, first.runs());
  EXPECT_EQ(0, second.runs());
  EXPECT_EQ(1, other.runs());
}

// Each run takes 4 ms of virtual time, so the pass has used 4, 8 and then 12 ms and stops after
// the third run. The same object is queued five times and counts as five entries. SendMessageW to
// a window of the calling thread calls its window procedure directly, so each call is one pass and
// no timer adds another.
TEST_F(TaskServiceTest, PassStopsAfterTenMillisecondsAndTheNextRunsTheRest) {
  CountedTask task([&] { clock_.Advance(4); });
  for (int i = 0; i < 5; ++i) service_->PostDelayedTask(&task, u"Test.Slow", 0, false);
  SendMessageW(service_->TaskWindow(), RegisterWindowMessageW(kTaskMessageName), kTaskCodeRunDue, 0);
  EXPECT_EQ(3, task.runs());
  SendMessageW(service_->TaskWindow(), RegisterWindowMessageW(kTaskMessageName), kTaskCodeRunDue, 0);
  EXPECT_EQ(5, task.runs());
}

TEST_F(TaskServiceTest, ArgumentErrorsAndUnknownFlags) {
  CountedTask task;
  bool pending;
  EXPECT_EQ(E_INVALIDARG, service_->PostTask(nullptr, u"Test.X", 0));
  EXPECT_EQ(E_INVALIDARG, service_->PostTask(&task, nullptr, 0));
  EXPECT_EQ(E_INVALIDARG, service_->PostDelayedTask(&task, nullptr, 1, false));
  EXPECT_EQ(E_INVALIDARG, service_->CancelTask(nullptr));
  EXPECT_EQ(E_INVALIDARG, service_->CancelBackgroundTask(nullptr));
  EXPECT_EQ(E_INVALIDARG, service_->IsTaskPending(nullptr, &pending));
  EXPECT_EQ(E_POINTER, service_->IsTaskPending(u"Test.X", nullptr));
  EXPECT_EQ(E_INVALIDARG, service_->SendTask(nullptr, service_->UiThreadId()));
  // A flag value the service does not act on is accepted with S_OK, but the task is neither kept
  // nor run: its count stays at 1.
  EXPECT_EQ(S_OK, service_->PostTask(&task, u"Test.X", 2));
  EXPECT_EQ(1u, task.refs());
  PumpMessages();
  EXPECT_EQ(0, task.runs());
}

TEST_F(TaskServiceTest, ThrowingTasksAreContainedAndRepeatingOnesGoOn) {
  CountedTask thrower([] { throw std::runtime_error("task failed"); });
  CountedTask after;
  service_->PostTask(&thrower, u"Test.Throw", 0);
  service_->PostTask(&after, u"Test.After", 0);
  service_->PostDelayedTask(&thrower, u"Test.ThrowRepeat", 10, true);
  service_->PostTask(&thrower, u"Test.ThrowBackground", kYzTaskBackground);
  AdvanceAndPump(50);
  EXPECT_EQ(1, after.runs());
  // The background run may come late, but the count does not depend on it: the queued run and
  // three of the delayed runs already make four.
  EXPECT_GE(thrower.runs(), 4);  // once queued, once in the background, repeatedly delayed
  service_->CancelDelayedTask(u"Test.ThrowRepeat");
  // The background worker may still hold its reference, and thrower must not leave the stack
  // before that is dropped.
  EXPECT_TRUE(WaitUntil([&] { return thrower.refs() == 1; }));
}

// The message loop inside outer starts a second pass while the first is still in progress. That
// pass runs inner, whereas outer is out of the queue until its run ends and so cannot be entered
// again.
TEST_F(TaskServiceTest, NestedPassRunsOtherTasksButNotTheRunningOne) {
  CountedTask inner;
  CountedTask outer([&] {
    service_->PostTask(&inner, u"Test.Inner", 0);
    PumpMessages();  // a modal loop of the task's own
  });
  service_->PostDelayedTask(&outer, u"Test.Outer", 10, true);
  AdvanceAndPump(10);
  EXPECT_EQ(1, outer.runs());
  EXPECT_EQ(1, inner.runs());
  bool pending = false;
  service_->IsTaskPending(u"Test.Outer", &pending);
  EXPECT_TRUE(pending);  // re-queued once the outer run ended
  service_->CancelDelayedTask(u"Test.Outer");
}

// Mixes both ways of posting and checks one common order: by due time, and by posting order where
// due times are equal. With T as the start, index 7 is due at T+7, and index 50004, posted at T+4
// with a delay of 3, is due at T+7 too; index 7 has to run first.
TEST_F(TaskServiceTest, HundredThousandQueuedTasksRunByDueTimeThenAppendOrder) {
  constexpr int kTasks = 100000;
  constexpr UINT kDelays[] = {0, 0, 5, 12, 3, 0, 20, 7};
  const char16_t* const kNames[] = {u"Test.A", u"Test.B", u"Test.Cancelled", u"Test.LongerNameThanTheShortBuffer.Of.Forty.Units"};
  struct Posted {
    std::uint64_t due;
    int index;
  };
  std::vector<Posted> expected;
  std::vector<int> ran;
  ran.reserve(kTasks);
  for (int i = 0; i < kTasks; ++i) {
    if (i == kTasks / 2) clock_.Advance(4);  // the second half is posted 4 ms later
    const UINT delay = kDelays[i % std::size(kDelays)];
    const char16_t* name = kNames[i % std::size(kNames)];
    // The local pointer is gone after each round, so only the service's own reference keeps the
    // task alive until it runs.
    ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([&ran, i] { ran.push_back(i); }));
    // Zero delays go through either call, so the two kinds of entry meet at the same due time.
    if (delay == 0 && i % 3 == 0) {
      service_->PostTask(task.Get(), name, 0);
    } else {
      service_->PostDelayedTask(task.Get(), name, delay, false);
    }
    // Every fourth entry carries the name cancelled below and is not expected to run.
    if (i % std::size(kNames) != 2) expected.push_back(Posted{GetTickCount64() + delay, i});
  }
  EXPECT_EQ(S_OK, service_->CancelTask(u"Test.Cancelled"));
  bool pending = true;
  service_->IsTaskPending(u"Test.Cancelled", &pending);
  EXPECT_FALSE(pending);
  // The sort has to be stable: expected is filled in posting order, and equal due times must keep
  // it.
  std::stable_sort(expected.begin(), expected.end(), [](const Posted& a, const Posted& b) { return a.due < b.due; });
  // The last remaining entry is due at T+16 (4 ms late with a delay of 12) and the clock reaches
  // T+34. The tasks take no virtual time, so the 10 ms limit does not cut a pass short.
  AdvanceAndPump(30);
  ASSERT_EQ(expected.size(), ran.size());
  for (std::size_t i = 0; i < ran.size(); ++i) ASSERT_EQ(expected[i].index, ran[i]) << "at " << i;
}

// The entry is added while its own task object is running, so its due time moves with the end of
// that run. Posted at T it would be due at T+30; the run ends at T+20, which makes it T+50. Hence
// nothing happens up to T+40 and the second run comes before T+60.
TEST_F(TaskServiceTest, TaskObjectQueuedAgainAsRepeatingWhileItRunsCountsItsPeriodFromTheRunsEnd) {
  int runs = 0;
  CountedTask* self = nullptr;
  CountedTask task([&] {
    if (++runs == 1) {
      service_->PostDelayedTask(self, u"Test.Again", 30, true);  // due 30 ms after this run's start
      clock_.Advance(20);                                         // the run takes 20 ms
    }
  });
  self = &task;
  service_->PostTask(&task, u"Test.First", 0);
  PumpMessages();
  ASSERT_EQ(1, runs);
  AdvanceAndPump(20);  // 40 ms after the first run's start
  EXPECT_EQ(1, runs);
  AdvanceAndPump(20);  // 60 ms after it, past 30 ms after its end
  EXPECT_EQ(2, runs);
  service_->CancelDelayedTask(u"Test.Again");
}

#ifndef NDEBUG
TEST_F(TaskServiceTest, ATaskThatThrowsIsReportedOnStandardError) {
  CountedTask thrower([] { throw std::runtime_error("task failed"); });
  service_->PostTask(&thrower, u"Test.Throw", 0);
  // Capturing starts after the post and ends after the dispatch, so the text comes from running
  // the task.
  testing::internal::CaptureStderr();
  PumpMessages();
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(1, thrower.runs());
  EXPECT_NE(std::string::npos, written.find("TaskService: a task: caught task failed")) << written;
}
#endif

// Just below the 32-bit wrap of the tick count.
class TaskServiceWrapTest : public TaskServiceTest {
 protected:
  // Starts 26 ms before the 32-bit tick returns to 0.
  TaskServiceWrapTest() : TaskServiceTest(0xFFFFFFFFull - 25) {}
};

// The task with the 10 ms delay is due 16 ms before the wrap, the one with 40 ms at tick 14 after
// it. Compared as plain 32-bit numbers, 14 would come first and the later task would run early.
TEST_F(TaskServiceWrapTest, DueTimesAcrossTheTickWrapKeepTheirOrderAndPeriod) {
  std::vector<std::string> log;
  service_->PostDelayedTask(Record(log, "after-wrap"), u"Test.AfterWrap", 40, false);
  service_->PostDelayedTask(Record(log, "before-wrap"), u"Test.BeforeWrap", 10, false);
  CountedTask poll;
  service_->PostDelayedTask(&poll, u"YzInputHandler.IPC", 10, true);
  AdvanceAndPump(20);
  EXPECT_EQ(std::vector<std::string>{"before-wrap"}, log);  // the later one is not run early
  AdvanceAndPump(40);
  EXPECT_EQ((std::vector<std::string>{"before-wrap", "after-wrap"}), log);
  EXPECT_LT(GetTickCount(), 0x1000u);  // the tick has wrapped meanwhile
  const int runs = poll.runs();
  AdvanceAndPump(100);
  // About ten runs fit into 100 ms; the bound leaves room for two missed steps.
  EXPECT_GE(poll.runs() - runs, 8);  // the 10 ms poll does not stall after the wrap
  service_->CancelDelayedTask(u"YzInputHandler.IPC");
}

// The pass starts 6 ms before the wrap and its second run ends 2 ms after it. The elapsed time
// still has to read 4, 8 and 12 ms, so the pass stops after three runs as it does elsewhere.
TEST_F(TaskServiceWrapTest, PassLimitHoldsAcrossTheWrap) {
  CountedTask task([&] { clock_.Advance(4); });
  clock_.Advance(20);  // 6 ms below the wrap
  for (int i = 0; i < 5; ++i) service_->PostDelayedTask(&task, u"Test.Slow", 0, false);
  SendMessageW(service_->TaskWindow(), RegisterWindowMessageW(kTaskMessageName), kTaskCodeRunDue, 0);
  EXPECT_EQ(3, task.runs());
  // Two entries are still queued and refer to the stack object.
  service_->CancelTask(u"Test.Slow");
}

TEST_F(TaskServiceTest, SentTaskBlocksItsSenderUntilItRan) {
  std::atomic<bool> returned{false};
  std::atomic<HRESULT> result{E_UNEXPECTED};
  CountedTask task;
  CountedTask thrower([] { throw std::runtime_error("sent task failed"); });
  // Empties the queue first, so that the queue status checked below reflects the sender's message.
  PumpMessages();
  std::thread sender([&] {
    result = service_->SendTask(&task, service_->UiThreadId());
    EXPECT_EQ(1, task.runs());
    // An exception in a sent task does not reach the sender: the call reports S_OK because the
    // task was run.
    EXPECT_EQ(S_OK, service_->SendTask(&thrower, service_->UiThreadId()));
    returned = true;
  });
  // The hand-over has reached the UI thread's queue, and the sender waits for it to run.
  EXPECT_TRUE(WaitUntil([] { return HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0; }));
  EXPECT_FALSE(returned);  // nothing ran yet: the UI thread has not dispatched
  EXPECT_EQ(0, task.runs());
  // The sender hands over two tasks in turn, each waiting for a dispatch, so messages are pumped
  // until both calls have returned.
  ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
  sender.join();
  EXPECT_EQ(S_OK, result.load());
  EXPECT_EQ(1, thrower.runs());
  EXPECT_EQ(1u, task.refs());
  EXPECT_EQ(1u, thrower.refs());
}

// Covers the two cases in which waiting could never end: the UI thread waiting for itself, and a
// target thread with no window to receive the task. The first runs the task directly, the second
// is refused without running it.
TEST_F(TaskServiceTest, SendTaskNeverBlocksForever) {
  CountedTask task;
  // From the UI thread to itself the task runs at once.
  EXPECT_EQ(S_OK, service_->SendTask(&task, service_->UiThreadId()));
  EXPECT_EQ(1, task.runs());
  // A thread without a task window.
  DWORD otherThread = 0;
  std::thread other([&] {
    otherThread = GetCurrentThreadId();
    EXPECT_EQ(E_INVALIDARG, service_->SendTask(&task, otherThread));
  });
  other.join();
  EXPECT_EQ(1, task.runs());
  EXPECT_EQ(1u, task.refs());
}

// A sender blocked in SendTask has to be woken with E_FAIL when the service is destroyed before
// its task ran; otherwise the join below would never return.
TEST_F(TaskServiceTest, SenderIsReleasedWhenTheServiceGoesAway) {
  CountedTask task;
  std::atomic<HRESULT> result{E_UNEXPECTED};
  std::atomic<bool> returned{false};
  TaskService* service = std::exchange(service_, nullptr);
  std::thread sender([&] {
    result = service->SendTask(&task, service->UiThreadId());
    returned = true;
  });
  // The sender must have posted before the service goes: from then on it touches only its record.
  const UINT taskMessage = RegisterWindowMessageW(kTaskMessageName);
  // PM_NOREMOVE leaves the message in the queue, so the task is still waiting when the service is
  // released.
  ASSERT_TRUE(WaitUntil([&] {
    MSG queued;
    return PeekMessageW(&queued, service->TaskWindow(), taskMessage, taskMessage, PM_NOREMOVE) &&
           queued.wParam == kTaskCodeRunSent;
  }));
  // The destructor runs on the UI thread with the sent message still queued.
  service->Release();
  sender.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(E_FAIL, result.load());
  EXPECT_EQ(0, task.runs());
  EXPECT_EQ(1u, task.refs());
}

// low is posted first, so seeing high first in the log can only come from the priority.
TEST_F(TaskServiceTest, BackgroundTasksStartByPriority) {
  // Holds all six workers, so both jobs are queued before either can start. Declared first, it is
  // destroyed last.
  BusyWorkers workers(service_);
  std::mutex logLock;
  std::vector<std::string> log;
  CountedTask low([&] {
    std::lock_guard<std::mutex> guard(logLock);
    log.push_back("low");
  });
  CountedTask high([&] {
    std::lock_guard<std::mutex> guard(logLock);
    log.push_back("high");
  });
  service_->PostTask(&low, u"Test.Low", kYzTaskBackgroundLow);
  service_->PostTask(&high, u"Test.High", kYzTaskBackground);
  // One worker becomes free: it takes the high-priority job first, then the other.
  workers.ReleaseOne();
  ASSERT_TRUE(WaitUntil([&] { return low.refs() == 1 && high.refs() == 1; }));
  std::lock_guard<std::mutex> guard(logLock);
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("high", log.front());
  EXPECT_NE(GetCurrentThreadId(), 0u);
}

TEST_F(TaskServiceTest, CancelledBackgroundTaskNeverRunsAndNamesAreSeparate) {
  BusyWorkers workers(service_);
  CountedTask background;
  CountedTask queued;
  service_->PostTask(&background, u"Test.Shared", kYzTaskBackground);
  service_->PostTask(&queued, u"Test.Shared", 0);
  // The workers are all held, so the job cannot have started before this cancel.
  EXPECT_EQ(S_OK, service_->CancelBackgroundTask(u"Test.Shared"));
  workers.ReleaseAll();
  ASSERT_TRUE(WaitUntil([&] { return background.refs() == 1; }));
  EXPECT_EQ(0, background.runs());
  PumpMessages();
  EXPECT_EQ(1, queued.runs());  // the background cancel left the UI task alone

  // CancelTask does not stop a background task of the same name.
  CountedTask second;
  // Gives CancelTask a UI entry of the shared name to remove, while second may start on a worker
  // at any time.
  service_->PostDelayedTask(&queued, u"Test.Other", 100, false);
  service_->PostTask(&second, u"Test.Other", kYzTaskBackground);
  service_->CancelTask(u"Test.Other");
  ASSERT_TRUE(WaitUntil([&] { return second.runs() == 1 && second.refs() == 1; }));
}

// The destructor has to remove the window first and wait for jobs afterwards: slow spins until the
// window is gone, so the opposite order would never end. The delayed task is dropped without a
// run.
TEST_F(TaskServiceTest, DestroyingWaitsForBackgroundJobsAndDropsQueuedTasks) {
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  const HWND window = service_->TaskWindow();
  // Still running once the destructor has begun: it ends only after the task window is gone.
  CountedTask slow([&] {
    started = true;
    while (IsWindow(window)) std::this_thread::yield();
    finished = true;
  });
  CountedTask queued;
  service_->PostTask(&slow, u"Test.Slow", kYzTaskBackground);
  service_->PostDelayedTask(&queued, u"Test.Queued", 1000, false);
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  std::exchange(service_, nullptr)->Release();
  EXPECT_TRUE(finished);
  EXPECT_EQ(0, queued.runs());
  EXPECT_EQ(1u, queued.refs());
  EXPECT_EQ(1u, slow.refs());
}

// The destructor waits for the running job, so the service pointer stays usable inside it. All
// three calls have to return, or that wait would not end. Whether late runs is left open; queued
// and sentTask must not run, and every reference has to be given back.
TEST_F(TaskServiceTest, HandOversFromABackgroundJobDuringDestructionNeitherCrashNorBlock) {
  TaskService* service = std::exchange(service_, nullptr);
  const HWND window = service->TaskWindow();
  std::atomic<bool> started{false};
  // Starts as a success value, so the FAILED check below proves that SendTask reported the
  // failure.
  std::atomic<HRESULT> sent{S_OK};
  CountedTask late;
  CountedTask queued;
  CountedTask sentTask;
  // The job waits until the destructor has taken the task window away, then hands over work.
  CountedTask job([&] {
    started = true;
    while (IsWindow(window)) std::this_thread::yield();
    service->PostTask(&late, u"Test.Late", kYzTaskBackground);
    service->PostTask(&queued, u"Test.Queued", 0);
    sent = service->SendTask(&sentTask, service->UiThreadId());
  });
  service->PostTask(&job, u"Test.Job", kYzTaskBackground);
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  service->Release();
  EXPECT_TRUE(FAILED(sent.load()));
  EXPECT_EQ(0, sentTask.runs());
  EXPECT_EQ(0, queued.runs());
  for (CountedTask* task : {&job, &late, &queued, &sentTask}) EXPECT_EQ(1u, task->refs());
}

// The count goes from 2 to 1 in the test and to 0 on the worker, so the destructor runs inside a
// job of the service. Waiting there for every worker to finish would mean waiting for itself.
TEST_F(TaskServiceTest, ABackgroundTaskMayDropTheLastReferenceToTheService) {
  std::atomic<bool> go{false};
  std::atomic<bool> released{false};
  TaskService* service = std::exchange(service_, nullptr);
  service->AddRef();  // the task's own reference, dropped on the worker
  CountedTask last([&] {
    EXPECT_TRUE(WaitUntil([&] { return go.load(); }));
    service->Release();  // the service ends here, on its own worker thread
    released = true;
  });
  service->PostTask(&last, u"Test.Last", kYzTaskBackground);
  service->Release();
  // Set only after the test's own reference is gone, which makes the worker's Release the last
  // one.
  go = true;
  ASSERT_TRUE(WaitUntil([&] { return released.load(); }));
  EXPECT_TRUE(WaitUntil([&] { return last.refs() == 1; }));
}

TEST_F(TaskServiceTest, AnswersItsInterfacesAndVersion) {
  ComPtr<YzIService> service;
  ASSERT_EQ(S_OK, service_->QueryInterface(__uuidof(YzIService), service.PutVoid()));
  ComPtr<YzIString> version;
  ASSERT_EQ(S_OK, service->GetVersion(version.Put()));
  LPCWSTR text = nullptr;
  version->GetBuffer(&text);
  EXPECT_EQ(std::u16string(u"3.0.0"), text);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(E_NOINTERFACE, service_->QueryInterface(__uuidof(YzIString), unknown.PutVoid()));
}

}  // namespace
