/*
 * Checks the Windows-style path functions on paths that use '/' as separator, also accept
 * backslashes and treat a drive as an ordinary name. Most tests run a table of inputs and expected
 * results, then try the edges: null arguments, full buffers and the root. Functions that edit in
 * place get a fresh copy of the input in a MAX_PATH buffer. The last test works on real folders
 * and changes the working directory of the whole process, so it saves the old one first and
 * restores it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/path.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// Turns the UTF-8 path of the temporary folder into the UTF-16 that the path functions take.
std::u16string W(const std::string& text) { return tw::Utf8ToUtf16(text); }

// One row for the append and combine tables. The result column is the BOOL of PathAppendW;
// PathCombineW returns a pointer, which its test compares with the buffer.
struct PathCase {
  const char16_t* input;
  const char16_t* more;  // second argument where the function takes one
  const char16_t* expected;
  BOOL result;
};

TEST(PathFunctions, AppendJoinsWithOneSeparatorAndCanonicalizes) {
  const PathCase cases[] = {
      {u"/a/b", u"c.txt", u"/a/b/c.txt", TRUE},
      {u"/a/b/", u"c", u"/a/b/c", TRUE},
      {u"/a", u"/c", u"/a/c", TRUE},        // a leading separator of the addition is skipped
      {u"\\a\\b", u"..\\c", u"/a/c", TRUE},  // backslashes read, '/' written
      {u"/a", u"./b/./c", u"/a/b/c", TRUE},
      {u"/", u"x", u"/x", TRUE},
      {u"/a", u"", u"/a", TRUE},
      {u"C:", u"x", u"C:/x", TRUE},  // a drive is an ordinary name here
  };
  for (const PathCase& c : cases) {
    WCHAR buffer[MAX_PATH];
    // PathAppendW changes its first argument, so the literal is copied into a writable buffer of
    // the size the function assumes.
    tw::WideFormatTo(buffer, MAX_PATH, u"%s", c.input);
    EXPECT_EQ(PathAppendW(buffer, c.more), c.result) << tw::Utf16ToUtf8(c.input);
    EXPECT_EQ(std::u16string(buffer), c.expected) << tw::Utf16ToUtf8(c.input);
  }
  WCHAR full[MAX_PATH];
  // The separator and 250 letters make 251 characters. Another separator and ten digits would make
  // 262, more than a MAX_PATH of 260 holds.
  tw::WideFormatTo(full, MAX_PATH, u"/%s", std::u16string(250, u'a').c_str());
  EXPECT_FALSE(PathAppendW(full, u"0123456789"));
  EXPECT_EQ(tw::WideLength(full), 251u);  // unchanged
  EXPECT_FALSE(PathAppendW(nullptr, u"x"));
}

TEST(PathFunctions, CombineAndCanonicalize) {
  // A rooted second path replaces the first, and either one may be null. In "/a/b" with
  // "../../..", two steps up reach the root and the third stays there. A trailing separator
  // survives, while a doubled one shrinks to one.
  const PathCase cases[] = {
      {u"/a/b", u"c", u"/a/b/c", TRUE},    {u"/a/b", u"/etc/x", u"/etc/x", TRUE}, {u"/a/b", u"../../..", u"/", TRUE},
      {u"/a/b", nullptr, u"/a/b", TRUE},   {nullptr, u"/x/./y", u"/x/y", TRUE},   {u"/a//b/", u"c/", u"/a/b/c/", TRUE},
  };
  for (const PathCase& c : cases) {
    // The old content must be overwritten, not appended to: the first path comes from the
    // argument, not from the buffer.
    WCHAR buffer[MAX_PATH] = u"junk";
    EXPECT_EQ(PathCombineW(buffer, c.input, c.more), buffer);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
  WCHAR buffer[MAX_PATH] = u"junk";
  // With neither path there is nothing to combine: the result is null and the buffer is emptied,
  // so a caller does not go on with stale text.
  EXPECT_EQ(PathCombineW(buffer, nullptr, nullptr), nullptr);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(PathCombineW(buffer, u"/a", std::u16string(300, u'x').c_str()), nullptr);
  EXPECT_EQ(buffer[0], 0);

  // The "." is dropped and ".." takes "b" with it, which leaves "/a/c".
  EXPECT_TRUE(PathCanonicalizeW(buffer, u"/a/./b/../c"));
  EXPECT_EQ(std::u16string(buffer), u"/a/c");
  EXPECT_FALSE(PathCanonicalizeW(nullptr, u"/a"));
}

TEST(PathFunctions, ComponentsOfAPath) {
  struct Case {
    const char16_t* path;
    const char16_t* fileName;
    const char16_t* extension;
    const char16_t* withoutFileSpec;
    BOOL removed;
  };
  // For "/a/b/" the file name is "b/", separator included, yet removing the file spec cuts just
  // that last separator. "/" has nothing to remove and gives FALSE, while "name" becomes empty and
  // still gives TRUE.
  const Case cases[] = {
      {u"/a/b/c.txt", u"c.txt", u".txt", u"/a/b", TRUE},
      {u"/a/b/", u"b/", u"", u"/a/b", TRUE},
      {u"/a", u"a", u"", u"/", TRUE},
      {u"/", u"/", u"", u"/", FALSE},
      {u"name", u"name", u"", u"", TRUE},
      {u"/a.d/file", u"file", u"", u"/a.d", TRUE},        // a dot in a folder is no extension
      {u"/a/archive.tar.gz", u"archive.tar.gz", u".gz", u"/a", TRUE},
      {u"/a/.profile", u".profile", u".profile", u"/a", TRUE},
      {u"/a/b.x y", u"b.x y", u"", u"/a", TRUE},         // a space after the dot ends the extension
      {u"C:\\dir\\f.ini", u"f.ini", u".ini", u"C:/dir", TRUE},
  };
  for (const Case& c : cases) {
    const std::string label = tw::Utf16ToUtf8(c.path);
    EXPECT_EQ(std::u16string(PathFindFileNameW(c.path)), c.fileName) << label;
    EXPECT_EQ(std::u16string(PathFindExtensionW(c.path)), c.extension) << label;
    WCHAR buffer[MAX_PATH];
    // The two finders above leave the path as it is; PathRemoveFileSpecW shortens it in place and
    // needs a copy.
    tw::WideFormatTo(buffer, MAX_PATH, u"%s", c.path);
    EXPECT_EQ(PathRemoveFileSpecW(buffer), c.removed) << label;
    // The expected column is written with '/', so a backslash left in the buffer, as may happen
    // with "C:\\dir", must not count as a difference.
    EXPECT_EQ(tw::NormalizeSeparators(buffer), c.withoutFileSpec) << label;
  }
}

TEST(PathFunctions, TrailingSeparatorsAndExtensions) {
  WCHAR buffer[MAX_PATH] = u"/a/b";
  // The result points at the new terminator: four characters and the added separator put it at
  // index 5. A second call finds the separator there and adds none.
  EXPECT_EQ(PathAddBackslashW(buffer), buffer + 5);
  EXPECT_EQ(std::u16string(buffer), u"/a/b/");
  PathAddBackslashW(buffer);
  EXPECT_EQ(std::u16string(buffer), u"/a/b/");
  PathRemoveBackslashW(buffer);
  EXPECT_EQ(std::u16string(buffer), u"/a/b");
  tw::WideFormatTo(buffer, MAX_PATH, u"/");
  PathRemoveBackslashW(buffer);
  EXPECT_EQ(std::u16string(buffer), u"/");  // the root keeps its separator
  // MAX_PATH - 1 characters and the terminator fill the buffer, so there is no room for a
  // separator.
  tw::WideFormatTo(buffer, MAX_PATH, u"%s", std::u16string(MAX_PATH - 1, u'x').c_str());
  EXPECT_EQ(PathAddBackslashW(buffer), nullptr);

  tw::WideFormatTo(buffer, MAX_PATH, u"/a/file.ini");
  EXPECT_TRUE(PathRenameExtensionW(buffer, u".bak"));
  EXPECT_EQ(std::u16string(buffer), u"/a/file.bak");
  PathRemoveExtensionW(buffer);
  EXPECT_EQ(std::u16string(buffer), u"/a/file");
  // There is no extension left to replace here, so the new one is appended.
  EXPECT_TRUE(PathRenameExtensionW(buffer, u".new"));
  EXPECT_EQ(std::u16string(buffer), u"/a/file.new");
  PathStripPathW(buffer);
  EXPECT_EQ(std::u16string(buffer), u"file.new");

  EXPECT_FALSE(PathIsRelativeW(u"/a"));
  EXPECT_FALSE(PathIsRelativeW(u"\\a"));
  EXPECT_TRUE(PathIsRelativeW(u"a/b"));
  // Follows from a drive being an ordinary name: nothing but a leading separator makes a path
  // absolute.
  EXPECT_TRUE(PathIsRelativeW(u"C:/a"));
  EXPECT_TRUE(PathIsRootW(u"/"));
  EXPECT_FALSE(PathIsRootW(u"/a"));
}

TEST(PathFunctions, WildcardsMatchAsWindowsDoes) {
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
  };
  // Some rows go beyond plain globbing: "*.*" also matches "README", which has no dot, "*."
  // matches just names without an extension, and "file.*" accepts a bare "file". An empty pattern
  // does not match "abc".
  const Case cases[] = {
      {u"file.txt", u"*", true},        {u"file.txt", u"*.*", true},      {u"README", u"*.*", true},
      {u".", u"*.*", true},             {u"file.TXT", u"*.txt", true},    {u"file.txt", u"*.ini", false},
      {u"a.txt", u"?.txt", true},       {u"ab.txt", u"?.txt", false},     {u"abc", u"a?c", true},
      {u"abc", u"a*", true},            {u"abc", u"*c", true},            {u"abc", u"*b*", true},
      {u"abc", u"*d*", false},          {u"README", u"*.", true},         {u"file.txt", u"*.", false},
      {u"file", u"file.*", true},       {u"aXbXc", u"a*b*c", true},       {u"Bookmarks.dat", u"bookmarks.DAT", true},
      {u"", u"*", true},                {u"abc", u"", false},             {u"x.tar.gz", u"*.gz", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tw::WildcardMatch(c.name, c.pattern), c.matches) << tw::Utf16ToUtf8(c.name) << " ~ " << tw::Utf16ToUtf8(c.pattern);
  // The patterns form a list split at semicolons, and the space after one is skipped. A pattern
  // must cover the name to its end, so "*.htm" refuses "page.html" below.
  EXPECT_TRUE(PathMatchSpecW(u"/a/b/page.HTM", u"*.txt; *.htm"));
  EXPECT_FALSE(PathMatchSpecW(u"page.html", u"*.txt;*.htm"));
  EXPECT_FALSE(PathMatchSpecW(nullptr, u"*"));
}

TEST(PathFunctions, FullPathAndCurrentDirectory) {
  tw::testing::ScopedTempDir dir;
  WCHAR previous[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(W(dir.path()).c_str()));

  WCHAR buffer[MAX_PATH];
  // The byte length of the UTF-8 path equals the count of UTF-16 units as long as the path is
  // ASCII.
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), dir.path().size());
  EXPECT_EQ(GetCurrentDirectoryW(3, buffer), dir.path().size() + 1);  // the room needed

  LPWSTR filePart = nullptr;
  const std::u16string expected = W(dir.path()) + u"/sub/f.ini";
  // The ".." cancels "x" by text alone; the test creates no "sub" folder. filePart is set to the
  // last component inside the buffer.
  EXPECT_EQ(GetFullPathNameW(u"sub\\x\\..\\f.ini", MAX_PATH, buffer, &filePart), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(std::u16string(filePart), u"f.ini");
  // "/f.ini" adds six characters and the terminator one, hence 7 more than the folder. A short
  // buffer yields the room needed, not an error value of 0.
  EXPECT_EQ(GetFullPathNameW(u"f.ini", 4, buffer, nullptr), W(dir.path()).size() + 7);
  EXPECT_EQ(GetFullPathNameW(u"", MAX_PATH, buffer, nullptr), 0u);

  // Given a null buffer, the function allocates the result and the caller must free it. A buffer
  // that is too short yields null below, not a size.
  WCHAR* made = _wfullpath(nullptr, u"./a", 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(std::u16string(made), W(dir.path()) + u"/a");
  std::free(made);
  EXPECT_EQ(_wfullpath(buffer, u"a", 2), nullptr);

  // Unlike GetFullPathNameW, this one requires the file to exist.
  EXPECT_EQ(GetLongPathNameW(u"/no/such/file", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // An existing folder comes back at its full length; no shorter alias is made up.
  EXPECT_EQ(GetShortPathNameW(W(dir.path()).c_str(), buffer, MAX_PATH), dir.path().size());
  EXPECT_FALSE(SetCurrentDirectoryW(u"/no/such/folder"));
  // The failed change just above must not keep the saved folder from being restored for the tests
  // that follow in this process.
  ASSERT_TRUE(SetCurrentDirectoryW(previous));
}

}  // namespace
