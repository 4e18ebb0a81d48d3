// Hidden popup windows that deliver their messages to an object, for the framework's plumbing
// (delayed tasks, the timer thread). The object is kept in the window's user data; a window
// without one answers through the default window procedure. Any thread may allocate and
// deallocate; the window belongs to the allocating thread.
#pragma once

#include "platform/user.h"

class TUtilityWindowHandler {
 public:
  virtual LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~TUtilityWindowHandler() = default;
};

inline constexpr char16_t kUtilityWindowClass[] = u"OmbrixRDUtilWindow";

// A zero handle when the class cannot be registered or the window cannot be made.
HWND AllocateUtilityWindow(LPCWSTR className, TUtilityWindowHandler* handler);
void DeallocateUtilityWindow(HWND window);
