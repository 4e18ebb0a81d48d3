// Waiting in a test for something another thread or process does: the condition is polled in
// short real-time slices up to a bound generous enough for a loaded machine (sanitizers and
// several builds at once), so reaching the bound means the thing never happened. Tests wait
// for a condition this way instead of sleeping for a guessed time.
#pragma once

#include <chrono>
#include <functional>

namespace tw::testing {

// What "never" means for a wait in a test.
inline constexpr std::chrono::milliseconds kWaitBound{30000};

// Answers true as soon as `condition` holds, false once `bound` has passed without it.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kWaitBound);

// Dispatches everything waiting in the calling thread's message queue.
void PumpMessages();

// As WaitUntil, dispatching the calling thread's messages between looks: for a condition that
// this thread's windows or tasks bring about.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kWaitBound);

}  // namespace tw::testing
