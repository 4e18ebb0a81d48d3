// The loopback HTTP server as a program of its own: serves until it is ended, after writing
// its port to the file named by --port-file=PATH.
#include <cstdio>
#include <cstring>
#include <thread>

#include "LoopbackHttpServer.h"

int main(int argc, char** argv) {
  const char* portFile = nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--port-file=", 12) == 0) portFile = argv[i] + 12;
  tw::standins::LoopbackHttpServer server;
  if (!server.Start()) return 1;
  if (portFile) {
    FILE* out = std::fopen(portFile, "w");
    if (!out) return 1;
    std::fprintf(out, "%u\n", server.port());
    std::fclose(out);
  }
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
