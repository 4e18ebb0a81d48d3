#include "HandOver.h"

#include <thread>

#include "platform/user.h"

namespace {

// The holder's record is looked at this often while its start is under way.
constexpr std::chrono::milliseconds kLookAgain{50};

// The record names the holder's window only once it exists; a window handle that another
// process owns now is not the holder's.
HWND HolderWindow(const ProfileHolder& holder) {
  if (!holder.mainWindow || !IsWindow(holder.mainWindow)) return nullptr;
  DWORD owner = 0;
  GetWindowThreadProcessId(holder.mainWindow, &owner);
  return owner == holder.processId ? holder.mainWindow : nullptr;
}

}  // namespace

std::u16string HandOverCommand(const std::vector<std::u16string>& params) {
  std::u16string command = u"open:";
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) command += u'\t';
    command += params[i];
  }
  return command;
}

HandOverResult HandOverToRunningBrowser(ProfileLock& lock, const std::u16string& command, std::string& error,
                                        const HandOverBounds& bounds) {
  // Real time: the wait is on another process.
  const auto deadline = std::chrono::steady_clock::now() + bounds.window;
  DWORD lastHolder = 0;
  for (;;) {
    if (lock.TryAcquire()) return HandOverResult::ProfileFree;
    const std::optional<ProfileHolder> holder = lock.ReadHolder();
    if (holder) lastHolder = holder->processId;
    if (HWND window = holder ? HolderWindow(*holder) : nullptr) {
      COPYDATASTRUCT data{};
      data.cbData = DWORD((command.size() + 1) * sizeof(char16_t));
      data.lpData = const_cast<char16_t*>(command.c_str());
      DWORD_PTR answer = 0;
      const UINT timeout = UINT(bounds.answer.count());
      if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, timeout,
                              &answer) &&
          (answer == 1 || answer == 2))
        return HandOverResult::Delivered;
      error = "the browser running on this profile (process " + std::to_string(holder->processId) +
              ") did not take the addresses within " + std::to_string(bounds.answer.count() / 1000) + " s";
      return HandOverResult::NoAnswer;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the profile is in use by process " + std::to_string(lastHolder) + ", whose main window did not appear within " +
              std::to_string(bounds.window.count() / 1000) + " s";
      return HandOverResult::NoAnswer;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
}
