// Processes: handles over pidfds, children started with posix_spawn and reaped by whoever sees
// them end (or by a reaper thread when their last handle goes first), the command-line rules,
// and toolhelp snapshots read from /proc.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "kernel/EntryHooks.h"
#include "kernel/FileInternal.h"
#include "platform/codepage.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/process.h"
#include "platform/kernel/system.h"
#include "platform/kernel/process_threads.h"
#include "platform/utf16.h"

// The process's own environment, which EnvironmentFrom() copies when a caller passes no block.
extern char** environ;

namespace tw {
namespace {

// Returns a descriptor that refers to this very process even if the number is reused later, or -1
// with errno set.
int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int PidfdSendSignal(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Exit codes of children this process reaped, for other handles to the same process, and the
// codes TerminateProcess asked for.
struct ExitCodes {
  // Guards both maps. ProcessObject takes it while already holding its own lock_, so code that
  // holds this one must not go on to lock a ProcessObject.
  std::mutex lock;
  std::unordered_map<pid_t, DWORD> reaped;
  std::unordered_map<pid_t, DWORD> terminated;
};
ExitCodes& Codes() {
  static ExitCodes* codes = new ExitCodes;
  return *codes;
}

// Turns a wait status into a Windows-style exit code. A normal exit gives its own code; a death by
// signal gives the code passed to TerminateProcess(), if one was recorded, else 128 plus the
// signal, such as 137 for signal 9.
DWORD ExitCodeFromStatus(pid_t pid, int status) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  ExitCodes& c = Codes();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.terminated.find(pid);
  if (it == c.terminated.end()) return 128u + static_cast<DWORD>(WTERMSIG(status));
  const DWORD code = it->second;
  c.terminated.erase(it);  // the id is free for reuse once reaped
  return code;
}

// One process seen through a pidfd, which the object owns and closes. child_ is true only for
// processes that CreateProcessW() started; only those are reaped here, as the kernel lets no one
// but the parent collect an exit status.
class ProcessObject final : public WaitableObject {
 public:
  ProcessObject(pid_t pid, int pidfd, bool child) : pid_(pid), pidfd_(pidfd), child_(child) {}
  ~ProcessObject() override {
    std::lock_guard<std::mutex> guard(lock_);
    ::close(pidfd_);
    if (child_ && !reaped_) {
      // Nobody waits any more: reap it when it ends so that it leaves no zombie.
      const pid_t pid = pid_;
      // The thread gets a copy of the pid because it may outlive this object by as long as the
      // child runs. It is detached, so closing the last handle does not block.
      std::thread([pid] {
        int status = 0;
        // A signal may interrupt the wait, so only EINTR repeats it; success or any other error
        // ends the thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
  }

  bool IsSignaledFor(DWORD) override { return Ended(); }
  // Nothing is consumed: an ended process stays signalled, so every later wait on it succeeds as
  // well.
  bool Acquire(DWORD) override { return false; }
  // The end of a process shows on its pidfd and nobody calls WakeWaiters() for it, so a sleeping
  // wait would not notice it without looking again.
  bool NeedsPolling() const override { return true; }

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_; }

  // Asks without blocking, as the timeout is 0; a pidfd becomes readable once its process has
  // ended. Seeing the end also reaps a child, which takes lock_, so this must not be called with
  // lock_ held.
  bool Ended() {
    pollfd p{pidfd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return false;
    Reap();
    return true;
  }

  // The exit code, STILL_ACTIVE while running; nullopt when it cannot be known (another
  // process's child that ended without our TerminateProcess).
  std::optional<DWORD> ExitCode() {
    if (!Ended()) return STILL_ACTIVE;
    std::lock_guard<std::mutex> guard(lock_);
    // The sources go from nearest to farthest: the code this object collected, then one collected
    // through another handle to the same child, then the code our TerminateProcess() asked for.
    if (code_) return code_;
    ExitCodes& c = Codes();
    std::lock_guard<std::mutex> codes(c.lock);
    auto it = c.reaped.find(pid_);
    if (it != c.reaped.end()) return it->second;
    auto t = c.terminated.find(pid_);
    if (t != c.terminated.end()) return t->second;
    return std::nullopt;
  }

 private:
  void Reap() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!child_ || reaped_) return;
    siginfo_t info{};
    // WNOHANG makes waitid() succeed with si_pid 0 when there is nothing to collect. reaped_ stays
    // false then, so a later call, or the destructor's thread, tries again.
    if (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0) return;
    reaped_ = true;
    // Rebuilds the classic wait status from siginfo_t so that the W* macros can read it: exit code
    // 3 becomes 0x300, and death by signal 9 becomes 9.
    int status = info.si_code == CLD_EXITED ? (info.si_status & 0xFF) << 8 : (info.si_status & 0x7F);
    // Must run before the lock below is taken, because ExitCodeFromStatus() may lock the same
    // mutex and std::mutex cannot be locked twice by one thread.
    code_ = ExitCodeFromStatus(pid_, status);
    ExitCodes& c = Codes();
    std::lock_guard<std::mutex> codes(c.lock);
    c.reaped[pid_] = *code_;
  }

  const pid_t pid_;
  const int pidfd_;
  // Says whether reaping is this object's duty; a handle from OpenProcess() has it false even when
  // the process is our own child.
  const bool child_;
  std::mutex lock_;
  bool reaped_ = false;
  std::optional<DWORD> code_;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Produces UTF-8 "NAME=value" entries. A block is a run of terminated strings closed by an empty
// one, so each step skips a string and its terminator, and a block that begins with a terminator
// gives an empty environment.
std::vector<std::string> EnvironmentFrom(LPVOID block, bool unicode) {
  std::vector<std::string> out;
  if (!block) {
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
  }
  if (unicode) {
    for (auto* p = static_cast<const char16_t*>(block); *p; p += WideLength(p) + 1) out.push_back(Utf16ToUtf8(p));
  } else {
    for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) out.push_back(Utf16ToUtf8(AnsiToWide(p)));
  }
  return out;
}

void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  for (auto& entry : env) {
    // The '=' is part of the comparison, so setting "FOO" does not overwrite "FOOBAR=1".
    if (entry.compare(0, name.size() + 1, name + "=") == 0) {
      entry = name + "=" + value;
      return;
    }
  }
  env.push_back(name + "=" + value);
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

// Splits by the Microsoft C rules, where the first word is read differently from the rest. An
// empty line gives no arguments, but a line that starts with a blank gives an empty program name
// first.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  // The program name: quotes switch quoting on and off, backslashes are plain characters.
  {
    std::u16string name;
    bool quoted = false;
    for (; i < n; ++i) {
      const char16_t c = line[i];
      if (c == u'"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && IsBlank(c)) break;
      name += c;
    }
    if (n == 0) return args;
    args.push_back(std::move(name));
  }
  bool quoted = false;
  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    for (;;) {
      // copy tells whether the character at i belongs to the argument; it is cleared for a quote
      // that only switches quoting.
      bool copy = true;
      std::size_t slashes = 0;
      while (i < n && line[i] == u'\\') {
        ++i;
        ++slashes;
      }
      if (i < n && line[i] == u'"') {
        // Backslashes are special only before a quote. Two of them and a quote give one backslash
        // and switch quoting; three and a quote give one backslash and a literal quote, since the
        // odd one escapes it.
        if (slashes % 2 == 0) {
          if (quoted && i + 1 < n && line[i + 1] == u'"') {
            ++i;  // "" inside quotes: a literal quote, quoting goes on
          } else {
            copy = false;
            quoted = !quoted;
          }
        }
        slashes /= 2;
      }
      arg.append(slashes, u'\\');
      // A blank ends the argument only outside quotes, so a quote that is never closed takes in
      // the rest of the line.
      if (i >= n || (!quoted && IsBlank(line[i]))) break;
      if (copy) arg += line[i];
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// The reverse of SplitCommandLine(): splitting the result gives the same arguments back, apart
// from quotes removed from the program name.
std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    const std::u16string& arg = arguments[a];
    if (a > 0) line += u' ';
    if (a == 0) {
      // The program name takes no escapes; a quote cannot be part of it.
      std::u16string name;
      for (char16_t c : arg)
        if (c != u'"') name += c;
      // An empty name is quoted as well; without the quotes the next argument would slide towards
      // the first place.
      const bool blank = name.empty() || name.find_first_of(u" \t") != std::u16string::npos;
      line += blank ? u"\"" + name + u"\"" : name;
      continue;
    }
    // An argument without blanks or quotes goes in unchanged, backslashes included, because they
    // mean nothing special there. An empty one must become "" or it would vanish.
    if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string::npos) {
      line += arg;
      continue;
    }
    line += u'"';
    // Counts backslashes not yet written, since how many to write depends on what follows them.
    std::size_t slashes = 0;
    for (char16_t c : arg) {
      if (c == u'\\') {
        ++slashes;
        continue;
      }
      if (c == u'"') {
        // Doubles the pending backslashes and adds one to escape the quote: one backslash before a
        // quote is written as three.
        line.append(slashes * 2 + 1, u'\\');
      } else {
        line.append(slashes, u'\\');
      }
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, u'\\');  // they stand before the closing quote
    line += u'"';
  }
  return line;
}

}  // namespace tw

using namespace tw;

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if ((!applicationName || !*applicationName) && (!commandLine || !*commandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!startupInfo || !processInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // If only an application name is given, it is quoted first so that a path with spaces stays one
  // argument.
  std::vector<std::u16string> args =
      SplitCommandLine(commandLine && *commandLine ? std::u16string_view(commandLine)
                                                   : std::u16string_view(u"\"" + std::u16string(applicationName) + u"\""));
  if (args.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The application name chooses the file to run, while argv[0] still comes from the command line,
  // so the two may differ.
  const std::string program = Utf16ToUtf8(applicationName && *applicationName ? applicationName : args[0]);

  std::vector<std::string> env = EnvironmentFrom(environment, (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0);
  // The window request travels to the child in an environment variable. An explicit wShowWindow
  // wins over CREATE_NO_WINDOW.
  if (startupInfo->dwFlags & STARTF_USESHOWWINDOW)
    SetVariable(env, "TARNWICK_SHOW_WINDOW", std::to_string(startupInfo->wShowWindow));
  else if (creationFlags & CREATE_NO_WINDOW)
    SetVariable(env, "TARNWICK_SHOW_WINDOW", "0");

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (currentDirectory && *currentDirectory) {
    const std::string dir = Utf16ToUtf8(currentDirectory);
    struct stat st {};
    // Checked ahead of the spawn because a failing directory change would come back as a plain
    // errno; ENOENT could then mean the folder or the program.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      ::posix_spawn_file_actions_destroy(&actions);
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  }
  std::vector<std::string> argv8;
  for (const auto& a : args) argv8.push_back(Utf16ToUtf8(a));
  std::vector<char*> argv;
  // The pointers are taken only after argv8 is complete. Adding a string later could move the
  // others and leave these pointers dangling.
  for (auto& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The child starts with no signal blocked, whatever the calling thread blocks.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  // A bare name is looked up along PATH; a name with a slash is used as a path.
  const bool search = program.find('/') == std::string::npos;
  const int rc = search ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                        : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // The posix_spawn functions return the error number instead of setting errno.
    SetLastError(ErrorFromErrno(rc));
    return FALSE;
  }
  // A child that has already ended keeps its pid until it is reaped, so even a very short-lived
  // one can be opened here.
  const int pidfd = PidfdOpen(pid);
  if (pidfd < 0) {
    // Without a pidfd the child cannot be watched; do not leave it running unseen.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  auto object = std::make_shared<ProcessObject>(pid, pidfd, true);
  // Both handles share one object, so waiting on the thread handle waits for the process, and the
  // object lives until both are closed. The ids are equal because on Linux the main thread's id is
  // the process id.
  processInformation->hProcess = InsertHandle(object);
  processInformation->hThread = InsertHandle(object);
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process == GetCurrentProcess()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto object = LookupHandleAs<ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // No value means that the process ended but its code is out of reach, which is reported as an
  // access error rather than as an invented code.
  auto code = object->ExitCode();
  if (!code) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *exitCode = *code;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  // Ends at once without exit handlers. Linux passes on only the low byte of an exit status, so
  // 0x101 would arrive as 1.
  if (process == GetCurrentProcess()) ::_exit(static_cast<int>(exitCode & 0xFF));
  auto object = LookupHandleAs<ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (object->Ended()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    ExitCodes& c = Codes();
    std::lock_guard<std::mutex> guard(c.lock);
    // Recorded before the signal is sent: another thread may reap the child the moment it dies,
    // and must find the code by then. It also keeps the full 32 bits, which the exit status could
    // not carry.
    c.terminated[object->pid()] = exitCode;
  }
  if (PidfdSendSignal(object->pidfd(), SIGKILL) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

// std::exit() runs atexit handlers and static destructors, unlike the std::_Exit() used by the two
// fatal variants below.
void tw::kernel::ExitProcessUnhooked(UINT exitCode) { std::exit(static_cast<int>(exitCode & 0xFF)); }

void tw::kernel::FatalAppExitWUnhooked(UINT, LPCWSTR message) {
  const std::string text = message ? tw::Utf16ToUtf8(message) : std::string();
  std::fprintf(stderr, "FatalAppExit: %s\n", text.c_str());
  std::fflush(stderr);
  std::_Exit(0x15);  // STATUS_FATAL_APP_EXIT's low byte
}

void tw::kernel::FatalExitUnhooked(int exitCode) { std::_Exit(exitCode & 0xFF); }

// Asks Current() for the function at each call instead of calling ExitProcessUnhooked() directly,
// as the two fatal entries below do for theirs.
void ExitProcess(UINT exitCode) { tw::kernel::Current<void(UINT)>(tw::kernel::HookableEntry::kExitProcess)(exitCode); }

void FatalAppExitW(UINT action, LPCWSTR message) {
  tw::kernel::Current<void(UINT, LPCWSTR)>(tw::kernel::HookableEntry::kFatalAppExitW)(action, message);
}

void FatalExit(int exitCode) { tw::kernel::Current<void(int)>(tw::kernel::HookableEntry::kFatalExit)(exitCode); }

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  if (processId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int pidfd = PidfdOpen(static_cast<pid_t>(processId));
  if (pidfd < 0) {
    // Apart from missing rights, failures such as an id that no process has are reported as a bad
    // parameter.
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A process that has ended but is not yet reaped opens signalled, as a Windows process does
  // while a handle to it remains.
  return InsertHandle(std::make_shared<ProcessObject>(static_cast<pid_t>(processId), pidfd, false));
}

// Returns 0 for a handle that is not a process, which no real process id equals;
// GetProcessAffinityMask() relies on that.
DWORD GetProcessId(HANDLE process) {
  if (process == GetCurrentProcess()) return GetCurrentProcessId();
  auto object = LookupHandleAs<ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(object->pid());
}

BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  if (!processMask || !systemMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Accepts the pseudo-handle or a real handle to this process, and refuses other processes as
  // well as invalid handles.
  if (process != GetCurrentProcess() && GetProcessId(process) != GetCurrentProcessId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  // The main thread's set: the one taskset gave the process, whatever its other threads took.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(::getpid(), sizeof allowed, &allowed) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // Bit n stands for processor n, so processors 0 and 2 give 5. Processors from 64 up have no bit
  // and are left out.
  DWORD_PTR mask = 0;
  for (int cpu = 0; cpu < 64; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) mask |= DWORD_PTR(1) << cpu;
  *systemMask = system.dwActiveProcessorMask;
  *processMask = mask & system.dwActiveProcessorMask;
  return TRUE;
}

DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size) {
  if (!fileName || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Held until the end so that its pidfd can tell, after the path was read, whether the pid still
  // belonged to the same process.
  std::shared_ptr<ProcessObject> object;
  pid_t pid = ::getpid();
  if (process != GetCurrentProcess()) {
    object = LookupHandleAs<ProcessObject>(process);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    pid = object->pid();
  }
  if (module) {
    // A module handle can be resolved only inside this process; for another one, only the null
    // module, meaning its program, is supported.
    if (pid == ::getpid()) return GetModuleFileNameW(module, fileName, size);
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Another user's program stays that user's, also to a caller whose rights would let it look.
  struct stat owner {};
  if (pid != ::getpid() && ::stat(("/proc/" + std::to_string(pid)).c_str(), &owner) == 0 && owner.st_uid != ::geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  // The id may have gone to another process since the handle was opened: a path read after
  // the handle's process ended is not trusted.
  if (n < 0 || (object && object->Ended())) {
    SetLastError(n < 0 && (errno == EACCES || errno == EPERM) ? ERROR_ACCESS_DENIED : ERROR_PARTIAL_COPY);
    return 0;
  }
  // readlink() writes no terminator, so the string is cut to the number of bytes it reported.
  target.resize(std::size_t(n));
  const std::u16string path = Utf8ToUtf16(target);
  // A path that is too long is cut to leave room for the terminator: with size 5, four characters
  // are copied and 4 is returned.
  const DWORD copied = DWORD(std::min<std::size_t>(path.size(), size - 1));
  std::memcpy(fileName, path.data(), copied * sizeof(WCHAR));
  fileName[copied] = 0;
  return copied;
}

LPWSTR GetCommandLineW() {
  // Built once on first use and never freed, so the pointer stays valid for the life of the
  // process. Callers share this one writable buffer.
  static std::u16string* line = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> args;
    std::size_t start = 0;
    while (start < raw.size()) {
      // The kernel separates arguments with zero bytes, and two in a row are an empty argument,
      // which is kept. The line is put together anew by JoinCommandLine(), so its quoting can
      // differ from what was typed.
      std::size_t end = raw.find('\0', start);
      if (end == std::string::npos) end = raw.size();
      args.push_back(Utf8ToUtf16(std::string_view(raw).substr(start, end - start)));
      start = end + 1;
    }
    return new std::u16string(JoinCommandLine(args));
  }();
  return line->data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argumentCount) {
  if (!argumentCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!commandLine || !*commandLine) {
    // An empty command line stands for the program alone.
    char path[4096];
    const ssize_t len = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // If the link cannot be read, the length is taken as 0 and the single argument is empty.
    args.push_back(Utf8ToUtf16(std::string_view(path, len > 0 ? static_cast<std::size_t>(len) : 0)));
  } else {
    args = SplitCommandLine(commandLine);
  }
  std::size_t chars = 0;
  for (const auto& a : args) chars += a.size() + 1;
  // One extra pointer for the closing null. Everything goes into one block, pointers first and
  // text after them, so the caller frees it with a single LocalFree(). With 8-byte pointers, "a"
  // and "bc" take 24 bytes of pointers and 10 of text.
  const std::size_t pointers = (args.size() + 1) * sizeof(LPWSTR);
  auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, pointers + chars * sizeof(WCHAR)));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto** argv = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<WCHAR*>(block + pointers);
  for (std::size_t i = 0; i < args.size(); ++i) {
    argv[i] = text;
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
    text += args[i].size() + 1;
  }
  argv[args.size()] = nullptr;
  *argumentCount = static_cast<int>(args.size());
  return argv;
}

// --- toolhelp snapshots ---
namespace {

struct ProcessRecord {
  DWORD pid;
  DWORD parent;
  DWORD threads;
  std::u16string image;
};

// The lists are filled once by CreateToolhelp32Snapshot() and do not change afterwards. Processes
// and threads have separate positions, so both can be walked in turn; handles to the same snapshot
// share them.
class SnapshotObject final : public KernelObject {
 public:
  std::vector<ProcessRecord> processes;
  std::vector<std::pair<DWORD, DWORD>> threads;  // thread id, owner process id
  std::size_t nextProcess = 0;
  std::size_t nextThread = 0;
};

// Returns the entries whose whole name is a number, which in /proc are process or thread ids. A
// folder that cannot be opened, perhaps because its process has just ended, gives an empty list.
std::vector<DWORD> NumericEntries(const std::string& folder) {
  std::vector<DWORD> out;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(e->d_name, &end, 10);
      if (end != e->d_name && *end == '\0') out.push_back(static_cast<DWORD>(value));
    }
    ::closedir(dir);
  }
  return out;
}

bool ReadProcess(DWORD pid, ProcessRecord* record) {
  const std::string base = "/proc/" + std::to_string(pid);
  const std::string stat = kernel::ReadProcessFile(base + "/stat");
  // The name in parentheses may itself contain spaces and parentheses, so its end is the last ')'
  // in the text, not the first.
  const std::size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  record->pid = pid;
  // Fields after the name: state, then the parent id.
  record->parent = static_cast<DWORD>(std::strtoul(stat.c_str() + close + 4, nullptr, 10));
  record->threads = static_cast<DWORD>(NumericEntries(base + "/task").size());
  char exe[4096];
  const ssize_t len = ::readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
  std::string image;
  if (len > 0) {
    image.assign(exe, static_cast<std::size_t>(len));
    // The kernel adds this to the link when the program file has been removed or replaced;
    // "/usr/bin/app (deleted)" must still be listed as "app".
    const std::string deleted = " (deleted)";
    if (image.size() > deleted.size() && image.compare(image.size() - deleted.size(), deleted.size(), deleted) == 0)
      image.resize(image.size() - deleted.size());
    // Without a slash, rfind() gives npos, and adding 1 wraps to 0, so the whole text is kept.
    image = image.substr(image.rfind('/') + 1);
  } else {
    image = stat.substr(open + 1, close - open - 1);  // another user's process: its short name
  }
  record->image = Utf8ToUtf16(image);
  return true;
}

template <typename Entry>
bool CheckEntry(Entry* entry) {
  // The caller must set dwSize before the call. A larger size passes, so an entry with more fields
  // at its end is accepted.
  if (!entry || entry->dwSize < sizeof(Entry)) {
    SetLastError(ERROR_BAD_LENGTH);
    return false;
  }
  return true;
}

}  // namespace

std::vector<DWORD> tw::ThreadsOfThisProcess() { return NumericEntries("/proc/self/task"); }

// The process id argument is ignored: a snapshot covers the whole system. Failure is
// INVALID_HANDLE_VALUE, not null as in OpenProcess().
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (!(flags & (TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<SnapshotObject>();
  for (DWORD pid : NumericEntries("/proc")) {
    if (flags & TH32CS_SNAPPROCESS) {
      ProcessRecord record;
      // A process may end between the listing and this read; it is then simply left out.
      if (ReadProcess(pid, &record)) snapshot->processes.push_back(std::move(record));
    }
    if (flags & TH32CS_SNAPTHREAD)
      for (DWORD tid : NumericEntries("/proc/" + std::to_string(pid) + "/task")) snapshot->threads.emplace_back(tid, pid);
  }
  // At least the calling process should be visible, so an empty list means that /proc could not be
  // read.
  if (flags & TH32CS_SNAPPROCESS && snapshot->processes.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return InsertHandle(snapshot);
}

namespace {
// Does the work for both Thread32First() and Thread32Next(); first only rewinds the position, so a
// snapshot can be walked again.
BOOL NextThread(HANDLE snapshot, LPTHREADENTRY32 entry, bool first) {
  auto object = LookupHandleAs<SnapshotObject>(snapshot);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!CheckEntry(entry)) return FALSE;
  if (first) object->nextThread = 0;
  // The position stays at the end, so further calls keep answering ERROR_NO_MORE_FILES until a
  // walk is restarted.
  if (object->nextThread >= object->threads.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const auto& t = object->threads[object->nextThread++];
  entry->cntUsage = 0;
  entry->th32ThreadID = t.first;
  entry->th32OwnerProcessID = t.second;
  // The priority fields are fixed values, not read from the thread.
  entry->tpBasePri = 8;
  entry->tpDeltaPri = 0;
  entry->dwFlags = 0;
  return TRUE;
}

// Walks like NextThread(), but over the process list with its own position.
BOOL NextProcess(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first) {
  auto object = LookupHandleAs<SnapshotObject>(snapshot);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!CheckEntry(entry)) return FALSE;
  if (first) object->nextProcess = 0;
  if (object->nextProcess >= object->processes.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const ProcessRecord& p = object->processes[object->nextProcess++];
  entry->cntUsage = 0;
  entry->th32ProcessID = p.pid;
  entry->th32DefaultHeapID = 0;
  entry->th32ModuleID = 0;
  entry->cntThreads = p.threads;
  entry->th32ParentProcessID = p.parent;
  entry->pcPriClassBase = 8;
  entry->dwFlags = 0;
  // Longer names are cut so that the terminator still fits into szExeFile.
  const std::size_t n = std::min<std::size_t>(p.image.size(), MAX_PATH - 1);
  std::memcpy(entry->szExeFile, p.image.data(), n * sizeof(WCHAR));
  entry->szExeFile[n] = 0;
  return TRUE;
}
}  // namespace

BOOL Thread32First(HANDLE snapshot, LPTHREADENTRY32 entry) { return NextThread(snapshot, entry, true); }
BOOL Thread32Next(HANDLE snapshot, LPTHREADENTRY32 entry) { return NextThread(snapshot, entry, false); }
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return NextProcess(snapshot, entry, true); }
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return NextProcess(snapshot, entry, false); }
