// The synchronisation runs against the stand-in: a tree towards OmbrixFS (files, labels, star,
// tray, tree files), edits made there coming back, an unchanged second run, an import that never
// ends, groups and labels named like another item's, and Japanese names both ways.
#include "OmbrixFsCom.h"
#include "OmbrixFsSync.h"
#include "OmbrixFsTestSupport.h"
#include "SjsnFiles.h"
#include "platform/testing/VirtualClock.h"

namespace {

using namespace ombrixfs;
using namespace ombrixfs_testing;
using bookmark::kBookmarkBarId;
using bookmark::kFavoriteLabelId;
using bookmark::kLabelRootId;
using bookmark::kUnclassifiedId;
using bookmark::kWorkTrayId;
using Profile = standins::OmbrixFsStandInProfile;

// The group sits under the label root and holds the label. The first two bookmarks are in the tree
// from the start; the third is in no starting tree and enters through OmbrixFS.
constexpr char16_t kGroup[] = u"{A0000000-0000-0000-0000-000000000001}";
constexpr char16_t kLabel[] = u"{A0000000-0000-0000-0000-000000000002}";
constexpr char16_t kFirst[] = u"{B0000000-0000-0000-0000-000000000001}";
constexpr char16_t kSecond[] = u"{B0000000-0000-0000-0000-000000000002}";
constexpr char16_t kThird[] = u"{B0000000-0000-0000-0000-000000000003}";

class OmbrixFsSyncTest : public ::testing::Test {
 protected:
  OmbrixFsSyncTest() {
    connection.name = u"Bookmarks";
    tree.Item(kGroup, kLabelRootId, bookmark::kGroupItem, u"Projects")
        .Item(kLabel, kGroup, bookmark::kLabelItem, u"仕事")
        .Item(kFirst, kBookmarkBarId, bookmark::kBookmarkItem, u"日本語のページ", u"https://first.example/")
        .Item(kSecond, kBookmarkBarId, bookmark::kBookmarkItem, u"second", u"https://second.example/")
        .Label(kFirst, kLabel)
        .Label(kFirst, kFavoriteLabelId)
        .Unlabel(kFirst, kWorkTrayId)  // a new bookmark starts in the work tray
        .Label(kSecond, kWorkTrayId);
  }
  // Runs one synchronisation on a step thread and hands its result back; towards true writes the
  // tree to OmbrixFS, false brings OmbrixFS's state into the tree.
  HRESULT Sync(bool towards, bookmark::QuorwynBookmarkTree* other = nullptr) {
    HRESULT result = E_FAIL;
    OnStepThread([&] { result = SyncBookmarksWithOmbrixFsTask::Run(connection, other ? *other : *tree.tree, towards); });
    return result;
  }
  fs::path Folder() { return PathOf(standIn.ProfileFolder(connection.name)); }
  // The profile is copied inside WithProfile and checked afterwards, so a snapshot doesn't follow
  // later runs and has to be taken again after each of them.
  Profile Snapshot() {
    Profile copy;
    standIn.WithProfile(connection.name, [&](Profile& profile) { copy = profile; });
    return copy;
  }
  static std::u16string File(const std::u16string& id) { return id + kSjsnExtension; }

  standins::OmbrixFsStandIn standIn;
  OmbrixFsProfile connection;
  TreeBuilder tree;
};

// Covers the whole way towards OmbrixFS: first what the profile holds, then the item file, then
// the two tree files, and last a second run that must leave all of it alone.
TEST_F(OmbrixFsSyncTest, ATreeTowardsOmbrixFsBecomesFilesLabelsStarsTrayAndTreeFiles) {
  ASSERT_EQ(Sync(true), S_OK);
  Profile profile = Snapshot();
  ASSERT_EQ(profile.files.size(), 2u);
  const auto& first = profile.files.at(File(kFirst));
  EXPECT_TRUE(first.starred);
  // Tray 3 means out of the tray and 1 means in it: the first bookmark had the work tray label
  // taken off, the second carries it.
  EXPECT_EQ(first.tray, 3);
  EXPECT_EQ(first.labels, std::vector<std::u16string>{kLabel});
  EXPECT_EQ(profile.files.at(File(kSecond)).tray, 1);
  EXPECT_FALSE(profile.files.at(File(kSecond)).starred);
  ASSERT_NE(profile.Label(kLabel), nullptr);
  EXPECT_EQ(profile.Label(kLabel)->name, u"仕事");
  EXPECT_EQ(profile.Label(kLabel)->group, kGroup);
  // The star and the tray travel as a flag and a number of the file, so their two browser labels
  // must not turn up as OmbrixFS labels as well.
  EXPECT_EQ(profile.Label(kFavoriteLabelId), nullptr);
  EXPECT_EQ(profile.Label(kWorkTrayId), nullptr);
  // The imported files carry the bookmarks' times.
  EXPECT_EQ(OleDateToSeconds(first.modified), tree[kFirst].lastupdatetime);

  const std::string item = ReadBytes(Folder() / "files" / Narrow(File(kFirst)));
  // The escapes are the first three characters of the bookmark's name; finding them shows that the
  // item file was written as ASCII and not as raw UTF-8.
  EXPECT_NE(item.find("\\u65e5\\u672c\\u8a9e"), std::string::npos) << item;
  EXPECT_NE(item.find("\"addtime\":" + std::to_string(tree[kFirst].addtime)), std::string::npos) << item;
  // The import takes the staged files out of the temp folder, so a run that ended well leaves
  // nothing behind there.
  EXPECT_TRUE(fs::is_empty(Folder() / "temp" / "files"));

  const WideJsonObject groups = ReadSjsnTreeFile(Wide((Folder() / "tarnwick" / "groups.sjsn").string()));
  // A missing file reads as an empty object, so this assertion has to stop the test before at()
  // looks the group up.
  ASSERT_TRUE(groups.contains(kGroup));
  EXPECT_EQ(groups.at(kGroup).GetPayload<WideJsonObject>()->at(u"children")[0].ToStr(), kLabel);
  EXPECT_TRUE(groups.contains(kLabelRootId));
  const WideJsonObject folders = ReadSjsnTreeFile(Wide((Folder() / "tarnwick" / "folders.sjsn").string()));
  ASSERT_TRUE(folders.contains(kBookmarkBarId));
  const auto& bar = *folders.at(kBookmarkBarId).GetPayload<WideJsonObject>();
  // The order of the children is the order of the bookmarks on the bar, and the way back relies on
  // it.
  EXPECT_EQ(bar.at(u"children")[0].ToStr(), kFirst);
  EXPECT_EQ(bar.at(u"children")[1].ToStr(), kSecond);

  // Nothing changed: no file is touched and OmbrixFS sees no change.
  std::vector<fs::file_time_type> times;
  for (const auto& entry : fs::recursive_directory_iterator(Folder())) times.push_back(entry.last_write_time());
  // Taken after the first run and before the second: an equal stamp afterwards shows that the
  // second run didn't alter the profile, beyond the files keeping their times.
  const DATE stamp = Snapshot().lastModified;
  ASSERT_EQ(Sync(true), S_OK);
  std::vector<fs::file_time_type> after;
  for (const auto& entry : fs::recursive_directory_iterator(Folder())) after.push_back(entry.last_write_time());
  EXPECT_EQ(after, times);
  EXPECT_EQ(Snapshot().lastModified, stamp);
}

// Changes everything on OmbrixFS's side by hand, brings it back, then sends one browser edit out
// again.
TEST_F(OmbrixFsSyncTest, EditsInOmbrixFsComeBackIntoTheTree) {
  ASSERT_EQ(Sync(true), S_OK);
  // In OmbrixFS: the first file unstarred and put in the tray, a new file written there as raw
  // UTF-8 and starred with the label, the second file deleted, the bar's children turned round.
  WriteBytes(Folder() / "files" / Narrow(File(kThird)), "{\"name\":\"\xE7\x94\x9F\xE3\x81\xAE\",\"uri\":\"https://third.example/\"}");
  standIn.WithProfile(connection.name, [&](Profile& profile) {
    auto& first = profile.files.at(File(kFirst));
    first.starred = false;
    first.tray = 1;
    // An OLE date counts in days, so 10.0 / 86400 moves the file's time ten seconds on.
    first.modified += 10.0 / 86400;
    // The values are the labels, the star, the tray and the time: labelled, starred and out of the
    // tray.
    profile.files[File(kThird)] = {{kLabel}, true, 3, first.modified};
    profile.files.erase(File(kSecond));
    profile.Touch();
  });
  const std::u16string foldersPath = Wide((Folder() / "tarnwick" / "folders.sjsn").string());
  WideJsonObject folders = ReadSjsnTreeFile(foldersPath);
  WideJsonArray turned{WideJsonValue::FromString(kThird), WideJsonValue::FromString(kFirst)};
  // The payload pointer leads into the value held by folders, so this changes the object written
  // below. It relies on the run above having stored the bar's entry; without one there would be no
  // payload to change.
  folders[kBookmarkBarId].GetPayload<WideJsonObject>()->insert_or_assign(u"children", WideJsonValue::FromArray(turned));
  WriteSjsnTreeFile(foldersPath, folders);

  ASSERT_EQ(Sync(false), S_OK);
  // Find answers null for an item that is gone, which is how the deletion made in OmbrixFS shows
  // in the tree.
  EXPECT_EQ(tree.tree->Find(kSecond), nullptr);
  EXPECT_FALSE(HasLabel(tree[kFirst], kFavoriteLabelId));
  EXPECT_TRUE(HasLabel(tree[kFirst], kWorkTrayId));
  // The label was not touched in OmbrixFS, so it must survive while the star goes and the tray
  // comes.
  EXPECT_TRUE(HasLabel(tree[kFirst], kLabel));
  EXPECT_EQ(tree[kFirst].name, u"日本語のページ");
  const auto& third = tree[kThird];
  EXPECT_EQ(third.name, u"生の");
  EXPECT_EQ(third.uri, u"https://third.example/");
  EXPECT_TRUE(HasLabel(third, kFavoriteLabelId));
  EXPECT_TRUE(HasLabel(third, kLabel));
  EXPECT_FALSE(HasLabel(third, kWorkTrayId));
  ASSERT_NE(third.parent, nullptr);
  const auto& bar = tree[kBookmarkBarId].children;
  // The size is asserted before indexing. Two children also means the deleted second bookmark has
  // left the bar and the new third one has joined it.
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0]->id, kThird);
  EXPECT_EQ(bar[1]->id, kFirst);
  EXPECT_EQ(tree[kLabel].name, u"仕事");
  EXPECT_EQ(tree[kGroup].name, u"Projects");

  // Changed in the browser and written back towards OmbrixFS, the raw file becomes plain ASCII.
  tree.tree->BeginTransaction();
  // Just the address changes, yet the name comes out escaped below, since the item's whole file is
  // written anew.
  tree.tree->ModifyItem(kThird, u"uri", u"https://third.example/moved");
  tree.tree->Commit();
  ASSERT_EQ(Sync(true), S_OK);
  const std::string rewritten = ReadBytes(Folder() / "files" / Narrow(File(kThird)));
  EXPECT_NE(rewritten.find("\\u751f\\u306e"), std::string::npos) << rewritten;
}

// Unlike in the test above, the new file is not entered in folders.sjsn, so nothing says where it
// belongs and it goes to the unclassified folder.
TEST_F(OmbrixFsSyncTest, ANewFileFromOmbrixFsLandsUnclassifiedAndAGroupOnlyThereIsCreated) {
  ASSERT_EQ(Sync(true), S_OK);
  standIn.WithProfile(connection.name, [&](Profile& profile) {
    const DATE now = standins::StandInNow();
    profile.groups.push_back({u"{C0000000-0000-0000-0000-000000000001}", u"OnlyThere", now, now, {}});
    profile.files[File(kThird)] = {{}, false, 3, now};
    profile.Touch();
  });
  WriteBytes(Folder() / "files" / Narrow(File(kThird)), R"({"name":"third"})");
  ASSERT_EQ(Sync(false), S_OK);
  ASSERT_NE(tree[kThird].parent, nullptr);
  EXPECT_EQ(tree[kThird].parent->id, kUnclassifiedId);
  EXPECT_EQ(tree[u"{C0000000-0000-0000-0000-000000000001}"].name, u"OnlyThere");
  EXPECT_EQ(tree[u"{C0000000-0000-0000-0000-000000000001}"].parent->id, kLabelRootId);
}

TEST_F(OmbrixFsSyncTest, AnImportThatNeverEndsFailsTheRunAndTheNextExportStagesTheFilesAgain) {
  standIn.importEnd = standins::OmbrixFsStandIn::ImportEnd::kNeverReported;
  {
    tw::testing::VirtualClock clock;
    HRESULT result = S_OK;
    // The run blocks while it waits, so it has a thread of its own and this one moves the clock.
    std::thread run([&] { result = Sync(true); });
    // The clock may move once the run is asleep; moved sooner, the time could pass before the run
    // begins to count its limit.
    ASSERT_TRUE(clock.WaitForSleepers(1));
    // One millisecond past the limit, so the run gives up without the test waiting in real time.
    clock.Advance(kOmbrixFsImportMillis + 1);
    run.join();
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  }
  // The failed run leaves no files in the profile and no groups.sjsn: the tree files are not
  // written when the import fails.
  EXPECT_TRUE(Snapshot().files.empty());
  EXPECT_FALSE(fs::exists(Folder() / "tarnwick" / "groups.sjsn"));

  standIn.importEnd = standins::OmbrixFsStandIn::ImportEnd::kReported;
  ASSERT_EQ(Sync(true), S_OK);
  EXPECT_EQ(Snapshot().files.size(), 2u);
  // The run back must still find both bookmarks. Had the failed import been recorded as done, they
  // could look like files deleted in OmbrixFS.
  ASSERT_EQ(Sync(false), S_OK);
  EXPECT_NE(tree.tree->Find(kFirst), nullptr);
  EXPECT_NE(tree.tree->Find(kSecond), nullptr);
}

TEST_F(OmbrixFsSyncTest, AnImportWhoseEndOvertakesTheAnswerToItsStartEndsTheRun) {
  // The end is reported before the call that starts the import has returned, so the run has to
  // accept an end it is not yet waiting for.
  standIn.importEnd = standins::OmbrixFsStandIn::ImportEnd::kReportedBeforeAnswer;
  ASSERT_EQ(Sync(true), S_OK);
  EXPECT_EQ(Snapshot().files.size(), 2u);
}

// Names need not be unique, ids are. The first run puts the originals in place, so the twins meet
// a group and a label already bearing their names.
TEST_F(OmbrixFsSyncTest, AGroupAndALabelNamedLikeAnotherItemsAreCreatedBesideThem) {
  ASSERT_EQ(Sync(true), S_OK);
  constexpr char16_t kTwinGroup[] = u"{A0000000-0000-0000-0000-000000000011}";
  constexpr char16_t kTwinLabel[] = u"{A0000000-0000-0000-0000-000000000012}";
  tree.Item(kTwinGroup, kLabelRootId, bookmark::kGroupItem, u"Projects").Item(kTwinLabel, kTwinGroup, bookmark::kLabelItem, u"仕事");
  ASSERT_EQ(Sync(true), S_OK);
  Profile profile = Snapshot();
  EXPECT_NE(profile.Group(kGroup), nullptr);
  EXPECT_NE(profile.Group(kTwinGroup), nullptr);
  EXPECT_NE(profile.Label(kLabel), nullptr);
  ASSERT_NE(profile.Label(kTwinLabel), nullptr);
  EXPECT_EQ(profile.Label(kTwinLabel)->group, kTwinGroup);
  // The first file still carries the original label alone; matching by name could have given it
  // the twin.
  EXPECT_EQ(profile.files.at(File(kFirst)).labels, std::vector<std::u16string>{kLabel});

  // One that no browser item stands for gives way to the browser's.
  constexpr char16_t kStray[] = u"{D0000000-0000-0000-0000-000000000001}";
  standIn.WithProfile(connection.name, [&](Profile& p) {
    const DATE now = standins::StandInNow();
    p.groups.push_back({kStray, u"Later", now, now, {}});
  });
  constexpr char16_t kLater[] = u"{A0000000-0000-0000-0000-000000000021}";
  tree.Item(kLater, kLabelRootId, bookmark::kGroupItem, u"Later");
  // The stray group is OmbrixFS's own until a run from OmbrixFS: towards, it is deleted first.
  ASSERT_EQ(Sync(true), S_OK);
  // The earlier copy was taken before the stray group existed, so the profile is read again.
  profile = Snapshot();
  EXPECT_EQ(profile.Group(kStray), nullptr);
  ASSERT_NE(profile.Group(kLater), nullptr);
  EXPECT_EQ(profile.Group(kLater)->name, u"Later");
}

// A profile that can't be opened must cost the browser nothing: the bookmarks stay, and no
// tarnwick folder is made.
TEST_F(OmbrixFsSyncTest, WithoutTheProfileTheRunFailsAndChangesNothing) {
  standIn.missingProfile = connection.name;
  EXPECT_EQ(Sync(true), E_FAIL);
  EXPECT_NE(tree.tree->Find(kFirst), nullptr);
  EXPECT_FALSE(fs::exists(Folder() / "tarnwick"));
}

TEST(OmbrixFsLabelTest, OnlyLabelsOtherThanTheRibbonAndTheTrayAreOrdinary) {
  TreeBuilder tree;
  tree.Item(kLabel, kLabelRootId, bookmark::kLabelItem, u"label")
      .Item(kFirst, kBookmarkBarId, bookmark::kBookmarkItem, u"a")
      .Label(kFirst, kFavoriteLabelId)
      .Label(kFirst, kWorkTrayId);
  EXPECT_FALSE(HasOrdinaryLabel(tree[kFirst]));
  tree.Label(kFirst, kLabel);
  EXPECT_TRUE(HasOrdinaryLabel(tree[kFirst]));
}

}  // namespace
