// The store's auto-sync tick over a back end whose exports can fail: an export that did not
// reach the profile whole is made again before anything is read back, a tick that finds both an
// export's stamps and a read-back tree waiting applies them in that order before its next
// command, and the tick ends the connection once OmbrixFS has gone.
#include <condition_variable>
#include <functional>
#include <mutex>

#include "OmbrixFsTestSupport.h"
#include "core_library/OmbrixFsBackEnd.h"
#include "mirror/OmbrixFSLink.h"

namespace {

using namespace bookmark_testing;

constexpr char16_t kImported[] = u"{B0000000-0000-0000-0000-0000000000F5}";

constexpr char kStore[] = R"({"Items":{"{B0000000-0000-0000-0000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{B0000000-0000-0000-0000-000000000001}"]}]}})";

// Exports fail while `failExports` holds (as an import that never ended); OmbrixFS's window is
// in front throughout, so a tick would read the profile back whenever its stamp moved.
class ScriptedBackEnd final : public OmbrixFsBackEnd {
 public:
  HRESULT Launch(OmbrixFsProfile&, const std::u16string&, int, const std::u16string&) override { return S_OK; }
  HRESULT Close(OmbrixFsProfile&) override {
    Record("Close");
    return S_OK;
  }
  std::u16string ModifiedStamp(OmbrixFsProfile&) override {
    if (onStamp) onStamp();
    std::lock_guard guard(lock);
    return stamp;
  }
  HRESULT EnsureProfile(OmbrixFsProfile& profile, const std::u16string&, bool* created) override {
    profile.path = u"/profiles/bookmarks";
    if (created) *created = false;
    return S_OK;
  }
  HRESULT ExchangeTree(OmbrixFsProfile&, std::u16string& document, int flag) override {
    Record("Exchange " + std::to_string(flag));
    std::lock_guard guard(lock);
    if (flag == 1 && failExports) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    stamp = u"stamp " + Wide(std::to_string(++changes));
    if (flag == 1) exported.push_back(document);
    // A read back brings the profile's tree with one file added there.
    if (flag == 0 && importOnReadBack) {
      bookmark::QuorwynBookmarkTree tree;
      if (FAILED(tree.ParseSyncPayload(document, u"", false))) return E_FAIL;
      tree.BeginTransaction();
      tree.CreateItem(kImported, bookmark::kBookmarkBarId, bookmark::kBookmarkItem);
      tree.ModifyItem(kImported, u"name", u"imported");
      tree.Commit();
      tree.SerializeSyncPayload(document);
    }
    return S_OK;
  }
  bool IsOmbrixFsInForeground() override { return true; }

  void Record(std::string call) {
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> TakeCalls() {
    std::lock_guard guard(lock);
    return std::exchange(calls, {});
  }

  std::mutex lock;
  std::vector<std::string> calls;
  std::u16string stamp = u"stamp 0";
  bool failExports = true;
  bool importOnReadBack = false;
  int changes = 0;
  std::vector<std::u16string> exported;  // the documents of the exports that got through
  // Called on the link's call thread while the store's thread waits for the answer.
  std::function<void()> onStamp;
};

class OmbrixFsTickTest : public StoreFixture {
 protected:
  OmbrixFsTickTest() {
    InstallOmbrixFsBackEnd(&backEnd);
    standIn.running = true;
    WriteBytes(client / "favorite3.json", kStore);
    Start();
    Fire(u"Client.Initialize");
  }
  ~OmbrixFsTickTest() override {
    store->DisconnectOmbrixFS();
    InstallOmbrixFsBackEnd(nullptr);
  }
  void WaitForExchange() {
    bookmark::WaitPeekingMessages([&] { return !store->OmbrixFS().IsExchangeRunning(); });
  }
  // Ticks until the exchanges have settled.
  void Tick(int times) {
    for (int i = 0; i < times; ++i) {
      AdvanceAndPump(250);
      WaitForExchange();
    }
  }

  standins::OmbrixFsStandIn standIn;
  ScriptedBackEnd backEnd;
};

TEST_F(OmbrixFsTickTest, AnExportThatFailedIsMadeAgainBeforeAnythingIsReadBack) {
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();
  EXPECT_EQ(backEnd.TakeCalls(), std::vector<std::string>{"Exchange 1"});
  // Nothing is read back while the export is owed, even with OmbrixFS's stamp moved.
  properties.values[u"client.BookmarkV3-FSLastModified"] = u"older";
  EXPECT_EQ(store->SyncOmbrixFS(3), E_FAIL);
  EXPECT_TRUE(properties.values.count(u"client.BookmarkV3-Revision") == 0 ||
              properties.values[u"client.BookmarkV3-Revision"].empty());

  // The ticks export again while the exports fail, and never read back.
  Tick(4);
  auto calls = backEnd.TakeCalls();
  EXPECT_FALSE(calls.empty());
  for (const auto& call : calls) EXPECT_EQ(call, "Exchange 1");

  // Once an export gets through its stamps are written; only then may the profile come back.
  {
    std::lock_guard guard(backEnd.lock);
    backEnd.failExports = false;
  }
  Tick(4);
  calls = backEnd.TakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "Exchange 1");
  std::u16string revision;
  store->Tree().GetRevision(revision);
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Revision"], revision);
  OmbrixFsProfile any;
  EXPECT_EQ(properties.values[u"client.BookmarkV3-FSLastModified"], backEnd.ModifiedStamp(any));
}

// The stamps describe the export that finished, so they go before the read-back tree replaces the
// store's; the next command then sends out a store that already holds what came back.
TEST_F(OmbrixFsTickTest, ATickAppliesTheStampsThenTheReadBackTreeThenItsNextCommand) {
  {
    std::lock_guard guard(backEnd.lock);
    backEnd.failExports = false;
    backEnd.importOnReadBack = true;
  }
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();  // the export's stamps now wait for a tick
  AdvanceAndPump(250);  // the poll finds OmbrixFS running and starts ticking
  ASSERT_EQ(store->SyncOmbrixFS(3), S_OK);
  WaitForExchange();  // and so does the tree read back
  std::u16string before;
  store->Tree().GetRevision(before);
  ASSERT_EQ(store->Tree().Find(kImported), nullptr);
  store->Commit();  // the next command: an export

  struct Seen {
    std::u16string revision;
    bool imported;
  };
  std::vector<Seen> seen;
  // OmbrixFS's stamp moves between any two questions, as while a user works there, so that the
  // tick's command is never skipped as having nothing new.
  backEnd.onStamp = [&] {
    seen.push_back({properties.values[u"client.BookmarkV3-Revision"], store->Tree().Find(kImported) != nullptr});
    std::lock_guard guard(backEnd.lock);
    backEnd.stamp = u"asked " + Wide(std::to_string(seen.size()));
  };
  backEnd.TakeCalls();
  backEnd.exported.clear();
  AdvanceAndPump(250);
  WaitForExchange();
  backEnd.onStamp = nullptr;

  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].revision, before) << "the stamps are written for the store as the export left it";
  EXPECT_FALSE(seen[0].imported);
  EXPECT_TRUE(seen[1].imported) << "then the tree read back replaces the store's";
  std::u16string after;
  store->Tree().GetRevision(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(seen[1].revision, after);
  EXPECT_EQ(backEnd.TakeCalls(), std::vector<std::string>{"Exchange 1"});
  ASSERT_EQ(backEnd.exported.size(), 1u);
  EXPECT_NE(backEnd.exported[0].find(kImported), std::u16string::npos) << "the export carries what was read back";
}

TEST_F(OmbrixFsTickTest, TheTickEndsTheConnectionOnceOmbrixFsHasGone) {
  {
    std::lock_guard guard(backEnd.lock);
    backEnd.failExports = false;
  }
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  Tick(3);
  bool pending = false;
  tasks->IsTaskPending(u"YzBookmarkManager.FSAutoSync", &pending);
  ASSERT_TRUE(pending);
  backEnd.TakeCalls();
  standIn.running = false;
  Tick(2);
  tasks->IsTaskPending(u"YzBookmarkManager.FSAutoSync", &pending);
  EXPECT_FALSE(pending);
  const auto calls = backEnd.TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Close"), calls.end());
  EXPECT_EQ(store->SyncOmbrixFS(2), S_OK) << "without a connection nothing is asked";
  EXPECT_TRUE(backEnd.TakeCalls().empty());
}

}  // namespace
