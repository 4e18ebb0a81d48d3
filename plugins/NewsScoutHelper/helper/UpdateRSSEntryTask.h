// The feed update task: a conditional GET of the feed (If-Modified-Since the previous
// Last-Modified), the feed parsed, advertisement entries ("PR" titles) dropped, and the six
// newest entries kept. Made on the UI thread, run once on a pool worker, read back on the UI
// thread by its completion; it owns its entry list.
#pragma once

#include <memory>
#include <string>

#include "helper/FeedData.h"
#include "helper/TaskThreadMgr.h"

// A feed needs no more; the bytes are counted as they come.
inline constexpr long long kMaxFeedBytes = 8LL * 1024 * 1024;
inline constexpr std::size_t kMaxFeedEntries = 6;

// Null on failure; `status` is the last HTTP status (304 for an unchanged feed, 0 without one).
std::unique_ptr<TRSSEntryList> FetchFeed(const std::u16string& url, const std::u16string& lastModified,
                                         std::u16string& newLastModified, const std::u16string& userAgent,
                                         int& status);

// The list sorted newest first (undated entries last, equal dates in feed order), cut to six.
void SortAndTrimEntries(TRSSEntryList& list);

class TUpdateRSSEntryTask final : public TThreadTask {
 public:
  TUpdateRSSEntryTask(std::u16string rssUrl, std::u16string lastModified, std::u16string userAgent)
      : RSSURL(std::move(rssUrl)), lastModified_(std::move(lastModified)), userAgent_(std::move(userAgent)) {}
  bool ExecuteTask() override;

  const std::u16string RSSURL;
  std::unique_ptr<TRSSEntryList> RSSEntryList;
  std::u16string NewLastModified;
  int StatusCode = 0;

 private:
  std::u16string lastModified_;
  std::u16string userAgent_;
};
