/*
 * Ties an object to the thread that constructs it; after Detach sets the owner to 0, the next
 * thread to check becomes the owner.
 */
#include "platform/kernel/thread_checker.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/object.h"

namespace tw {

ThreadChecker::ThreadChecker() : owner_(GetCurrentThreadId()) {}

bool ThreadChecker::CalledOnOwningThread() const {
  const DWORD self = GetCurrentThreadId();
  DWORD owner = owner_;
  // If another thread claims it first, the failed exchange loads that thread's id into owner, and
  // the comparison below returns false.
  if (owner == 0 && owner_.compare_exchange_strong(owner, self)) return true;
  return owner == self;
}

void ThreadChecker::Detach() { owner_ = 0; }

void ReportWrongThread(const char* where, DWORD owner) {
  std::fprintf(stderr, "%s: called on thread %lu, but the object belongs to thread %lu\n", where,
               static_cast<unsigned long>(GetCurrentThreadId()), static_cast<unsigned long>(owner));
  std::fflush(stderr);
  std::abort();
}

}  // namespace tw
