// Windows of the user's other processes, reached over the per-user socket folder.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/user.h"

namespace tw::user {

// The wire form of requests and answers: values in this machine's byte order (both ends are
// the same build on the same machine), texts as a presence flag, a length and UTF-16 units.
namespace wire {

template <typename T>
void Put(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}
inline void PutText(std::string& s, LPCWSTR text) {
  std::uint32_t present = text ? 1 : 0;
  Put(s, present);
  std::u16string t = text ? std::u16string(text) : std::u16string();
  Put(s, static_cast<std::uint32_t>(t.size()));
  s.append(reinterpret_cast<const char*>(t.data()), t.size() * 2);
}

struct Reader {
  const std::string& s;
  std::size_t at = 0;
  bool ok = true;
  template <typename T>
  T Get() {
    T v{};
    if (at + sizeof v > s.size()) {
      ok = false;
      return v;
    }
    std::memcpy(&v, s.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  bool GetText(std::u16string* out, bool* present) {
    *present = Get<std::uint32_t>() != 0;
    std::uint32_t n = Get<std::uint32_t>();
    if (!ok || at + std::size_t{n} * 2 > s.size()) return ok = false;
    out->assign(reinterpret_cast<const char16_t*>(s.data() + at), n);
    at += std::size_t{n} * 2;
    return true;
  }
};


}  // namespace wire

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
// Offers a key or button to the low-level hooks of process `pid` (LowLevelHooks.h); false when
// it could not be asked or did not answer in time.
bool RemoteLowLevelHook(DWORD pid, int kind, WPARAM message, const void* data, std::size_t size, const BYTE* keys,
                        UINT timeout, LRESULT* result);
// The top-level windows of the user's other processes (each process's in its z-order); the
// window of another process at a screen point, asking the foreground window's process first;
// GetGUIThreadInfo for a thread of process `pid`. A look-up made while serving a peer asks no one.
std::vector<HWND> RemoteTopLevelWindows();
HWND RemoteWindowFromPoint(POINT at);
bool RemoteGuiThreadInfo(DWORD pid, DWORD thread, GUITHREADINFO* info);
// What this process alone answers to those (WindowPosition.cpp, Focus.cpp).
HWND LocalWindowFromPoint(POINT at);
bool LocalGuiThreadInfo(DWORD thread, GUITHREADINFO* info);
DWORD RemoteThreadOf(HWND hwnd, DWORD* pid);
// Delivers WM_COPYDATA and waits for the receiver's procedure to return: as SendMessage
// without `flags`, as SendMessageTimeout with them. On failure *error is
// ERROR_INVALID_WINDOW_HANDLE or ERROR_TIMEOUT.
bool RemoteCopyData(HWND hwnd, WPARAM sender, const COPYDATASTRUCT* cds, LRESULT* result, const UINT* flags,
                    UINT timeout, DWORD* error);
// The messages whose parameters are plain values by definition: those of applications, from
// WM_USER on. The system's own below it may carry pointers and stay in their process.
inline bool IsRemotelySendable(UINT message) { return message >= WM_USER && message <= 0xFFFF; }
// Delivers such a message as RemoteCopyData delivers WM_COPYDATA.
bool RemoteSendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, const UINT* flags,
                       UINT timeout, DWORD* error);

// Requests of the foreign-window code (ForeignWindows.cpp) to the window server of process
// `pid`. A call waits for the answer until `timeoutMillis` have passed on the platform clock
// (ERROR_TIMEOUT then); a post only queues its frame and never waits. Both fail with
// ERROR_INVALID_WINDOW_HANDLE when the peer cannot be reached and ERROR_ACCESS_DENIED, having
// sent nothing, when its server runs as another user. Any thread; each thread keeps its own
// connections.
bool RemoteForeignCall(DWORD pid, const std::string& payload, std::string* reply, std::uint64_t timeoutMillis,
                       DWORD* error);
bool RemoteForeignPost(DWORD pid, const std::string& payload, DWORD* error);
// A post for a window of thread `thread` of `pid` (input, or a posted message, which keep one
// order): it goes on this thread's input channel to that thread, which reads it in its own
// message wait (InputInbox.h), else as RemoteForeignPost. A pointer move that finds the channel
// full is left out, as a busy queue folds moves together: the messages after it carry the
// pointer. Any thread.
bool RemoteInputPost(DWORD pid, DWORD thread, const std::string& payload, bool move, DWORD* error);
// A post that the answers to input from `pid` need not follow (RemoteForeignPost otherwise):
// such an answer itself, or news of a new picture. And whether this thread posted to `pid`
// since it last answered input from there, which it forgets.
bool RemoteForeignPostOutOfOrder(DWORD pid, const std::string& payload, DWORD* error);
bool TakePostedSinceAnswer(DWORD pid);
// Visits the answer slots of the calling thread's input channels (InputInbox.h), each with the
// peer and its thread that answer there.
struct InputAnswerSlot;
void ForEachInputAnswerSlot(const std::function<void(DWORD pid, DWORD thread, InputAnswerSlot& slot)>& visit);
// The frame type of a post: a frame on an input channel has the same form (type, payload
// length, payload).
inline constexpr std::uint32_t kForeignPostFrame = 6;
// Calls `gone` on a thread of its own once the window server of `pid` has closed (the process
// ended, or never served). Any thread.
void WatchPeerProcess(DWORD pid, std::function<void()> gone);
// What the window server does with those requests (ForeignWindows.cpp), on a thread of the
// server; `peer` is the asking process as the socket vouches for it.
std::string ServeForeignCall(DWORD peer, const std::string& payload);
void ServeForeignPost(DWORD peer, const std::string& payload);

}  // namespace tw::user
