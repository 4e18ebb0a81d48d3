// The store's syncs with the account service stand-in: the background sync with its follow-ups,
// its failures (each gives a granted lock back), changes made while a sync runs, the account
// change that turns a sync into a download, and the shut-down sync with its deadline.
#include "AccountTestSupport.h"
#include "account/BookmarkAccount.h"
#include "platform/kernel.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace bookmark;
using namespace bookmark_testing;
using Fault = AccountServiceStandIn::Fault;
using Paths = std::vector<std::string>;

constexpr char16_t kFailed[] = u"-2147467259";

class AccountSyncTest : public AccountFixture {
 protected:
  void SetUp() override {
    AccountFixture::SetUp();
    StartStore();
    SignIn();
    properties.values[u"client.BookmarkV3-Pass3SyncHash"] = u"hash-old";
  }
  std::string BaseFile() { return ReadBytes(client / "favorite3_base.json"); }
  std::u16string Revision() {
    std::u16string revision;
    store->Tree().GetRevision(revision);
    return revision;
  }
};

TEST_F(AccountSyncTest, AMergeLocksChecksGetsPostsAndUnlocksAndBothSidesEndWithBothBookmarks) {
  EXPECT_EQ(store->StartSync(kSyncMerge), S_OK);
  EXPECT_EQ(Setting(u"Bookmark.Marging"), u"true");
  EXPECT_EQ(WaitForPassSync(), u"0");
  EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "get/", "post/", "unlock/"}));
  EXPECT_TRUE(store->Tree().Find(kLocalId));
  EXPECT_TRUE(store->Tree().Find(kServerId));
  for (const std::string& text : {service.Document(), ReadBytes(client / "favorite3.json"), BaseFile()}) {
    EXPECT_NE(text.find("kept.example"), std::string::npos) << text.substr(0, 3000);
    EXPECT_NE(text.find("account.example"), std::string::npos) << text;
  }
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncHash"), u"hash-0") << "the hash the document was fetched under";
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncedRevision"), Revision());
  EXPECT_FALSE(Setting(u"client.BookmarkV3-Pass3SyncTime").empty());
  EXPECT_EQ(properties.values.count(u"Bookmark.Marging"), 0u);
  EXPECT_FALSE(store->Tree().IsSyncPending());
  EXPECT_FALSE(service.Locked());

  // Nothing changed on either side since: lock, check and unlock only.
  service.ClearLog();
  properties.values[u"client.BookmarkV3-Pass3SyncHash"] = Wide(service.Hash());
  EXPECT_EQ(store->StartSync(kSyncMerge), S_OK);
  EXPECT_EQ(WaitForPassSync(), u"0");
  EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "unlock/"}));
}

TEST_F(AccountSyncTest, AFailedStepReportsTheFailureGivesTheLockBackAndChangesNothing) {
  struct Case {
    const char* path;
    Fault fault;
    const char* code;
    Paths sent;
    const char16_t* error;
  } cases[] = {
      {"check/", Fault::kRefuse, "4401", {"lock/", "check/", "unlock/"}, u"4401"},
      {"get/", Fault::kStatus500, "", {"lock/", "check/", "get/", "unlock/"}, u"Qwyn: Connection error."},
      {"get/", Fault::kNonObject, "", {"lock/", "check/", "get/", "unlock/"}, u"Qwyn: Invalid response."},
      {"get/", Fault::kNoBookmarksData, "", {"lock/", "check/", "get/", "unlock/"}, u"Qwyn: No bookmark data."},
      {"post/", Fault::kRefuse, "7007", {"lock/", "check/", "get/", "post/", "unlock/"}, u"7007"},
      {"lock/", Fault::kRefuse, "L002", {"lock/"}, u"L002"},
  };
  const std::string main = ReadBytes(client / "favorite3.json"), base = BaseFile();
  for (const Case& c : cases) {
    service.ClearLog();
    service.SetFault(c.path, c.fault, c.code);
    EXPECT_EQ(store->StartSync(kSyncMerge), S_OK);
    EXPECT_EQ(WaitForPassSync(), kFailed) << c.path << " " << Narrow(c.error);
    service.SetFault(c.path, Fault::kNone);
    EXPECT_EQ(service.Paths(), c.sent) << Narrow(c.error);
    EXPECT_FALSE(service.Locked()) << Narrow(c.error);
    EXPECT_EQ(store->Account().LastError(), c.error);
    EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncHash"), u"hash-old") << Narrow(c.error);
    EXPECT_EQ(ReadBytes(client / "favorite3.json"), main) << Narrow(c.error);
    EXPECT_EQ(BaseFile(), base) << Narrow(c.error);
    EXPECT_FALSE(store->Tree().Find(kServerId)) << Narrow(c.error);
    EXPECT_FALSE(store->Tree().IsSyncPending()) << Narrow(c.error);
  }
  // A refused post/ left no sync-pending flag behind: the store still commits.
  store->SetProperty(kLocalId, u"name", u"renamed");
  AdvanceAndPump(300);
  EXPECT_NE(ReadBytes(client / "favorite3.json").find("renamed"), std::string::npos);
}

// The account's document changed as a damaged or hostile server might send it.
std::string ChangedServerStore(const std::function<void(WideJsonObject& document)>& change) {
  const std::u16string text = Wide(ServerStore());
  WideJsonValue document;
  std::u16string error;
  ParseWideJson(document, text.data(), text.data() + text.size(), &error);
  change(*document.GetPayload<WideJsonObject>());
  return Narrow(document.Serialize());
}

WideJsonObject& MembersOf(WideJsonObject& document, const char16_t* key) {
  return *document.find(key)->second.GetPayload<WideJsonObject>();
}

TEST_F(AccountSyncTest, AReplyThatWouldLoseBookmarksIsRefusedWithNothingStoredOrPosted) {
  constexpr char16_t kBar[] = u"{00000000-0000-0000-1000-000000000004}";
  const struct {
    const char* what;
    std::function<void(WideJsonObject&)> change;
  } cases[] = {
      {"no item for the bookmark bar", [&](WideJsonObject& d) { MembersOf(d, u"Items").erase(kBar); }},
      {"a permanent label missing", [](WideJsonObject& d) { MembersOf(d, u"Items").erase(u"{00000000-0000-0000-3000-000000000001}"); }},
      {"the tree names an item it lacks",
       [](WideJsonObject& d) {
         auto& root = *MembersOf(d, u"TreeStructures").find(u"{00000000-0000-0000-1000-000000000001}")->second.GetPayload<WideJsonArray>();
         root.push_back(WideJsonValue::FromString(u"{D0000000-0000-0000-0000-000000000009}"));
       }},
      {"trees of another type", [](WideJsonObject& d) { d[u"TreeStructures"] = WideJsonValue::FromString(u"x"); }},
  };
  const std::string main = ReadBytes(client / "favorite3.json"), base = BaseFile();
  for (const auto& c : cases) {
    for (int method : {int(kSyncMerge), int(kSyncDownload)}) {
      service.SetDocument(ChangedServerStore(c.change), "hash-bad");
      const std::string sent = service.Document();
      service.ClearLog();
      EXPECT_EQ(store->StartSync(method), S_OK);
      EXPECT_EQ(WaitForPassSync(), kFailed) << c.what;
      EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "get/", "unlock/"})) << c.what << ": nothing posted";
      EXPECT_EQ(service.Document(), sent) << c.what;
      EXPECT_FALSE(service.Locked()) << c.what;
      EXPECT_EQ(store->Account().LastError(), u"Qwyn: Invalid response.") << c.what;
      EXPECT_EQ(ReadBytes(client / "favorite3.json"), main) << c.what;
      EXPECT_EQ(BaseFile(), base) << c.what;
      EXPECT_TRUE(store->Tree().Find(kLocalId)) << c.what;
      EXPECT_FALSE(store->Tree().IsSyncPending()) << c.what;
    }
  }
}

TEST_F(AccountSyncTest, AChangeCommittedWhileASyncRunsIsKept) {
  for (int method : {int(kSyncUpload), int(kSyncMerge)}) {
    service.ClearLog();
    RequestGate gate;
    gate.Hold(service, "lock/");
    EXPECT_EQ(store->StartSync(method), S_OK);
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return gate.Reached(); }));
    const std::u16string name = u"edited during sync " + Wide(std::to_string(method));
    store->SetProperty(kLocalId, u"name", name.c_str());
    EXPECT_EQ(store->Commit(), S_OK);
    gate.Open();
    EXPECT_EQ(WaitForPassSync(), u"0") << method;
    service.SetBeforeAnswer(nullptr);
    EXPECT_EQ(store->Tree().Find(kLocalId)->name, name) << method;
    EXPECT_NE(ReadBytes(client / "favorite3.json").find(Narrow(name)), std::string::npos) << method;
    // The change is not on the server yet, and the store knows it.
    EXPECT_TRUE(store->Account().HasUnsyncedChanges()) << method;
    if (method == kSyncMerge) {
      EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "get/", "unlock/"}));
    }
  }
  // The merge that gave up kept the fetched document: the next one does not fetch it again.
  service.ClearLog();
  EXPECT_EQ(store->StartSync(kSyncMerge), S_OK);
  EXPECT_EQ(WaitForPassSync(), u"0");
  EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "post/", "unlock/"}));
}

TEST_F(AccountSyncTest, AnAccountChangeTurnsTheNextSyncIntoADownloadOnce) {
  properties.values[u"client.BookmarkV3-Pass3AccountChanged"] = u"true";
  EXPECT_EQ(store->StartSync(kSyncMerge), S_OK);
  EXPECT_EQ(WaitForPassSync(), u"0");
  EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "get/", "unlock/"}));
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3AccountChanged"), u"false");
  EXPECT_TRUE(store->Tree().Find(kServerId));
  EXPECT_FALSE(store->Tree().Find(kLocalId)) << "the account's document replaced the store";
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncHash"), u"hash-0");
  EXPECT_NE(BaseFile().find("account.example"), std::string::npos);

  // A method that syncs nothing sends lock/ and unlock/ only; an upload keeps the sync hash.
  for (int method : {4, int(kSyncUpload)}) {
    service.ClearLog();
    EXPECT_EQ(store->StartSync(method), S_OK);
    EXPECT_EQ(WaitForPassSync(), u"0");
    EXPECT_EQ(service.Paths(), (method == 4 ? Paths{"lock/", "unlock/"} : Paths{"lock/", "post/", "unlock/"}));
    EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncHash"), u"hash-0");
  }
}

TEST_F(AccountSyncTest, StartSyncRefusesWhileDisabledOrSwitchedOff) {
  store->SetEnabled(FALSE);
  EXPECT_EQ(store->StartSync(kSyncMerge), S_FALSE);
  store->SetEnabled(TRUE);
  properties.values[u"client.OmbrixPass-UseOmbrixBookmark"] = u"false";
  EXPECT_EQ(store->StartSync(kSyncMerge), E_FAIL);
  EXPECT_EQ(properties.values.count(u"Bookmark.Marging"), 0u);
  EXPECT_TRUE(service.Log().empty());
}

TEST_F(AccountSyncTest, TheShutDownSyncMergesAndEndsByItsDeadlineWhenTheServiceHangs) {
  Fire(u"Client.Finalize", {{u"timing", u"before"}});
  EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "get/", "post/", "unlock/"}));
  const std::string saved = ReadBytes(client / "favorite3.json");
  EXPECT_NE(saved.find("account.example"), std::string::npos);
  EXPECT_NE(BaseFile().find("account.example"), std::string::npos);

  service.ClearLog();
  service.SetFault("get/", Fault::kLate);
  service.SetLateMillis(60000);
  properties.values[u"client.BookmarkV3-Pass3SyncHash"] = u"hash-old";
  const ULONGLONG requestsEnd = GetTickCount64() + 3000 - QuorwynApiClient::kUnlockReserveMillis;
  HRESULT result = S_OK;
  RunWhileTheClockMoves("get/", requestsEnd + 200,
                        [&] { result = store->Account().RunSyncNow(kSyncMerge, std::chrono::milliseconds(3000)); });
  EXPECT_EQ(result, E_FAIL);
  EXPECT_EQ(store->Account().LastError(), u"Qwyn: Connection error.");
  EXPECT_EQ(service.Paths(), (Paths{"lock/", "check/", "get/", "unlock/"}));
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3SyncHash"), u"hash-old");
  EXPECT_EQ(Setting(u"client.BookmarkV3-Pass3UserName"), kUserW) << "the account stays";
  EXPECT_FALSE(store->Tree().IsSyncPending());
}

}  // namespace
