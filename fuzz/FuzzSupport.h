// Shared by the fuzz targets: a private platform root for the whole run, scratch folders for one
// input, the input as text, and the check that stops the run so that libFuzzer keeps the input.
// Targets run their inputs one at a time on libFuzzer's thread.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/root.h"
#include "platform/utf16.h"

namespace fuzz {

// Stops the run: libFuzzer reports an abort as a crash and writes the input beside it.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

inline std::string MakeTempFolder(const std::string& parent, const char* prefix) {
  std::string path = parent + "/" + prefix + "XXXXXX";
  if (!::mkdtemp(path.data())) Fail("mkdtemp");
  return path;
}

// The platform root of the run: a fresh folder under the temporary folder, named in
// TARNWICK_PLATFORM_ROOT before anything reads it and removed when the run ends normally, so
// that no registry, special folder or named object of the user's is touched.
class Workspace {
 public:
  static Workspace& Instance() {
    static Workspace* workspace = new Workspace;  // lives until exit, which removes its folder
    return *workspace;
  }
  const std::string& Root() const { return root_; }
  // Scratch space that does not live under the platform root.
  const std::string& Scratch() const { return scratch_; }

 private:
  Workspace() {
    base_ = MakeTempFolder(ScratchParent(), "tarnwick-fuzz-");
    root_ = base_ + "/root";
    scratch_ = base_ + "/scratch";
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(scratch_);
    ::setenv("TARNWICK_PLATFORM_ROOT", root_.c_str(), 1);
    tw::ResetPlatformState();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Instance().base_, ignored);
    });
  }
  // The stores under test write through the durable replace, which syncs every file it writes;
  // on a disk busy with other work one sync can take seconds and an input of a few bytes ran past
  // the time limit. The inputs' files are thrown away, so memory-backed space serves where the
  // system has it.
  static std::string ScratchParent() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK | X_OK) == 0)
      return "/dev/shm";
    return std::filesystem::temp_directory_path().string();
  }
  std::string base_, root_, scratch_;
};

// A folder of its own for one input, removed with everything in it when the input is done.
class ScratchFolder {
 public:
  ScratchFolder() : path_(MakeTempFolder(Workspace::Instance().Scratch(), "input-")) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::u16string WidePathOf(std::string_view name) const { return tw::Utf8ToUtf16(PathOf(name)); }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) Fail("writing a scratch file");
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input read as UTF-8, as the files of the profile are (malformed sequences become
// U+FFFD). Texts that the readers take as C strings end at the first NUL.
inline std::u16string Utf8Text(const std::uint8_t* data, std::size_t size) {
  return tw::Utf8ToUtf16(Bytes(data, size));
}

// The input read as UTF-16LE code units, lone surrogates and all; an odd last byte is dropped.
inline std::u16string Utf16Text(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

inline std::u16string UpToNul(std::u16string text) {
  const std::size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return text;
}

}  // namespace fuzz
