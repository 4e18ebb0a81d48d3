// The readers every area shares: settings with their fall-backs, DirectoryService paths, the
// core's own pages by address, and the weak handle that callbacks keep.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core_library/CorePages.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/Settings.h"
#include "core_library/WeakSelf.h"
#include "core_library/testing/FakeServices.h"

namespace {

using core_library::testing::FakeDirectoryService;
using core_library::testing::FakePropertyService;

TEST(SettingReaders, AMissingSettingGivesTheFallbackAndAStoredOneItsValue) {
  FakePropertyService properties;
  properties.values[u"text"] = u"";
  properties.values[u"on"] = u"true";
  properties.values[u"off"] = u"false";
  properties.values[u"odd"] = u"True";
  // Leading space is skipped and trailing letters are ignored, which gives -42. The value sits in
  // the defaults, so reading it also shows that a key without a user value falls through to that
  // layer.
  properties.defaults[u"number"] = u" -42px";
  properties.values[u"words"] = u"many";

  EXPECT_EQ(ReadSettingText(&properties, u"text", u"fallback"), u"");  // empty is a value
  EXPECT_EQ(ReadSettingText(&properties, u"absent", u"fallback"), u"fallback");
  EXPECT_EQ(ReadSettingText(nullptr, u"text", u"fallback"), u"fallback");
  EXPECT_EQ(ReadSettingText(&properties, nullptr, u"fallback"), u"fallback");
  // The Find form tells an absent setting from an empty one, which the Read form cannot do when
  // its fallback is empty.
  EXPECT_FALSE(FindSettingText(&properties, u"absent"));

  EXPECT_TRUE(ReadSettingFlag(&properties, u"on", false));
  EXPECT_FALSE(ReadSettingFlag(&properties, u"off", true));
  EXPECT_TRUE(ReadSettingFlag(&properties, u"odd", true));  // only the exact words count
  // Asked with both fallbacks, "True" gives back each of them, so it counts as neither true nor
  // false.
  EXPECT_FALSE(ReadSettingFlag(&properties, u"odd", false));
  EXPECT_TRUE(ReadSettingFlag(&properties, u"absent", true));

  EXPECT_EQ(ReadSettingNumber(&properties, u"number", 7), -42);
  EXPECT_EQ(ReadSettingNumber(&properties, u"words", 7), 7);
  // The stored empty text is a value to the text reader but holds no number, so the fallback 7 is
  // used, as it is for "many".
  EXPECT_EQ(ReadSettingNumber(&properties, u"text", 7), 7);
  EXPECT_EQ(ReadSettingNumber(&properties, u"absent", 7), 7);
}

// Both takes the user's value first and the default when there is none; User and Defaults do not
// look at the other layer.
TEST(SettingReaders, EachLayerIsReadOnItsOwn) {
  FakePropertyService properties;
  properties.values[u"both"] = u"user";
  properties.defaults[u"both"] = u"default";
  properties.defaults[u"default-only"] = u"default";

  EXPECT_EQ(ReadSettingText(&properties, u"both", u"", SettingLayer::Both), u"user");
  EXPECT_EQ(ReadSettingText(&properties, u"both", u"", SettingLayer::User), u"user");
  EXPECT_EQ(ReadSettingText(&properties, u"both", u"", SettingLayer::Defaults), u"default");
  EXPECT_EQ(ReadSettingText(&properties, u"default-only", u"none", SettingLayer::Both), u"default");
  EXPECT_EQ(ReadSettingText(&properties, u"default-only", u"none", SettingLayer::User), u"none");
}

TEST(DirectoryPaths, AKeyTheServiceDoesNotKnowGivesNoPath) {
  FakeDirectoryService directories;
  directories.paths[u"rc.langs"] = u"/opt/tarnwick/langs/";
  EXPECT_EQ(DirectoryPath(&directories, u"rc.langs"), u"/opt/tarnwick/langs/");
  EXPECT_EQ(DirectoryPath(&directories, u"rc.none"), u"");
  // The Find form answers with no value where DirectoryPath gives empty text; a null service is
  // treated like an unknown key.
  EXPECT_FALSE(FindDirectoryPath(&directories, u"rc.none"));
  EXPECT_FALSE(FindDirectoryPath(nullptr, u"rc.langs"));
}

TEST(CorePages, AFilePathHasOneFileUrl) {
  EXPECT_EQ(FileUrlOfPath(u"/home/me/client/siteupdats.html"), u"file:///home/me/client/siteupdats.html");
  EXPECT_EQ(FileUrlOfPath(u"/home/my files/\u00e9.html"), u"file:///home/my%20files/%c3%a9.html");
  // Backslashes turn into slashes, and a drive path gains the third slash that a rooted path
  // brings along itself.
  EXPECT_EQ(FileUrlOfPath(u"C:\\Profile\\cabinet.html"), u"file:///C:/Profile/cabinet.html");
  EXPECT_EQ(FileUrlOfPath(u""), u"");
}

// The whole address is compared without regard to letter case, so a query at the end or a missing
// file name is enough to fail.
TEST(CorePages, APageIsKnownByItsPathOrItsFileUrlAndByNothingElse) {
  FakeDirectoryService directories;
  directories.paths[kSiteUpdatesPageKey] = u"/home/my files/siteupdats.html";
  struct Case {
    const char16_t* address;
    bool isPage;
  } cases[] = {
      {u"/home/my files/siteupdats.html", true},           // a tab's address and a stored session's
      {u"file:///home/my%20files/siteupdats.html", true},  // as the engine reports it
      {u"FILE:///HOME/MY%20FILES/SITEUPDATS.HTML", true},
      {u"http://x/home/my%20files/siteupdats.html", false},  // any other eight leading characters
      {u"xxxxxxxx/home/my%20files/siteupdats.html", false},
      {u"file:///home/my%20files/siteupdats.html?x", false},
      {u"file:///home/my%20files/", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // The case number is the distance from the start of the array, which works because c is a
    // reference and not a copy.
    EXPECT_EQ(IsCorePage(&directories, kSiteUpdatesPageKey, c.address), c.isPage) << "case " << (&c - cases);
  }
  // No path, no page: not even the empty address matches.
  EXPECT_FALSE(IsCorePage(&directories, kCabinetPageKey, u""));
  EXPECT_FALSE(IsCorePage(nullptr, kSiteUpdatesPageKey, u"/home/my files/siteupdats.html"));
}

struct Counter {
  int runs = 0;
  // Declared last, it is destroyed first, so handles answer null before the object's other members
  // go.
  WeakSelf<Counter> self{this};
};

TEST(WeakSelf, ACallbackReachesItsObjectOnlyWhileItLives) {
  auto counter = std::make_unique<Counter>();
  WeakSelf<Counter>::Weak handle = counter->self.Handle();
  // The callback captures the handle and not the object, and asks it again on each run, so it may
  // outlive the counter.
  std::function<void()> callback = [handle] {
    if (Counter* target = handle.Get()) ++target->runs;
  };
  callback();
  EXPECT_EQ(counter->runs, 1);
  counter.reset();
  EXPECT_EQ(handle.Get(), nullptr);
  callback();  // runs without reaching the freed object
  EXPECT_EQ(WeakSelf<Counter>::Weak().Get(), nullptr);
}

TEST(WeakSelf, AnInvalidatedHandleAnswersNullWhileTheObjectTearsDown) {
  Counter counter;
  auto handle = counter.self.Handle();
  // The object can cut its handles off while it is still alive, so callbacks that arrive during
  // its teardown find nothing to act on.
  counter.self.Invalidate();
  EXPECT_EQ(handle.Get(), nullptr);
}

}  // namespace
