/*
 * Starts a program as a child process with optional pipes to its standard streams, reads and feeds
 * those pipes within time bounds, and turns its end into one exit status. Children come from
 * posix_spawn or, through ThroughPlatform, from CreateProcessW, and Wait and Kill branch on
 * info_.hProcess to tell the two apart. Text from ReadLine's reads gathers in pending_, which
 * Finish moves to output_ before it drains the pipes and waits. The same test binary can serve as
 * the child: InMode passes a switch that RunChildMode looks up among the registered modes.
 */
#include "platform/testing/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/testing/Wait.h"

extern char** environ;

namespace tw::testing {
namespace {

constexpr const char* kModeSwitch = "--tarnwick-child-mode=";

// Made at first use and never freed, so registrations from static constructors find it whatever
// order the translation units are initialised in.
std::map<std::string, ChildModeFunction>& Modes() {
  static auto* modes = new std::map<std::string, ChildModeFunction>;
  return *modes;
}

std::string SelfPath() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // gives an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Follows the shell's convention: exit code 3 stays 3, while an end by SIGKILL (9) gives 128 + 9 =
// 137.
int StatusFrom(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads what is there now from `fd` into `into`; false at the end of the stream.
bool ReadSome(int& fd, std::string& into) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted read counts as "still open", so the caller polls again; another error closes
  // the descriptor just as the end of the stream does.
  if (n < 0 && errno == EINTR) return true;
  CloseFd(fd);
  return false;
}

int RemainingMillis(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Never negative, because poll takes a negative timeout as "wait for ever". Part milliseconds
  // are cut off: 0.6 ms left gives 0.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           ChildOptions options) {
  int outputPipe[2] = {-1, -1}, errorsPipe[2] = {-1, -1}, inputPipe[2] = {-1, -1};
  // O_CLOEXEC keeps the pipe ends out of other children; the copies that dup2 makes on 0, 1 and 2
  // lack the flag and so survive the exec. If one pipe fails, those already made are closed and
  // nothing is started.
  if ((options.readOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0) ||
      (options.readErrors && ::pipe2(errorsPipe, O_CLOEXEC) != 0) ||
      (options.writeInput && ::pipe2(inputPipe, O_CLOEXEC) != 0)) {
    for (int fd : {outputPipe[0], outputPipe[1], errorsPipe[0], errorsPipe[1], inputPipe[0], inputPipe[1]})
      if (fd >= 0) ::close(fd);
    return;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (options.readOutput) ::posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
  if (options.readErrors) ::posix_spawn_file_actions_adddup2(&actions, errorsPipe[1], 2);
  if (options.writeInput) ::posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);

  std::vector<std::string> argv8{program};
  argv8.insert(argv8.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argv8, which must not change until the spawn is done;
  // envp depends on env8 in the same way.
  for (auto& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env8;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    // Compares the name together with its "=", so an override of LANG (5 characters compared)
    // replaces "LANG=C" but leaves "LANGUAGE=ja" alone.
    for (const auto& [name, value] : options.environment)
      replaced = replaced || std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
    if (!replaced) env8.emplace_back(*e);
  }
  for (const auto& [name, value] : options.environment) env8.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env8) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: while it held a write end itself, reading the output
  // would never come to the end of the stream.
  for (int fd : {outputPipe[1], errorsPipe[1], inputPipe[0]})
    if (fd >= 0) ::close(fd);
  outputFd_ = outputPipe[0];
  errorsFd_ = errorsPipe[0];
  inputFd_ = inputPipe[1];
  pid_ = pid;
  if (pid_ <= 0) CloseAll();
}

ChildProcess ChildProcess::InMode(const std::string& mode, std::vector<std::string> arguments, ChildOptions options) {
  arguments.insert(arguments.begin(), kModeSwitch + mode);
  return ChildProcess(SelfPath(), arguments, std::move(options));
}

ChildProcess ChildProcess::ThroughPlatform(const std::u16string& commandLine, DWORD creationFlags,
                                           STARTUPINFOW* startup) {
  ChildProcess child;
  // CreateProcessW may write into its command line, so it gets a copy of its own. No pipes are set
  // up on this way.
  std::u16string line = commandLine;
  STARTUPINFOW defaults{};
  defaults.cb = sizeof defaults;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                     startup ? startup : &defaults, &child.info_))
    child.pid_ = static_cast<pid_t>(child.info_.dwProcessId);
  return child;
}

// Takes the process, handles and descriptors away from the other object, whose destructor then has
// nothing to kill or close.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      info_(std::exchange(other.info_, PROCESS_INFORMATION{})),
      status_(other.status_),
      outputFd_(std::exchange(other.outputFd_, -1)),
      errorsFd_(std::exchange(other.errorsFd_, -1)),
      inputFd_(std::exchange(other.inputFd_, -1)),
      pending_(std::move(other.pending_)),
      output_(std::move(other.output_)),
      errors_(std::move(other.errors_)) {}

ChildProcess::~ChildProcess() {
  if (started() && !status_) Kill();
  CloseAll();
  if (info_.hProcess) {
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
}

void ChildProcess::CloseAll() {
  CloseFd(outputFd_);
  CloseFd(errorsFd_);
  CloseFd(inputFd_);
}

// Returns the next line without its newline. With "ab\ncd" pending it gives "ab" and keeps "cd",
// which comes out as a last line once the stream has ended. When the time runs out, a part line
// stays in pending_ for the next call.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (outputFd_ < 0) {
      if (pending_.empty()) return std::nullopt;
      return std::exchange(pending_, std::string());
    }
    pollfd p{outputFd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, RemainingMillis(deadline));
    if (ready == 0) return std::nullopt;
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready > 0) ReadSome(outputFd_, pending_);
  }
}

bool ChildProcess::Write(const std::string& text) {
  std::size_t done = 0;
  while (inputFd_ >= 0 && done < text.size()) {
    // A pipe may take less than it was offered, so the loop goes on from the first byte not yet
    // written.
    const ssize_t n = ::write(inputFd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return done == text.size();
}

void ChildProcess::CloseInput() { CloseFd(inputFd_); }

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds bound) {
  // A child can be reaped just once, so later calls answer from the stored status.
  if (status_ || !started()) return status_;
  if (info_.hProcess) {
    // Real time: a virtual clock the test installed must not stop this wait.
    if (!WaitUntil([&] { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }, bound)) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    status_ = static_cast<int>(code);
    return status_;
  }
  int raw = 0;
  const bool ended = WaitUntil(
      [&] {
        // WNOHANG makes this a poll, which lets WaitUntil apply the bound. An error other than
        // EINTR ends the wait too, since asking again would not help.
        const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
        return r == pid_ || (r < 0 && errno != EINTR);
      },
      bound);
  if (!ended) return std::nullopt;
  status_ = StatusFrom(raw);
  return status_;
}

// Reads output and errors side by side, as a child blocked on one full pipe would never finish the
// other. The bound covers both the draining and the wait after it. On a timeout the text read so
// far stays in output_ and errors_.
std::optional<int> ChildProcess::Finish(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  output_ += std::exchange(pending_, std::string());
  while (outputFd_ >= 0 || errorsFd_ >= 0) {
    pollfd p[2];
    nfds_t count = 0;
    if (outputFd_ >= 0) p[count++] = {outputFd_, POLLIN, 0};
    if (errorsFd_ >= 0) p[count++] = {errorsFd_, POLLIN, 0};
    const int ready = ::poll(p, count, RemainingMillis(deadline));
    if (ready == 0) return std::nullopt;
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Tests for any event, not just POLLIN: a hang-up without data must be read as well, so that
      // ReadSome meets the end and closes the descriptor.
      if (!p[i].revents) continue;
      if (p[i].fd == outputFd_)
        ReadSome(outputFd_, output_);
      else
        ReadSome(errorsFd_, errors_);
    }
  }
  return Wait(std::chrono::milliseconds(RemainingMillis(deadline)));
}

void ChildProcess::Kill() {
  // Once the child is reaped, its process id may belong to another process, so no signal may be
  // sent after a status is known.
  if (!started() || status_) return;
  if (info_.hProcess)
    TerminateProcess(info_.hProcess, 9);
  else
    ::kill(pid_, SIGKILL);
  // Reaps the killed child, which would otherwise stay a zombie, and records its status.
  Wait();
}

std::string TestProgramFolder() {
  const std::string self = SelfPath();
  return self.substr(0, self.rfind('/'));
}

ChildModeRegistration::ChildModeRegistration(const char* name, ChildModeFunction function) { Modes()[name] = function; }

std::optional<int> RunChildMode(int argc, char** argv) {
  // The switch counts only as the first argument, where InMode puts it. Without it nullopt tells
  // main to go on with the tests; an unknown mode ends with 2.
  if (argc < 2 || std::strncmp(argv[1], kModeSwitch, std::strlen(kModeSwitch)) != 0) return std::nullopt;
  const std::string name = argv[1] + std::strlen(kModeSwitch);
  auto it = Modes().find(name);
  if (it == Modes().end()) return 2;
  // The mode's function gets what follows the switch, without the program name.
  return it->second(std::vector<std::string>(argv + 2, argv + argc));
}

}  // namespace tw::testing
