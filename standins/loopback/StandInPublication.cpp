/*
 * Writes the certificate and port files a test waits for, then keeps the main thread asleep while
 * the server's own threads answer.
 */
#include "StandInPublication.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace tw::standins {
namespace {

// Readable by the test's other processes (the browser trusts the certificate from it).
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write that fails only now still shows in the stream state
  // returned below.
  out.close();
  ::chmod(path.c_str(), 0644);
  return static_cast<bool>(out);
}

}  // namespace

int PublishAndServe(int port, const std::string& certificatePem, const std::string& certFile,
                    const std::string& portFile) {
  if (!certFile.empty() && !WriteFile(certFile, certificatePem)) return 1;
  if (!portFile.empty()) {
    const std::string temporary = portFile + ".tmp";
    if (!WriteFile(temporary, std::to_string(port) + "\n")) return 1;
    if (std::rename(temporary.c_str(), portFile.c_str()) != 0) return 1;
  }
  // Returning would end the program and its server with it.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace tw::standins
