// Windows of the user's other processes, reached over the per-user socket folder.
#pragma once

#include <string>

#include "platform/user.h"

namespace tw::user {

// Handles are issued in blocks; a block of this many handle values belongs to one process.
constexpr std::uint32_t kHandleBlockSpan = 256;

// The files through which the processes of one root share out window handles: the end of the
// blocks given out so far, and which process owns each block. They lie in the runtime folder,
// in memory, so that a crashed run's blocks do not outlive a reboot. `WindowHandleFile` is empty
// when the runtime folder is refused.
inline constexpr char kWindowHandlesFile[] = "window-handles";
inline constexpr char kWindowBlocksFile[] = "window-blocks";
std::string WindowHandleFile(const char* name);

// Starts this process's window server (once per platform root). Any thread.
void EnsureWindowServer();
std::string WindowServerPath(DWORD pid);
// The process that owns a handle of another process, 0 when it is ours or unknown.
DWORD RemoteProcessOf(HWND hwnd);
HWND RemoteFindWindow(bool messageOnly, LPCWSTR className, LPCWSTR windowName);
DWORD RemoteThreadOf(HWND hwnd, DWORD* pid);
// Delivers WM_COPYDATA and waits for the receiver's procedure to return: as SendMessage
// without `flags`, as SendMessageTimeout with them. On failure *error is
// ERROR_INVALID_WINDOW_HANDLE or ERROR_TIMEOUT.
bool RemoteCopyData(HWND hwnd, WPARAM sender, const COPYDATASTRUCT* cds, LRESULT* result, const UINT* flags,
                    UINT timeout, DWORD* error);

}  // namespace tw::user
