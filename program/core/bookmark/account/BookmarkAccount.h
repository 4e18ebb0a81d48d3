// The account side of the bookmark store: sign-up, log-in and out, account changes, the terms,
// the status texts, and the syncs (a background sync on a working copy, with its follow-ups on
// the UI thread, and the synchronous one at shut-down). The store owns it and lends it its tree,
// its base text and its file saving; the account is kept in the settings, the password only in
// protected form. UI thread only, except the background task's body.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "QuorwynBookmarkTree.h"
#include "account/QuorwynTreeSync.h"
#include "core_library/YzIServices.h"

namespace bookmark {

// What the store lends its account side.
struct BookmarkAccountHost {
  QuorwynBookmarkTree* tree = nullptr;
  std::u16string* baseText = nullptr;
  std::function<bool()> isEnabled;
  // Writes the bookmark files (the base text with them) after a sync changed them.
  std::function<void()> save;
  std::function<void()> markExportPending;
  // Held by the sync's tasks so that the store outlives them.
  IUnknown* owner = nullptr;
};

// The longest the shut-down sync may hold up the closing program, all requests together.
inline constexpr std::chrono::seconds kShutdownSyncDeadline{15};

class BookmarkAccount {
 public:
  explicit BookmarkAccount(BookmarkAccountHost host);
  ~BookmarkAccount();

  HRESULT SignUp(LPCWSTR user, LPCWSTR password, LPCWSTR mail);
  HRESULT RemoveAccount(LPCWSTR user, LPCWSTR password);
  HRESULT ChangeAccount(LPCWSTR user, LPCWSTR password, LPCWSTR newMail, LPCWSTR newPassword);
  HRESULT RequestPassword(LPCWSTR user);
  HRESULT GetTerms(YzIString** text);
  HRESULT Login(LPCWSTR user, LPCWSTR password);
  HRESULT StartSync(INT method);
  HRESULT Logout();
  HRESULT GetStatus(LPCWSTR key, YzIString** text);
  std::u16string GetStatusText(const std::u16string& key) const;

  const std::u16string& GetUserAgent();
  const std::u16string& GetAcceptLanguage();
  bool HasUnsyncedChanges() const;
  void SetMerging(bool merging);
  bool IsMerging() const { return merging_; }
  // The shut-down sync on the store's own tree, ended by the deadline at the latest.
  HRESULT RunSyncNow(int method, std::chrono::milliseconds deadline = kShutdownSyncDeadline);
  const std::u16string& LastError() const { return lastError_; }

  // The follow-ups of a background sync (UI thread).
  struct SyncRun;
  void OnSyncSucceeded(SyncRun& run);
  void OnSyncFailed(SyncRun& run);

 private:
  // A client for one account request, with the store's identity.
  std::unique_ptr<QuorwynApiClient> NewClient();
  // Records a reply other than "true" as the last error; S_OK or E_FAIL.
  HRESULT Outcome(const std::u16string& reply);
  void FirePassSync(HRESULT result) const;

  BookmarkAccountHost host_;
  std::u16string lastError_;
  std::u16string userAgent_, acceptLanguage_;
  bool merging_ = false;
  std::u16string cachedHash_, cachedData_;
};

// The account's password as kept: from the settings or, when it is not saved, from this run's
// memory; empty after a restart that did not keep it. Any thread.
std::u16string StoredAccountPassword(YzIPropertyService* properties);

// The body of the background sync task "YzBookmarkManagerV3.PassSync" (a worker thread).
void RunPassSync(std::shared_ptr<BookmarkAccount::SyncRun> run);

}  // namespace bookmark
