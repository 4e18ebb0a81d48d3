#include "ProfileFolders.h"

#include <filesystem>

namespace engine_standin {
namespace {

std::string Made(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ChromiumEnvironment(const std::string& userDataDir) {
  const std::string home = userDataDir + "/Home";
  return {{"HOME", Made(home)},
          {"XDG_CONFIG_HOME", Made(home + "/.config")},
          {"XDG_CACHE_HOME", Made(home + "/.cache")},
          {"XDG_DATA_HOME", Made(home + "/.local/share")}};
}

std::string DownloadStaging(const std::string& userDataDir) { return Made(userDataDir + "/Downloads in progress"); }

}  // namespace engine_standin
