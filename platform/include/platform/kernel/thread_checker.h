// A debug check that an object is used on the thread that owns it. Objects that live on the UI
// thread only keep one and assert it where they are entered from outside; a mistake then stops
// the dev build at the call instead of corrupting state that has no lock. Release builds check
// nothing. The checker itself may be asked from any thread.
#pragma once

#include <atomic>

#include "platform/base.h"

namespace tw {

class TW_PLATFORM_API ThreadChecker {
 public:
  // Owned by the constructing thread.
  ThreadChecker();

  // True on the owning thread. A detached checker takes the next thread that asks as its owner.
  bool CalledOnOwningThread() const;
  // Lets the object move to another thread (for example one made on a worker and handed over).
  void Detach();
  DWORD OwningThread() const { return owner_; }

 private:
  mutable std::atomic<DWORD> owner_;
};

// Writes where a thread used an object it does not own, and ends the process.
[[noreturn]] TW_PLATFORM_API void ReportWrongThread(const char* where, DWORD owner);

}  // namespace tw

#ifdef NDEBUG
#define TW_ASSERT_OWNING_THREAD(checker) ((void)0)
#else
#define TW_ASSERT_OWNING_THREAD(checker) \
  ((checker).CalledOnOwningThread() ? (void)0 : ::tw::ReportWrongThread(__func__, (checker).OwningThread()))
#endif
