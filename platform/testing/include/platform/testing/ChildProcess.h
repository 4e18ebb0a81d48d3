// Another process for a test: a helper program, this test binary in a mode of its own (see
// TW_CHILD_MODE), or a program started through the platform's CreateProcessW when the test is
// about what the platform does with a child. The test passes arguments and environment, reads
// what the child prints, waits for its end with a bound and kills it; the object kills a child
// still running when it goes. Children inherit the test's platform root. Owned by the test's
// thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel.h"

namespace tw::testing {

// How long a child may take to start, answer or end before a test counts it as stuck.
inline constexpr std::chrono::milliseconds kChildBound{30000};

struct ChildOptions {
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child, over the test's
  bool readOutput = false;  // standard output goes to a pipe that ReadLine and Finish read
  bool readErrors = false;  // standard error goes to a pipe that Finish reads
  bool writeInput = false;  // standard input comes from a pipe that Write feeds and CloseInput ends
};

class ChildProcess {
 public:
  // Starts `program` (a path) with `arguments` after it.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments, ChildOptions options = {});
  // Starts this test binary in the mode registered under `mode`, with `arguments`.
  static ChildProcess InMode(const std::string& mode, std::vector<std::string> arguments = {},
                             ChildOptions options = {});
  // Starts a Windows command line through CreateProcessW; handle() then names the child. Its
  // output cannot be read: it prints where the test prints.
  static ChildProcess ThroughPlatform(const std::u16string& commandLine, DWORD creationFlags = 0,
                                      STARTUPINFOW* startup = nullptr);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  bool started() const { return pid_ > 0; }
  DWORD id() const { return static_cast<DWORD>(pid_); }
  HANDLE handle() const { return info_.hProcess; }  // through the platform only

  // The next line of standard output without its line end; nullopt at its end or past the bound.
  std::optional<std::string> ReadLine(std::chrono::milliseconds bound = kChildBound);
  // Writes to the child's standard input; CloseInput gives it the end of its input.
  bool Write(const std::string& text);
  void CloseInput();

  // Waits for the end and answers the exit status (128 + the signal of a child killed by one);
  // nullopt while it still runs after the bound.
  std::optional<int> Wait(std::chrono::milliseconds bound = kChildBound);
  // Reads standard output and error to their ends, then waits as Wait does.
  std::optional<int> Finish(std::chrono::milliseconds bound = kChildBound);
  const std::string& output() const { return output_; }  // what Finish read (after ReadLine's lines)
  const std::string& errors() const { return errors_; }
  void Kill();

 private:
  ChildProcess() = default;
  void CloseAll();

  pid_t pid_ = -1;
  PROCESS_INFORMATION info_{};  // through the platform
  std::optional<int> status_;
  int outputFd_ = -1;
  int errorsFd_ = -1;
  int inputFd_ = -1;
  std::string pending_;  // output read past the last line ReadLine answered
  std::string output_;
  std::string errors_;
};

// The folder of the running test binary, where its helper programs are built.
std::string TestProgramFolder();

// A mode of this test binary for ChildProcess::InMode: the function gets the arguments after
// the mode and answers the exit status.
using ChildModeFunction = int (*)(const std::vector<std::string>& arguments);
struct ChildModeRegistration {
  ChildModeRegistration(const char* name, ChildModeFunction function);
};
// Runs the mode that the command line names, if it names one; the shared test main calls this
// before any test.
std::optional<int> RunChildMode(int argc, char** argv);

}  // namespace tw::testing

// Defines a mode: TW_CHILD_MODE(echo) { ...; return 0; } with `arguments` in scope.
#define TW_CHILD_MODE(name)                                                                                     \
  static int TwChildMode_##name(const std::vector<std::string>& arguments);                                     \
  static const ::tw::testing::ChildModeRegistration twChildModeRegistration_##name(#name, &TwChildMode_##name); \
  static int TwChildMode_##name(const std::vector<std::string>& arguments)
