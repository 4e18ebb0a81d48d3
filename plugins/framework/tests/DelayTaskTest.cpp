#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkTestCore.h"
#include "framework/Application.h"
#include "framework/DelayTask.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using tw::testing::PumpMessages;
using tw::testing::PumpUntil;

// The timer thread sleeps on the virtual clock; each step lets it park, moves the clock by one
// tick and handles what the tick brought to this thread.
class DelayTaskTest : public ::testing::Test {
 protected:
  void SetUp() override { NoteModuleMainThread(); }

  void Tick() {
    ASSERT_TRUE(clock_.WaitForSleepers(1));
    clock_.Advance(1);
  }
  // One tick, after which exactly `count` tasks have run, and no more follow without the clock.
  void TickUntilRan(std::size_t count) {
    Tick();
    ASSERT_TRUE(PumpUntil([&] { return ran_.size() >= count; }));
    PumpMessages();
    ASSERT_EQ(ran_.size(), count);
  }

  tw::testing::ScopedPlatformRoot root_;
  tw::testing::VirtualClock clock_;
  std::vector<std::u16string> ran_;
};

TEST_F(DelayTaskTest, TasksFromAWorkerRunOnTheOwningThreadOnePerTickInOrder) {
  TDelayTaskList list;
  std::vector<DWORD> threads;
  std::thread worker([&] {
    for (const char16_t* id : {u"a", u"b", u"c"})
      list.AddAnonTask(id, [&, id] {
        ran_.push_back(id);
        threads.push_back(GetCurrentThreadId());
      });
  });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return list.TaskExists(u"c"); }));
  for (std::size_t k = 1; k <= 3; ++k) TickUntilRan(k);
  EXPECT_EQ(ran_, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  for (DWORD thread : threads) EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(DelayTaskTest, ARetriedTaskGoesBehindTheOthersAndAThrowingOneIsFreed) {
  TDelayTaskList list;
  bool retried = false;
  list.AddAnonTask(u"retry", [&] {
    ran_.push_back(u"retry");
    if (!retried) list.RetryFlag = retried = true;
  });
  list.AddAnonTask(u"throw", [&] {
    ran_.push_back(u"throw");
    throw std::runtime_error("task failed");
  });
  list.AddAnonTask(u"last", [&] { ran_.push_back(u"last"); });
  ASSERT_TRUE(PumpUntil([&] { return list.TaskExists(u"last"); }));
  for (std::size_t k = 1; k <= 4; ++k) TickUntilRan(k);
  EXPECT_EQ(ran_, (std::vector<std::u16string>{u"retry", u"throw", u"last", u"retry"}));
  EXPECT_FALSE(list.TaskExists(u"throw"));
}

TEST_F(DelayTaskTest, RemovingByIdLeavesTheOthersInOrder) {
  TDelayTaskList list;
  for (const char16_t* id : {u"x", u"y", u"x", u"z"}) list.AddAnonTask(id, [&, id] { ran_.push_back(id); });
  ASSERT_TRUE(PumpUntil([&] { return list.TaskExists(u"z"); }));
  list.RemoveTaskById(u"x");
  EXPECT_FALSE(list.TaskExists(u"x"));
  TickUntilRan(1);
  TickUntilRan(2);
  EXPECT_EQ(ran_, (std::vector<std::u16string>{u"y", u"z"}));
}

TEST_F(DelayTaskTest, AListenerFiredOnAWorkerRunsOnTheUiThreadUnlessSynchronous) {
  FrameworkTestCore core;
  ComPtr<IServiceCoreWrap> wrap = CreateServiceCoreWrap(&core.core, true);
  DWORD queuedOn = 0, synchronousOn = 0;
  ComPtr<YzIEventListener> queued, synchronous;
  wrap->AddEventHandler(false, u"Worker.Done", queued.Put(), false, [&](const std::u16string& id, YzIEvent*) {
    ran_.push_back(id);
    queuedOn = GetCurrentThreadId();
  });
  wrap->AddEventHandler(false, u"Worker.Done", synchronous.Put(), true,
                        [&](const std::u16string&, YzIEvent*) { synchronousOn = GetCurrentThreadId(); });
  DWORD workerId = 0;
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    core.events.Fire(u"Worker.Done", {});
  });
  worker.join();
  EXPECT_EQ(synchronousOn, workerId);
  EXPECT_TRUE(ran_.empty());
  ASSERT_TRUE(PumpUntil([&] { return clock_.Sleepers() >= 1; }));
  TickUntilRan(1);
  EXPECT_EQ(ran_[0], u"Worker.Done");
  EXPECT_EQ(queuedOn, GetCurrentThreadId());

  // On the UI thread the same listener runs at once.
  core.events.Fire(u"Worker.Done", {});
  EXPECT_EQ(ran_.size(), 2u);
  wrap->ReleaseAll();
}

// The fault this guards against: the list's last timer going inside its own tick used to wait
// for the timer thread while that thread waited for the tick's lock.
TEST_F(DelayTaskTest, ATaskThatFreesItsOwnListReturnsAndTheTimerThreadEnds) {
  auto* list = new TDelayTaskList;
  list->AddAnonTask(u"last", [&] {
    ran_.push_back(u"last");
    delete list;
  });
  ASSERT_TRUE(PumpUntil([&] { return TimerThreadRunning() && clock_.Sleepers() >= 1; }));
  Tick();
  ASSERT_TRUE(PumpUntil([&] { return !ran_.empty(); }));
  EXPECT_TRUE(tw::testing::WaitUntil([] { return !TimerThreadRunning(); }));
  // A new timer starts a new thread.
  TThreadTimer again;
  EXPECT_TRUE(TimerThreadRunning());
}

}  // namespace
