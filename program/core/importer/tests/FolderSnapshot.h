// A source folder's state as the importers must leave it: every entry's name, modification time
// and bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace importer {

inline std::map<std::string, std::string> SnapshotFolder(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entries[entry.path().filename().string()] =
        std::to_string(entry.last_write_time().time_since_epoch().count()) + " " + bytes;
  }
  return entries;
}

}  // namespace importer
