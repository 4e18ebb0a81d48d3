/*
 * Checks that a ThreadChecker accepts only the thread it belongs to until Detach lets the next
 * calling thread take it over, and that in debug builds the assertion ends the process on a wrong
 * thread.
 */
#include "platform/kernel/thread_checker.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadChecker, OwningThreadPassesAnotherFailsAndADetachedOneMoves) {
  tw::ThreadChecker checker;
  EXPECT_TRUE(checker.CalledOnOwningThread());
  // Starts true, so the false below must come from the checker.
  bool elsewhere = true;
  std::thread([&] { elsewhere = checker.CalledOnOwningThread(); }).join();
  EXPECT_FALSE(elsewhere);

  checker.Detach();
  std::thread([&] { elsewhere = checker.CalledOnOwningThread(); }).join();
  EXPECT_TRUE(elsewhere);
  EXPECT_FALSE(checker.CalledOnOwningThread());  // the worker took it over
}

#ifndef NDEBUG
TEST(ThreadCheckerDeathTest, AssertionOnAnotherThreadNamesTheCallerAndEnds) {
  // This style runs the death test in a freshly started process, which suits a statement that
  // starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tw::ThreadChecker checker;
  EXPECT_DEATH(std::thread([&] { TW_ASSERT_OWNING_THREAD(checker); }).join(), "called on thread [0-9]+, but the object belongs to thread");
}
#endif

}  // namespace
