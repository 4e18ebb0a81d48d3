/*
 * Checks the per-thread message hooks: subscribers register under a name for a message range, see
 * messages in the order they were added, and can swallow one so that later subscribers and the
 * window do not get it. Real test windows receive posted, sent and injected messages while local
 * counters record who saw them. An observer passes thread starts and ends to the hook set, which
 * lets the tests cover threads that began before or after a subscription.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core_library/ThreadHooks.h"
#include "platform/kernel/thread.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"

namespace {

// Tells the hook set of every thread that starts, as the module entry of Core does.
class HookedThreads final : public tw::ThreadObserver {
 public:
  HookedThreads() { tw::AddThreadObserver(this); }
  // Observing stops before the hooks are removed, so a thread starting in between cannot have
  // hooks installed again after RemoveAll.
  ~HookedThreads() {
    tw::RemoveThreadObserver(this);
    ThreadHooks::RemoveAll();
  }
  void OnThreadAttach(DWORD threadId) override { ThreadHooks::OnThreadAttach(threadId); }
  void OnThreadDetach(DWORD threadId) override { ThreadHooks::OnThreadDetach(threadId); }
};

// Atomic because windows made on other threads use the same procedure.
std::atomic<int> g_procCalls{0};
LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Counts only what the tests send on purpose. WM_ACTIVATEAPP lies below WM_USER and is named
  // separately; creation and paint messages would make the count unpredictable.
  if (message >= WM_USER || message == WM_ACTIVATEAPP) ++g_procCalls;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

tw::testing::TestWindow MakeWindow() {
  return tw::testing::TestWindow(
      &CountingProc, tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 200});
}

class ThreadHooksTest : public ::testing::Test {
 protected:
  // The counter is global and would otherwise carry over from the previous test.
  ThreadHooksTest() { g_procCalls = 0; }
  HookedThreads threads_;
};

TEST_F(ThreadHooksTest, SwallowedKeyMessageBecomesNullAndLaterSubscribersAreSkipped) {
  tw::testing::TestWindow window = MakeWindow();
  int first = 0, second = 0;
  // Added first, so it is asked first. It sees the whole key range but swallows only key-down,
  // which lets the key-up further on reach the second subscriber.
  ASSERT_EQ(S_OK, AddGetMessageHook(WM_KEYFIRST, WM_KEYLAST, u"Test.Keys", [&](MSG msg, bool* swallow) {
    ++first;
    *swallow = msg.message == WM_KEYDOWN;
  }));
  ASSERT_EQ(S_OK, AddGetMessageHook(0, 0xFFFF, u"Test.All", [&](MSG, bool*) { ++second; }));
  PostMessageW(window, WM_KEYDOWN, 0x41, 1);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(0, first);  // peeks that leave the message never reach the subscribers
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(1, first);
  EXPECT_EQ(0, second);
  // A swallowed message cannot be taken out of GetMessageW's result, so the call still succeeds
  // but hands back an emptied message with no window, which a normal loop dispatches without
  // effect.
  EXPECT_EQ(0u, msg.message);
  EXPECT_EQ(nullptr, msg.hwnd);
  EXPECT_EQ(0u, msg.wParam);
  PostMessageW(window, WM_KEYUP, 0x41, 1);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(static_cast<UINT>(WM_KEYUP), msg.message);
  EXPECT_EQ(1, second);
  RemoveGetMessageHook(u"Test.Keys");
  RemoveGetMessageHook(u"Test.All");
  DestroyWindow(window);
}

TEST_F(ThreadHooksTest, SwallowedSentMessageIsAnsweredWithOneAndTheProcedureComesBack) {
  tw::testing::TestWindow window = MakeWindow();
  // Kept to compare after the send: swallowing must leave the window with the procedure it had.
  const LONG_PTR procedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
  int calls = 0;
  AddCallWndProcHook(WM_ACTIVATEAPP, WM_ACTIVATEAPP, u"Test.ActivateApp", [&](MSG msg, bool* swallow) {
    ++calls;
    EXPECT_EQ(window, msg.hwnd);
    *swallow = true;
  });
  // The answer 1 comes from the hook, because the window's own procedure is not entered, as its
  // zero count shows.
  EXPECT_EQ(1, SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0));
  EXPECT_EQ(1, calls);
  EXPECT_EQ(0, g_procCalls.load());
  EXPECT_EQ(procedure, GetWindowLongPtrW(window, GWLP_WNDPROC));
  RemoveCallWndProcHook(u"Test.ActivateApp");
  SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
  // With the subscriber gone, the same message reaches the window procedure, while the
  // subscriber's count stays at 1.
  EXPECT_EQ(1, g_procCalls.load());
  EXPECT_EQ(1, calls);
  DestroyWindow(window);
}

TEST_F(ThreadHooksTest, FirstSwallowingMouseSubscriberEndsTheDispatch) {
  tw::testing::TestWindow window = MakeWindow();
  int first = 0, second = 0;
  AddMouseHook(WM_MOUSEFIRST, WM_MOUSELAST, u"Test.Mouse1", [&](UINT message, MOUSEHOOKSTRUCTEX, bool* swallow) {
    ++first;
    *swallow = message == WM_LBUTTONDOWN;
  });
  AddMouseHook(WM_MOUSEFIRST, WM_MOUSELAST, u"Test.Mouse2", [&](UINT, MOUSEHOOKSTRUCTEX, bool*) { ++second; });
  tw::InjectMouse(WM_LBUTTONDOWN, POINT{50, 50}, MK_LBUTTON, 0);
  MSG msg{};
  bool sawButton = false;
  // Drains the whole queue, since a visible window also has paint and other messages waiting; the
  // swallowed button press must not be among them.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_LBUTTONDOWN) sawButton = true;
    DispatchMessageW(&msg);  // painting validates the window, so the loop ends
  }
  EXPECT_EQ(1, first);
  EXPECT_EQ(0, second);
  EXPECT_FALSE(sawButton);  // discarded
  RemoveMouseHook(u"Test.Mouse1");
  RemoveMouseHook(u"Test.Mouse2");
  DestroyWindow(window);
}

TEST_F(ThreadHooksTest, SameNameTwiceIsRemovedAtOnceAndOtherKindsKeepTheHooks) {
  tw::testing::TestWindow window = MakeWindow();
  int calls = 0;
  // One name may hold several subscriptions. Both callbacks run for a single message, giving 2,
  // and one removal by name drops both, so the second send adds nothing.
  AddCallWndProcHook(WM_USER, WM_USER, u"Test.Twice", [&](MSG, bool*) { ++calls; });
  AddCallWndProcHook(WM_USER, WM_USER, u"Test.Twice", [&](MSG, bool*) { ++calls; });
  AddKeyboardHook(u"Test.Keyboard", [](WPARAM, LPARAM, bool*) {});
  SendMessageW(window, WM_USER, 0, 0);
  EXPECT_EQ(2, calls);
  RemoveCallWndProcHook(u"Test.Twice");
  SendMessageW(window, WM_USER, 0, 0);
  EXPECT_EQ(2, calls);
  // Hooks come off a thread only when no subscriber of any kind is left. The message subscribers
  // are gone, yet the keyboard one still makes the call fail; once it is removed, the same call
  // succeeds.
  EXPECT_EQ(E_FAIL, ThreadHooks::RemoveFromThread(GetCurrentThreadId()));  // the keyboard subscriber remains
  RemoveKeyboardHook(u"Test.Keyboard");
  EXPECT_EQ(S_OK, ThreadHooks::RemoveFromThread(GetCurrentThreadId()));
  DestroyWindow(window);
}

TEST_F(ThreadHooksTest, ThreadsStartedBeforeAndAfterTheSubscriptionAreHooked) {
  std::atomic<int> calls{0};
  // The callback runs on the thread that owns the receiving window, so this list is written from
  // several threads and is guarded by the mutex.
  std::vector<DWORD> seenOn;
  std::mutex lock;
  // A thread that already runs when the subscription is made.
  std::atomic<bool> subscribed{false};
  std::atomic<bool> started{false};
  std::atomic<int> earlyResult{0};
  std::thread early([&] {
    // Announced before the started flag is set, so the thread is already known when the main
    // thread subscribes.
    tw::NoteThreadStart();
    started = true;
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return subscribed.load(); }));
    tw::testing::TestWindow window = MakeWindow();
    earlyResult = static_cast<int>(SendMessageW(window, WM_USER + 7, 0, 0));
    DestroyWindow(window);
  });
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return started.load(); }));
  ASSERT_EQ(S_OK, AddCallWndProcHook(WM_USER + 7, WM_USER + 7, u"Test.Threads", [&](MSG, bool*) {
    std::lock_guard<std::mutex> guard(lock);
    ++calls;
    seenOn.push_back(GetCurrentThreadId());
  }));
  // Set only after the subscription exists, so the early thread's message cannot be sent too soon.
  subscribed = true;
  early.join();
  EXPECT_EQ(1, calls.load());
  // A thread that starts afterwards.
  DWORD lateId = 0;
  std::thread late([&] {
    tw::NoteThreadStart();  // see ThreadWhoseFirstCallIsAWindowCallIsHooked below
    tw::testing::TestWindow window = MakeWindow();
    lateId = GetCurrentThreadId();
    SendMessageW(window, WM_USER + 7, 0, 0);
    DestroyWindow(window);
  });
  late.join();
  EXPECT_EQ(2, calls.load());
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_EQ(2u, seenOn.size());
  // The early thread was joined before the late one began, so entry 0 belongs to the early thread
  // and entry 1 to the late one.
  EXPECT_EQ(lateId, seenOn[1]);
  EXPECT_NE(GetCurrentThreadId(), seenOn[0]);
  RemoveCallWndProcHook(u"Test.Threads");
}

// The platform announces a thread's start from inside its window layer's lock when the
// thread's first call is a window call, and installing the hooks for the thread there takes
// that lock again: the thread hangs. Kept disabled until the platform announces the start
// outside its lock; threads that call tw::NoteThreadStart first are not affected.
TEST_F(ThreadHooksTest, ThreadWhoseFirstCallIsAWindowCallIsHooked) {
  std::atomic<int> calls{0};
  AddCallWndProcHook(WM_USER + 8, WM_USER + 8, u"Test.FirstCall", [&](MSG, bool*) { ++calls; });
  std::atomic<bool> done{false};
  std::thread late([&] {
    tw::testing::TestWindow window = MakeWindow();
    SendMessageW(window, WM_USER + 8, 0, 0);
    DestroyWindow(window);
    done = true;
  });
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return done.load(); })) << "the new thread hangs at its first window call";
  late.join();
  EXPECT_EQ(1, calls.load());
  RemoveCallWndProcHook(u"Test.FirstCall");
}

}  // namespace
