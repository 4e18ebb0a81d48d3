/*
 * Turns the arguments into a checked request or an error text, and waits for processes through
 * process descriptors. Parsing stops at the first fault and hands back no partial request. The
 * wait takes the processes one after another against a single deadline and keeps nothing between
 * calls.
 */
#include "RestartProgram.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace host_restart {
namespace {

constexpr std::string_view kPidSwitch = "/pid=";

// Takes one id per round: "1200,3400" appends 1200, then 3400. An empty list passes and appends
// nothing. Ids read before a bad item stay in pids, so the caller must drop them on false.
bool ParsePidList(std::string_view list, std::vector<pid_t>& pids) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    long long value = 0;
    const auto [end, failure] = std::from_chars(item.data(), item.data() + item.size(), value);
    // from_chars stops at the first character that does not fit the number, so "12x" parses as 12
    // and only the end check refuses it.
    if (failure != std::errc() || end != item.data() + item.size() || value <= 0 || value > 0x3FFFFFFF) return false;
    pids.push_back(pid_t(value));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
    // "1200," leaves nothing after its comma: a damaged list.
    if (list.empty()) return false;
  }
  return true;
}

// The owner of the process, from its /proc folder; nullopt when there is no such process.
std::optional<uid_t> OwnerOf(pid_t pid) {
  struct stat info {};
  if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) return std::nullopt;
  return info.st_uid;
}

}  // namespace

ParsedRequest ParseRestartArguments(const std::vector<std::string>& arguments) {
  RestartRequest request;
  bool hasPids = false, hasProgram = false;
  for (const std::string& argument : arguments) {
    if (std::string_view(argument).substr(0, kPidSwitch.size()) == kPidSwitch) {
      if (hasPids) return {std::nullopt, "the process ids are given twice"};
      hasPids = true;
      if (!ParsePidList(std::string_view(argument).substr(kPidSwitch.size()), request.waitFor))
        return {std::nullopt, "the process ids are not a list of numbers: " + argument};
    } else {
      if (hasProgram) return {std::nullopt, "more than one program is given: " + argument};
      hasProgram = true;
      request.program = argument;
    }
  }
  if (!hasPids) return {std::nullopt, "no process ids (/pid=) are given"};
  if (!hasProgram) return {std::nullopt, "no program to start is given"};
  if (request.program.empty() || request.program.front() != '/')
    return {std::nullopt, "the program is not an absolute path: " + request.program};
  struct stat info {};
  if (::stat(request.program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(request.program.c_str(), X_OK) != 0)
    return {std::nullopt, "the program is not an executable file: " + request.program};
  return {std::move(request), ""};
}

bool WaitForProcessesToEnd(const std::vector<pid_t>& processes, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  const uid_t self = ::getuid();
  for (pid_t pid : processes) {
    // This process cannot end while it waits for itself. A missing process has no owner, and
    // nullopt differs from every uid, so it is skipped too.
    if (pid == ::getpid() || OwnerOf(pid) != self) continue;
    // A process descriptor becomes readable when the process ends, whoever its parent is.
    const int handle = int(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0) {
      // The process ended after the owner check; any other error gives up at once.
      if (errno == ESRCH) continue;
      return false;
    }
    bool ended = false;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd watched{handle, POLLIN, 0};
      // A negative timeout would make poll wait without end; 0 still notices a process that has
      // already ended.
      const int ready = ::poll(&watched, 1, int(std::max<long long>(left.count(), 0)));
      if (ready > 0) {
        ended = true;
        break;
      }
      // A signal only restarts the poll, with the time left worked out anew.
      if (ready == 0 || errno != EINTR) break;
    }
    ::close(handle);
    if (!ended) return false;
  }
  return true;
}

}  // namespace host_restart
