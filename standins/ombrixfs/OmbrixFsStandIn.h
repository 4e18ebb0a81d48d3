// A stand-in of the file organiser OmbrixFS for tests in their own process: its three COM classes
// (the automation object with a version text, the document handler, the running-state object)
// registered while the object lives, with switches for an old version, a missing class and a
// late answer, and a log of what was asked. Its program files with file versions are the
// ombrixfs_program_* programs beside the tests. Any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base.h"

namespace standins {

class OmbrixFsStandIn {
 public:
  struct Options {
    std::u16string version = u"20.0.0.0";
    bool automation = true;
    bool documentHandler = true;
    bool instance = true;
  };
  explicit OmbrixFsStandIn(Options options);
  OmbrixFsStandIn() : OmbrixFsStandIn(Options{}) {}
  ~OmbrixFsStandIn();
  OmbrixFsStandIn(const OmbrixFsStandIn&) = delete;
  OmbrixFsStandIn& operator=(const OmbrixFsStandIn&) = delete;

  // What IsRunning answers, and how long it takes to answer.
  std::atomic<bool> running{false};
  std::atomic<DWORD> answerDelayMillis{0};

  // "IsRunning <path> <name>" and "Start <program> <kind> <language>" per call, in order.
  std::vector<std::u16string> Calls() const;
  // The threads the calls came on (to check that no call came on the caller's).
  std::vector<DWORD> CallThreads() const;
  void Record(std::u16string call);

 private:
  const Options options_;
  std::vector<DWORD> cookies_;
  mutable std::mutex lock_;
  std::vector<std::u16string> calls_;
  std::vector<DWORD> threads_;
};

}  // namespace standins
