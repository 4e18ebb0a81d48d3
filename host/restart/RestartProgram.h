// The restart program: started by the browser as it closes for a restart, with the ids of the
// processes to wait for and the program to start again ("/pid=1200,3400" "<program>"). It waits
// until those processes have ended, so that the new start finds the profile free, then becomes the
// program, which inherits its environment and so the profile the browser ran on (TARNWICK_PROFILE).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace host_restart {

struct RestartRequest {
  std::vector<pid_t> waitFor;
  std::string program;
};

// The request of the program's arguments (those after its own name), or what is wrong with them:
// exactly one "/pid=" list of positive decimal ids, comma-separated (empty when there is nothing
// to wait for), and one absolute path of an executable file.
struct ParsedRequest {
  std::optional<RestartRequest> request;
  std::string error;
};
ParsedRequest ParseRestartArguments(const std::vector<std::string>& arguments);

// Waits until every listed process of this user has ended (processes of other users, and ids of
// no process, are not waited for), or the bound has passed. True when none is left.
bool WaitForProcessesToEnd(const std::vector<pid_t>& processes, std::chrono::milliseconds bound);

// How long the browser may take to end before its program is started anyway; a start that finds
// it still running hands its start over to it.
inline constexpr std::chrono::seconds kEndBound{60};

}  // namespace host_restart
