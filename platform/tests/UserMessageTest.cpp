#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/object.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

// A log of (message, wParam) that several threads append to.
struct Log {
  std::mutex lock;
  std::vector<std::pair<UINT, WPARAM>> entries;
  void Add(UINT m, WPARAM w) {
    std::lock_guard<std::mutex> g(lock);
    entries.emplace_back(m, w);
  }
  std::vector<std::pair<UINT, WPARAM>> Take() {
    std::lock_guard<std::mutex> g(lock);
    return entries;
  }
};

Log* g_log = nullptr;
constexpr UINT kProbe = WM_APP + 1;    // logged
constexpr UINT kNested = WM_APP + 2;   // runs a nested message loop until kStop
constexpr UINT kStop = WM_APP + 3;
constexpr UINT kSendBack = WM_APP + 4; // sends kProbe to the window in lParam
constexpr UINT kPumpSlowly = WM_APP + 5;
constexpr UINT kBlockHard = WM_APP + 6;

std::atomic<bool> g_stopNested{false};
HANDLE g_inNested = nullptr;
HANDLE g_release = nullptr;
std::atomic<int> g_slowRetrievals{0};
std::atomic<bool> g_blockedHard{false};

LRESULT CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kProbe:
      if (g_log) g_log->Add(msg, wParam);
      return static_cast<LRESULT>(wParam) * 2;
    case kNested: {
      g_stopNested = false;
      if (g_inNested) SetEvent(g_inNested);
      MSG m;
      while (!g_stopNested) {
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
          DispatchMessageW(&m);
        } else {
          MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, 0);
        }
      }
      return 7;
    }
    case kStop: g_stopNested = true; return 0;
    case kSendBack: return SendMessageW(reinterpret_cast<HWND>(lParam), kProbe, wParam, 0);
    case kPumpSlowly: {
      // Keeps retrieving messages while the virtual clock moves past the sender's timeout.
      MSG m;
      while (WaitForSingleObject(g_release, 0) != WAIT_OBJECT_0) {
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
        ++g_slowRetrievals;
        std::this_thread::yield();
      }
      return 42;
    }
    case kBlockHard:
      g_blockedHard = true;
      WaitForSingleObject(g_release, INFINITE);  // retrieves nothing: hung
      return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// A message-only window (or a child of `parent`) of no size.
tw::testing::TestWindowOptions Sizeless(HWND parent = HWND_MESSAGE) {
  return {.style = 0, .width = 0, .height = 0, .parent = parent};
}

tw::testing::TestWindow MakeWindow(HWND parent = HWND_MESSAGE) {
  return tw::testing::TestWindow(&CALLBACK_Proc, Sizeless(parent));
}

// A thread that owns one message window and pumps until told to quit.
class PumpThread {
 public:
  PumpThread() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] {
      window_.emplace(&CALLBACK_Proc, Sizeless());
      hwnd_ = *window_;
      tid_ = GetCurrentThreadId();
      SetEvent(ready);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~PumpThread() { Stop(); }
  void Stop() {
    if (thread_.joinable()) {
      PostThreadMessageW(tid_, WM_QUIT, 0, 0);
      PostMessageW(hwnd_, WM_NULL, 0, 0);
      thread_.join();
    }
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  std::thread thread_;
  std::optional<tw::testing::TestWindow> window_;  // the thread's; gone with it
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
};

class UserMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
  }
  void TearDown() override { g_log = nullptr; }
  Log log_;
};

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST_F(UserMessages, SentMessagesOvertakePostedOnesAndQuitComesLast) {
  tw::testing::TestWindow w = MakeWindow();
  ASSERT_NE(w, nullptr);
  PostQuitMessage(3);
  PostMessageW(w, kProbe, 1, 0);
  PostMessageW(w, kProbe, 2, 0);
  EXPECT_EQ(SendMessageW(w, kProbe, 3, 0), 6);  // same thread: the procedure runs at once
  MSG m;
  std::vector<WPARAM> order;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    order.push_back(m.wParam);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2}));
  EXPECT_EQ(log_.Take(), (std::vector<std::pair<UINT, WPARAM>>{{kProbe, 3}, {kProbe, 1}, {kProbe, 2}}));
}

TEST_F(UserMessages, CrossThreadSendRunsOnTheOwnerBeforeItsPostedMessages) {
  HWND w = nullptr;
  DWORD owner = 0;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> handledOn{0};
  std::thread t([&] {
    tw::testing::TestWindow window = MakeWindow();
    w = window;
    owner = GetCurrentThreadId();
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);
    // Start retrieving only once the send has arrived, behind the two posted messages.
    EXPECT_TRUE(tw::testing::WaitUntil([] { return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0; }));
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    handledOn = GetCurrentThreadId();
  });
  WaitForSingleObject(ready, INFINITE);
  PostMessageW(w, kProbe, 1, 0);
  PostMessageW(w, kProbe, 2, 0);
  std::thread sender([&] { EXPECT_EQ(SendMessageW(w, kProbe, 5, 0), 10); });
  SetEvent(go);
  sender.join();
  PostThreadMessageW(owner, WM_QUIT, 0, 0);
  t.join();
  auto entries = log_.Take();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].second, 5u);
  EXPECT_EQ(entries[1].second, 1u);
  EXPECT_EQ(entries[2].second, 2u);
  EXPECT_EQ(handledOn.load(), owner);
  CloseHandle(ready);
  CloseHandle(go);
}

TEST_F(UserMessages, CrossThreadSendIsHandledInsideTheReceiversNestedLoop) {
  PumpThread receiver;
  std::atomic<LRESULT> nestedResult{0};
  g_inNested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread nester([&] { nestedResult = SendMessageW(receiver.hwnd(), kNested, 0, 0); });
  WaitForSingleObject(g_inNested, INFINITE);
  // While the receiver sits in its nested loop (the first send is still unanswered), another
  // send still reaches it.
  EXPECT_EQ(SendMessageW(receiver.hwnd(), kProbe, 21, 0), 42);
  EXPECT_EQ(nestedResult.load(), 0);
  SendMessageW(receiver.hwnd(), kStop, 0, 0);
  nester.join();
  EXPECT_EQ(nestedResult.load(), 7);
  CloseHandle(g_inNested);
  g_inNested = nullptr;
}

TEST_F(UserMessages, SenderHandlesSendsToItselfWhileItWaits) {
  PumpThread receiver;
  tw::testing::TestWindow mine = MakeWindow();
  // The receiver sends back to this thread's window while this thread is blocked in its send.
  EXPECT_EQ(SendMessageW(receiver.hwnd(), kSendBack, 4, reinterpret_cast<LPARAM>(mine.hwnd())), 8);
  auto entries = log_.Take();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (std::pair<UINT, WPARAM>{kProbe, 4}));
}

TEST_F(UserMessages, SendToAWindowOfAnEndedThreadFails) {
  HWND w = nullptr;
  std::optional<tw::testing::TestWindow> window;  // the window goes with its thread, before the object
  std::thread t([&] {
    window.emplace(&CALLBACK_Proc, Sizeless());
    w = *window;
  });
  t.join();
  EXPECT_FALSE(IsWindow(w));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(w, kProbe, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PostMessageW(w, kProbe, 1, 0));
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x12345678), kProbe, 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserMessages, DestroyingAWindowReleasesASenderWaitingOnItWithoutAPump) {
  tw::testing::TestWindow w = MakeWindow();
  ASSERT_NE(w, nullptr);
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LRESULT sent = -1;
  DWORD error = 0;
  std::thread sender([&] {
    sent = SendMessageW(w, kProbe, 5, 0);
    error = GetLastError();
    SetEvent(finished);
  });
  // The send is queued here, unhandled; then the owner destroys the window and waits for the
  // sender without pumping, as a thread that joins its workers on shutdown does.
  while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) std::this_thread::yield();
  ASSERT_TRUE(DestroyWindow(w));
  const DWORD waited = WaitForSingleObject(finished, 30000);
  if (waited != WAIT_OBJECT_0) Pump();  // let the sender go so that the test can end
  sender.join();
  CloseHandle(finished);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(log_.Take().empty());
}

TEST_F(UserMessages, SendTimeoutAbortsOnAHungReceiverButNotOnOneThatPumps) {
  tw::testing::VirtualClock clock;
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  PumpThread receiver;
  const UINT flags = SMTO_BLOCK | SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG;

  // Slow but pumping: the virtual clock passes the 3000 ms and more, and the send still waits.
  std::atomic<bool> done{false};
  std::atomic<DWORD> sender{0};
  DWORD_PTR result = 0;
  LRESULT ok = 0;
  std::thread slow([&] {
    sender = GetCurrentThreadId();
    ok = SendMessageTimeoutW(receiver.hwnd(), kPumpSlowly, 0, 0, flags, 3000, &result);
    done = true;
  });
  // Each second passes only after the receiver retrieved again: a loaded machine may hold the
  // receiver back for long enough that the moving clock alone would make it look hung.
  g_slowRetrievals = 0;
  for (int i = 0; i < 12; ++i) {
    const int before = g_slowRetrievals;
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return g_slowRetrievals != before; }));
    clock.Advance(1000);
  }
  // The sender has seen the last move and waits on.
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return done || (sender && clock.Sleepers(sender) >= 1); }));
  EXPECT_FALSE(done.load());
  SetEvent(g_release);
  slow.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(result, 42u);
  ResetEvent(g_release);

  // Hung: the receiver stops retrieving; after 5 s without a retrieval the send gives up.
  g_blockedHard = false;
  PostMessageW(receiver.hwnd(), kBlockHard, 0, 0);
  EXPECT_TRUE(tw::testing::WaitUntil([] { return g_blockedHard.load(); }));
  std::atomic<bool> hungDone{false};
  std::atomic<DWORD> hungSender{0};
  LRESULT hungOk = 1;
  std::thread hung([&] {
    hungSender = GetCurrentThreadId();
    hungOk = SendMessageTimeoutW(receiver.hwnd(), kProbe, 9, 0, flags, 3000, &result);
    hungDone = true;
  });
  // A second at a time, each once the sender waits again having seen the move before.
  for (int i = 0; i < 8 && !hungDone; ++i) {
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return hungDone || (hungSender && clock.Sleepers(hungSender) >= 1); }));
    clock.Advance(1000);
  }
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return hungDone.load(); }));
  hung.join();
  EXPECT_EQ(hungOk, 0);
  // A receiver already hung is refused at once.
  EXPECT_EQ(SendMessageTimeoutW(receiver.hwnd(), kProbe, 9, 0, flags, 3000, &result), 0);
  SetEvent(g_release);
  receiver.Stop();
  auto entries = log_.Take();
  for (auto& e : entries) EXPECT_NE(e.second, 9u) << "a timed-out send must not run later";
  CloseHandle(g_release);
  g_release = nullptr;
}

std::vector<UINT_PTR>* g_timerIds = nullptr;
void CALLBACK_Timer(HWND, UINT, UINT_PTR id, DWORD) { g_timerIds->push_back(id); }

TEST_F(UserMessages, TimersFireOnTheVirtualClockCoalescedAndAfterOtherMessages) {
  tw::testing::VirtualClock clock;
  tw::testing::TestWindow w = MakeWindow();
  std::vector<UINT_PTR> fired;
  g_timerIds = &fired;
  EXPECT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 250, &CALLBACK_Timer);
  ASSERT_NE(threadTimer, 0u);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(1000);  // ten periods pass: still one WM_TIMER for the window's timer
  PostMessageW(w, kProbe, 1, 0);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, kProbe);  // posted messages first
  int windowTimers = 0;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_TIMER && m.hwnd == w) ++windowTimers;
    DispatchMessageW(&m);
  }
  EXPECT_EQ(windowTimers, 1);
  EXPECT_EQ(fired, (std::vector<UINT_PTR>{threadTimer}));
  // Replacing the window timer restarts its period; killing it stops it.
  EXPECT_EQ(SetTimer(w, 5, 500, nullptr), 5u);
  clock.Advance(300);
  EXPECT_FALSE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(200);
  EXPECT_TRUE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(w, 5));
  EXPECT_FALSE(KillTimer(w, 5));
  clock.Advance(1000);
  EXPECT_FALSE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  g_timerIds = nullptr;
}

TEST_F(UserMessages, GetMessageWakesForATimerOnTheVirtualClock) {
  tw::testing::VirtualClock clock;
  std::atomic<bool> got{false};
  std::thread t([&] {
    SetTimer(nullptr, 0, 10, nullptr);
    MSG m;
    if (GetMessageW(&m, nullptr, 0, 0) > 0 && m.message == WM_TIMER) got = true;
  });
  // The clock may move only once the timer counts from the time before the move (a timer armed
  // after it would never fire): GetMessage is then asleep until the timer is due.
  EXPECT_TRUE(clock.WaitForSleepers(1));
  EXPECT_FALSE(got.load());
  clock.Advance(10);
  t.join();
  EXPECT_TRUE(got.load());
}

TEST_F(UserMessages, PaintComesWhenNothingElseIsQueuedAndBeforeTimers) {
  tw::testing::VirtualClock clock;
  // Shown: only a visible window is painted.
  tw::testing::TestWindow w(&CALLBACK_Proc, {.style = WS_POPUP | WS_VISIBLE, .width = 10, .height = 10});
  SetTimer(w, 1, 10, nullptr);
  clock.Advance(20);
  InvalidateRect(w, nullptr, TRUE);
  PostMessageW(w, kProbe, 1, 0);
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && order.size() < 4) {
    order.push_back(m.message);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{kProbe, WM_PAINT, WM_TIMER}));
}

TEST_F(UserMessages, RegisteredMessagesAreSharedByNameWithoutCase) {
  UINT a = RegisterWindowMessageW(u"YzTaskService.TIMERCALLBACK");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessageW(u"yztaskservice.timercallback"), a);
  UINT other = 0;
  std::thread([&] { other = RegisterWindowMessageW(u"YzTaskService.TIMERCALLBACK"); }).join();
  EXPECT_EQ(other, a);
  EXPECT_NE(RegisterWindowMessageW(u"Another"), a);
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
}

TEST_F(UserMessages, MessageWaitReturnsForObjectsAndForInput) {
  HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), WAIT_OBJECT_0);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
  PostThreadMessageW(GetCurrentThreadId(), kProbe, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_TIMER, 0), WAIT_TIMEOUT);  // posted input is masked out
  Pump();
  HANDLE bogus = reinterpret_cast<HANDLE>(0x7777);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &bogus, 0, QS_ALLINPUT, 0), WAIT_FAILED);
  CloseHandle(e);
}

TEST_F(UserMessages, ReplyMessageReleasesTheSenderEarly) {
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Local {
    static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
      if (msg == kProbe) {
        EXPECT_TRUE(InSendMessage());
        EXPECT_EQ(InSendMessageEx(nullptr), static_cast<DWORD>(ISMEX_SEND));
        ReplyMessage(99);
        EXPECT_EQ(InSendMessageEx(nullptr), static_cast<DWORD>(ISMEX_SEND | ISMEX_REPLIED));
        WaitForSingleObject(g_release, INFINITE);
        return 1;
      }
      return DefWindowProcW(h, msg, w, l);
    }
  };
  HWND w = nullptr;
  DWORD tid = 0;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread t([&] {
    tw::testing::TestWindow window(&Local::Proc, Sizeless());
    w = window;
    tid = GetCurrentThreadId();
    EXPECT_FALSE(InSendMessage());
    SetEvent(ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  });
  WaitForSingleObject(ready, INFINITE);
  EXPECT_EQ(SendMessageW(w, kProbe, 0, 0), 99);
  SetEvent(g_release);
  PostThreadMessageW(tid, WM_QUIT, 0, 0);
  t.join();
  CloseHandle(ready);
  CloseHandle(g_release);
  g_release = nullptr;
}

TEST_F(UserMessages, NoExceptionLeavesAWindowProcedure) {
  struct Local {
    static LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
      if (msg == kProbe) throw std::runtime_error("boom");
      return DefWindowProcW(h, msg, w, l);
    }
  };
  tw::testing::TestWindow w(&Local::Proc, Sizeless());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageW(w, kProbe, 0, 0), 0);
  PostMessageW(w, kProbe, 0, 0);
  Pump();
  EXPECT_TRUE(IsWindow(w));
}

}  // namespace

namespace {

TEST_F(UserMessages, ForegroundIdleHookRunsWhenTheQueueGoesIdle) {
  static std::atomic<int> idles{0};
  struct Local {
    static LRESULT Idle(int code, WPARAM w, LPARAM l) {
      ++idles;
      return CallNextHookEx(nullptr, code, w, l);
    }
  };
  idles = 0;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD tid = 0;
  std::thread t([&] {
    SetWindowsHookExW(WH_FOREGROUNDIDLE, &Local::Idle, nullptr, GetCurrentThreadId());
    PostThreadMessageW(GetCurrentThreadId(), kProbe, 0, 0);
    tid = GetCurrentThreadId();
    SetEvent(ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    }
  });
  WaitForSingleObject(ready, INFINITE);
  tw::testing::WaitUntil([&] { return idles >= 1; });
  EXPECT_GE(idles.load(), 1);  // not while the posted message was waiting, only once it was empty
  PostThreadMessageW(tid, WM_QUIT, 0, 0);
  t.join();
  CloseHandle(ready);
}

}  // namespace
