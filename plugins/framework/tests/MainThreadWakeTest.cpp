// Work handed from worker threads to the module's main thread: run there, in order, with the
// caller's errors handed back, while the main thread only pumps its messages as the core does.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/MainThreadWake.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

TEST(MainThreadWake, WorkersRunTheirWorkOnTheMainThreadWhileItOnlyPumpsMessages) {
  tw::testing::ScopedPlatformRoot root;
  TReplaceWakeMainThread wake;
  const DWORD main = GetCurrentThreadId();
  EXPECT_EQ(MainThreadId(), main);
  std::vector<int> order;
  std::atomic<bool> done{false};
  DWORD ranOn = 0;
  std::string handedBack;
  std::thread worker([&] {
    Queue([&] { order.push_back(1); });
    Synchronize([&] {
      ranOn = GetCurrentThreadId();
      order.push_back(2);
    });
    try {
      Synchronize([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& error) {
      handedBack = error.what();
    }
    Queue([] { throw std::runtime_error("dropped"); });
    Queue([&] { done = true; });
  });
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, main);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(handedBack, "refused");
  // On the main thread itself the work runs at once.
  bool inline_ = false;
  Synchronize([&] { inline_ = true; });
  EXPECT_TRUE(inline_);
}

TEST(MainThreadWake, OnlyTheWakeMessageRunsWorkAndWithoutTheWakeWorkWaitsForACheck) {
  tw::testing::ScopedPlatformRoot root;
  std::atomic<int> ran{0};
  {
    TReplaceWakeMainThread wake;
  }
  // The wake is gone: a request waits, and a message loop alone runs nothing.
  Queue([&] { ++ran; });
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(ran.load(), 0);
  std::thread elsewhere([] { EXPECT_FALSE(CheckSynchronize(0)) << "only the main thread runs requests"; });
  elsewhere.join();
  EXPECT_TRUE(CheckSynchronize(0));
  EXPECT_EQ(ran.load(), 1);
  EXPECT_FALSE(CheckSynchronize(0));
}

}  // namespace
