// Where chromium writes: everything inside the engine's folder of the profile. Chromium and the
// libraries it loads also write below the user's home and configuration folders (its crash
// reporter's database, caches, the certificate store), so its own environment points those
// into the profile too.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine_standin {

// The variables chromium starts with in place of the stand-in's own ones, each folder made.
std::vector<std::pair<std::string, std::string>> ChromiumEnvironment(const std::string& userDataDir);

// The profile's folder for downloads that are not complete yet, made.
std::string DownloadStaging(const std::string& userDataDir);

}  // namespace engine_standin
