#include "Downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace engine_standin {

std::string SafeDownloadName(const std::string& suggested) {
  std::string name;
  for (unsigned char c : suggested) {
    // Separators of either kind, and what no file name should hold.
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) name += '_';
    else name += static_cast<char>(c);
  }
  // A leading dot hides the file, and ".." names the folder above.
  const std::size_t first = name.find_first_not_of('.');
  name = first == std::string::npos ? std::string() : name.substr(first);
  return name.empty() ? "download" : name;
}

namespace {

std::string Numbered(const std::string& name, int number) {
  if (number == 0) return name;
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  return stem + " (" + std::to_string(number) + ")" + extension;
}

// Copies into a file that must not exist yet; EEXIST when one does.
int CopyExclusive(const std::string& source, const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    close(in);
    return error;
  }
  char buffer[65536];
  int error = 0;
  for (ssize_t n; (n = read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0 || write(out, buffer, static_cast<std::size_t>(n)) != n) {
      error = errno ? errno : EIO;
      break;
    }
  }
  close(in);
  if (close(out) != 0 && !error) error = errno;
  if (error) unlink(target.c_str());
  return error;
}

}  // namespace

std::string MoveIntoFolder(const std::string& source, const std::string& folder, const std::string& name) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  for (int number = 0; number < 10000; ++number) {
    const std::string target = folder + "/" + Numbered(name, number);
    // A hard link fails on a name that is taken, where a rename would replace the file.
    if (link(source.c_str(), target.c_str()) == 0) {
      unlink(source.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    const int copied = CopyExclusive(source, target);
    if (copied == EEXIST) continue;
    if (copied != 0) return {};
    unlink(source.c_str());
    return target;
  }
  return {};
}

void Downloads::Begin(const std::string& guid, const std::string& suggestedName) {
  if (guid.empty() || names_.count(guid)) return;
  names_[guid] = SafeDownloadName(suggestedName);
  ++inProgress_;
}

void Downloads::Progress(const std::string& guid, const std::string& state, const std::string& filePath) {
  auto it = names_.find(guid);
  if (it == names_.end() || state == "inProgress") return;
  const std::string name = it->second;
  names_.erase(it);
  --inProgress_;
  const std::string written = filePath.empty() ? staging_ + "/" + guid : filePath;
  if (state != "completed") {
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    return;
  }
  const std::string moved = MoveIntoFolder(written, folder_, name);
  if (moved.empty()) log_("the download " + name + " could not be moved from " + written + " into " + folder_);
  else log_("downloaded " + moved);
}

}  // namespace engine_standin
