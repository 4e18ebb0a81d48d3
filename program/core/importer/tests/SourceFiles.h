// Writing a source's files as the browser would have left them, in a test's own folders.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace importer {

inline void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace importer
