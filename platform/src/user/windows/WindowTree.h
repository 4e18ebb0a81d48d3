// The window tree's helpers that the window functions share. With UserLock() held unless said.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "user/windows/UserState.h"

namespace tw::user {

// GetDesktopWindow's handle: no record of its own.
constexpr std::uintptr_t kDesktop = 0x10010;

// A new window handle, unique across the user's processes.
std::uint32_t AllocateHandleLocked();
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name, HINSTANCE instance);
// The z-order list the window is in: its parent's children, the top-level or the message-only
// windows.
std::vector<HWND>* SiblingsLocked(const Window& w);
void Unlink(std::vector<HWND>& v, HWND h);
// The deepest visible child of a top-level window under a screen point (the window itself when
// none is). The windows in `passed` (with what lies inside them) are looked through, as for
// windows that answered HTTRANSPARENT: the point finds what lies below them, of `thread` only.
HWND DeepestChildAtLocked(std::shared_ptr<Window> top, POINT screen);
HWND DeepestChildAtLocked(std::shared_ptr<Window> top, POINT screen, const std::vector<HWND>& passed, DWORD thread);
// The origin of the window's client area in screen coordinates.
POINT ClientOriginLocked(HWND hwnd);
// Whether the calling thread owns the window, as destroying and subclassing need. Any lock.
inline bool ProcAllowed(const std::shared_ptr<Window>& w) { return w->thread == GetCurrentThreadId(); }

}  // namespace tw::user
