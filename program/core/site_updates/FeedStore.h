// The records of the feed store: one per feed address with the last document received, the
// queue of addresses waiting for the worker, the due rule, the fetch (a conditional HTTP GET, or
// a local file) and the cache file "rss\rss.json". GetFeed and RequestUpdate run on the UI
// thread, FetchNext and Refresh on the worker; one lock guards the records and the queue and is
// never held across a request, a file access or a parse. Owns the queue signal (a manual-reset
// event, set while the queue is not empty).
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "FeedReaders.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIHttpNetworkService.h"
#include "platform/base.h"
#include "platform/kernel/time.h"

namespace site_updates {

// A feed larger than this is refused: the data received before stays.
inline constexpr std::size_t kFeedMaxBytes = 8u << 20;
// A feed is not fetched again within this many minutes of its last check.
inline constexpr ULONGLONG kFeedRecheckMinutes = 30;

inline constexpr INT kFeedStateUpdating = 1;
inline constexpr INT kFeedStateIdle = 2;

struct FeedRecord {
  INT state = kFeedStateUpdating;
  SYSTEMTIME lastCheck{};     // UTC; all zero before the first attempt
  SYSTEMTIME lastModified{};  // UTC, the server's Last-Modified of data; year 0: none
  std::u16string data;
};

// "Sun, 06 Nov 1994 08:49:37 GMT" for a UTC time; empty for a time never set.
std::u16string FormatHttpDate(const SYSTEMTIME& utc);
// The UTC time of an HTTP date; all zero when the text does not read as one.
SYSTEMTIME ParseHttpDate(const std::u16string& text);

class FeedStore {
 public:
  FeedStore();
  ~FeedStore();
  FeedStore(const FeedStore&) = delete;
  FeedStore& operator=(const FeedStore&) = delete;

  // The feed's state and pairs, queueing it when it is due. E_FAIL for an address without a
  // record that is already queued.
  HRESULT GetFeed(const std::u16string& address, INT& state, std::vector<FeedPair>& pairs);
  // Queues the feed whatever its last check (once while it is queued).
  void RequestUpdate(const std::u16string& address);

  // Worker thread. Fetches the first queued address; false when the queue was empty.
  bool FetchNext();
  // Any thread: cancels the request under way and refuses later ones, so that the worker ends
  // promptly at shut-down even while a server trickles its answer.
  void CancelFetches();
  // Worker thread. Queues the due ones among the addresses: on the first refresh of a run the
  // bookmarked feeds, after the records of feeds no longer bookmarked are dropped; later, every
  // record's.
  void Refresh(bool first, const std::vector<std::u16string>& bookmarked);

  // The cache file: read into the records (state idle), and written whole through a temporary
  // file. A missing or unreadable file gives no records.
  void LoadCache(const std::u16string& path);
  HRESULT SaveCache(const std::u16string& path) const;

  HANDLE queueSignal() const { return queueSignal_; }
  std::optional<FeedRecord> RecordOf(const std::u16string& address) const;
  // The addresses of every record, sorted.
  std::vector<std::u16string> Addresses() const;

 private:
  bool IsDue(const std::u16string& address) const;
  // Under the lock: queues the address unless it is queued, marking its record updating.
  void QueueLocked(const std::u16string& address);
  void FetchFile(const std::u16string& address, FeedRecord& record);
  HRESULT FetchHttp(const std::u16string& address, FeedRecord& record);
  void StoreResult(const std::u16string& address, FeedRecord record);

  mutable std::mutex lock_;
  std::unordered_map<std::u16string, FeedRecord> records_;
  std::deque<std::u16string> queue_;
  HANDLE queueSignal_ = nullptr;
  std::mutex sessionLock_;
  ComPtr<YzIHttpSession> session_;  // the request under way; under sessionLock_
  bool cancelled_ = false;          // under sessionLock_
};

}  // namespace site_updates
