// Runs of the real program of the build for the host's tests, as a user runs it: to its end,
// or, for a start that reaches the message loop, until another process closes its main window.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/ChildProcess.h"

namespace host_testing {

struct ProgramRun {
  int status = -1;
  std::string errors;
  bool closedByAnotherProcess = false;
};

// Runs the program to its end; what it prints on standard output is not looked at.
inline ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments = {}) {
  tw::testing::ChildProcess child(program.string(), arguments, {.readOutput = true, .readErrors = true});
  ProgramRun run;
  run.status = child.Finish().value_or(-1);
  run.errors = child.errors();
  return run;
}

// A start that reaches the message loop runs until its main window is closed: another process
// closes it, as a user or another program would, and the start then ends.
inline ProgramRun RunProgramUntilClosed(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  tw::testing::ChildProcess child(program.string(), arguments, {.readOutput = true, .readErrors = true});
  tw::testing::ChildProcess closer(WINDOW_CLOSER_PATH, {"MainWindow", "60"}, {.readErrors = true});
  const std::optional<int> closed = closer.Finish();
  ProgramRun run;
  run.status = child.Finish().value_or(-1);
  run.errors = child.errors();
  run.closedByAnotherProcess = closed == 0;
  if (!run.closedByAnotherProcess) run.errors += "\n(the main window was not closed: " + closer.errors() + ")";
  return run;
}

}  // namespace host_testing
