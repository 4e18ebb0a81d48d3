// The records behind the touch-input handles of WM_TOUCH. Only tests open them, since no touch
// screen reaches this platform; a handle lives until it is closed. Any thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/user.h"

namespace {

std::mutex g_touchLock;
std::map<std::uintptr_t, std::vector<TOUCHINPUT>> g_touches;
std::uintptr_t g_nextTouch = 0x7000;

}  // namespace

HTOUCHINPUT tw::OpenTouchInput(const TOUCHINPUT* inputs, UINT count) {
  std::lock_guard<std::mutex> guard(g_touchLock);
  const std::uintptr_t handle = g_nextTouch += 4;
  g_touches[handle].assign(inputs, inputs + count);
  return reinterpret_cast<HTOUCHINPUT>(handle);
}

BOOL GetTouchInputInfo(HTOUCHINPUT touch, UINT count, PTOUCHINPUT inputs, int size) {
  if (!inputs || !count || size != static_cast<int>(sizeof(TOUCHINPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_touchLock);
  const auto it = g_touches.find(reinterpret_cast<std::uintptr_t>(touch));
  if (it == g_touches.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (UINT i = 0; i < count && i < it->second.size(); ++i) inputs[i] = it->second[i];
  return TRUE;
}

BOOL CloseTouchInputHandle(HTOUCHINPUT touch) {
  std::lock_guard<std::mutex> guard(g_touchLock);
  if (!g_touches.erase(reinterpret_cast<std::uintptr_t>(touch))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
