// Work that worker threads of a module hand to its main thread: Synchronize runs a function
// there and waits for it, Queue runs one there later. The module's message loop is the core's,
// which knows nothing of these requests, so TReplaceWakeMainThread makes them run: each request
// wakes it through a posted message, and the message runs what waits.
#pragma once

#include <functional>

#include "framework/UtilityWindow.h"

// Runs `work` on the main thread and returns when it has run, handing on what it threw. On the
// main thread itself it runs at once. Any thread.
void Synchronize(const std::function<void()>& work);
// Runs `work` on the main thread later, in the order queued; what it throws is dropped. Any thread.
void Queue(std::function<void()> work);
// On the main thread: runs what waits, and then for up to `waitMillis` more what comes. True when
// something ran. Elsewhere it does nothing.
bool CheckSynchronize(DWORD waitMillis = 0);
// The thread that Synchronize and Queue hand work to: the one that made the module's
// TReplaceWakeMainThread, else none (and work then waits until one is made).
DWORD MainThreadId();

// Made once by a module on its UI thread (at the start of its plug-in object) and kept as long:
// from then on each request wakes that thread, which runs the requests in its message loop.
class TReplaceWakeMainThread : private TUtilityWindowHandler {
 public:
  TReplaceWakeMainThread();
  ~TReplaceWakeMainThread();
  TReplaceWakeMainThread(const TReplaceWakeMainThread&) = delete;
  TReplaceWakeMainThread& operator=(const TReplaceWakeMainThread&) = delete;

  // The message that wakes the main thread: WM_NULL with these parameters.
  static constexpr WPARAM kWakeWParam = 1963;
  static constexpr LPARAM kWakeLParam = 511;

 private:
  LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  HWND FMainThreadWnd;
};
