// The host program: loads the core from its own folder and drives it.
#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "tarnwick: the core module (Core.yx) is not built yet; nothing to start.\n");
  return 2;
}
