// The extension site stand-in: serves the files of --folder over HTTPS on 127.0.0.1 as the
// trusted extension site does (its pages, descriptions, archives, signatures), until it is ended. Writes
// its port to --port-file and its certificate to --cert-file (for TARNWICK_TEST_TRUST_ANCHOR).
// A file is read at each request, so that a test may replace a package while the site runs.
// Paths with ".." or a backslash are not served.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "LoopbackHttpServer.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  ::chmod(path.c_str(), 0600);
  return static_cast<bool>(out);
}

std::optional<std::string> ReadServed(const std::string& folder, const std::string& target) {
  if (target.empty() || target[0] != '/' || target.find("..") != std::string::npos ||
      target.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  const std::string path = folder + target;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, portFile, certFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals), value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (name == "--folder") folder = value;
    if (name == "--port-file") portFile = value;
    if (name == "--cert-file") certFile = value;
  }
  if (folder.empty()) return 2;
  const auto certificate = tw::standins::MakeLoopbackCertificate();
  tw::standins::LoopbackHttpServer server;
  if (!certificate || !server.UseTls(*certificate)) return 1;
  server.SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    const std::optional<std::string> bytes = ReadServed(folder, request.target);
    if (!bytes) return tw::standins::LoopbackHttpServer::MakeResponse(404, "not found");
    // The site's pages are pages; its packages are files.
    const bool page = request.target.ends_with(".html");
    return tw::standins::LoopbackHttpServer::MakeResponse(200, *bytes, "",
                                                          page ? "text/html; charset=utf-8" : "application/octet-stream");
  });
  if (!server.Start()) return 1;
  if (!certFile.empty() && !WriteFile(certFile, certificate->certificatePem)) return 1;
  if (!portFile.empty() && !WriteFile(portFile, std::to_string(server.port()) + "\n")) return 1;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
