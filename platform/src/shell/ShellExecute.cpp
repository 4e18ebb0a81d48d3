// ShellExecute: starts the programs that exist here with posix_spawn and records every request,
// so that tests see what the system asked the shell for. URLs, folders and documents have no
// handler here; they are recorded and answer success, as Windows does with an association.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

extern char** environ;

namespace tw {
namespace {

struct RecordState {
  std::mutex lock;
  std::vector<ShellExecuteRecord> executes;
  std::vector<LONG> notifications;
};

void ClearRecordsOnReset();

RecordState& Records() {
  static RecordState* state = [] {
    auto* s = new RecordState;  // outlives static destructors
    RegisterPlatformResetHandler(&ClearRecordsOnReset);
    return s;
  }();
  return *state;
}

void ClearRecordsOnReset() { ClearShellRecords(); }

// A started program: signalled when it ends. A reaper thread waits for it, so that no program
// is left a zombie whether or not anyone holds the handle.
class ShellProcess : public WaitableObject {
 public:
  bool IsSignaledFor(DWORD) override { return ended_; }
  bool Acquire(DWORD) override { return false; }
  void MarkEnded() {
    {
      std::lock_guard<std::mutex> guard(WaitLock());
      ended_ = true;
    }
    WakeWaiters();
  }

 private:
  bool ended_ = false;  // guarded by WaitLock()
};

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// "scheme:" with a scheme of two or more letters (one letter is a drive).
bool IsUrl(std::u16string_view file) {
  std::size_t colon = file.find(u':');
  if (colon == std::u16string_view::npos || colon < 2) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char16_t c = file[i];
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
              (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    if (!ok) return false;
  }
  return true;
}

// The program's path: as given when it holds a separator (relative to the directory when one
// is given), otherwise the first match on PATH, as the shell's search would find it.
std::string Locate(const std::string& file, const std::string& directory) {
  if (file.empty()) return {};
  if (file.find('/') != std::string::npos) {
    if (file[0] == '/' || directory.empty()) return file;
    return directory + "/" + file;
  }
  if (!directory.empty() && shell::Exists(directory + "/" + file)) return directory + "/" + file;
  if (shell::Exists(file)) return file;
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = list.substr(start, end - start) + "/" + file;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

struct Outcome {
  int code = 42;  // above 32: success
  DWORD error = ERROR_SUCCESS;
  HANDLE process = nullptr;
};

Outcome Spawn(const std::string& program, const std::u16string& parameters, const std::string& directory,
              bool keepHandle, int& processId) {
  Outcome outcome;
  std::vector<std::string> args{program};
  for (const std::u16string& arg : SplitParameters(parameters)) args.push_back(Utf16ToUtf8(arg));
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (rc == EACCES || rc == EPERM) {
      outcome.code = SE_ERR_ACCESSDENIED;
      outcome.error = ERROR_ACCESS_DENIED;
    } else if (rc == ENOEXEC) {
      outcome.code = ERROR_BAD_FORMAT;
      outcome.error = ERROR_BAD_EXE_FORMAT;
    } else {
      // A missing working folder is reported like a missing path.
      outcome.code = directory.empty() || shell::IsFolder(directory) ? SE_ERR_FNF : SE_ERR_PNF;
      outcome.error = outcome.code == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    return outcome;
  }
  processId = pid;
  auto process = std::make_shared<ShellProcess>();
  std::thread([pid, process] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    process->MarkEnded();
  }).detach();
  if (keepHandle) outcome.process = InsertHandle(process);
  return outcome;
}

Outcome Execute(const std::u16string& verb, const std::u16string& file, const std::u16string& parameters,
                const std::u16string& directory, int show, bool keepHandle) {
  ShellExecuteRecord record{verb, file, parameters, directory, show};
  Outcome outcome;
  if (file.empty()) {
    outcome = {SE_ERR_FNF, ERROR_FILE_NOT_FOUND};
  } else if (!IsUrl(file)) {
    std::string dir = shell::ToNativePath(directory);
    std::string program = Locate(shell::ToNativePath(file), dir);
    bool opens = verb.empty() || WideCompareNoCase(verb, u"open") == 0 || WideCompareNoCase(verb, u"runas") == 0;
    if (program.empty() || !shell::Exists(program)) {
      outcome = {SE_ERR_FNF, ERROR_FILE_NOT_FOUND};
    } else if (opens && IsExecutableFile(program)) {
      outcome = Spawn(program, parameters, dir, keepHandle, record.processId);
      record.started = outcome.code > 32;
    }
  }
  RecordState& records = Records();
  std::lock_guard<std::mutex> guard(records.lock);
  records.executes.push_back(std::move(record));
  return outcome;
}

}  // namespace

std::vector<std::u16string> SplitParameters(std::u16string_view text) {
  std::vector<std::u16string> args;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i >= text.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < text.size()) {
      char16_t c = text[i];
      if (!quoted && (c == u' ' || c == u'\t')) break;
      if (c == u'\\') {
        std::size_t slashes = 0;
        while (i < text.size() && text[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < text.size() && text[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2) {
            arg.push_back(u'"');
            ++i;
          }
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
          arg.push_back(u'"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(c);
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::vector<ShellExecuteRecord> ShellExecuteRecords() {
  RecordState& records = Records();
  std::lock_guard<std::mutex> guard(records.lock);
  return records.executes;
}

std::vector<LONG> ShellChangeNotifications() {
  RecordState& records = Records();
  std::lock_guard<std::mutex> guard(records.lock);
  return records.notifications;
}

void ClearShellRecords() {
  RecordState& records = Records();
  std::lock_guard<std::mutex> guard(records.lock);
  records.executes.clear();
  records.notifications.clear();
}

}  // namespace tw

using namespace tw;

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
  Outcome outcome = Execute(Text(verb), Text(file), Text(parameters), Text(directory), show, false);
  if (outcome.code <= 32) SetLastError(outcome.error);
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(outcome.code));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  Outcome outcome = Execute(Text(info->lpVerb), Text(info->lpFile), Text(info->lpParameters), Text(info->lpDirectory),
                            info->nShow, (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0);
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(outcome.code));
  if (outcome.code <= 32) {
    SetLastError(outcome.error);
    return FALSE;
  }
  info->hProcess = outcome.process;
  return TRUE;
}

void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2) {
  RecordState& records = Records();
  std::lock_guard<std::mutex> guard(records.lock);
  records.notifications.push_back(eventId);
}
