// Helpers of the service tests: a task object that counts its references and runs a callable,
// message pumping on the test's (UI) thread, and waiting for a condition with a real time bound.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core_library/YzIServices.h"
#include "platform/user.h"

class CountedTask final : public YzITask {
 public:
  explicit CountedTask(std::function<void()> run = {}) : run_(std::move(run)) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(YzITask)) {
      *out = static_cast<YzITask*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // Never deletes itself: tests keep the object on the stack and check the count.
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  STDMETHODIMP Execute() override {
    ++runs_;
    if (run_) run_();
    return S_OK;
  }

  ULONG refs() const { return refs_; }
  int runs() const { return runs_; }

 private:
  std::function<void()> run_;
  std::atomic<ULONG> refs_{1};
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
