// Files that pages download. Chromium writes each one into a folder of the profile under a
// name of its own; when it is complete the file moves into the user's download folder under
// the name the page gave it, made safe: no path separators or leading dots, and never over a
// file already there (" (1)", " (2)" and so on before the extension). While a download runs and
// once it has ended, the window of the page it came from shows a line that says so, as the
// engine's own window does. Main thread, but for the count of downloads in progress, which the
// core asks for on a channel's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/gdi.h"

namespace engine_standin {

// The name a page suggested, as a name of one file in a folder.
std::string SafeDownloadName(const std::string& suggested);

// Moves `source` into `folder` under `name`, or under the first of "stem (1).ext", "stem (2).ext"
// and so on that no file has; never replaces a file. The path it went to, empty when it could
// not be moved.
std::string MoveIntoFolder(const std::string& source, const std::string& folder, const std::string& name);

// The line of one download: its name, how far it is, and the folder it goes to.
struct DownloadState {
  std::string name;            // as it is saved
  std::string folder;
  int64_t received = 0;
  int64_t total = 0;           // 0 when not known
  std::string state = "inProgress";  // chromium's: "inProgress", "completed", "canceled"; ours: "failed"
};
// In the engine's interface language: English, or Japanese.
std::u16string DownloadLineText(const DownloadState& download, bool japanese = false);
// Sizes as a person reads them: "512 B", "1.5 KB", "12.3 MB".
std::string ReadableSize(int64_t bytes);

// The band at the bottom of a window that shows its download line, and its drawing.
constexpr int kDownloadLineHeight = 26;
RECT DownloadLineBand(const RECT& client);
void PaintDownloadLine(HDC dc, const RECT& client, const std::u16string& text);

class Downloads {
 public:
  using Logger = std::function<void(const std::string& line)>;
  // The line of the download that the page of the frame began, at each change.
  using LineSink = std::function<void(const std::string& frame, const std::u16string& line)>;
  // `staging`: the profile's folder where chromium writes; `folder`: the user's download folder.
  Downloads(std::string staging, std::string folder, Logger log)
      : staging_(std::move(staging)), folder_(std::move(folder)), log_(std::move(log)) {}

  const std::string& staging() const { return staging_; }
  void OnLine(LineSink sink, bool japanese = false) {
    lines_ = std::move(sink);
    japanese_ = japanese;
  }
  // Chromium's events of its downloads (Browser.downloadWillBegin, Browser.downloadProgress).
  void Begin(const std::string& guid, const std::string& suggestedName, const std::string& frame = {});
  void Progress(const std::string& guid, const std::string& state, const std::string& filePath, int64_t received = 0,
                int64_t total = 0);
  uint32_t InProgress() const { return inProgress_.load(); }

 private:
  std::string staging_;
  std::string folder_;
  Logger log_;
  LineSink lines_;
  bool japanese_ = false;
  struct Running {
    std::string frame;
    DownloadState shown;
  };
  void Show(const Running& download) const;
  std::map<std::string, Running> running_;  // by chromium's guid
  std::atomic<uint32_t> inProgress_{0};
};

}  // namespace engine_standin
