// Helpers of the service tests: a task object that counts its references and runs a callable,
// and a set of busy workers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"
#include "platform/testing/Wait.h"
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

// Pumping and waiting come from the shared test toolkit.
using tw::testing::PumpMessages;
using tw::testing::PumpUntil;
using tw::testing::WaitUntil;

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
