// RssManager, the built-in plug-in behind the bookmarks marked as feeds: answers the bookmark
// menus and panels with a feed's items and whether its update is pending, and runs the feed
// store's worker on one of TaskService's background threads (a refresh 5 seconds after start and
// then every 15 minutes, a fetch whenever the queue holds an address). The cache file is read
// half a second after creation and written when the object goes. Made and called on the UI
// thread; owns the feed store, its worker's signals and its event subscriptions.
#pragma once

#include <atomic>
#include <memory>

#include "FeedStore.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIRssManager.h"
#include "platform/com/object.h"

namespace site_updates {

inline constexpr DWORD kRssFirstRefreshMillis = 5000;
inline constexpr DWORD kRssRefreshMillis = 900000;
inline constexpr DWORD kRssStopWaitMillis = 30000;

class RssManager final : public tw::ComObject<RssManager, YzIRssManager, YzIPlugin> {
 public:
  RssManager();

  STDMETHODIMP GetFeed(LPCWSTR uri, INT* state, YzIArray** entries) override;
  STDMETHODIMP RequestUpdate(LPCWSTR uri) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  FeedStore& store() { return store_; }

 private:
  ~RssManager() override;

  std::u16string CachePath() const;
  void OnInitialized();
  void RunWorker();
  // Any thread: ends the worker, waiting at most kRssStopWaitMillis.
  void StopWorker();

  FeedStore store_;
  ComPtr<EventSubscriptions> subscriptions_;
  HANDLE stop_ = nullptr;
  HANDLE stopped_ = nullptr;
  std::atomic<bool> workerPosted_{false};
  bool cacheLoaded_ = false;
  std::vector<std::u16string> bookmarkedAtStart_;  // set on the UI thread before the worker runs
};

}  // namespace site_updates

IUnknown* CreateRssManager();
