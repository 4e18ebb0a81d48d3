// The window record's state slots behind ControlState.
#include "user/controls/ControlState.h"

#include <algorithm>
#include <mutex>

namespace tw::user {

// Slots are matched by the address in kind, not by its contents, in a linear search. The caller
// gets its own shared reference, so the state outlives the slot while that is held.
std::shared_ptr<void> FindWindowStateLocked(const Window& w, const void* kind) {
  auto it = std::find_if(w.states.begin(), w.states.end(), [kind](const WindowStateSlot& s) { return s.kind == kind; });
  return it == w.states.end() ? nullptr : it->state;
}

std::shared_ptr<void> AttachWindowStateLocked(Window& w, const void* kind, std::shared_ptr<void> state) {
  auto it = std::find_if(w.states.begin(), w.states.end(), [kind](const WindowStateSlot& s) { return s.kind == kind; });
  if (it == w.states.end()) {
    w.states.push_back(WindowStateSlot{kind, std::move(state)});
    return nullptr;
  }
  // The swap keeps one slot per kind and leaves the old state in the by-value parameter, so
  // returning it lets the caller choose when its destructor runs.
  std::swap(it->state, state);
  return state;
}

std::shared_ptr<void> FindWindowState(HWND hwnd, const void* kind) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(hwnd);
  return w ? FindWindowStateLocked(*w, kind) : nullptr;
}

// Search and attach share one hold of the lock, so two threads cannot both add a state. It also
// means make runs under UserLock(), a non-recursive mutex it must not take again.
std::shared_ptr<void> FindOrAttachWindowState(HWND hwnd, const void* kind, std::shared_ptr<void> (*make)()) {
  std::lock_guard<std::mutex> guard(UserLock());
  auto w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  if (auto found = FindWindowStateLocked(*w, kind)) return found;
  auto state = make();
  AttachWindowStateLocked(*w, kind, state);  // there was none to replace
  return state;
}

void AttachWindowState(HWND hwnd, const void* kind, std::shared_ptr<void> state) {
  std::shared_ptr<void> replaced;  // ends after the lock is released
  std::lock_guard<std::mutex> guard(UserLock());
  if (auto w = FindWindowLocked(hwnd)) replaced = AttachWindowStateLocked(*w, kind, std::move(state));
}

}  // namespace tw::user
