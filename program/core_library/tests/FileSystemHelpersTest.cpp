/*
 * Checks the helpers that create, delete and copy folders, read a module's version text and parse
 * a pair of integers. The folder tests prepare files with the standard library, call a helper with
 * a UTF-16 path and then look at the disk through the standard library again, so the helpers are
 * not used to judge themselves. The last two tests need no fixture and stand on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core_library/FileSystemHelpers.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

// The test framework builds a new fixture object for each test, so each gets its own folder and
// names may repeat between tests.
class FileSystemHelpers : public ::testing::Test {
 protected:
  std::u16string Path(const std::string& name) const { return tw::Utf8ToUtf16(Native(name)); }
  std::string Native(const std::string& name) const { return dir_.path() + "/" + name; }
  // The stream is a temporary that closes at the end of its statement, so the content is on disk
  // before a helper runs.
  void Write(const std::string& name, const std::string& content) const {
    fs::create_directories(fs::path(Native(name)).parent_path());
    std::ofstream(Native(name)) << content;
  }
  // Reads the first line only, which is enough for the one-word contents used here; a missing file
  // reads as empty text.
  std::string Read(const std::string& name) const {
    std::string content;
    std::getline(std::ifstream(Native(name)), content);
    return content;
  }
  tw::testing::ScopedTempDir dir_;
};

TEST_F(FileSystemHelpers, EnsureFolderExistsCreatesParentsAndTellsAnExistingFolder) {
  EXPECT_EQ(EnsureFolderExists(Path("a/b/c").c_str()), S_OK);
  EXPECT_TRUE(fs::is_directory(Native("a/b/c")));
  EXPECT_EQ(EnsureFolderExists(Path("a/b/c").c_str()), S_FALSE);
  Write("file", "x");
  // S_FALSE tells that something of this name exists, not that it is a folder: a plain file gives
  // the same answer.
  EXPECT_EQ(EnsureFolderExists(Path("file").c_str()), S_FALSE);
  EXPECT_EQ(EnsureFolderExists(u"relative/path"), E_INVALIDARG);
  EXPECT_EQ(EnsureFolderExists(nullptr), E_INVALIDARG);
}

TEST_F(FileSystemHelpers, ShellDeleteFilesRemovesFilesAndFoldersWithATrailingSeparator) {
  Write("tree/sub/x.txt", "x");
  Write("single.txt", "y");
  EXPECT_EQ(ShellDeleteFiles((Path("tree") + u"/").c_str()), S_OK);
  EXPECT_FALSE(fs::exists(Native("tree")));
  EXPECT_EQ(ShellDeleteFiles(Path("single.txt").c_str()), S_OK);
  EXPECT_FALSE(fs::exists(Native("single.txt")));
  EXPECT_EQ(ShellDeleteFiles(Path("missing").c_str()), E_FAIL);
  EXPECT_EQ(ShellDeleteFiles(nullptr), E_INVALIDARG);
}

TEST_F(FileSystemHelpers, ShellCopyFilesCreatesTheDestinationAndOverwrites) {
  Write("from/sub/x.txt", "new");
  // A copied folder keeps its own name below the destination, so from lands in to/from, where this
  // old file waits to be overwritten.
  Write("to/from/sub/x.txt", "old");
  EXPECT_EQ(ShellCopyFiles(Path("from").c_str(), Path("to").c_str()), S_OK);
  EXPECT_EQ(Read("to/from/sub/x.txt"), "new");
  EXPECT_EQ(ShellCopyFiles(Path("from/sub/x.txt").c_str(), Path("fresh/dir").c_str()), S_OK);
  EXPECT_TRUE(fs::exists(Native("fresh/dir/x.txt")));
  EXPECT_EQ(ShellCopyFiles(Path("missing").c_str(), Path("to").c_str()), E_FAIL);
  EXPECT_EQ(ShellCopyFiles(Path("from").c_str(), u"relative"), E_INVALIDARG);
  EXPECT_EQ(ShellCopyFiles(nullptr, Path("to").c_str()), E_INVALIDARG);
  EXPECT_EQ(ShellCopyFiles(Path("from").c_str(), nullptr), E_INVALIDARG);
}

TEST_F(FileSystemHelpers, RemoveFolderTreeRemovesReadOnlyFilesAndNestedFolders) {
  Write("tree/a/b/deep.txt", "x");
  Write("tree/ro.txt", "x");
  ASSERT_TRUE(SetFileAttributesW(Path("tree/ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(RemoveFolderTree(Path("tree").c_str()), S_OK);
  EXPECT_FALSE(fs::exists(Native("tree")));
  // A tree that is already gone counts as success with S_FALSE, whereas a path to a plain file is
  // an error.
  EXPECT_EQ(RemoveFolderTree(Path("tree").c_str()), S_FALSE);
  Write("plain.txt", "x");
  EXPECT_EQ(RemoveFolderTree(Path("plain.txt").c_str()), E_FAIL);
}

TEST_F(FileSystemHelpers, RemoveFolderTreeRemovesLinksWithoutFollowingThem) {
  Write("outside/keep.txt", "x");
  Write("outside/ro.txt", "x");
  // The target of a link gets read-only permissions, so the last check would notice if removing
  // the link had changed the file behind it.
  fs::permissions(Native("outside/ro.txt"), fs::perms::owner_read);
  Write("tree/file.txt", "x");
  fs::create_directory_symlink(Native("outside"), Native("tree/folder-link"));
  fs::create_symlink(Native("outside/ro.txt"), Native("tree/file-link"));
  // This link points at nothing, so an existence test that follows links would miss it and the
  // folder would not be empty.
  fs::create_symlink(Native("missing"), Native("tree/dangling-link"));
  EXPECT_EQ(RemoveFolderTree(Path("tree").c_str()), S_OK);
  // symlink_status looks at the name itself and does not follow a link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Native("tree"))));
  EXPECT_TRUE(fs::exists(Native("outside/keep.txt")));
  EXPECT_EQ(fs::status(Native("outside/ro.txt")).permissions() & fs::perms::all, fs::perms::owner_read);
}

TEST(GetFileVersionText, GivesTheProductVersionOfOurModulesOnly) {
  WCHAR program[MAX_PATH] = {};
  // The running test program serves as a module that has version data.
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  EXPECT_EQ(GetFileVersionText(program), tw::WideFormat(u"%u.%u.%u.0", TARNWICK_VERSION_MAJOR, TARNWICK_VERSION_MINOR,
                                                        TARNWICK_VERSION_PATCH));
  tw::testing::ScopedTempDir dir;
  const std::string other = dir.path() + "/other.dll";
  std::ofstream(other) << "no resources";
  EXPECT_EQ(GetFileVersionText(tw::Utf8ToUtf16(other).c_str()), u"");
  EXPECT_EQ(GetFileVersionText(u"/no/such/file"), u"");
}

// The rows fix the lenient rules: a comma is required, a number without digits reads as 0, and
// text after a second comma is ignored. A minus sign counts even between digits, so 1-2 gives -12.
// A space or letter yields the fallback, and 4294967297, which is 2^32 + 1, wraps to 1.
TEST(ParseIntPair, ReadsTwoNumbersOrGivesTheFallback) {
  const IntPair fallback{7, 9};
  const struct {
    const char16_t* text;
    bool parsed;
    IntPair pair;
  } cases[] = {
      {u"10,20", true, {10, 20}},     {u"-5,7", true, {-5, 7}},    {u"3,4,5", true, {3, 4}},
      {u"5", false, fallback},        {u"1, 2", false, fallback},  {u"3,", true, {3, 0}},
      {u"1-2,3", true, {-12, 3}},     {u"", false, fallback},      {nullptr, false, fallback},
      {u",", true, {0, 0}},           {u"4,-", true, {4, 0}},      {u"x,1", false, fallback},
      {u"4294967297,1", true, {1, 1}},
  };
  for (const auto& c : cases) {
    // Starts with values unlike the fallback, so a failed parse must have written 7 and 9 itself.
    IntPair pair{0, 0};
    EXPECT_EQ(ParseIntPair(pair, c.text, fallback), c.parsed) << (c.text ? tw::Utf16ToUtf8(c.text) : "null");
    EXPECT_EQ(pair, c.pair) << (c.text ? tw::Utf16ToUtf8(c.text) : "null");
  }
}

}  // namespace
