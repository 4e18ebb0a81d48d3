// The syncs of the account side: the background sync started by StartSync with its two
// follow-ups, and the synchronous one at shut-down.
#include "account/BookmarkAccount.h"

#include "account/AccountSettingKeys.h"
#include "core_library/FunctionTask.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace bookmark {

struct BookmarkAccount::SyncRun {
  std::unique_ptr<QuorwynBookmarkTree> working;
  std::unique_ptr<QuorwynTreeSync> sync;
  QuorwynBookmarkTree* main = nullptr;
  BookmarkAccount* account = nullptr;
  ComPtr<IUnknown> owner;
  int method = kSyncMerge;
  std::u16string baseText;
  bool localChanged = true;
  // The store's change-set counter and revision as they stood when its text was taken.
  unsigned changeSets = 0;
  std::u16string serialisedRevision;
};

namespace {

constexpr char16_t kPassSyncTask[] = u"YzBookmarkManagerV3.PassSync";
constexpr char16_t kPassSyncAfterTask[] = u"YzBookmarkManagerV3.PassSync.After";

std::u16string Now() { return tw::Utf8ToUtf16(std::to_string(BookmarkTimeNow())); }

struct StoredAccount {
  std::u16string user, password, syncHash;
  bool accountChanged = false;
};

// Reads the account; an account change is honoured once, so the flag is reset as it is read.
StoredAccount TakeStoredAccount(YzIPropertyService* properties) {
  StoredAccount account;
  account.user = ReadSettingText(properties, kUserName);
  account.password = StoredAccountPassword(properties);
  account.syncHash = ReadSettingText(properties, kSyncHash);
  account.accountChanged = ReadSettingText(properties, kAccountChanged) == u"true";
  if (account.accountChanged) properties->SetValue(kAccountChanged, u"false");
  return account;
}

}  // namespace

HRESULT BookmarkAccount::StartSync(INT method) {
  if (host_.isEnabled && !host_.isEnabled()) return S_FALSE;
  return GuardHResult([&] {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (properties && !ReadSettingFlag(properties.Get(), kUseBookmark, true)) return E_FAIL;
    // A password that was not kept across a restart leaves nothing to sign the requests with:
    // the account plug-in asks for it again instead.
    if (StoredAccountPassword(properties.Get()).empty()) return E_FAIL;
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return E_FAIL;
    auto run = std::make_shared<SyncRun>();
    run->localChanged = HasUnsyncedChanges();
    SetMerging(true);
    QuorwynBookmarkTree& main = *host_.tree;
    run->changeSets = main.ChangeSetCounter();
    main.GetRevision(run->serialisedRevision);
    std::u16string text;
    main.SerializeSyncPayload(text);
    run->working = std::make_unique<QuorwynBookmarkTree>();
    run->working->ParseSyncPayload(text, {}, false);
    run->working->SetClientId(u"Tarnwick 3");
    run->sync = std::make_unique<QuorwynTreeSync>(*run->working);
    run->sync->Client().SetUserAgent(GetUserAgent());
    run->sync->Client().SetLanguage(GetAcceptLanguage());
    run->sync->SetCachedServerState(std::move(cachedHash_), std::move(cachedData_));
    cachedHash_.clear();
    cachedData_.clear();
    run->main = &main;
    run->account = this;
    run->owner = ComPtr<IUnknown>(host_.owner);
    run->method = method;
    run->baseText = *host_.baseText;
    auto task = ComPtr<YzITask>::Adopt(MakeTask([run]() mutable { RunPassSync(std::move(run)); }));
    const HRESULT posted = tasks->PostTask(task.Get(), kPassSyncTask, kYzTaskBackground);
    // A sync that never starts must not leave the store marked as merging.
    if (FAILED(posted)) SetMerging(false);
    return posted;
  });
}

// On a worker. The property service is let go before the follow-up is posted, and the run goes
// with the follow-up, which drops it on the UI thread: once the follow-up has ended the sync, the
// UI thread may go on to end the store and the services, and a reference this thread still held
// was released after them (a use after free seen on a busy machine).
void RunPassSync(std::shared_ptr<BookmarkAccount::SyncRun> run) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  HRESULT result = E_FAIL;
  {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (!properties) return;
    const StoredAccount account = TakeStoredAccount(properties.Get());
    run->sync->PassInitialize(account.user, account.password, run->baseText, account.syncHash, run->localChanged);
    const int method = account.accountChanged ? kSyncDownload : run->method;
    result = run->sync->Sync(*run->main, method, run->changeSets);
  }
  auto followUp = ComPtr<YzITask>::Adopt(MakeTask([run = std::move(run), succeeded = result == S_OK]() mutable {
    if (succeeded) run->account->OnSyncSucceeded(*run);
    else run->account->OnSyncFailed(*run);
    run.reset();
  }));
  tasks->PostTask(followUp.Get(), kPassSyncAfterTask, kYzTaskUiThread);
}

void BookmarkAccount::OnSyncSucceeded(SyncRun& run) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  QuorwynBookmarkTree& main = *run.main;
  // Only a sync that claimed the store replaces it: any other left the working tree as the
  // store stood at the start, and changes committed since must stay.
  const bool replaced = run.sync->ReplacesStore();
  if (replaced) {
    std::u16string text;
    run.working->SerializeSyncPayload(text);
    main.ParseSyncPayload(text, {}, false);
    main.SetSyncPending(false);
  }
  if (properties) properties->SetValue(kSyncTime, Now().c_str());
  std::u16string syncHash;
  run.sync->PassFinalize(*host_.baseText, syncHash);
  if (properties) properties->SetValue(kSyncHash, syncHash.c_str());
  run.sync.reset();
  run.working.reset();
  std::u16string revision = run.serialisedRevision;
  if (replaced) main.GetRevision(revision);
  if (properties) properties->SetValue(kSyncedRevision, revision.c_str());
  if (host_.save) host_.save();
  SetMerging(false);
  FirePassSync(S_OK);
  if (host_.markExportPending) host_.markExportPending();
  run.owner.Reset();
}

void BookmarkAccount::OnSyncFailed(SyncRun& run) {
  cachedHash_ = run.sync->CachedServerHash();
  cachedData_ = run.sync->CachedServerData();
  lastError_ = run.sync->GetLastSyncError();
  run.sync.reset();
  run.working.reset();
  SetMerging(false);
  FirePassSync(lastError_.empty() ? S_OK : E_FAIL);
  run.owner.Reset();
}

HRESULT BookmarkAccount::RunSyncNow(int method, std::chrono::milliseconds deadline) {
  return GuardHResult([&] {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (!properties || StoredAccountPassword(properties.Get()).empty()) return E_FAIL;
    const bool localChanged = HasUnsyncedChanges();
    const StoredAccount account = TakeStoredAccount(properties.Get());
    QuorwynBookmarkTree& tree = *host_.tree;
    QuorwynTreeSync sync(tree);
    sync.Client().SetUserAgent(GetUserAgent());
    sync.Client().SetLanguage(GetAcceptLanguage());
    // The closing program waits for this sync: all of its requests share one deadline, and
    // one that runs out fails the sync like an unreachable service.
    sync.Client().SetDeadline(GetTickCount64() + static_cast<ULONGLONG>(deadline.count()));
    sync.PassInitialize(account.user, account.password, *host_.baseText, account.syncHash, localChanged);
    const HRESULT result = sync.Sync(tree, account.accountChanged ? kSyncDownload : method);
    tree.SetSyncPending(false);
    lastError_ = sync.GetLastSyncError();
    properties->SetValue(kSyncTime, Now().c_str());
    std::u16string syncHash;
    sync.PassFinalize(*host_.baseText, syncHash);
    properties->SetValue(kSyncHash, syncHash.c_str());
    std::u16string revision;
    tree.GetRevision(revision);
    properties->SetValue(kSyncedRevision, revision.c_str());
    return result;
  });
}

}  // namespace bookmark
