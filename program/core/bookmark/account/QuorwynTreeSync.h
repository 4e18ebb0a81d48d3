// One synchronisation of a bookmark tree with the account service: lock, then merge, upload or
// download, then unlock, with the state that links one sync to the next (base text, sync hash,
// the server's document cached after an abandoned merge). It works on its tree (the working
// copy of a background sync, or the store's own tree at shut-down) and touches the store's main
// tree only for its change-set counter and sync-pending flag, under that tree's lock. Owns its
// API client; one thread at a time.
#pragma once

#include <optional>
#include <string>

#include "QuorwynBookmarkTree.h"
#include "account/QuorwynApiClient.h"

namespace bookmark {

enum SyncMethod : int { kSyncMerge = 1, kSyncUpload = 2, kSyncDownload = 3 };

// A failure inside a sync that the service did not answer for.
inline constexpr char16_t kSyncFailedText[] = u"Qwyn: Sync failed.";

class QuorwynTreeSync {
 public:
  explicit QuorwynTreeSync(QuorwynBookmarkTree& tree) : tree_(tree) {}

  QuorwynApiClient& Client() { return client_; }
  QuorwynBookmarkTree& Tree() { return tree_; }

  void PassInitialize(const std::u16string& user, const std::u16string& password, const std::u16string& baseText,
                      const std::u16string& syncHash, bool localChanged);
  // 0 when the sync ran to its end, 1 when a merge found nothing to do, E_FAIL otherwise (the
  // last error says why, unless a change to the store made a merge give up). `changeSets` is
  // the main tree's change-set counter as it stood when the tree's text was taken; without it
  // the counter is read when the merge starts.
  HRESULT Sync(QuorwynBookmarkTree& main, int method, std::optional<unsigned> changeSets = std::nullopt);
  void PassFinalize(std::u16string& baseText, std::u16string& syncHash);
  const std::u16string& GetLastSyncError() const { return lastError_; }

  // Whether the sync decided to replace the store with its tree (it set the sync-pending flag).
  bool ReplacesStore() const { return replacesStore_; }
  void SetCachedServerState(std::u16string hash, std::u16string data) {
    cachedHash_ = std::move(hash);
    cachedData_ = std::move(data);
  }
  const std::u16string& CachedServerHash() const { return cachedHash_; }
  const std::u16string& CachedServerData() const { return cachedData_; }

 private:
  HRESULT RunMethod(QuorwynBookmarkTree& main, int method, std::u16string& local, unsigned changeSets);
  HRESULT Upload(const std::u16string& local);
  HRESULT Download();
  HRESULT Merge(QuorwynBookmarkTree& main, std::u16string& local, unsigned changeSets);
  // The server's answer as the sync's failure.
  HRESULT Refused(const std::u16string& answer);
  // Sets the main tree's sync-pending flag when its change-set counter still reads `changeSets`.
  bool ClaimStore(QuorwynBookmarkTree& main, std::optional<unsigned> changeSets);
  void ReleaseStore(QuorwynBookmarkTree& main);

  QuorwynBookmarkTree& tree_;
  QuorwynApiClient client_;
  std::u16string lastError_;
  std::u16string user_, password_;
  std::u16string baseText_, syncHash_;
  bool localChanged_ = false;
  std::u16string cachedHash_, cachedData_;
  bool replacesStore_ = false;
};

}  // namespace bookmark
