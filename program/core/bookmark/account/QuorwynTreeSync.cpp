#include "account/QuorwynTreeSync.h"

#include <mutex>

#include "core_library/AccountServiceSettings.h"
#include "platform/utf16.h"
#include "sync/ThreeWayMerge.h"

namespace bookmark {
namespace {

constexpr char16_t kTrue[] = u"true";
// The document of an account that holds no bookmarks yet.
constexpr char16_t kEmptyServerDocument[] = u"\"\"";

std::u16string LockKey() { return tw::Utf8ToUtf16(kAccountLockKey); }

// The document of a store that holds nothing but its permanent items.
std::u16string EmptyStoreText() {
  QuorwynBookmarkTree empty;
  empty.ParseSyncPayload(u"{}", {}, false);
  std::u16string text;
  empty.SerializeSyncPayload(text);
  return text;
}

}  // namespace

void QuorwynTreeSync::PassInitialize(const std::u16string& user, const std::u16string& password,
                                     const std::u16string& baseText, const std::u16string& syncHash, bool localChanged) {
  user_ = user;
  password_ = password;
  baseText_ = baseText;
  syncHash_ = syncHash;
  localChanged_ = localChanged;
  tree_.Notify(u"pass_initialize");
}

void QuorwynTreeSync::PassFinalize(std::u16string& baseText, std::u16string& syncHash) {
  baseText = baseText_;
  syncHash = syncHash_;
  tree_.Notify(u"pass_finalize");
}

HRESULT QuorwynTreeSync::Refused(const std::u16string& answer) {
  lastError_ = answer;
  return E_FAIL;
}

bool QuorwynTreeSync::ClaimStore(QuorwynBookmarkTree& main, std::optional<unsigned> changeSets) {
  std::lock_guard lock(main.mutex_);
  if (changeSets && main.changeSets_ != *changeSets) return false;
  main.syncPending_ = true;
  replacesStore_ = true;
  return true;
}

void QuorwynTreeSync::ReleaseStore(QuorwynBookmarkTree& main) {
  if (!replacesStore_) return;
  main.SetSyncPending(false);
  replacesStore_ = false;
}

HRESULT QuorwynTreeSync::Sync(QuorwynBookmarkTree& main, int method, std::optional<unsigned> changeSets) {
  replacesStore_ = false;
  bool locked = false;
  HRESULT result = E_FAIL;
  try {
    std::u16string local;
    if (FAILED(tree_.SerializeSyncPayload(local))) return Refused(kSyncFailedText);
    const std::u16string lock = client_.Lock(user_, password_, LockKey());
    if (lock != kTrue) return Refused(lock);
    locked = true;
    result = RunMethod(main, method, local, changeSets ? *changeSets : main.ChangeSetCounter());
  } catch (...) {
    // A failure with the store claimed must not leave its commits postponed for ever.
    ReleaseStore(main);
    lastError_ = kSyncFailedText;
    result = E_FAIL;
  }
  // A granted lock is always given back, also after a failure, so that the account stays usable.
  if (locked) {
    try {
      client_.Unlock(user_, password_);
    } catch (...) {
    }
  }
  return result;
}

HRESULT QuorwynTreeSync::RunMethod(QuorwynBookmarkTree& main, int method, std::u16string& local, unsigned changeSets) {
  switch (method) {
    case kSyncUpload: return Upload(local);
    case kSyncDownload: {
      const HRESULT result = Download();
      // The store is claimed without a look at its counter: the server's document replaces it.
      if (result == S_OK && replacesStore_) ClaimStore(main, std::nullopt);
      return result;
    }
    case kSyncMerge: return Merge(main, local, changeSets);
    default: return S_OK;
  }
}

HRESULT QuorwynTreeSync::Upload(const std::u16string& local) {
  const std::u16string posted = client_.Post(user_, password_, LockKey(), local);
  // An unposted text must not become the base: the server does not hold it.
  if (posted != kTrue) return Refused(posted);
  baseText_ = local;
  return S_OK;
}

HRESULT QuorwynTreeSync::Download() {
  std::u16string serverHash = cachedHash_;
  if (serverHash.empty()) {
    const std::u16string checked = client_.Check(user_, password_, serverHash);
    if (checked != kTrue) return Refused(checked);
  }
  if (!serverHash.empty() && serverHash == syncHash_) return S_OK;
  const std::u16string newSyncHash = serverHash;
  std::u16string document = cachedData_;
  if (document.empty()) {
    const std::u16string got = client_.Get(user_, password_, serverHash, document);
    if (got != kTrue) return Refused(got);
  }
  // A document that would lose bookmarks of the store it replaces is refused as malformed.
  if (!IsWholeSyncDocument(document, EmptyStoreText())) return Refused(kInvalidResponseText);
  syncHash_ = newSyncHash;
  baseText_ = document;
  replacesStore_ = true;
  tree_.ParseSyncPayload(document, {}, false);
  return S_OK;
}

HRESULT QuorwynTreeSync::Merge(QuorwynBookmarkTree& main, std::u16string& local, unsigned changeSets) {
  std::u16string serverHash = cachedHash_;
  const std::u16string checked = client_.Check(user_, password_, serverHash);
  if (checked != kTrue) return Refused(checked);
  if (serverHash != cachedHash_) cachedData_.clear();
  std::u16string server;
  std::u16string newSyncHash = syncHash_;
  if (!serverHash.empty() && serverHash == syncHash_) {
    if (!localChanged_) return 1;
    server = baseText_;
  } else {
    newSyncHash = serverHash;
    server = cachedData_;
    if (server.empty()) {
      const std::u16string got = client_.Get(user_, password_, serverHash, server);
      if (got != kTrue) return Refused(got);
    }
  }
  // Without a base nothing is known in common: taking the local text for it would count every
  // local bookmark the server lacks as deleted there, and the first sync would drop them all.
  std::u16string base = baseText_.empty() ? EmptyStoreText() : baseText_;
  if (!server.empty() && server != kEmptyServerDocument) {
    // The merge drops what a tree names and its items lack: such a reply would delete bookmarks
    // that neither side deleted, and is refused with nothing stored or posted.
    if (!IsWholeSyncDocument(server, local)) return Refused(kInvalidResponseText);
    const std::u16string merged = ThreeWayMerge(base, local, server);
    if (!merged.empty() && merged != u"{}") local = merged;
  }
  if (!ClaimStore(main, changeSets)) {
    // The store changed meanwhile: give up, keeping what was fetched for the next attempt.
    cachedHash_ = serverHash;
    cachedData_ = server;
    return E_FAIL;
  }
  tree_.ParseSyncPayload(local, {}, false);
  const std::u16string posted = client_.Post(user_, password_, LockKey(), local);
  if (posted != kTrue) {
    ReleaseStore(main);
    return Refused(posted);
  }
  baseText_ = local;
  syncHash_ = newSyncHash;
  return S_OK;
}

}  // namespace bookmark
