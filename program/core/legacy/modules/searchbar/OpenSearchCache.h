// OpenSearchCache: downloads OpenSearch descriptions once into the profile's cache folder and
// reads them into YOpenSearchItemData, either on the calling thread (Load) or as a job of a
// worker pool of two whose result comes back on the UI thread (FetchAsync). A cached file is
// kept for a day and is named after the whole address but its fragment, so that descriptions of
// different servers, schemes or queries never share one. The pending list is the only state the
// workers share and is guarded by the lock; the cancel flag is read by the workers without it.
// Created and used on the UI thread; owns its pool.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modules/searchbar/OpenSearchItemData.h"
#include "modules/threadmanager/ThreadManagerModule.h"
#include "platform/net/wininet.h"

class YIBrowser;

// The parts of a description address that the cache keys on and fetches with.
struct OpenSearchAddress {
  std::u16string scheme;  // "http:" or "https:"
  std::u16string host;
  INTERNET_PORT port = 0;
  std::u16string path;   // without its leading "/"
  std::u16string query;  // "?..." or empty; the fragment is never part of it
};

// The address split by the system's URL cracker; nullopt when it does not fit or is no address.
std::optional<OpenSearchAddress> SplitOpenSearchAddress(const std::u16string& address);
// The text the cache file is named after: scheme, host, port, path and query.
std::u16string OpenSearchCacheKey(const OpenSearchAddress& address);

class OpenSearchCache {
 public:
  // Result codes of ReadDescription; only kRead counts as loaded.
  static constexpr int kMissing = 2;
  static constexpr int kRead = 3;
  static constexpr int kNotDownloaded = 4;
  static constexpr int kNotXml = 5;
  // A description is a few KB: anything larger, or nested deeper, is refused before it is
  // parsed, as the parser recurses once per level and a page chooses what it links.
  static constexpr std::size_t kMaximumBytes = 64 * 1024;
  static constexpr std::size_t kMaximumDepth = 32;
  // A cached description older than this is fetched again.
  static constexpr ULONGLONG kMaximumAge = 24ull * 60 * 60 * 10000000;  // a day, in file-time units

  // Called on the UI thread with each description a job loaded and the address of the page the
  // job was started for.
  using LoadedCallback = std::function<void(YOpenSearchItemData* item, const std::u16string& location)>;

  OpenSearchCache() = default;
  virtual ~OpenSearchCache();
  OpenSearchCache(const OpenSearchCache&) = delete;
  OpenSearchCache& operator=(const OpenSearchCache&) = delete;

  void SetCompletion(LoadedCallback completion) { completion_ = std::move(completion); }
  // A value nothing here reads; kept for old callers.
  virtual void SetOwnerValue(DWORD value) { ownerValue_ = value; }
  virtual void SetFolder(const std::u16string& path);
  // Deletes every "*.xml" file of the folder; false when there was none.
  virtual bool ClearCache();
  // The description at the address into the item, on this thread (a download blocks it).
  virtual bool Load(const std::u16string& address, YOpenSearchItemData* item);
  // Starts a job that loads the description into the item (the caller's reference passes to
  // the job) for the page of the browser; false, the item released, when the address cannot be
  // split or a job for its cache file is still running.
  virtual bool FetchAsync(YIBrowser* browser, YOpenSearchItemData* item, const std::u16string& address);
  virtual bool IsCancelled() const { return cancelled_->load(); }
  virtual void Cancel() { cancelled_->store(true); }

  const std::u16string& Folder() const { return folder_; }
  // The cache file of the address in the folder; empty when the address cannot be split.
  std::u16string CacheFileOf(const OpenSearchAddress& address) const;

  // Reads the description file into the item; any thread.
  static int ReadDescription(const std::u16string& file, YOpenSearchItemData* item);
  // Fetches the address into the file; false when it was not fetched. Any thread.
  static bool Download(const OpenSearchAddress& address, const std::u16string& file, const std::atomic<bool>& cancelled,
                       const std::u16string& userAgent);
  // True when the file exists and is younger than kMaximumAge.
  static bool IsFresh(const std::u16string& file);

 private:
  struct Job;
  static void OnJobDone(void* context, YIRunnable* runnable, DWORD result);

  bool Start();
  void EndPending(const std::u16string& file);

  std::u16string folder_;
  DWORD ownerValue_ = 0;
  ComPtr<YIThreadPool> pool_;
  std::mutex lock_;
  std::vector<std::u16string> pending_;
  // Shared with the jobs, which may outlive the cache: its end cancels them.
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  LoadedCallback completion_;
  // Jobs' completions reach the cache only while it lives.
  std::shared_ptr<OpenSearchCache*> self_ = std::make_shared<OpenSearchCache*>(this);
};
