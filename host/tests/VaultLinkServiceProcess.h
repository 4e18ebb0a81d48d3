// The account service's stand-in as the end-to-end tests run it: a process of its own in a folder
// of the test's, its port, certificate and request log in files there, and the files it receives
// kept in "files".
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace host_testing {

class VaultLinkService {
 public:
  VaultLinkService(const std::filesystem::path& folder, const std::vector<std::string>& switches)
      : folder_((std::filesystem::create_directories(folder / "files"), folder)),
        process_(VAULTLINK_SERVICE_STANDIN_PATH, Arguments(folder, switches)) {
    host_testing::WaitUntilSeen([&] { return std::filesystem::exists(folder_ / "port"); });
    port_ = host_testing::FileContents(folder_ / "port");
    while (!port_.empty() && (port_.back() == '\n' || port_.back() == '\r')) port_.pop_back();
  }
  bool ok() const { return !port_.empty(); }
  std::string HostPort() const { return "127.0.0.1:" + port_; }
  std::filesystem::path Certificate() const { return folder_ / "cert.pem"; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream log(host_testing::FileContents(folder_ / "requests.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  // The first logged line of the path; empty while there is none.
  std::string LineOf(const std::string& path) const {
    for (const std::string& line : Lines())
      if (line.rfind(path + "\t", 0) == 0) return line;
    return {};
  }

 private:
  static std::vector<std::string> Arguments(const std::filesystem::path& folder, std::vector<std::string> switches) {
    switches.push_back("--port-file=" + (folder / "port").string());
    switches.push_back("--cert-file=" + (folder / "cert.pem").string());
    switches.push_back("--log-file=" + (folder / "requests.log").string());
    switches.push_back("--files-dir=" + (folder / "files").string());
    return switches;
  }

  std::filesystem::path folder_;
  tw::testing::ChildProcess process_;
  std::string port_;
};

}  // namespace host_testing
