// The downloads the core asked the engine for ("DownloadFromUri"), by their id, until the engine
// reports their end ("DownloadFinished"): the file's bytes then go into the global storage
// under the download's storage id and the download's event is fired with its outcome: empty
// for a file stored, "too_large" or "interrupted" otherwise.
// The records are taken on the UI thread (the browser command) and read there.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace engine_protocol {
struct DownloadFinishedPayload;
}

class EngineDownloads {
 public:
  struct Record {
    std::u16string globalStorageId;
    std::u16string eventId;
    std::int64_t maxBytes = 0;  // 0: no bound
  };
  void Remember(const std::string& downloadId, Record record);
  std::optional<Record> Take(const std::string& downloadId);
  // Stores the file and fires the event; a download the core never asked for is ignored.
  void Finish(const engine_protocol::DownloadFinishedPayload& finished);

 private:
  std::mutex lock_;
  std::map<std::string, Record> records_;
};
