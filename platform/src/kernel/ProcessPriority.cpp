// Priority classes, kept per process id: the system's programs only read back what they set
// (a slide raises its own process while it runs), so the scheduler is left alone.
#include <map>
#include <mutex>

#include "platform/kernel/process.h"
#include "platform/root.h"

namespace {

struct PriorityState {
  std::mutex lock;
  std::map<DWORD, DWORD> classes;
};

PriorityState& State() {
  static PriorityState* state = [] {
    auto* s = new PriorityState;
    tw::RegisterPlatformResetHandler([] {
      std::lock_guard<std::mutex> guard(State().lock);
      State().classes.clear();
    });
    return s;
  }();
  return *state;
}

bool IsPriorityClass(DWORD value) {
  switch (value) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS: return true;
    default: return false;
  }
}

}  // namespace

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  const DWORD id = GetProcessId(process);
  if (id == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!IsPriorityClass(priorityClass)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  State().classes[id] = priorityClass;
  return TRUE;
}

DWORD GetPriorityClass(HANDLE process) {
  const DWORD id = GetProcessId(process);
  if (id == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> guard(State().lock);
  const auto found = State().classes.find(id);
  return found == State().classes.end() ? NORMAL_PRIORITY_CLASS : found->second;
}
