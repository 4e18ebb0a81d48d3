// The end of the session asked for by a signal: SIGTERM (a user's kill, the desktop session
// ending) and SIGINT (Ctrl+C in the terminal) end the browser as the end of a Windows session
// does, through the main window's WM_QUERYENDSESSION, so that the settings and the session are
// written and the program exits normally. Before the main window runs (a box or a dialog of the
// start-up may be waiting for an answer that never comes) a signal abandons the start instead.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/user.h"

class SessionEndSignals {
 public:
  // Holds the two signals back from every thread made after it, and watches for them on a thread
  // of its own: call it before any other thread is made, so that none of them is ended by the
  // default action. A signal that comes before Watch runs `endStart` on the watching thread,
  // whatever the main thread is waiting in; `endStart` ends the process.
  explicit SessionEndSignals(std::function<void()> endStart);
  // Stops the watch.
  ~SessionEndSignals();
  SessionEndSignals(const SessionEndSignals&) = delete;
  SessionEndSignals& operator=(const SessionEndSignals&) = delete;

  // From now on, and for a signal already waiting, the window is asked to end the session. Once
  // only.
  void Watch(HWND mainWindow);
  // Ends the watch; a signal that comes later waits until the process ends.
  void Stop();
  // Gives the signals back their default action on this thread, for a run without a main window:
  // a signal waiting or coming ends the process as it would have without this object.
  void Release();

 private:
  std::function<void()> endStart_;
  std::thread watcher_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> stopping_{false};
  bool blocked_ = false;
  bool watched_ = false;
};
