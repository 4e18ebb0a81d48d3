// The store's mirror into a profile of the file organiser: the choice of its program by version,
// the link's availability and call threads, the exchanges (merge, export, refresh) with their
// refusals while one runs, the stamps that skip an unchanged store, the status value, the test
// event and the auto-sync poll. OmbrixFS is the stand-in's COM classes with a recording back end.
#include <condition_variable>
#include <mutex>

#include "BookmarkTestSupport.h"
#include "OmbrixFsStandIn.h"
#include "core_library/OmbrixFsBackEnd.h"
#include "mirror/OmbrixFSLink.h"
#include "platform/registry.h"
#include "platform/testing/ChildProcess.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;

// Holds a single bookmark, filed in a folder whose id ends in 1000-000000000004. The fixture
// writes it to disk before the store starts, so every fixture test begins with exactly this item.
constexpr char kStore[] = R"({"Items":{"{B0000000-0000-0000-0000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{B0000000-0000-0000-0000-000000000001}"]}]}})";
// Files another item id in the same folder as kStore, so a merge of the two has to keep both
// bookmarks side by side in one folder.
constexpr char kProfileStore[] = R"({"Items":{"{C0000000-0000-0000-0000-000000000002}":{"type":"item","name":"from the profile","uri":"https://profile.example/","lastupdatetime":"2030-01-01T00:00:00Z"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{C0000000-0000-0000-0000-000000000002}"]}]}})";
constexpr char16_t kKept[] = u"{B0000000-0000-0000-0000-000000000001}";
constexpr char16_t kFromProfile[] = u"{C0000000-0000-0000-0000-000000000002}";

// A profile held in memory; every body records its call, and an exchange can be held open.
class RecordingBackEnd final : public OmbrixFsBackEnd {
 public:
  HRESULT Launch(OmbrixFsProfile&, const std::u16string& program, int kind, const std::u16string& language) override {
    Record("Launch " + Narrow(program) + " " + std::to_string(kind) + " " + Narrow(language));
    return S_OK;
  }
  HRESULT Close(OmbrixFsProfile&) override {
    Record("Close");
    return S_OK;
  }
  // Not recorded in the call list, unlike the other bodies, so the exact call comparisons don't
  // depend on how often the mirror asks for the stamp.
  std::u16string ModifiedStamp(OmbrixFsProfile&) override {
    std::lock_guard guard(lock);
    return stamp;
  }
  // Reports created as true only on the first call, since profileExists is never reset. A test
  // that locates twice therefore meets a new profile first and an existing one afterwards.
  HRESULT EnsureProfile(OmbrixFsProfile& profile, const std::u16string& name, bool* created) override {
    Record("EnsureProfile " + Narrow(name));
    // Taken only after Record has returned: Record locks the same non-recursive mutex, so calling
    // it under this guard would deadlock.
    std::lock_guard guard(lock);
    profile.path = u"/profiles/bookmarks";
    if (created) *created = !profileExists;
    profileExists = true;
    return S_OK;
  }
  void WriteFaviconSettings(OmbrixFsProfile&) override { Record("WriteFaviconSettings"); }
  void WriteProfileSettings(OmbrixFsProfile&) override { Record("WriteProfileSettings"); }
  void PrepareProfileFolders(OmbrixFsProfile&) override { Record("PrepareProfileFolders"); }
  void WriteNoticeFile(OmbrixFsProfile&) override { Record("WriteNoticeFile"); }
  void EnsureTempFolder(OmbrixFsProfile&) override { Record("EnsureTempFolder"); }
  // Flag 1 writes the caller's document into the profile and moves the stamp on, so the first
  // export leaves "stamp 1" and the second "stamp 2". With another flag the profile's document
  // replaces the caller's, but an empty profile leaves the caller's document as it came. The call
  // is recorded before the wait, so a held exchange is already in the list.
  HRESULT ExchangeTree(OmbrixFsProfile&, std::u16string& document, int flag) override {
    Record("Exchange " + std::to_string(flag));
    std::unique_lock guard(lock);
    // The wait gives the mutex up, which lets the test thread still call Hold, SetDocument or
    // TakeCalls while an exchange is held. If nothing is held the predicate is true at once and
    // there is no wait.
    released.wait(guard, [&] { return !held; });
    if (flag == 1) {
      profileDocument = document;
      stamp = u"stamp " + Wide(std::to_string(++exports));
    } else if (!profileDocument.empty()) {
      document = profileDocument;
    }
    return S_OK;
  }

  void Record(std::string call) {
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
  }
  // Empties the list as it returns it, so each comparison covers only the calls made since the
  // previous one.
  std::vector<std::string> TakeCalls() {
    std::lock_guard guard(lock);
    return std::exchange(calls, {});
  }
  std::u16string Document() {
    std::lock_guard guard(lock);
    return profileDocument;
  }
  void SetDocument(const std::string& text) {
    std::lock_guard guard(lock);
    profileDocument = Wide(text);
  }

  // Keeps the exchanges that come meanwhile open, on their threads, until Hold(false).
  void Hold(bool hold) {
    {
      std::lock_guard guard(lock);
      held = hold;
    }
    released.notify_all();
  }

  // Guards the fields below, which the test thread and the exchange threads both use. It is public
  // because one test changes the stamp directly under it.
  std::mutex lock;
  std::condition_variable released;
  bool held = false;
  std::vector<std::string> calls;
  std::u16string profileDocument, stamp = u"stamp 0";
  bool profileExists = false;
  int exports = 0;
};

class OmbrixFSMirrorTest : public StoreFixture {
 protected:
  // The back end, the tools path and the store file have to be in place before Start, because the
  // store works with them from then on.
  OmbrixFSMirrorTest() {
    InstallOmbrixFsBackEnd(&backEnd);
    directories.SetPath(u"client.tools", Wide(tools.string()).c_str());
    WriteBytes(client / "favorite3.json", kStore);
    Start();
    Fire(u"Client.Initialize");
  }
  // Disconnecting comes first because ending a link still calls Close on the back end. The body
  // runs before the members are destroyed, so backEnd is alive for that call.
  ~OmbrixFSMirrorTest() override {
    store->DisconnectOmbrixFS();
    InstallOmbrixFsBackEnd(nullptr);
  }
  BookmarkOmbrixFS& Mirror() { return store->OmbrixFS(); }
  // Waits for the exchange to finish and no more. What a refresh has fetched is not in the store
  // yet when this returns, as the refresh test checks.
  void WaitForExchange() {
    WaitPeekingMessages([&] { return !Mirror().IsExchangeRunning(); });
  }
  std::u16string Revision() {
    std::u16string revision;
    store->Tree().GetRevision(revision);
    return revision;
  }
  // Places a copy of a stand-in program of that version ("1_5_4") as OmbrixFS.EXE in the folder.
  static std::u16string PlaceProgram(const fs::path& folder, const char* version) {
    // Each version goes to the same file name and overwrites what is there, so a test can swap the
    // program without changing its path. The path comes back without quotes.
    fs::create_directories(folder);
    const fs::path program = folder / "OmbrixFS.EXE";
    fs::copy_file(fs::path(tw::testing::TestProgramFolder()) / (std::string("ombrixfs_program_") + version), program,
                  fs::copy_options::overwrite_existing);
    return Wide(program.string());
  }
  // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, not the
  // test that called it.
  static void RecordInstalled(const std::u16string& program) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\OmbrixFS", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The path is recorded in quotes, while ChooseProgram is expected to give it back without
    // them.
    const std::u16string quoted = u"\"" + program + u"\"";
    // The size is in bytes and includes the terminator: a quoted path of 10 characters is passed
    // as (10 + 1) * 2 = 22.
    RegSetValueExW(key, u"ExePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(quoted.c_str()),
                   DWORD((quoted.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  }

  standins::OmbrixFsStandIn standIn;
  RecordingBackEnd backEnd;
  fs::path tools = fs::path(tw::testing::CurrentTestRoot()) / "tools";
};

// No test step here calls LocateOmbrixFS, so there is no link. The status is then empty rather
// than "disconnected", and even the disconnect doesn't reach Close.
TEST_F(OmbrixFSMirrorTest, WithoutALinkEveryOperationAnswersSOkAndTouchesNothing) {
  for (INT mode : {0, 1, 2, 3, 4}) EXPECT_EQ(store->SyncOmbrixFS(mode), S_OK) << mode;
  EXPECT_EQ(store->DisconnectOmbrixFS(), S_OK);
  ComPtr<YzIString> status;
  ASSERT_EQ(store->GetOmbrixFSValue(u"status", status.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(status.Get(), u"?"), u"");
  EXPECT_TRUE(backEnd.TakeCalls().empty());
  EXPECT_EQ(properties.values.count(u"client.BookmarkV3-Revision"), 0u);
}

TEST_F(OmbrixFSMirrorTest, TheInstalledProgramIsUsedOnlyWhenNewEnoughAndNotOlderThanOurCopy) {
  properties.values[u"client.OmbrixFS-RegistryKey"] = u"Software\\OmbrixFS";
  properties.values[u"client.OmbrixFS-RegistryExePath"] = u"ExePath";
  const fs::path installedFolder = fs::path(tw::testing::CurrentTestRoot()) / "installed";
  const std::u16string ours = PlaceProgram(tools / "OmbrixFS", "1_5_5");
  // Our copy is 1.5.5 in all the rows. An installed 1.5.4 loses, an equal 1.5.5 wins the tie, and
  // 1.6.0 wins unless the marker file OmbrixFS.local lies beside it.
  struct Case {
    const char* installed;  // null: nothing recorded
    bool localMarker;
    bool usesInstalled;
  } cases[] = {{nullptr, false, false}, {"1_5_4", false, false}, {"1_5_5", false, true},
               {"1_6_0", false, true},  {"1_6_0", true, false}};
  for (const Case& c : cases) {
    // Clears the program and the marker of the previous row, but not the registry value. The row
    // with nothing recorded therefore has to stay first.
    fs::remove_all(installedFolder);
    std::u16string installed;
    if (c.installed) {
      installed = PlaceProgram(installedFolder, c.installed);
      RecordInstalled(installed);
    }
    if (c.localMarker) WriteBytes(installedFolder / "OmbrixFS.local", "");
    int kind = 0;
    const std::u16string chosen = Mirror().ChooseProgram(&kind);
    EXPECT_EQ(chosen, c.usesInstalled ? installed : ours) << (c.installed ? c.installed : "none") << c.localMarker;
    // The kind tells where the program came from: 3 for the installed one, 4 for our copy. The
    // same 4 shows up in the Launch call of the locate test.
    EXPECT_EQ(kind, c.usesInstalled ? 3 : 4);
  }
  // Our copy newer than the installed one wins even over an acceptable installation.
  PlaceProgram(tools / "OmbrixFS", "1_6_0");
  RecordInstalled(PlaceProgram(installedFolder, "1_5_5"));
  // The last row left its marker behind. With it still there our copy would win for that reason,
  // and the version comparison would go untested.
  fs::remove(installedFolder / "OmbrixFS.local");
  int kind = 0;
  EXPECT_EQ(Mirror().ChooseProgram(&kind), ours);
  EXPECT_EQ(kind, 4);
  // The path may carry the quotes that the registry value has. Version 1.6.0 comes back as the
  // single number 1060000.
  EXPECT_EQ(GetOmbrixFsVersion(u"\"" + ours + u"\""), 1060000);
}

TEST(OmbrixFSLinkTest, IsAvailableOnlyWithANewEnoughOmbrixFSAndItsDocumentHandler) {
  tw::testing::ScopedPlatformRoot root;
  struct Case {
    const char16_t* version;
    bool documentHandler;
    bool available;
  } cases[] = {{u"20.0.0.0", true, true},   {u"19.0.0.0", true, false}, {u"19.99.99.99", true, true},
               {u"20,0,0,0", true, false},  {u"21.0.0.0", false, false}};
  for (const Case& c : cases) {
    standins::OmbrixFsStandIn standIn({.version = c.version, .documentHandler = c.documentHandler});
    EXPECT_EQ(OmbrixFSLink().IsAvailable(), c.available) << Narrow(c.version);
  }
  {
    standins::OmbrixFsStandIn absent({.automation = false, .instance = false});
    OmbrixFSLink link;
    EXPECT_FALSE(link.IsAvailable());
    EXPECT_FALSE(link.IsRunning());
  }
  standins::OmbrixFsStandIn standIn;
  standIn.running = true;
  standIn.answerDelayMillis = 50;  // a late answer is waited for, on a thread of its own
  OmbrixFSLink link;
  EXPECT_TRUE(link.IsRunning());
  EXPECT_EQ(standIn.Calls(), std::vector<std::u16string>{u"IsRunning  quorwyn"});
  ASSERT_EQ(standIn.CallThreads().size(), 1u);
  EXPECT_NE(standIn.CallThreads()[0], GetCurrentThreadId());
}

TEST_F(OmbrixFSMirrorTest, LocatePreparesANewProfileStartsOmbrixFSAndExportsTheStoreIntoIt) {
  const std::u16string ours = PlaceProgram(tools / "OmbrixFS", "1_5_5");
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();
  // The first EnsureProfile reports a new profile, which brings the five preparation calls before
  // the launch. The second belongs to the exchange. The comparison is exact, so a changed order
  // fails as well as a missing call.
  EXPECT_EQ(backEnd.TakeCalls(),
            (std::vector<std::string>{"EnsureProfile Tarnwick5 お気に入り", "WriteFaviconSettings", "WriteProfileSettings",
                                      "PrepareProfileFolders", "WriteNoticeFile", "EnsureTempFolder",
                                      "Launch " + Narrow(ours) + " 4 0", "EnsureProfile Tarnwick5 お気に入り", "Exchange 1"}));
  EXPECT_NE(Narrow(backEnd.Document()).find("kept.example"), std::string::npos);

  // The stamps of the finished export are written when the mirror ends.
  EXPECT_EQ(store->DisconnectOmbrixFS(), S_OK);
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Revision"], Revision());
  EXPECT_FALSE(Revision().empty());
  // The back end's export counter went from 0 to 1, so this is the stamp that the export itself
  // left.
  EXPECT_EQ(properties.values[u"client.BookmarkV3-FSLastModified"], u"stamp 1");
  EXPECT_EQ(backEnd.TakeCalls(), std::vector<std::string>{"Close"});

  // An existing profile only gets its settings; the unchanged store exports nothing.
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();
  const auto calls = backEnd.TakeCalls();
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2),
            (std::vector<std::string>{"EnsureProfile Tarnwick5 お気に入り", "WriteProfileSettings"}));
  // The third call is not checked by name. What counts is that there is no fourth or fifth, which
  // an exchange would add with its own EnsureProfile.
  EXPECT_EQ(calls.size(), 3u) << "no exchange for an unchanged store";
  // Merge, export and refresh all answer S_OK without reaching the back end, because both the
  // revision and the profile's stamp still match the stored ones.
  for (INT mode : {1, 2, 3}) EXPECT_EQ(store->SyncOmbrixFS(mode), S_OK);
  WaitForExchange();
  EXPECT_TRUE(backEnd.TakeCalls().empty());
}

TEST_F(OmbrixFSMirrorTest, ARequestWhileAnExchangeRunsIsRefusedAndAnExportIsRemembered) {
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();
  backEnd.Hold(true);
  // A stamp that the profile doesn't have makes the two sides differ, so the refresh below really
  // starts an exchange and has something to hold open.
  properties.values[u"client.BookmarkV3-FSLastModified"] = u"older";
  ASSERT_EQ(store->SyncOmbrixFS(3), S_OK);
  store->Commit();
  // Whether the commit already left an export pending is not fixed here. The test only asks that a
  // refused refresh leaves the flag as it was, while a refused export sets it.
  const bool before = store->IsExportPending();
  EXPECT_EQ(store->SyncOmbrixFS(3), E_FAIL);
  EXPECT_EQ(store->IsExportPending(), before);
  EXPECT_EQ(store->SyncOmbrixFS(2), E_FAIL);
  EXPECT_TRUE(store->IsExportPending());
  // Has to come before the wait, which would otherwise never end because the exchange stays
  // blocked in the back end.
  backEnd.Hold(false);
  WaitForExchange();
  EXPECT_EQ(store->SyncOmbrixFS(2), S_OK);
  WaitForExchange();
}

TEST_F(OmbrixFSMirrorTest, ChangesMadeOnEitherSideWhileAnExportRunsAreNotTakenAsSynchronised) {
  backEnd.Hold(true);
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  // Read while the export is held, after Locate has returned: this is the revision whose document
  // the export carries.
  const std::u16string exported = Revision();
  ASSERT_EQ(store->SetProperty(kKept, u"name", u"renamed meanwhile"), S_OK);
  store->Commit();
  // If the commit left the revision unchanged, the comparison after the disconnect could not tell
  // the exported state from the current one.
  ASSERT_NE(Revision(), exported);
  backEnd.Hold(false);
  WaitForExchange();
  {
    // Changes the profile after the export has ended but before the stamps are written. A mirror
    // that read the stamp only at the disconnect would store this one and miss the edit.
    std::lock_guard guard(backEnd.lock);
    backEnd.stamp = u"edited in OmbrixFS";
  }
  store->DisconnectOmbrixFS();
  // The stamps name what the export took and what it left, so both sides still differ.
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Revision"], exported);
  EXPECT_EQ(properties.values[u"client.BookmarkV3-FSLastModified"], u"stamp 1");
  // Drops the earlier "Exchange 1", which would otherwise satisfy the search below even if the
  // second locate exported nothing.
  backEnd.TakeCalls();
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();
  const auto calls = backEnd.TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Exchange 1"), calls.end()) << "the change was never exported";
  EXPECT_NE(Narrow(backEnd.Document()).find("renamed meanwhile"), std::string::npos);
}

TEST_F(OmbrixFSMirrorTest, AMergeAndARefreshBringTheProfilesBookmarksIntoTheStore) {
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();

  // A merge against an empty profile keeps the store and writes it into the profile; against a
  // profile with another bookmark it keeps both, on both sides.
  backEnd.SetDocument("");
  properties.values[u"client.BookmarkV3-FSLastModified"] = u"older";
  // No wait follows a merge. Once the call returns, both the store and the profile already hold
  // the result, unlike an export or a refresh.
  ASSERT_EQ(store->SyncOmbrixFS(1), S_OK);
  EXPECT_EQ(Property(kKept, u"name"), u"kept");
  EXPECT_NE(Narrow(backEnd.Document()).find("kept.example"), std::string::npos);
  backEnd.SetDocument(kProfileStore);
  ASSERT_EQ(store->SyncOmbrixFS(1), S_OK);
  EXPECT_EQ(Property(kKept, u"name"), u"kept");
  EXPECT_EQ(Property(kFromProfile, u"name"), u"from the profile");
  EXPECT_NE(Narrow(backEnd.Document()).find("kept.example"), std::string::npos);
  EXPECT_NE(Narrow(backEnd.Document()).find("profile.example"), std::string::npos);

  // A refresh's document waits for the UI thread, which reads it when the mirror ends.
  backEnd.SetDocument(R"({"Items":{"{D0000000-0000-0000-0000-000000000003}":{"type":"item","name":"refreshed","uri":"https://r.example/"}},
    "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{D0000000-0000-0000-0000-000000000003}"]}]}})");
  properties.values[u"client.BookmarkV3-FSLastModified"] = u"older";
  ASSERT_EQ(store->SyncOmbrixFS(3), S_OK);
  WaitForExchange();
  // "<failed>" is what Property gives for an item that the store doesn't have: the exchange is
  // over, yet its document has not been read in.
  EXPECT_EQ(Property(u"{D0000000-0000-0000-0000-000000000003}", u"name"), u"<failed>");
  store->DisconnectOmbrixFS();
  EXPECT_EQ(Property(u"{D0000000-0000-0000-0000-000000000003}", u"name"), u"refreshed");
  // The stored revision is the one after the refresh, so the bookmarks just read in don't count as
  // a local change to export.
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Revision"], Revision());
}

TEST_F(OmbrixFSMirrorTest, TheStatusTheTestEventAndThePollFollowOmbrixFS) {
  ASSERT_EQ(store->LocateOmbrixFS(), S_OK);
  WaitForExchange();
  backEnd.TakeCalls();
  auto status = [&] {
    ComPtr<YzIString> text;
    store->GetOmbrixFSValue(u"status", text.Put());
    return GetStdStringFromInterface(text.Get(), u"?");
  };
  // With a link the status follows whether OmbrixFS is running. Setting the sync property to
  // "false" overrides that and gives the empty text, even though OmbrixFS is still running.
  EXPECT_EQ(status(), u"disconnected");
  standIn.running = true;
  EXPECT_EQ(status(), u"connected");
  properties.values[u"client.OmbrixFS-Sync"] = u"false";
  EXPECT_EQ(status(), u"");
  properties.values.erase(u"client.OmbrixFS-Sync");

  // "type" 0 refreshes; anything else (or nothing) exports.
  for (const auto& [type, exchange] : std::initializer_list<std::pair<const char16_t*, const char*>>{
           {u"0", "Exchange 0"}, {u"x", "Exchange 1"}}) {
    properties.values[u"client.BookmarkV3-FSLastModified"] = u"older";
    Fire(u"OmbrixPassV3.OmbrixFS.Test.Sync", {{u"type", type}});
    WaitForExchange();
    const auto calls = backEnd.TakeCalls();
    // Fatal on purpose, since calling back() on an empty list is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), exchange) << Narrow(type);
  }

  // While OmbrixFS runs the poll writes the finished export's stamps and sends a commit out; when
  // OmbrixFS has gone it ends.
  properties.values.erase(u"client.BookmarkV3-Revision");
  // The erased revision can only come back through the poll, as nothing here disconnects the
  // mirror.
  AdvanceAndPump(600);
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Revision"], Revision());
  store->SetProperty(kKept, u"name", u"renamed");
  store->Commit();
  // One advance of 300 is enough for a poll to notice the commit. The export it starts runs on, so
  // its end is waited for separately.
  AdvanceAndPump(300);
  WaitForExchange();
  EXPECT_NE(Narrow(backEnd.Document()).find("renamed"), std::string::npos);
  bool pending = false;
  tasks->IsTaskPending(u"YzBookmarkManager.FSAutoSync", &pending);
  EXPECT_TRUE(pending);
  // The poll notices this at its next turn and doesn't schedule itself again, so one more advance
  // is needed before the task is gone.
  standIn.running = false;
  AdvanceAndPump(300);
  tasks->IsTaskPending(u"YzBookmarkManager.FSAutoSync", &pending);
  EXPECT_FALSE(pending);
}

}  // namespace
