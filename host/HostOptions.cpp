#include "HostOptions.h"

#include <string_view>

#include "platform/utf16.h"

namespace {

// Switches are written the Windows way, "/Name"; a folder path here starts with '/' too, so only
// a single component after the slash reads as a switch.
bool IsSwitch(std::string_view arg) { return arg.size() > 1 && arg[0] == '/' && arg.find('/', 1) == std::string_view::npos; }

}  // namespace

HostOptions ParseHostOptions(int argc, const char* const* argv) {
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string_view arg = argv[i];
    if (arg == "install")
      options.install = true;
    else if (arg == "/StartTimeCheck")
      options.startTimeCheck = true;
    else if (!arg.empty() && !IsSwitch(arg))
      options.profileFolder = tw::Utf8ToUtf16(arg);
  }
  return options;
}
