// TaskService over a plain queue, header-only for the tests and the benchmarks: nothing runs
// until the owner's thread asks. Posting may come from any thread. A worker that posts keeps its
// reference for a moment after the post, so the references are counted and the test can wait
// for them before the service goes with its fixture.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzITaskService.h"
#include "core_library/testing/FakeServices.h"
#include "platform/com/object.h"

class QueuedTaskService : public tw::UncountedComObject<YzITaskService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++holders_) + 1; }
  STDMETHODIMP_(ULONG) Release() override {
    const int left = --holders_;
    if (left <= 0) {
      // Its own lock: a holder may let go while the task queue's lock is held.
      std::lock_guard lock(unheldLock_);
      unheld_.notify_all();
    }
    return ULONG(left) + 1;
  }
  STDMETHODIMP PostTask(YzITask* task, LPCWSTR name, UINT) override { return Queue(task, name); }
  STDMETHODIMP SendTask(YzITask*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP CancelBackgroundTask(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP CancelTask(LPCWSTR name) override {
    std::lock_guard lock(lock_);
    for (auto it = tasks_.begin(); it != tasks_.end();) it = name && it->second == name ? tasks_.erase(it) : std::next(it);
    return S_OK;
  }
  // A delayed task waits in the same queue, unless the test keeps timers from running at all.
  STDMETHODIMP PostDelayedTask(YzITask* task, LPCWSTR name, UINT, bool) override {
    return refusesDelayedTasks ? E_NOTIMPL : Queue(task, name);
  }
  STDMETHODIMP CancelDelayedTask(LPCWSTR name) override { return CancelTask(name); }
  STDMETHODIMP IsTaskPending(LPCWSTR, bool*) override { return E_NOTIMPL; }

  // Runs what is queued now, in order; answers how many ran.
  int RunQueued() {
    std::deque<std::pair<ComPtr<YzITask>, std::u16string>> now;
    {
      std::lock_guard lock(lock_);
      now.swap(tasks_);
    }
    for (auto& [task, name] : now) task->Execute();
    return static_cast<int>(now.size());
  }
  // Runs what is queued, and what those tasks queue, until nothing is left.
  int RunPending() {
    int ran = 0;
    for (int now = RunQueued(); now > 0; now = RunQueued()) ran += now;
    return ran;
  }
  std::vector<std::u16string> QueuedNames() {
    std::lock_guard lock(lock_);
    std::vector<std::u16string> names;
    for (auto& [task, name] : tasks_) names.push_back(name);
    return names;
  }
  // Waits, with a generous bound, until at least `count` tasks have been posted in all.
  bool WaitForPosted(int count) {
    std::unique_lock lock(lock_);
    return posted_.wait_for(lock, std::chrono::seconds(30), [&] { return postedCount_ >= count; });
  }
  int PostedCount() {
    std::lock_guard lock(lock_);
    return postedCount_;
  }
  // Waits, with a generous bound, until no reference is held.
  bool WaitUntilUnheld() {
    std::unique_lock lock(unheldLock_);
    return unheld_.wait_for(lock, std::chrono::seconds(30), [&] { return holders_.load() <= 0; });
  }

  bool refusesDelayedTasks = false;

 private:
  HRESULT Queue(YzITask* task, LPCWSTR name) {
    if (!task) return E_INVALIDARG;
    {
      std::lock_guard lock(lock_);
      tasks_.emplace_back(ComPtr<YzITask>(task), name ? name : u"");
      ++postedCount_;
    }
    posted_.notify_all();
    return S_OK;
  }
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::pair<ComPtr<YzITask>, std::u16string>> tasks_;
  int postedCount_ = 0;
  std::atomic<int> holders_{0};
  std::mutex unheldLock_;
  std::condition_variable unheld_;
};
