// Helpers of the service tests: a task object that counts its references and runs a callable,
// message pumping on the test's (UI) thread, and waiting for a condition with a real time bound.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"
#include "platform/user.h"

// Never deletes itself: tests keep the object on the stack and check the count.
class CountedTask final : public tw::OwnedComObject<YzITask> {
 public:
  explicit CountedTask(std::function<void()> run = {}) : run_(std::move(run)) {}

  STDMETHODIMP Execute() override {
    ++runs_;
    if (run_) run_();
    return S_OK;
  }

  ULONG refs() const { return RefCount(); }
  int runs() const { return runs_; }

 private:
  std::function<void()> run_;
  std::atomic<int> runs_{0};
};

// Dispatches everything waiting in this thread's queue.
inline void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Pumps until the condition holds or about ten seconds of real time have passed.
inline bool PumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Occupies every background worker of the task service until released.
struct BusyWorkers {
  explicit BusyWorkers(YzITaskService* service) {
    for (int i = 0; i < 6; ++i) {
      blockers.push_back(std::make_unique<CountedTask>([this] {
        ++busy;
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return open || tokens > 0; });
        if (!open) --tokens;
      }));
      service->PostTask(blockers.back().get(), u"Test.Blocker", kYzTaskBackground);
    }
    EXPECT_TRUE(WaitUntil([this] { return busy == 6; }));
  }
  ~BusyWorkers() {
    ReleaseAll();
    // The jobs still touch this object until the service lets go of them.
    WaitUntil([this] {
      for (const auto& blocker : blockers)
        if (blocker->refs() != 1) return false;
      return true;
    });
  }
  // Frees one worker.
  void ReleaseOne() {
    std::lock_guard<std::mutex> guard(m);
    ++tokens;
    cv.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> guard(m);
    open = true;
    cv.notify_all();
  }
  std::vector<std::unique_ptr<CountedTask>> blockers;
  std::atomic<int> busy{0};
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  int tokens = 0;
};
