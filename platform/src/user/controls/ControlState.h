// The state a control model keeps for each of its windows, held in the window record: made when
// the control's window is created, found from the handle, and dropped with the window (right
// after WM_NCDESTROY, when the window's thread ends, or with the platform state), so that a model
// needs no table, lock or reset handler of its own.
//
// Any thread may look a state up; guarding what is inside is the model's business (the common
// controls use theirs on the window's thread only; the button, edit, list box and dialog models
// only under UserLock(); a window's menus under MenuLock(); the layered contents are replaced
// whole, never changed). Callers hold the shared reference while they use the state, so that a
// window destroyed during a notification keeps its state until they are done with it. A state's
// destructor must not call into the user area: it may run under UserLock().
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "user/windows/UserState.h"

namespace tw::user {

// The untyped slots behind ControlState. Attach replaces a state of the same kind and does
// nothing once the window is gone. No lock held.
void AttachWindowState(HWND hwnd, const void* kind, std::shared_ptr<void> state);
std::shared_ptr<void> FindWindowState(HWND hwnd, const void* kind);
// The window's state of that kind, made by `make` under the lock when it has none; null once the
// window is gone. No lock held.
std::shared_ptr<void> FindOrAttachWindowState(HWND hwnd, const void* kind, std::shared_ptr<void> (*make)());
// With UserLock() held; Attach answers the state it replaced, for the caller to let go of once
// the lock is released.
std::shared_ptr<void> FindWindowStateLocked(const Window& w, const void* kind);
std::shared_ptr<void> AttachWindowStateLocked(Window& w, const void* kind, std::shared_ptr<void> state);

template <class T>
class ControlState {
 public:
  // A fresh state for the window, in place of any it had. No lock held.
  template <class... Args>
  static std::shared_ptr<T> Create(HWND hwnd, Args&&... args) {
    auto state = std::make_shared<T>(std::forward<Args>(args)...);
    AttachWindowState(hwnd, Kind(), state);
    return state;
  }
  // The window's state; null when it has none or is gone. No lock held.
  static std::shared_ptr<T> Of(HWND hwnd) { return std::static_pointer_cast<T>(FindWindowState(hwnd, Kind())); }
  // The window's state, made on first use; null when the window is gone. No lock held: two
  // threads asking at once get the same state.
  static std::shared_ptr<T> Ensure(HWND hwnd) {
    return std::static_pointer_cast<T>(
        FindOrAttachWindowState(hwnd, Kind(), []() -> std::shared_ptr<void> { return std::make_shared<T>(); }));
  }
  // The window's state, made on first use. With UserLock() held; the reference lasts as long as
  // the lock or the caller's hold on the window record.
  static T& OfLocked(Window& w) {
    if (auto found = FindWindowStateLocked(w, Kind())) return *std::static_pointer_cast<T>(found);
    auto state = std::make_shared<T>();
    AttachWindowStateLocked(w, Kind(), state);  // there was none to replace
    return *state;
  }
  // Calls `use` with the window's state (made on first use) under UserLock(); false, without the
  // call, when the window is gone. No lock held.
  template <class Use>
  static bool UseLocked(HWND hwnd, Use&& use) {
    auto w = LookupWindow(hwnd);
    if (!w) return false;
    std::lock_guard<std::mutex> guard(UserLock());
    use(OfLocked(*w));
    return true;
  }

 private:
  static const void* Kind() {
    static const char kind = 0;
    return &kind;
  }
};

}  // namespace tw::user
