/*
 * Runs a window order manager against real windows: tests register windows with levels, move them
 * with SetWindowPos and read the stacking back through EnumWindows. The fixture puts a task
 * service into the service core before it creates the manager, because a correction is queued as a
 * task and shows once PumpMessages has run it. The last test builds its own manager and lets a
 * second thread own the windows, so that the manager goes while that thread is inside a hook call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ServiceTestSupport.h"
#include "TaskService.h"
#include "WindowOrderManager.h"
#include "core_library/ThreadHooks.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/TestWindow.h"

namespace {

ComPtr<YzIHandle> Handle(HWND window) { return ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(window)); }

HWND WindowOf(YzIHandle* handle) {
  // The marker 0x1 survives when there is no handle object, so a test expecting nullptr passes on
  // a handle that holds a null window, not on a missing answer.
  HANDLE value = reinterpret_cast<HANDLE>(0x1);
  if (handle) handle->GetValue(&value);
  return static_cast<HWND>(value);
}

BOOL Collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

class WindowOrderManagerTest : public ::testing::Test {
 protected:
  WindowOrderManagerTest() {
    tasks_ = TaskService::Create().Detach();  // the service core takes this reference over
    core_.Add("TaskService", tasks_->AsService());
    manager_ = WindowOrderManager::Create();
  }
  ~WindowOrderManagerTest() override {
    // The manager is let go while the windows and the service core still exist; core_ is declared
    // first and so is destroyed last.
    manager_.Reset();
    windows_.clear();
    ThreadHooks::RemoveAll();
  }
  HWND Make(bool visible = true) {
    windows_.push_back(std::make_unique<tw::testing::TestWindow>(tw::testing::TestWindowOptions{
        .style = static_cast<DWORD>(WS_POPUP | (visible ? WS_VISIBLE : 0)), .width = 50, .height = 50}));
    return *windows_.back();
  }
  HWND InsertAfter(HWND window) {
    ComPtr<YzIHandle> answer;
    EXPECT_EQ(S_OK, manager_->GetInsertAfter(Handle(window).Get(), answer.Put()));
    return WindowOf(answer.Get());
  }
  // The visible order of the given windows, top first.
  std::vector<HWND> Order(std::initializer_list<HWND> of) {
    std::vector<HWND> all, out;
    // EnumWindows goes through the top-level windows from the top down, so filtering keeps their
    // relative order and foreign windows in between do not matter.
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&all));
    for (HWND w : all)
      if (std::find(of.begin(), of.end(), w) != of.end()) out.push_back(w);
    return out;
  }

  TestServiceCore core_;
  TaskService* tasks_ = nullptr;
  ComPtr<WindowOrderManager> manager_;
  std::vector<std::unique_ptr<tw::testing::TestWindow>> windows_;
};

TEST_F(WindowOrderManagerTest, InsertAfterFollowsLevelsThenRegistration) {
  HWND a = Make(), b = Make(), c = Make(), d = Make();
  ComPtr<YzIHandle> none;
  EXPECT_EQ(E_FAIL, manager_->RemoveWindow(Handle(a).Get()));  // empty list
  EXPECT_EQ(nullptr, InsertAfter(a));
  manager_->AddWindow(Handle(a).Get(), 100);
  manager_->AddWindow(Handle(b).Get(), 80);
  manager_->AddWindow(Handle(c).Get(), 100);
  // Lower levels come first and equal levels keep the order of registration: 100, 80, 100 for a,
  // b, c gives the list b, a, c, and the first has nothing to follow.
  EXPECT_EQ(nullptr, InsertAfter(b));
  EXPECT_EQ(b, InsertAfter(a));
  EXPECT_EQ(a, InsertAfter(c));
  EXPECT_EQ(c, InsertAfter(d));  // not registered: after the last one
  EXPECT_EQ(S_OK, manager_->RemoveWindow(Handle(b).Get()));
  EXPECT_EQ(nullptr, InsertAfter(a));
  EXPECT_EQ(E_FAIL, manager_->RemoveWindow(Handle(d).Get()));
  EXPECT_EQ(S_OK, manager_->ClearWindows());
  EXPECT_EQ(nullptr, InsertAfter(c));
}

TEST_F(WindowOrderManagerTest, OtherHandleTypesAndArgumentErrors) {
  ComPtr<YzIHandle> dc = ComPtr<YzIHandle>::Adopt(YziHandle::CreateDc(nullptr, false, nullptr));
  // A marker value: for a handle of another type the call succeeds without writing the output.
  YzIHandle* untouched = reinterpret_cast<YzIHandle*>(0x2);
  EXPECT_EQ(S_OK, manager_->GetInsertAfter(dc.Get(), &untouched));
  EXPECT_EQ(reinterpret_cast<YzIHandle*>(0x2), untouched);
  EXPECT_EQ(S_OK, manager_->AddWindow(dc.Get(), 1));
  EXPECT_EQ(S_OK, manager_->RemoveWindow(dc.Get()));
  EXPECT_EQ(E_INVALIDARG, manager_->GetInsertAfter(nullptr, &untouched));
  // The output pointer is checked even for a handle type that is otherwise ignored.
  EXPECT_EQ(E_POINTER, manager_->GetInsertAfter(dc.Get(), nullptr));
  EXPECT_EQ(E_INVALIDARG, manager_->AddWindow(nullptr, 1));
  EXPECT_EQ(E_INVALIDARG, manager_->RemoveWindow(nullptr));
  ComPtr<YzIString> guid;
  ASSERT_EQ(S_OK, manager_->GetGUID(guid.Put()));
  EXPECT_EQ(u"{2B5B08BC-9074-4FB1-B24B-D905093EBE79}", GetStdStringFromInterface(guid.Get(), u""));
}

TEST_F(WindowOrderManagerTest, WindowPlacedAboveItsPredecessorIsPutBackByATask) {
  HWND a = Make(), b = Make(), other = Make();  // created later is higher: other, b, a
  manager_->AddWindow(Handle(a).Get(), 80);
  manager_->AddWindow(Handle(b).Get(), 100);  // b belongs below a
  // b goes directly behind other, where it already stands, so the order is unchanged; the call
  // matters for the position change that the manager gets to judge.
  SetWindowPos(b, other, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ((std::vector<HWND>{other, b, a}), Order({a, b, other}));  // nothing yet: the fix is a task
  PumpMessages();
  EXPECT_EQ((std::vector<HWND>{other, a, b}), Order({a, b, other}));
}

TEST_F(WindowOrderManagerTest, CasesThatAreLeftAlone) {
  HWND a = Make(), b = Make();  // b above a
  manager_->AddWindow(Handle(b).Get(), 100);
  // A single registered window is never corrected.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  PumpMessages();
  EXPECT_EQ((std::vector<HWND>{a, b}), Order({a, b}));
  manager_->AddWindow(Handle(a).Get(), 50);  // a belongs above b, which is where it is
  // Moved to the very top (no insert-after window): not corrected.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  PumpMessages();
  EXPECT_EQ((std::vector<HWND>{b, a}), Order({a, b}));
  // A hidden predecessor is not among the visible windows: not corrected either.
  HWND hidden = Make(false), c = Make();
  manager_->ClearWindows();
  manager_->AddWindow(Handle(hidden).Get(), 10);
  manager_->AddWindow(Handle(c).Get(), 20);
  SetWindowPos(c, b, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  PumpMessages();
  // Starts as true, so that a call that leaves it unwritten fails the check.
  bool pending = true;
  tasks_->IsTaskPending(u"YzWindowOrderManager.WM_WINDOWPOSCHANGED", &pending);
  EXPECT_FALSE(pending);
  EXPECT_EQ((std::vector<HWND>{b, c}), Order({b, c}));
}

TEST_F(WindowOrderManagerTest, HookOnAnotherThreadMayOutliveTheManager) {
  std::atomic<HWND> first{nullptr}, second{nullptr};
  std::atomic<bool> go{false}, inHook{false}, released{false};
  std::thread owner([&] {
    tw::testing::TestWindow one({.style = WS_POPUP | WS_VISIBLE, .width = 50, .height = 50});
    tw::testing::TestWindow two({.style = WS_POPUP | WS_VISIBLE, .width = 50, .height = 50});
    first = one;
    // Stored last, so whoever sees second set can also read first.
    second = two;
    while (!go) std::this_thread::yield();
    SetWindowPos(two, one, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    DestroyWindow(two);
    DestroyWindow(one);
  });
  EXPECT_TRUE(WaitUntil([&] { return second.load() != nullptr; }));
  // Runs before the manager's subscriber on the owner thread, holding it there until the manager is gone.
  AddCallWndProcHook(WM_WINDOWPOSCHANGED, WM_WINDOWPOSCHANGED, u"Test.Hold", [&](MSG message, bool*) {
    // The exchange makes the hold happen once; later messages for the same window pass straight
    // through.
    if (message.hwnd != second.load() || inHook.exchange(true)) return;
    while (!released) std::this_thread::yield();
  });
  ComPtr<WindowOrderManager> manager = WindowOrderManager::Create();
  manager->AddWindow(Handle(first).Get(), 80);
  manager->AddWindow(Handle(second).Get(), 100);
  // Both windows are registered by now, so the move made on the owner thread concerns a window the
  // manager knows.
  go = true;
  // The manager must not go before the owner thread is inside the hook. A failed wait is reported
  // and the test goes on, since returning early would destroy a joinable thread, which ends the
  // process.
  EXPECT_TRUE(WaitUntil([&] { return inHook.load(); }));
  manager.Reset();
  released = true;
  // The hook's lambda refers to locals of this test, and the owner thread may be running it until
  // it is joined.
  owner.join();
  RemoveCallWndProcHook(u"Test.Hold");
}

}  // namespace
