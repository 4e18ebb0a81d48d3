// Small file helpers for the INI and cache tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace ombrixlib_test {

// Binary mode keeps the bytes as given and truncation drops earlier content. The folder must
// already exist, because the stream creates the file but not its parents.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline std::u16string Wide(const std::filesystem::path& path) { return tw::Utf8ToUtf16(path.string()); }

}  // namespace ombrixlib_test
