// Runs the profile probe from a copy in a program folder of the test's own, so that marker files
// can stand beside "the main executable".
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/testing/ScopedPlatformRoot.h"

namespace ombrixlib_test {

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

  std::map<std::string, std::string> Run(const std::string& arguments = "") const {
    std::map<std::string, std::string> answers;
    std::string command = (bin_ / "probe").string() + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return answers;
    char line[2048];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      auto equals = text.find('=');
      if (equals != std::string::npos) answers[text.substr(0, equals)] = text.substr(equals + 1);
    }
    pclose(pipe);
    return answers;
  }

 private:
  tw::testing::ScopedTempDir temp_;
  std::filesystem::path root_;
  std::filesystem::path bin_;
};

}  // namespace ombrixlib_test
