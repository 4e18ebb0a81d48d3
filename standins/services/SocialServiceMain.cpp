// The social services' stand-in as a program of its own, for the end-to-end tests: serves until
// it is ended. Writes its port to --port-file, its certificate to --cert-file (for
// TARNWICK_TEST_TRUST_ANCHOR) and one line per request (SocialServiceStandIn::LogLine) to
// --log-file. --shared-link=URL is the address the posts share; --reply=PATH=REPLY sets a
// switch; --service2-signed-in starts service 2 signed in.
#include <fstream>
#include <mutex>
#include <string>

#include "SocialServiceStandIn.h"
#include "StandInPublication.h"

int main(int argc, char** argv) {
  std::string portFile, certFile, logFile;
  tw::standins::SocialServiceStandIn service;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals), value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (name == "--port-file") portFile = value;
    if (name == "--cert-file") certFile = value;
    if (name == "--log-file") logFile = value;
    if (name == "--shared-link") service.SetSharedLink(value);
    if (name == "--service2-signed-in") service.SetService2SignedIn(true);
    if (name == "--reply") {
      const std::size_t split = value.find('=');
      service.SetReply(value.substr(0, split), split == std::string::npos ? "" : value.substr(split + 1));
    }
  }
  std::mutex logLock;
  service.SetOnRequest([&](const tw::standins::SocialServiceStandIn::Logged& logged) {
    if (logFile.empty()) return;
    std::lock_guard<std::mutex> guard(logLock);
    std::ofstream(logFile, std::ios::app) << tw::standins::SocialServiceStandIn::LogLine(logged) << '\n';
  });
  if (!service.Start()) return 1;
  return tw::standins::PublishAndServe(service.port(), service.CertificatePem(), certFile, portFile);
}
