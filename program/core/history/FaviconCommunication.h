// The older favicon service's download side: the icon table ("favicon.json"), the queue of
// downloads and the worker that serves it, the long-running background task
// "YzFaviconManager.CommunicationThread", fetching one icon at a time over asynchronous
// WinINet. The service and the worker share this object, so a worker that outlives its stop
// wait touches nothing freed. The queue lock guards the queue and the work event, the table
// its own; where both are held the queue lock comes first, and the worker never holds both.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "FaviconLinkTable.h"
#include "platform/net/wininet.h"

namespace history {

struct FaviconPaths {
  std::u16string folder;        // "<user.setting.client>/favicon"
  std::u16string oldCache;      // "<user.caches>/favicon"
  std::u16string defaultTable;  // "file.default.favicon.json"
  bool installMode = false;     // app.status.inittypen is 1: nothing is loaded or saved
};

class FaviconCommunication {
 public:
  explicit FaviconCommunication(FaviconPaths paths);
  ~FaviconCommunication();
  FaviconCommunication(const FaviconCommunication&) = delete;
  FaviconCommunication& operator=(const FaviconCommunication&) = delete;

  // Any thread. Appends the pair unless the favicon address is queued already.
  void Enqueue(const std::u16string& page, const std::u16string& favicon);
  std::size_t QueuedCount();
  // The icon file of the favicon address; empty when it has no entry.
  std::u16string IconPathOf(const std::u16string& favicon, bool underQueueLock);
  void RemoveIcon(const std::u16string& favicon);
  // Writes "favicon.json" when the table was loaded in this run.
  void SaveTable();
  // The worker task was handed to TaskService; only then does Stop wait for it.
  void MarkPosted() { posted_ = true; }
  // Sets stop and waits for the worker's end; true when it ended within the wait (also when it
  // never ran).
  bool Stop(DWORD waitMillis);

  // The worker's body, on a TaskService worker thread until stop.
  void Run(const std::u16string& userAgent);
  // The icon id of the downloaded bytes, empty on failure; worker thread.
  std::u16string Download(const std::u16string& favicon);

  const FaviconPaths& paths() const { return paths_; }
  std::u16string IconFile(const std::u16string& id) const;

 private:
  static void OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information, DWORD length);
  void EnsureTableLoaded();
  bool WaitFor(HANDLE event);
  bool SendAndCheck(const struct CrackedUrl& url);
  bool ReadBody(std::string& body);
  void CloseRequest();
  void ServeFront();
  std::u16string StoreIcon(const std::string& body);

  const FaviconPaths paths_;
  std::mutex queueLock_;
  std::deque<std::pair<std::u16string, std::u16string>> queue_;
  std::recursive_mutex tableLock_;
  FaviconLinkTable icons_;
  // Manual reset: work, stop, stopped; auto reset: connected, request opened, request complete.
  HANDLE work_, stop_, stopped_, connected_, opened_, complete_;
  bool posted_ = false;
  DWORD_PTR context_ = 0;
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET request_ = nullptr;
  // Written by the status callback on WinINet's threads.
  std::atomic<int> phase_{0};  // 1 connecting, 2 request open
  std::atomic<HINTERNET> created_{nullptr};
  std::atomic<DWORD> lastError_{0};
  // An asynchronous read fills these after the call returned, so they live with the object.
  std::vector<char> chunk_;
  DWORD chunkRead_ = 0;
};

// "FaviconManager.Changed" in the older service's name, posted to the listeners; any thread.
void RaiseFaviconChanged(bool before, const char16_t* event, bool result, const std::u16string& uri,
                         const std::u16string& link, const std::u16string& faviconId);

}  // namespace history
