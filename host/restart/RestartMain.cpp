// Restart.exe: waits for the browser that started it to end, then starts the browser again on
// the same profile (see RestartProgram.h).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RestartProgram.h"

// Parses the arguments, waits, then replaces this process through execv, so a successful start
// never returns here. Exit code 2 means the arguments were refused, 1 that execv failed; a failed
// wait only prints a warning.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const host_restart::ParsedRequest parsed = host_restart::ParseRestartArguments(arguments);
  if (!parsed.request) {
    std::fprintf(stderr, "Restart.exe: %s; nothing was restarted.\nusage: Restart.exe /pid=ID[,ID...] PROGRAM\n",
                 parsed.error.c_str());
    return 2;
  }
  if (!host_restart::WaitForProcessesToEnd(parsed.request->waitFor, host_restart::kEndBound))
    std::fprintf(stderr, "Restart.exe: the browser has not ended within %lld s; it is started again all the same.\n",
                 static_cast<long long>(host_restart::kEndBound.count()));
  const std::string& program = parsed.request->program;
  // The list ends in a null pointer, as execv needs, and holds only the program's path, so no
  // further arguments are passed.
  char* const startArguments[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), startArguments);
  std::fprintf(stderr, "Restart.exe: %s cannot be started (%s).\n", program.c_str(), std::strerror(errno));
  return 1;
}
