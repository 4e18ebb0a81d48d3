#include "SessionEndSignals.h"

#include <pthread.h>
#include <signal.h>

namespace {

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

SessionEndSignals::SessionEndSignals(std::function<void()> endStart) : endStart_(std::move(endStart)) {
  const sigset_t set = EndSignals();
  blocked_ = pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
  if (!blocked_) return;
  watcher_ = std::thread([this] {
    const sigset_t set = EndSignals();
    for (;;) {
      int received = 0;
      if (sigwait(&set, &received) != 0 || stopping_) return;
      if (HWND window = window_.load()) {
        // Posted, not sent: the window's own thread runs the end, between its other messages. A
        // second signal while it ends finds the window gone, or asks again harmlessly.
        PostMessageW(window, WM_QUERYENDSESSION, 0, 0);
      } else if (endStart_) {
        // The main thread may be in a modal box that nobody will answer: only this thread can
        // end the start.
        endStart_();
      }
    }
  });
}

// The signals stay held: one that comes while the browser writes its files on the way out
// waits, rather than ending the process half-way.
SessionEndSignals::~SessionEndSignals() { Stop(); }

void SessionEndSignals::Watch(HWND mainWindow) {
  if (!blocked_ || watched_ || !mainWindow) return;
  watched_ = true;
  window_ = mainWindow;
}

void SessionEndSignals::Stop() {
  if (!watcher_.joinable()) return;
  stopping_ = true;
  pthread_kill(watcher_.native_handle(), SIGINT);  // wakes the wait, which sees the stop
  watcher_.join();
}

void SessionEndSignals::Release() {
  if (!blocked_ || watched_) return;
  Stop();
  blocked_ = false;
  const sigset_t set = EndSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}
