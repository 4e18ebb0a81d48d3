// A plug-in module whose set-up export records its call: YPI_PostInstall writes the program
// path it was given into "post-install.txt" in the data folder it was given.
#include <fstream>
#include <string>

#include "platform/utf16.h"

extern "C" __attribute__((visibility("default"))) unsigned char YPI_PostInstall(const char16_t* program,
                                                                               const char16_t* dataFolder) {
  std::ofstream out(tw::Utf16ToUtf8(dataFolder) + "post-install.txt", std::ios::binary | std::ios::trunc);
  out << tw::Utf16ToUtf8(program);
  return out ? 1 : 0;
}
