// The account service stand-in as a program of its own, for the end-to-end tests: serves one
// account until it is ended. Writes its port to --port-file, its certificate to --cert-file (for
// TARNWICK_TEST_TRUST_ANCHOR) and one line per request, "path<TAB>body", to --log-file.
// --user, --pass, --document-file and --hash set up the account.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "AccountServiceStandIn.h"
#include "StandInPublication.h"

int main(int argc, char** argv) {
  std::string portFile, certFile, logFile, user = "tarnwick_user", pass = "secret", documentFile, hash = "hash-0";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals), value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (name == "--port-file") portFile = value;
    if (name == "--cert-file") certFile = value;
    if (name == "--log-file") logFile = value;
    if (name == "--user") user = value;
    if (name == "--pass") pass = value;
    if (name == "--document-file") documentFile = value;
    if (name == "--hash") hash = value;
  }
  tw::standins::AccountServiceStandIn service;
  service.SetAccount(user, pass);
  if (!documentFile.empty()) {
    std::ifstream in(documentFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    service.SetDocument(text.str(), hash);
  }
  std::mutex logLock;
  service.SetBeforeAnswer([&](const std::string& path) {
    if (logFile.empty()) return;
    const auto log = service.Log();
    std::lock_guard<std::mutex> guard(logLock);
    std::ofstream out(logFile, std::ios::app);
    out << path << '\t' << (log.empty() ? std::string() : log.back().body) << '\n';
  });
  if (!service.Start()) return 1;
  return tw::standins::PublishAndServe(service.port(), service.CertificatePem(), certFile, portFile);
}
