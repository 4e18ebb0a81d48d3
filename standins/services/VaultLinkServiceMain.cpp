// The web services' stand-in as a program of its own, for the end-to-end tests: serves until it
// is ended. Writes its port to --port-file, its certificate to --cert-file (for
// TARNWICK_TEST_TRUST_ANCHOR) and one line per request (VaultLinkServiceStandIn::LogLine) to
// --log-file, and each file part of a request to --files-dir as "<request number>-<field>".
// --service=CLASS:NAME[:AUTH] lists a service; --reply=PATH=REPLY sets a switch.
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "StandInPublication.h"
#include "VaultLinkServiceStandIn.h"

int main(int argc, char** argv) {
  std::string portFile, certFile, logFile, filesDir;
  tw::standins::VaultLinkServiceStandIn service;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals), value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (name == "--port-file") portFile = value;
    if (name == "--cert-file") certFile = value;
    if (name == "--log-file") logFile = value;
    if (name == "--files-dir") filesDir = value;
    if (name == "--service") {
      const std::size_t first = value.find(':'), second = value.find(':', first + 1);
      service.AddService(value.substr(0, first), value.substr(first + 1, second - first - 1),
                         second == std::string::npos ? "oauth" : value.substr(second + 1));
    }
    if (name == "--reply") {
      const std::size_t split = value.find('=');
      service.SetReply(value.substr(0, split), split == std::string::npos ? "" : value.substr(split + 1));
    }
  }
  std::mutex logLock;
  int requests = 0;
  service.SetOnRequest([&](const tw::standins::VaultLinkServiceStandIn::Logged& logged) {
    std::lock_guard<std::mutex> guard(logLock);
    ++requests;
    // The file goes first: a test that sees the log line finds the file beside it.
    if (!filesDir.empty())
      for (const auto& [field, bytes] : logged.files)
        std::ofstream(filesDir + "/" + std::to_string(requests) + "-" + field, std::ios::binary) << bytes;
    if (!logFile.empty()) std::ofstream(logFile, std::ios::app) << tw::standins::VaultLinkServiceStandIn::LogLine(logged) << '\n';
  });
  if (!service.Start()) return 1;
  return tw::standins::PublishAndServe(service.port(), service.CertificatePem(), certFile, portFile);
}
