// The stand-in's last guard against outliving the core that started it. The channel's own watch
// ends the stand-in in an orderly way when the core goes; this one does not depend on the main
// thread getting to that: a main thread held in a send to the dead core, or in a close that
// chromium never answers, would otherwise leave the stand-in and its chromium running for good,
// on the profile's channel names and chromium's user-data folder, which the next start of that
// profile needs. A thread of its own, started once from main; it owns nothing else.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace engine_standin {

// How long the orderly end has after the core is gone before the stand-in ends itself.
inline constexpr int kCoreGoneGraceMs = 700;

// The direct children of this process: chromium, in a process group of its own with its helpers.
inline void KillOwnChildGroups() {
  const pid_t self = getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: the fields start after the last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    pid_t parent = 0, group = 0;
    if (!(fields >> state >> parent >> group) || parent != self) continue;
    const pid_t child = pid_t(std::stol(name));
    if (group == child) kill(-group, SIGKILL);
    kill(child, SIGKILL);
  }
}

// Watches the core's process (its id from --chromium-bridge-pid): once it has ended and the orderly end has not finished within the grace, chromium's
// groups are killed and the stand-in exits with 3, "the core ended".
inline void EndWithCore(unsigned long corePid) {
  const pid_t core = pid_t(corePid);
  if (core <= 1) return;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, core, 0));
  // Gone before we looked: the channel's watch refuses it and the stand-in ends before it starts
  // anything.
  if (pidfd < 0) return;
  std::thread([pidfd] {
    pollfd ended{pidfd, POLLIN, 0};
    while (poll(&ended, 1, -1) < 0) {
    }
    poll(nullptr, 0, kCoreGoneGraceMs);
    KillOwnChildGroups();
    _exit(3);
  }).detach();
}

}  // namespace engine_standin
