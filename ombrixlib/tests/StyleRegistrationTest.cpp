/*
 * Exercises the steps that change an installation: the style lists in the plugins ini, removal of
 * folder trees, the check on target paths, the elevation test and the marker that names the
 * profile folder. Each test works in an InstallerSandbox with folders of its own and compares what
 * is on disk afterwards, not just the returned values. Most ini edits begin with EnsurePluginsIni,
 * which makes the file that the entries are then added to.
 */
#include "installer/StyleRegistration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallerTestSupport.h"
#include "installer/InstallerSupport.h"
#include "installer/PendingChanges.h"
#include "platform/root.h"

namespace {

using namespace ombrixlib_test;
using List = std::vector<std::u16string>;

class StyleRegistrationTest : public ::testing::Test {
 protected:
  List Toolbar() const { return ReadStyleList(Wide(sandbox_.pluginsIni()), u"Toolbar"); }
  InstallerSandbox sandbox_;
};

// With several names, "after" goes behind the last of them and "before" ahead of the first:
// after(C,A) puts X behind C, and before(C,B) puts it ahead of B. Position names are matched by
// exact case, so after(b) finds nothing and X goes to the end, as it does for the unknown Z. The
// item itself is matched without regard to case, so "Toolbar/b" counts as the B already there.
TEST_F(StyleRegistrationTest, EntriesLandWhereTheirPositionSays) {
  struct Case {
    const char16_t* entry;
    List expected;
  } cases[] = {
      {u"Toolbar/X", {u"A", u"B", u"C", u"X"}},
      {u"Toolbar/X/first", {u"X", u"A", u"B", u"C"}},
      {u"Toolbar/X/last", {u"A", u"B", u"C", u"X"}},
      {u"Toolbar/X/after(B)", {u"A", u"B", u"X", u"C"}},
      {u"Toolbar/X/after(C,A)", {u"A", u"B", u"C", u"X"}},
      {u"Toolbar/X/before(C,B)", {u"A", u"X", u"B", u"C"}},
      {u"Toolbar/X/after(Z)", {u"A", u"B", u"C", u"X"}},
      {u"Toolbar/X/after(b)", {u"A", u"B", u"C", u"X"}},
      {u"Toolbar/X/after()", {u"A", u"B", u"C", u"X"}},
      {u"Toolbar/b", {u"A", u"B", u"C"}},
  };
  for (const Case& c : cases) {
    // Without a fresh file, the X of one case would be present in the next and would not be placed
    // again.
    fs::remove(sandbox_.pluginsIni());
    ASSERT_TRUE(EnsurePluginsIni()) << "made from the style's own file";
    ASSERT_TRUE(AddPluginsIniEntry(c.entry)) << tw::Utf16ToUtf8(c.entry);
    EXPECT_EQ(Toolbar(), c.expected) << tw::Utf16ToUtf8(c.entry);
  }
  for (const char16_t* bad : {u"Toolbar", u"Toolbar/X/middle", u"Toolbar/X/last/more", u"/X", u"Toolbar/X/before("}) {
    EXPECT_FALSE(AddPluginsIniEntry(bad)) << tw::Utf16ToUtf8(bad);
  }
}

TEST_F(StyleRegistrationTest, PresentItemIsNotWrittenAgainAndRemovalClosesTheGap) {
  ASSERT_TRUE(EnsurePluginsIni());
  const std::string before = ReadBytes(sandbox_.pluginsIni());
  // A present item is not moved either: "/first" has no effect on C.
  ASSERT_TRUE(AddPluginsIniEntry(u"Toolbar/c/first"));
  EXPECT_EQ(ReadBytes(sandbox_.pluginsIni()), before);
  ASSERT_TRUE(RemovePluginsIniEntry(u"Toolbar/b"));
  EXPECT_EQ(Toolbar(), (List{u"A", u"C"}));
  WCHAR third[16] = {};
  // Two items are left, so the third key must be gone and the read falls back to the text given
  // here. A key left behind would not show in the list if reading stopped at a gap.
  GetPrivateProfileStringW(u"Toolbar", u"Toolbar3", u"gone", third, 16, Wide(sandbox_.pluginsIni()).c_str());
  EXPECT_EQ(std::u16string(third), u"gone");
}

TEST_F(StyleRegistrationTest, FolderTreeRemovalTakesLinksThemselvesNotWhatTheyPointAt) {
  const fs::path outside = sandbox_.root() / "outside";
  fs::create_directories(outside / "deep");
  WriteBytes(outside / "deep" / "keep.txt", "keep");
  const fs::path tree = sandbox_.install() / "boost";
  fs::create_directories(tree / "sub");
  WriteBytes(tree / "sub" / "a.txt", "a");
  // The link sits inside the tree and leads out of it. A removal that followed it would delete
  // keep.txt.
  fs::create_directory_symlink(outside, tree / "link");
  EXPECT_TRUE(RemoveFolderTree(Wide(tree) + u"/"));
  EXPECT_FALSE(fs::exists(tree)) << fs::exists(tree / "sub") << fs::is_symlink(tree / "link");
  EXPECT_EQ(ReadBytes(outside / "deep" / "keep.txt"), "keep");
}

TEST(InstallGuardTest, TargetsMustLieInASubFolderOfTheInstallationOrProfile) {
  InstallerSandbox sandbox;
  const fs::path outside = sandbox.root() / "outside";
  fs::create_directories(outside);
  // A target below this link looks as if it lay in the program folder, so the check must follow
  // links as well as resolve ".." before it compares paths. A file directly in the installation
  // folder is refused too, since only its sub-folders count.
  fs::create_directory_symlink(outside, sandbox.bin() / "escape");
  struct Case {
    fs::path target;
    bool inside;
  } cases[] = {
      {sandbox.bin() / "plugins" / "x.yx", true},
      {sandbox.setting() / "skins" / "x.png", true},
      {sandbox.install() / "x.txt", false},
      {sandbox.bin() / ".." / ".." / "outside" / "x.txt", false},
      {sandbox.bin() / "escape" / "x.txt", false},
      {"/etc/passwd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(installer::IsInsideInstallRoots(Wide(c.target)), c.inside) << c.target;
  }
}

TEST(ElevationTest, EnableLuaAndAWritableProgramFolderMakeTheDirectRoad) {
  {
    InstallerSandbox sandbox(false);
    EXPECT_FALSE(installer::IsRunningElevated());
    EXPECT_FALSE(EnsurePluginsIni()) << "without elevation or the helper nothing is written";
    EXPECT_FALSE(fs::exists(sandbox.pluginsIni()));
  }
  // The first sandbox has to end before the platform state is reset, hence the block above.
  tw::ResetPlatformState();
  InstallerSandbox sandbox(true);
  EXPECT_TRUE(installer::IsRunningElevated());
  // The elevation test must leave no file of this name in the program folder.
  EXPECT_FALSE(fs::exists(sandbox.bin() / "check.tmp"));
  EXPECT_TRUE(EnsurePluginsIni());
}

TEST(UserSettingMarkerTest, MarkerFormsReadBackAsTheAbsoluteFolder) {
  InstallerSandbox sandbox;
  const fs::path marker = sandbox.runonce("") / "UserSettingFolder.txt";
  const std::u16string profile = Wide(sandbox.setting()) + u"/profile/";
  ASSERT_TRUE(WriteUserSettingMarker());
  EXPECT_EQ(ReadBytes(marker), "*1" + tw::Utf16ToUtf8(profile) + "\n") << "this installation keeps its profile apart";
  struct Case {
    std::string bytes;
    // After "*0" the path is relative to the program folder, after "*1" or without a mark it is
    // absolute. The line end is not part of the folder.
    std::u16string folder;
  } cases[] = {
      {"*0users/profile/\n", Wide(sandbox.bin()) + u"/users/profile/"},
      {"*1/elsewhere/profile/\n", u"/elsewhere/profile/"},
      {"/absolute/profile/\n", u"/absolute/profile/"},
  };
  for (const Case& c : cases) {
    WriteBytes(marker, c.bytes);
    // Drops the remembered folder, so that the marker just written is read.
    ForgetUserSettingFolder();
    std::u16string folder;
    ASSERT_TRUE(GetUserSettingFolder(folder));
    EXPECT_EQ(folder, c.folder) << c.bytes;
  }
}

}  // namespace
