// Walks over windows, text sent with WM_COPYDATA and the list of active system services. Each
// works on the calling thread and keeps nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core_library/ServiceControlManager.h"
#include "platform/user.h"

// The message-only windows that match the class and window name (null matches any), in the
// order the system finds them; the callable may set the flag to stop after its call.
void ForEachMessageOnlyWindow(LPCWSTR className, LPCWSTR windowName,
                              const std::function<void(HWND window, bool& stop)>& visit);
// Every descendant of the window, depth first in z-order, each parent before its children.
void ForEachDescendantWindow(HWND window, const std::function<void(HWND child)>& visit);
// Sends the text with its terminator as WM_COPYDATA (dwData 0) and waits at most 3000 ms unless
// the receiver is known not to be hung; answers SendMessageTimeoutW's result.
LRESULT SendCopyDataString(HWND target, LPCWSTR text, WPARAM wParam, DWORD_PTR* result);

struct ActiveService {
  std::u16string name;
  std::u16string displayName;
  SERVICE_STATUS status{};
};
// The active Win32 services and drivers; empty when the service manager cannot be asked.
std::vector<ActiveService> EnumActiveServices();
