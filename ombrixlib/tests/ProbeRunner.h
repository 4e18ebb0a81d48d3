// Runs probe programs: the profile probe from a copy in a program folder of the test's own, so
// that marker files can stand beside "the main executable".
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace ombrixlib_test {

// Runs a probe program to its end and answers its "name=value" lines.
inline std::map<std::string, std::string> RunProbe(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) {
  std::map<std::string, std::string> answers;
  tw::testing::ChildProcess probe(program.string(), arguments, {.readOutput = true});
  while (std::optional<std::string> line = probe.ReadLine()) {
    auto equals = line->find('=');
    if (equals != std::string::npos) answers[line->substr(0, equals)] = line->substr(equals + 1);
  }
  probe.Wait();
  return answers;
}

class ProbeProgram {
 public:
  // <temp>/app/bin/probe: the program root is <temp>/app/.
  ProbeProgram() : root_(std::filesystem::path(temp_.path()) / "app"), bin_(root_ / "bin") {
    std::filesystem::create_directories(bin_);
    std::filesystem::copy_file(OMBRIXLIB_PROFILE_PROBE, bin_ / "probe");
  }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& bin() const { return bin_; }
  std::string RootText() const { return root_.string() + "/"; }

  void Touch(const std::filesystem::path& path) const { std::fclose(std::fopen(path.c_str(), "w")); }

  std::map<std::string, std::string> Run(const std::vector<std::string>& arguments = {}) const {
    return RunProbe(bin_ / "probe", arguments);
  }

 private:
  tw::testing::ScopedTempDir temp_;
  std::filesystem::path root_;
  std::filesystem::path bin_;
};

}  // namespace ombrixlib_test
