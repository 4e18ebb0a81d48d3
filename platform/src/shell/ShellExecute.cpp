// ShellExecute: starts the programs that exist here and records every request,
// so that tests see what the system asked the shell for. URLs, folders and documents have no
// handler here; they are recorded and answer success, as Windows does with an association.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/kernel/process.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"
#include "shell/ShellPaths.h"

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

// Programs start through CreateProcessW, so that the handle handed out is a real process
// handle (exit code, termination) and the parameters follow the one command-line parser.
Outcome Spawn(const std::string& program, const std::u16string& parameters, const std::string& directory, int show,
              bool keepHandle, int& processId) {
  Outcome outcome;
  const std::u16string program16 = Utf8ToUtf16(program);
  std::u16string commandLine = JoinCommandLine({program16});
  if (!parameters.empty()) {
    commandLine += u' ';
    commandLine += parameters;
  }
  const std::u16string directory16 = Utf8ToUtf16(directory);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program16.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory16.empty() ? nullptr : directory16.c_str(), &startup, &info)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      outcome.code = SE_ERR_ACCESSDENIED;
      outcome.error = ERROR_ACCESS_DENIED;
    } else if (error == ERROR_BAD_EXE_FORMAT) {
      outcome.code = ERROR_BAD_FORMAT;
      outcome.error = ERROR_BAD_EXE_FORMAT;
    } else {
      // A missing working folder is reported like a missing path.
      outcome.code = directory.empty() || shell::IsFolder(directory) ? SE_ERR_FNF : SE_ERR_PNF;
      outcome.error = outcome.code == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    return outcome;
  }
  processId = static_cast<int>(info.dwProcessId);
  CloseHandle(info.hThread);
  if (keepHandle)
    outcome.process = info.hProcess;
  else
    CloseHandle(info.hProcess);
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
      outcome = Spawn(program, parameters, dir, show, keepHandle, record.processId);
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
  // Parameters are parsed as the arguments after a program name.
  std::u16string line(u"x ");
  line += text;
  std::vector<std::u16string> args = SplitCommandLine(line);
  args.erase(args.begin());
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
