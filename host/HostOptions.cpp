#include "HostOptions.h"

#include <cstdlib>
#include <string_view>

#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

// Switches are written the Windows way, "/Name"; a folder path here starts with '/' too, so only
// a single component after the slash reads as a switch.
bool IsSwitch(std::string_view arg) { return arg.size() > 1 && arg[0] == '/' && arg.find('/', 1) == std::string_view::npos; }

// The switches with which the default-browser settings start the program hidden: they ask the
// Windows shell for a registration, which the program answers on its own without a window.
constexpr std::string_view kRegistrationSwitches[] = {
    "/SetAsDefaultBrowser", "/RevertDefaultBrowser", "/RegisterProgID", "/UnRegisterProgID", "/PinToTaskbar",
};

}  // namespace

HostOptions ParseHostOptions(int argc, const char* const* argv) {
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string_view arg = argv[i];
    if (arg == "--profile" || arg.rfind("--profile=", 0) == 0) {
      const bool joined = arg.size() > 9;
      const std::string_view folder = joined ? arg.substr(10) : (i + 1 < argc && argv[i + 1] ? argv[++i] : "");
      if (folder.empty()) {
        options.error = "--profile needs a folder";
        return options;
      }
      options.profileFolder = tw::Utf8ToUtf16(folder);
    } else if (arg.rfind("--", 0) == 0) {
      options.error = "unknown option " + std::string(arg);
      return options;
    } else if (arg == "install") {
      options.install = true;
    } else if (IsSwitch(arg)) {
      if (arg == "/StartTimeCheck") options.startTimeCheck = true;
      for (std::string_view registration : kRegistrationSwitches)
        if (arg == registration && options.registrationSwitch.empty()) options.registrationSwitch = tw::Utf8ToUtf16(arg);
    } else if (!arg.empty()) {
      options.items.push_back(tw::Utf8ToUtf16(arg));
    }
  }
  return options;
}

std::vector<std::u16string> StartupParams(const std::vector<std::u16string>& items) {
  std::vector<std::u16string> params;
  for (const std::u16string& item : items) {
    WCHAR full[MAX_PATH] = {};
    if (PathIsRelativeW(item.c_str()) && GetFileAttributesW(item.c_str()) != INVALID_FILE_ATTRIBUTES &&
        _wfullpath(full, item.c_str(), MAX_PATH))
      params.emplace_back(full);
    else
      params.push_back(item);
  }
  return params;
}

std::u16string DefaultProfileFolder() {
  if (const char* profile = std::getenv("TARNWICK_PROFILE"); profile && *profile) return tw::Utf8ToUtf16(profile);
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    base = data;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    base = ".";
  return tw::Utf8ToUtf16(base + "/tarnwick/profile");
}
