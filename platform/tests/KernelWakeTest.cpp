// Waits that include objects another process changes wake when the change comes, not at the
// wait's next re-check. Each test hands a signal back and forth many times, so that a lost
// wake-up, which costs a re-check slice of 50 ms each time, shows as a run many times longer
// than the generous bound, while a working wake keeps the run far below it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "KernelPeer.h"
#include "platform/kernel.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::StartKernelPeer;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 200;
// A few milliseconds are expected, even under the sanitizers and a loaded machine.
constexpr auto kGenerousBound = std::chrono::seconds(3);
constexpr DWORD kStuck = 20000;

std::u16string Count(int n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

bool Signal(HANDLE h, bool semaphore) { return semaphore ? ReleaseSemaphore(h, 1, nullptr) : SetEvent(h); }

TEST(KernelWake, NamedEventOrSemaphoreSignalledByAPeerWakesTheWaitAtOnce) {
  for (const bool semaphore : {false, true}) {
    SCOPED_TRACE(semaphore ? "semaphore" : "event");
    const char16_t* ping = semaphore ? u"wake-sem-ping" : u"wake-event-ping";
    const char16_t* pong = semaphore ? u"wake-sem-pong" : u"wake-event-pong";
    auto make = [&](const char16_t* name) {
      return semaphore ? CreateSemaphoreW(nullptr, 0, 1, name) : CreateEventW(nullptr, FALSE, FALSE, name);
    };
    HANDLE in = make(ping), out = make(pong);
    ASSERT_TRUE(in && out);
    ChildProcess peer = StartKernelPeer(u"relay " + std::u16string(semaphore ? u"semaphore " : u"event ") + ping +
                                        u" " + pong + u" " + Count(kRounds + 1));
    ASSERT_TRUE(peer.started());
    // The first round includes the peer's start.
    ASSERT_TRUE(Signal(in, semaphore));
    ASSERT_EQ(WaitForSingleObject(out, kStuck), WAIT_OBJECT_0);

    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_TRUE(Signal(in, semaphore));
      ASSERT_EQ(WaitForSingleObject(out, kStuck), WAIT_OBJECT_0) << "round " << i;
    }
    EXPECT_LT(Clock::now() - start, kGenerousBound);
    EXPECT_EQ(peer.Wait(), 0);
    CloseHandle(in);
    CloseHandle(out);
  }
}

TEST(KernelWake, NamedMutexHandedBackAndForthWithAPeerWakesEachWaitAtOnce) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "wake-mutex");
  HANDLE held = CreateEventA(nullptr, FALSE, FALSE, "wake-held");
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, "wake-go");
  HANDLE back = CreateEventA(nullptr, FALSE, FALSE, "wake-back");
  ASSERT_TRUE(mutex && held && go && back);
  ChildProcess peer = StartKernelPeer(u"mutex-relay wake-mutex wake-held wake-go wake-back " + Count(kRounds + 1));
  ASSERT_TRUE(peer.started());
  // Each round: the peer holds the mutex and we wait for its release; then it waits for ours.
  auto round = [&] {
    ASSERT_EQ(WaitForSingleObject(held, kStuck), WAIT_OBJECT_0);
    ASSERT_TRUE(SetEvent(go));
    ASSERT_EQ(WaitForSingleObject(mutex, kStuck), WAIT_OBJECT_0);  // released, not abandoned
    ASSERT_TRUE(SetEvent(back));
    ASSERT_TRUE(ReleaseMutex(mutex));
  };
  round();
  const auto start = Clock::now();
  for (int i = 0; i < kRounds && !HasFatalFailure(); ++i) round();
  EXPECT_LT(Clock::now() - start, kGenerousBound);
  EXPECT_EQ(peer.Wait(), 0);
  for (HANDLE h : {mutex, held, go, back}) CloseHandle(h);
}

TEST(KernelWake, WaitAsleepOnAMutexOfAProcessThatIsKilledEndsAbandoned) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "killed-ready");
  ChildProcess peer =
      StartKernelPeer(u"mutex-create-owned killed-lock event-open killed-ready event-set killed-ready hang");
  ASSERT_TRUE(peer.started());
  ASSERT_EQ(WaitForSingleObject(ready, kStuck), WAIT_OBJECT_0);
  HANDLE lock = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "killed-lock");
  ASSERT_NE(lock, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  // On the virtual clock the wait cannot time out, and the test sees it asleep before the kill.
  tw::testing::VirtualClock clock;
  std::jthread waiter([&] {
    result = WaitForSingleObject(lock, kStuck);
    if (result == WAIT_ABANDONED) ReleaseMutex(lock);
  });
  EXPECT_TRUE(clock.WaitForSleepers(1));
  EXPECT_EQ(result.load(), 0xDEADu);
  peer.Kill();
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_ABANDONED);
  CloseHandle(lock);
  CloseHandle(ready);
}

TEST(KernelWake, WaitOnLocalAndNamedObjectsWakesAtOnceForEither) {
  HANDLE namedPing = CreateEventA(nullptr, FALSE, FALSE, "mixed-ping");
  HANDLE namedPong = CreateEventA(nullptr, FALSE, FALSE, "mixed-pong");
  HANDLE localPing = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE localPong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(namedPing && namedPong && localPing && localPong);
  // Rounds: one named to warm up, kRounds of each kind in turn, then one of each for the wait
  // for all.
  ChildProcess peer = StartKernelPeer(u"relay event mixed-ping mixed-pong " + Count(1 + kRounds + 1));
  ASSERT_TRUE(peer.started());
  std::jthread relay([&] {
    for (int i = 0; i < kRounds + 1; ++i) {
      if (WaitForSingleObject(localPing, kStuck) != WAIT_OBJECT_0) return;
      SetEvent(localPong);
    }
  });
  HANDLE pongs[2] = {localPong, namedPong};
  SetEvent(namedPing);
  ASSERT_EQ(WaitForMultipleObjects(2, pongs, FALSE, kStuck), WAIT_OBJECT_0 + 1);

  const auto start = Clock::now();
  for (int i = 0; i < 2 * kRounds; ++i) {
    const bool local = i % 2 == 0;
    SetEvent(local ? localPing : namedPing);
    ASSERT_EQ(WaitForMultipleObjects(2, pongs, FALSE, kStuck), WAIT_OBJECT_0 + (local ? 0u : 1u)) << "round " << i;
  }
  EXPECT_LT(Clock::now() - start, kGenerousBound);

  SetEvent(localPing);
  SetEvent(namedPing);
  EXPECT_EQ(WaitForMultipleObjects(2, pongs, TRUE, kStuck), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, pongs, FALSE, 0), WAIT_TIMEOUT);  // the wait for all took both
  relay.join();
  EXPECT_EQ(peer.Wait(), 0);
  for (HANDLE h : {namedPing, namedPong, localPing, localPong}) CloseHandle(h);
}

TEST(KernelWake, MessageAwareWaitOnANamedEventWakesAtOnceForAPostedMessage) {
  HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, "msg-ping");
  HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, "msg-pong");
  HANDLE postNow = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(ping && pong && postNow);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue exists before posts
  const DWORD self = GetCurrentThreadId();
  ChildProcess peer = StartKernelPeer(u"relay event msg-ping msg-pong " + Count(1 + kRounds));
  ASSERT_TRUE(peer.started());
  std::jthread poster([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForSingleObject(postNow, kStuck) != WAIT_OBJECT_0) return;
      PostThreadMessageW(self, WM_APP, static_cast<WPARAM>(i), 0);
    }
  });
  SetEvent(ping);
  ASSERT_EQ(MsgWaitForMultipleObjectsEx(1, &pong, kStuck, QS_ALLINPUT, 0), WAIT_OBJECT_0);

  const auto start = Clock::now();
  for (int i = 0; i < 2 * kRounds; ++i) {
    const bool post = i % 2 == 0;
    SetEvent(post ? postNow : ping);
    ASSERT_EQ(MsgWaitForMultipleObjectsEx(1, &pong, kStuck, QS_ALLINPUT, 0), post ? WAIT_OBJECT_0 + 1 : WAIT_OBJECT_0)
        << "round " << i;
    if (post) {
      ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(message.message, static_cast<UINT>(WM_APP));
    }
  }
  EXPECT_LT(Clock::now() - start, kGenerousBound);
  poster.join();
  EXPECT_EQ(peer.Wait(), 0);
  for (HANDLE h : {ping, pong, postNow}) CloseHandle(h);
}

TEST(KernelWake, WaitsOnNamedObjectsTimeOutOnTheVirtualClock) {
  tw::testing::VirtualClock clock;
  HANDLE named = CreateEventW(nullptr, FALSE, FALSE, u"virtual-timeout");
  HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(named && local);
  HANDLE both[2] = {local, named};
  std::atomic<DWORD> single{0xDEAD}, mixed{0xDEAD};
  std::jthread a([&] { single = WaitForSingleObject(named, 3000); });
  std::jthread b([&] { mixed = WaitForMultipleObjects(2, both, FALSE, 3000); });
  EXPECT_TRUE(clock.WaitForSleepers(2));  // the waiters have read their start times
  clock.Advance(2999);
  EXPECT_TRUE(clock.WaitForSleepers(2));  // and have seen the move
  EXPECT_EQ(single.load(), 0xDEADu);  // virtual time has not reached the deadline
  EXPECT_EQ(mixed.load(), 0xDEADu);
  clock.Advance(1);
  a.join();
  b.join();
  EXPECT_EQ(single.load(), WAIT_TIMEOUT);
  EXPECT_EQ(mixed.load(), WAIT_TIMEOUT);
  CloseHandle(named);
  CloseHandle(local);
}

}  // namespace
