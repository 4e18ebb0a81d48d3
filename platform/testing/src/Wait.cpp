#include "platform/testing/Wait.h"

#include <thread>

#include "platform/user.h"

namespace tw::testing {
namespace {

// Real time, whatever clock the platform runs on: a virtual clock must not stop a test's wait.
constexpr std::chrono::milliseconds kSlice{1};

bool Poll(const std::function<bool()>& condition, std::chrono::milliseconds bound, bool pump) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (pump) PumpMessages();
    std::this_thread::sleep_for(kSlice);
  }
  return true;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  return Poll(condition, bound, false);
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  return Poll(condition, bound, true);
}

}  // namespace tw::testing
