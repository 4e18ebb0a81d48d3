// The account service stand-in as a program of its own for the end-to-end tests, serving one
// account (user, password) and a document (data/account_document.json unless another is given),
// with its certificate, port and request log in a folder of the test's. Test thread only.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "XvfbBrowser.h"

namespace host_testing {

class AccountServiceProcess {
 public:
  AccountServiceProcess(const std::filesystem::path& folder, const std::string& user, const std::string& password,
                        const std::filesystem::path& document = ACCOUNT_DOCUMENT_PATH)
      : folder_((std::filesystem::create_directories(folder), folder)),
        process_(ACCOUNT_SERVICE_STANDIN_PATH,
                 {"--port-file=" + (folder / "port").string(), "--cert-file=" + (folder / "cert.pem").string(),
                  "--log-file=" + (folder / "requests.log").string(), "--user=" + user, "--pass=" + password,
                  "--document-file=" + document.string(), "--hash=hash-0"},
                 {.readOutput = true, .readErrors = true}) {
    WaitUntilSeen([&] { return std::filesystem::exists(folder_ / "port"); });
    port_ = FileContents(folder_ / "port");
    while (!port_.empty() && (port_.back() == '\n' || port_.back() == '\r')) port_.pop_back();
  }
  bool ok() const { return !port_.empty(); }
  std::string HostPort() const { return "127.0.0.1:" + port_; }
  std::filesystem::path Certificate() const { return folder_ / "cert.pem"; }
  std::string Log() const { return FileContents(folder_ / "requests.log"); }
  // The paths asked, in order.
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    std::istringstream log(Log());
    for (std::string line; std::getline(log, line);) paths.push_back(line.substr(0, line.find('\t')));
    return paths;
  }
  void Stop() { process_.Kill(); }

 private:
  std::filesystem::path folder_;
  tw::testing::ChildProcess process_;
  std::string port_;
};

}  // namespace host_testing
