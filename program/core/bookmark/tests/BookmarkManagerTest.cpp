// The bookmark store plug-in: its change sets and session task, the files it starts from, its
// saves with their backups, a damaged file, the feed folder and the computed properties.
#include "BookmarkTestSupport.h"
#include "StartupSafeguards.h"
#include "platform/testing/FileFaults.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;

// One bookmark inside the folder that the tests know as kBookmarkBarId, as the "_parent" check
// further down shows. The word "kept" stands in the name and again in the uri, so a replacement of
// the first match changes the name alone.
constexpr char kGoodStore[] = R"({"Items":{"{B0000000-0000-0000-0000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{B0000000-0000-0000-0000-000000000001}"]}]}})";
constexpr char16_t kKept[] = u"{B0000000-0000-0000-0000-000000000001}";

class BookmarkManagerTest : public StoreFixture {
 protected:
  fs::path Main() const { return client / "favorite3.json"; }
  // Writes the store file before the plug-in is made, then fires the event that loads it. With an
  // empty argument the file on disk stays as it is, which lets a test start again from what an
  // earlier run saved. A test that needs a zero-byte store has to write it itself.
  void StartWith(const std::string& main) {
    if (!main.empty()) WriteBytes(Main(), main);
    Start();
    Fire(u"Client.Initialize");
  }
  // The name follows the local date, in the same pattern as the fixed names used by the other
  // tests, so a sort by name is a sort by date.
  std::string TodaysBackupName() const {
    SYSTEMTIME today{};
    GetLocalTime(&today);
    char name[64];
    std::snprintf(name, sizeof name, "favorite3_%04d%02d%02d.json", today.wYear, today.wMonth, today.wDay);
    return name;
  }
};

// The delay runs from the last change, not the first. The tenth change comes at 450 ms and the
// loop ends at 500 ms; 140 ms more makes 190 ms since that change, and the final 20 ms makes 210
// ms, past the limit of 200. The loop alone lasts longer than 200 ms, so a delay counted from the
// first change would have saved inside it.
TEST_F(BookmarkManagerTest, ABurstOfChangesIsCommittedAndSavedOnce200msAfterTheLast) {
  StartWith(kGoodStore);
  const std::string before = ReadBytes(Main());
  // Drops whatever the start logged, so that the list compared below holds this burst alone.
  updates.clear();
  for (int i = 0; i < 10; ++i) {
    store->SetProperty(kKept, u"name", Wide("name " + std::to_string(i)).c_str());
    AdvanceAndPump(50);
  }
  AdvanceAndPump(140);
  EXPECT_EQ(ReadBytes(Main()), before) << "190 ms after the last change";
  EXPECT_TRUE(updates.empty());
  AdvanceAndPump(20);
  EXPECT_EQ(updates, std::vector<std::u16string>{u"commit"});
  EXPECT_NE(ReadBytes(Main()).find("name 9"), std::string::npos);
  // The two copies differ in age: ".bak" holds the store as it was before this save, while the
  // dated backup holds what has just been saved.
  EXPECT_EQ(ReadBytes(Main().string() + ".bak"), before);
  EXPECT_EQ(ReadBytes(Backups() / TodaysBackupName()), ReadBytes(Main()));
  EXPECT_FALSE(fs::exists(Main().string() + ".tmp"));
  EXPECT_FALSE(properties.values[u"client.BookmarkV3-BookmarkLastModified"].empty());

  // Commit with nothing pending saves nothing; with a change it saves at once.
  const std::string saved = ReadBytes(Main());
  EXPECT_EQ(store->Commit(), S_OK);
  EXPECT_EQ(ReadBytes(Main()), saved);
  store->SetProperty(kKept, u"comment", u"now");
  EXPECT_EQ(store->Commit(), S_OK);
  EXPECT_NE(ReadBytes(Main()).find("\"comment\":\"now\""), std::string::npos);
  // Clears what the explicit commit may have logged. The 300 ms that follow exceed the 200 ms
  // delay, so a task still scheduled for the "comment" change would show up here.
  updates.clear();
  AdvanceAndPump(300);
  EXPECT_TRUE(updates.empty()) << "the session task was cancelled";
}

// What a store file may hold after a crash, a full disk or another program's write: none of it
// is a bookmark document, and none may cost the backups of the last good saves.
struct DamagedStoreCase {
  const char* what;
  std::string bytes;
};
// GoogleTest finds this by name and prints the case's label with it; without it a failure would
// dump the raw bytes of the struct.
void PrintTo(const DamagedStoreCase& c, std::ostream* out) { *out << c.what; }

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test beside the one that StoreFixture already has.
class DamagedStoreTest : public BookmarkManagerTest, public ::testing::WithParamInterface<DamagedStoreCase> {};

TEST_P(DamagedStoreTest, KeepsItsOriginalInBakAndLeavesTheDatedBackupsAlone) {
  const std::string good = kGoodStore;
  const std::string damaged = GetParam().bytes;
  WriteBytes(Backups() / "favorite3_20240101.json", good);
  WriteBytes(Backups() / "favorite3_20240102.json", good);
  // A copy from an earlier save, so that the test can tell a ".bak" that was replaced by the
  // damaged bytes from one that was left alone.
  WriteBytes(Main().string() + ".bak", "an older copy");
  WriteBytes(Main(), damaged);
  // The damaged bytes are already in place, the zero-byte case included, so StartWith gets nothing
  // to write.
  StartWith(std::string());
  EXPECT_EQ(collapsed, std::vector<std::u16string>{u"bookmark"});

  // An empty file has nothing to keep aside: ".bak" keeps the copy it held.
  const std::string keptAside = damaged.empty() ? "an older copy" : damaged;
  // The names are taken after the load and before the first save. An ordinary save would add a
  // backup with today's date, and the comparisons below would then fail.
  const std::vector<std::string> backups = BackupNames();
  // Two saves are needed. The first puts the damaged original into ".bak"; the second would, by
  // the ordinary rule, replace it with the file that the first one wrote.
  for (int save = 0; save < 2; ++save) {
    Create(kBookmarkBarId, kBookmarkItem, Wide("new " + std::to_string(save)).c_str());
    ASSERT_EQ(store->Commit(), S_OK);
    EXPECT_EQ(ReadBytes(Main().string() + ".bak"), keptAside) << "save " << save;
    EXPECT_EQ(BackupNames(), backups) << "save " << save;
  }
  // Shut-down is one more chance to save, so the same two rules are checked after it.
  Fire(u"Client.Finalize", {{u"timing", u"before"}});
  EXPECT_EQ(ReadBytes(Main().string() + ".bak"), keptAside);
  EXPECT_EQ(BackupNames(), backups);
  EXPECT_EQ(ReadBytes(Backups() / "favorite3_20240102.json"), good);
  // The store itself was saved whole.
  HRESULT read = E_FAIL;
  auto saved = TreeOf(ReadBytes(Main()), &read);
  EXPECT_EQ(read, S_OK);
  EXPECT_EQ(store->Tree().ItemCount(), saved->ItemCount());
}

// The count constructor is what gives "Zeros" its 512 NUL bytes, since a literal would end at the
// first one. The label also becomes part of the test's name, so it may hold letters, digits and
// underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(
    BookmarkManagerTest, DamagedStoreTest,
    ::testing::Values(DamagedStoreCase{"CutInHalf", std::string(kGoodStore).substr(0, sizeof(kGoodStore) / 2)},
                      DamagedStoreCase{"Empty", ""}, DamagedStoreCase{"Zeros", std::string(512, '\0')},
                      DamagedStoreCase{"EmptyObject", "{}"}, DamagedStoreCase{"OtherJson", R"({"name":"x","n":[1]})"},
                      DamagedStoreCase{"StructuresOfAnotherType", R"({"Items":[],"TreeStructures":"x"})"}),
    [](const ::testing::TestParamInfo<DamagedStoreCase>& info) { return std::string(info.param.what); });

TEST_F(BookmarkManagerTest, TheDamagedOriginalThatCouldNotBeKeptHoldsBackTheSaveUntilItIs) {
  // Forty characters end inside the first bookmark's id, so the JSON is cut off in the middle of a
  // string.
  const std::string damaged = std::string(kGoodStore).substr(0, 40);
  StartWith(damaged);
  Create(kBookmarkBarId, kBookmarkItem, u"new");
  {
    // The fault lasts to the end of this block. The damaged original cannot be copied aside while
    // it is in force, and writing the new store over it would destroy the last copy.
    tw::testing::ScopedFileFault failing(tw::FileFaultKind::Write, 1, ERROR_DISK_FULL);
    // S_OK here does not mean that the file was written: the check after the block finds the old
    // bytes still in place.
    ASSERT_EQ(store->Commit(), S_OK);
  }
  EXPECT_EQ(ReadBytes(Main()), damaged) << "the original is not lost";
  // A commit with nothing pending saves nothing, so another change is needed to bring about the
  // second attempt. That one first keeps the original in ".bak" and then writes the store.
  Create(kBookmarkBarId, kBookmarkItem, u"newer");
  ASSERT_EQ(store->Commit(), S_OK);
  EXPECT_EQ(ReadBytes(Main().string() + ".bak"), damaged);
  EXPECT_NE(ReadBytes(Main()).find("newer"), std::string::npos);
}

TEST_F(BookmarkManagerTest, ThirtyDatedBackupsAreKeptAndForeignNamesAreNeverTouched) {
  // With today's backup there are 32 dated files, two above the limit of 30. Those of the 1st and
  // 2nd go, which leaves 29 old ones and today's, and the 3rd becomes the oldest.
  for (int day = 1; day <= 31; ++day) {
    char name[64];
    std::snprintf(name, sizeof name, "favorite3_200001%02d.json", day);
    WriteBytes(Backups() / name, "old");
  }
  // It differs from a dated name in one character, an "x" in place of the last digit. It is
  // neither counted towards the thirty nor deleted.
  WriteBytes(Backups() / "favorite3_2000010x.json", "not ours");
  StartWith(kGoodStore);
  store->SetProperty(kKept, u"name", u"changed");
  ASSERT_EQ(store->Commit(), S_OK);
  const std::vector<std::string> names = BackupNames();
  ASSERT_EQ(names.size(), 31u);  // 30 dated ones and the foreign one
  EXPECT_EQ(names.front(), "favorite3_20000103.json");
  EXPECT_NE(std::find(names.begin(), names.end(), "favorite3_2000010x.json"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), TodaysBackupName()), names.end());
}

// The user picked an older backup over a damaged store: the restored run's saves must not put
// the older bookmarks over today's backup, which the damaged run had written and which may hold
// what the user still wants; nor does their rotation take a backup of a folder that was full.
TEST_F(BookmarkManagerTest, ARunThatBeganWithARestoreLeavesTheDatedBackupsThatWereThere) {
  // Called at both ends of the test, so that backups remembered from a restore do not pass from
  // one test to another within the process.
  client::ForgetKeptBookmarkBackupsForTesting();
  // The variants differ from kGoodStore in the bookmark's name, which is enough to show if one
  // backup was written over another.
  const std::string today = std::string(kGoodStore).replace(std::string(kGoodStore).find("kept"), 4, "today");
  const std::string other = std::string(kGoodStore).replace(std::string(kGoodStore).find("kept"), 4, "other");
  WriteBytes(Backups() / TodaysBackupName(), today);
  WriteBytes(Backups() / "favorite3_20240101.json", kGoodStore);
  WriteBytes(Backups() / "favorite3_20240102.json", other);
  std::vector<std::string> older;
  // These thirty, the two of 2024 and today's make 33 dated backups. An ordinary save would
  // rewrite today's and delete the three oldest.
  for (int day = 1; day <= 30; ++day) {
    char name[40];
    std::snprintf(name, sizeof name, "favorite3_201901%02d.json", day);
    older.push_back(name);
    WriteBytes(Backups() / name, "older " + std::to_string(day));
  }
  WriteBytes(Main(), "{\"Items\":{\"{B0");
  // The restore has to come before the start, because the run's saves depend on it. StartWith then
  // writes nothing and the store loads the file that the restore put in place.
  ASSERT_EQ(client::RestoreBookmarkBackup(u"favorite3_20240101.json"), S_OK);
  StartWith("");
  store->SetProperty(kKept, u"name", u"changed after the restore");
  ASSERT_EQ(store->Commit(), S_OK);
  // Lets a save that may still be scheduled run as well, before the backups are compared.
  AdvanceAndPump(300);
  EXPECT_NE(ReadBytes(Main()).find("changed after the restore"), std::string::npos);
  EXPECT_EQ(ReadBytes(Backups() / TodaysBackupName()), today);
  EXPECT_EQ(ReadBytes(Backups() / "favorite3_20240101.json"), kGoodStore);
  EXPECT_EQ(ReadBytes(Backups() / "favorite3_20240102.json"), other);
  for (int day = 1; day <= 30; ++day) EXPECT_EQ(ReadBytes(Backups() / older[day - 1]), "older " + std::to_string(day));
  client::ForgetKeptBookmarkBackupsForTesting();
}

// Tries the files in the order in which the store looks for them. Whether the user is told depends
// on the dated backup: with one there, a missing store counts as lost even if the default file
// fills in for it.
TEST_F(BookmarkManagerTest, TheStoreFallsBackThroughTheOlderAndTheDefaultFile) {
  struct Case {
    const char* what;
    std::string main, previous, defaults;
    bool savedBefore;  // a dated backup tells that the store had been saved
    bool noticed;
    bool kept;  // whether the bookmark of kGoodStore is there
  } cases[] = {
      {"the store", kGoodStore, "", "", false, false, true},
      {"the previous version's file", "", kGoodStore, "", false, false, true},
      // A new profile's store starts from the shipped file: nothing was lost.
      {"the default file of a new store", "", "", kGoodStore, false, false, true},
      {"nothing at all for a new store", "", "", "", false, false, false},
      // A store that had been saved and is gone is lost.
      {"the default file after a lost store", "", "", kGoodStore, true, true, true},
      {"nothing at all after a lost store", "", "", "", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one profile folder, so files left by the case before would decide this one.
    // The backups go too, since a dated one changes the outcome.
    for (const char* name : {"favorite3.json", "favorite.json", "default_favorite3.json"}) fs::remove(client / name);
    fs::remove_all(Backups());
    // This backup holds the bookmark, yet the last case expects the bookmark to be missing: a lost
    // store is reported but not refilled from a backup on its own.
    if (c.savedBefore) WriteBytes(Backups() / "favorite3_20240101.json", kGoodStore);
    if (!c.previous.empty()) WriteBytes(client / "favorite.json", c.previous);
    if (!c.defaults.empty()) WriteBytes(client / "default_favorite3.json", c.defaults);
    // A revision belongs to the file it was saved with. It survives when the store file itself was
    // read and is removed when another source or none was used, as the count below checks.
    properties.values[u"client.BookmarkV3-Revision"] = u"7";
    collapsed.clear();
    store.Reset();
    StartWith(c.main);
    EXPECT_EQ(collapsed.size(), c.noticed ? 1u : 0u);
    EXPECT_EQ(store->Tree().Find(kKept) != nullptr, c.kept);
    EXPECT_EQ(properties.values.count(u"client.BookmarkV3-Revision"), c.main.empty() ? 0u : 1u);
    // A second Client.Initialize must not load again; a second load of a lost store would log
    // another notice.
    Fire(u"Client.Initialize");
    EXPECT_EQ(collapsed.size(), c.noticed ? 1u : 0u) << "read once";
    plugins.ReleaseAllPlugins();
  }
}

// Client.Install takes the place of Client.Initialize. The store is loaded, as the lookup shows,
// but shut-down then makes no ".bak" and records no revision.
TEST_F(BookmarkManagerTest, AnInstallRunReadsTheStoreAndWritesNothing) {
  WriteBytes(Main(), kGoodStore);
  Start();
  Fire(u"Client.Install");
  EXPECT_NE(store->Tree().Find(kKept), nullptr);
  Fire(u"Client.Finalize", {{u"timing", u"before"}});
  EXPECT_EQ(ReadBytes(Main()), kGoodStore);
  EXPECT_FALSE(fs::exists(Main().string() + ".bak"));
  EXPECT_FALSE(properties.values.count(u"client.BookmarkV3-Pass3LastRevision"));
  EXPECT_TRUE(collapsed.empty());
}

// The installer's bookmark editor edits the file; the store then takes what the file holds, but
// only a whole document: a file emptied or cut short leaves the store, which a save writes back.
TEST_F(BookmarkManagerTest, AReloadTakesTheEditedFileAndNothingFromADamagedOne) {
  WriteBytes(Main(), kGoodStore);
  Start();
  Fire(u"Client.Install");
  // S_OK means that the file's contents were taken over, S_FALSE that the store stays as it was,
  // whether the file is unchanged, damaged or gone.
  EXPECT_EQ(store->ReloadFromFile(), S_FALSE) << "unchanged on disk";
  std::string edited = kGoodStore;
  // The quotes are part of the search, six characters with them, so the match is the name's whole
  // value and not the host in the uri.
  edited.replace(edited.find("\"kept\""), 6, "\"edited\"");
  WriteBytes(Main(), edited);
  EXPECT_EQ(store->ReloadFromFile(), S_OK);
  EXPECT_EQ(store->Tree().Find(kKept)->GetProperty(u"name"), u"edited");
  // "{}" is well-formed JSON but is refused like the cut file: taking it would empty the store.
  // The half is cut from the edited text, so it differs from what was last read.
  for (const std::string& damaged : {std::string(), std::string("{}"), edited.substr(0, edited.size() / 2)}) {
    WriteBytes(Main(), damaged);
    EXPECT_EQ(store->ReloadFromFile(), S_FALSE) << damaged;
    ASSERT_NE(store->Tree().Find(kKept), nullptr) << damaged;
  }
  fs::remove(Main());
  EXPECT_EQ(store->ReloadFromFile(), S_FALSE);
  EXPECT_NE(store->Tree().Find(kKept), nullptr);
}

TEST_F(BookmarkManagerTest, TheRevisionAtShutDownIsTheOneTheNextStartReads) {
  StartWith(kGoodStore);
  // Neither a commit nor any time on the clock follows, so the shut-down event itself has to
  // commit and save this change.
  store->SetProperty(kKept, u"name", u"last minute");
  Fire(u"Client.Finalize", {{u"timing", u"before"}});
  EXPECT_NE(ReadBytes(Main()).find("last minute"), std::string::npos) << "a change still open at shut-down is saved";
  std::u16string revision;
  store->Tree().GetRevision(revision);
  EXPECT_EQ(properties.values[u"client.BookmarkV3-Pass3LastRevision"], revision);
  // Both references have to go, the test's and the plug-in service's, before a second store is
  // made. The profile and the settings stay, so the new store starts from what the first one left.
  store.Reset();
  plugins.ReleaseAllPlugins();
  StartWith("");
  std::u16string read;
  store->Tree().GetRevision(read);
  EXPECT_EQ(read, revision);
}

TEST_F(BookmarkManagerTest, TheBuiltInFeedFolderIsUpgradedOnce) {
  // A version that is absent, lower than 2 or not a number leads to the same upgrade, which ends
  // at version 2.
  for (const char* version : {"", "\"version\":\"1\",", "\"version\":\"abc\","}) {
    SCOPED_TRACE(version);
    store.Reset();
    plugins.ReleaseAllPlugins();
    const std::string document = std::string(R"({"Items":{"{BAB0BDEC-4079-45C4-B7E8-8462560F44E8}":{)") + version +
                                 R"("type":"folder","name":"feeds"}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{BAB0BDEC-4079-45C4-B7E8-8462560F44E8}":[]}]}})";
    StartWith(document);
    const BookmarkTreeItem* folder = store->Tree().Find(u"{BAB0BDEC-4079-45C4-B7E8-8462560F44E8}");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetProperty(u"version"), u"2");
    ASSERT_EQ(folder->children.size(), 9u);
    EXPECT_EQ(folder->children[0]->name, u"トラベル");
    EXPECT_EQ(folder->children[0]->id, u"{00000001-0000-0000-0000-10000000001}");
    EXPECT_EQ(ChildIds(folder->children[0]),
              (std::vector<std::u16string>{u"{00000001-0000-0000-0000-000000000001}", u"{00000001-0000-0000-0000-000000000002}"}));
    std::size_t feeds = 0;
    for (const BookmarkTreeItem* category : folder->children)
      for (const BookmarkTreeItem* feed : category->children) {
        ++feeds;
        EXPECT_EQ(feed->GetProperty(u"feed"), u"1");
        EXPECT_EQ(feed->GetProperty(u"feeduri").substr(feed->GetProperty(u"feeduri").size() - 4), u".xml");
        EXPECT_EQ(feed->uri.substr(0, 8), u"https://");
      }
    // The total over all nine categories, which the item count at the end uses again.
    EXPECT_EQ(feeds, 24u);
  }
  // Saved and read again: nothing more is added.
  store->Commit();
  Fire(u"Client.Finalize", {{u"timing", u"before"}});
  store.Reset();
  plugins.ReleaseAllPlugins();
  StartWith("");
  EXPECT_EQ(store->Tree().Find(u"{BAB0BDEC-4079-45C4-B7E8-8462560F44E8}")->children.size(), 9u);
  // Six items that a tree has from the start, the feed folder, its nine categories and the 24
  // feeds: 40 in all.
  EXPECT_EQ(store->Tree().ItemCount(), 6u + 1 + 9 + 24);
}

TEST_F(BookmarkManagerTest, VirtualIdsAndComputedKeysAnswerFromTheTree) {
  StartWith(kGoodStore);
  // Three kinds of bookmark are needed below: the kept one, one that carries kFavoriteLabelId, and
  // one with a label made by the user.
  const std::u16string ribbonOnly = Create(u"", kBookmarkItem, u"ribbon");
  store->AddLabel(ribbonOnly.c_str(), kFavoriteLabelId);
  const std::u16string label = Create(kLabelRootId, kLabelItem, u"label");
  const std::u16string labelled = Create(u"", kBookmarkItem, u"labelled");
  store->AddLabel(labelled.c_str(), label.c_str());
  const std::u16string folder = Create(kBookmarkBarId, kFolderItem, u"folder");
  store->SetProperty(folder.c_str(), u"individual", u"tabprotect:1, foldercolor: red");
  store->SetProperty(kKept, u"color", u"blue");
  store->Commit();

  // Sorts the ids, because the checks are about which items are listed and not about their order.
  // A failed call gives one marker entry, which no real list of ids equals.
  auto children = [&](const char16_t* id, const char16_t* key) {
    ComPtr<YzIStringArray> list;
    std::vector<std::u16string> ids;
    if (FAILED(store->GetChildren(id, key, list.Put()))) return std::vector<std::u16string>{u"<failed>"};
    UINT count = 0;
    list->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> text;
      list->GetAt(i, text.Put());
      ids.push_back(GetStdStringFromInterface(text.Get(), u""));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(children(u"{FFFFFFFF-0000-0000-1000-000000000001}", u"_children"), std::vector<std::u16string>{kUnclassifiedId});
  EXPECT_EQ(children(u"{FFFFFFFF-0000-0000-1000-000000000001}", u"label"), std::vector<std::u16string>{u"<failed>"});
  // kFavoriteLabelId does not count as a label here, so the ribbon bookmark is listed beside the
  // kept one. The bookmark with the user's own label is left out, and so is the folder.
  std::vector<std::u16string> unlabelled{std::u16string(kKept), ribbonOnly};
  std::sort(unlabelled.begin(), unlabelled.end());
  EXPECT_EQ(children(u"{FFFFFFFF-0000-0000-3000-000000000001}", u"_children"), unlabelled);
  // The three bookmarks, labelled or not; the folder and the label are not among them.
  EXPECT_EQ(children(u"{FFFFFFFF-0000-0000-3000-000000000002}", u"_children").size(), 3u);

  // The value is picked out of the "individual" text despite the space after its colon, and comes
  // back with a capital. The kept bookmark has no such text and gets "Gray"; its own "color" plays
  // no part.
  EXPECT_EQ(Property(folder.c_str(), u"foldercolor"), u"Red");
  EXPECT_EQ(Property(kKept, u"foldercolor"), u"Gray");
  EXPECT_EQ(Property(kBookmarkBarId, u"_displayname"), u"ブックマークバー");
  EXPECT_EQ(Property(kLabelRootId, u"_displayname"), u"!error!");
  EXPECT_EQ(Property(kKept, u"_parent"), kBookmarkBarId);
  EXPECT_EQ(Property(u"{missing}", u"name"), u"<failed>");
  LONGLONG color = -1, position = -1;
  EXPECT_EQ(store->GetIntProperty(kKept, u"color", &color), S_OK);
  EXPECT_EQ(color, 0) << "a colour that is no number";
  // The kept bookmark is at index 0 of the bookmark bar and the folder was added after it, so its
  // position is 1.
  EXPECT_EQ(store->GetIntProperty(folder.c_str(), u"_position", &position), S_OK);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(store->GetIntProperty(kKept, u"comment", &color), E_INVALIDARG);
  ULONGLONG count = 0;
  EXPECT_EQ(store->GetItemCount(&count), S_OK);
  // The six items of an empty tree, then the kept bookmark, the two created ones, the label and
  // the folder.
  EXPECT_EQ(count, 6u + 5);
}

}  // namespace
