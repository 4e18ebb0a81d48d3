// Files that pages download. Chromium writes each one into a folder of the profile under a
// name of its own; when it is complete the file moves into the user's download folder under
// the name the page gave it, made safe: no path separators or leading dots, and never over a
// file already there (" (1)", " (2)" and so on before the extension). Main thread, but for the
// count of downloads in progress, which the core asks for on a channel's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace engine_standin {

// The name a page suggested, as a name of one file in a folder.
std::string SafeDownloadName(const std::string& suggested);

// Moves `source` into `folder` under `name`, or under the first of "stem (1).ext", "stem (2).ext"
// and so on that no file has; never replaces a file. The path it went to, empty when it could
// not be moved.
std::string MoveIntoFolder(const std::string& source, const std::string& folder, const std::string& name);

class Downloads {
 public:
  using Logger = std::function<void(const std::string& line)>;
  // `staging`: the profile's folder where chromium writes; `folder`: the user's download folder.
  Downloads(std::string staging, std::string folder, Logger log)
      : staging_(std::move(staging)), folder_(std::move(folder)), log_(std::move(log)) {}

  const std::string& staging() const { return staging_; }
  // Chromium's events of its downloads (Browser.downloadWillBegin, Browser.downloadProgress).
  void Begin(const std::string& guid, const std::string& suggestedName);
  void Progress(const std::string& guid, const std::string& state, const std::string& filePath);
  uint32_t InProgress() const { return inProgress_.load(); }

 private:
  std::string staging_;
  std::string folder_;
  Logger log_;
  std::map<std::string, std::string> names_;  // by chromium's guid
  std::atomic<uint32_t> inProgress_{0};
};

}  // namespace engine_standin
