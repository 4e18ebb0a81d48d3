#include "ombrixlib/YIniProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "IniTestSupport.h"
#include "platform/kernel/file.h"
#include "platform/testing/FileFaults.h"

namespace {

using ombrixlib_test::ReadBytes;
using ombrixlib_test::Wide;
using ombrixlib_test::WriteBytes;

class YIniProfileTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name) { return std::filesystem::path(temp_.path()) / name; }

  std::u16string Get(YIniProfile& profile, const char16_t* section, const char16_t* key,
                     const char16_t* fallback = u"<default>") {
    WCHAR buffer[256];
    DWORD count = profile.GetString(section, key, fallback, buffer, 256, nullptr);
    EXPECT_EQ(count, std::u16string(buffer).size());
    return buffer;
  }

  tw::testing::ScopedTempDir temp_;
};

TEST_F(YIniProfileTest, ReadsValuesCleanedAndSectionsWithoutRegardToCase) {
  auto path = File("a.ini");
  WriteBytes(path,
             "\xEF\xBB\xBFtop=first\r\n"
             "[General]\n"
             "a = b\n"
             "quoted=\"x\"\n"
             "half=\"open\n"
             "tail=close\"\n"
             "spaced=  \" in \"  \n"
             "noequals\n"
             "dup=1\n"
             "dup=2\n"
             "num= -42xyz\n"
             "\n\r\n"
             "[General]\n"
             "hidden=yes\n");
  YIniProfile profile;
  ASSERT_TRUE(profile.Initialize(Wide(path).c_str(), 0));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {u"", u"top", u"first"},          {u"General", u"a", u"b"},       {u"general", u"A", u"b"},
      {u"GENERAL", u"quoted", u"x"},    {u"General", u"half", u"open"}, {u"General", u"tail", u"close"},
      {u"General", u"spaced", u" in "}, {u"General", u"noequals", u""}, {u"General", u"dup", u"1"},
      {u"General", u"hidden", u"<default>"}, {u"Other", u"a", u"<default>"}, {u"General", u"missing", u"<default>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(profile, c.section, c.key), c.value) << std::u16string(c.key).size();
  EXPECT_EQ(profile.GetInt(u"General", u"num", 7, nullptr), -42);
  EXPECT_EQ(profile.GetInt(u"General", u"a", 7, nullptr), 0);
  EXPECT_EQ(profile.GetInt(u"General", u"missing", 7, nullptr), 7);
  WCHAR small[3];
  EXPECT_EQ(profile.GetString(u"General", u"quoted", nullptr, small, 3, nullptr), 1u);
  EXPECT_EQ(profile.GetString(u"", u"top", nullptr, small, 3, nullptr), 2u);
  EXPECT_EQ(std::u16string(small), u"fi");
}

TEST_F(YIniProfileTest, FlushWritesKeysFirstAndDropsWhatIsGone) {
  auto path = File("b.ini");
  WriteBytes(path,
             "loose=1\r\n"
             "# a comment\r\n"
             "\r\n\r\n"
             "[broken\r\n"
             "[Keep]\r\n"
             "a = b\r\n"
             "x=1\r\n"
             "[Empty]\r\n"
             "[Cleared]\r\n"
             "k=v\r\n"
             "[Gone]\r\n"
             "k=v\r\n");
  YIniProfile profile;
  ASSERT_TRUE(profile.Initialize(Wide(path).c_str(), 0));
  EXPECT_TRUE(profile.WriteString(u"Keep", u"x", nullptr, nullptr));  // empty, unquoted
  EXPECT_TRUE(profile.WriteString(u"Keep", u"new", u"v w", nullptr));
  EXPECT_TRUE(profile.WriteInt(u"Keep", u"n", -5, nullptr));
  EXPECT_TRUE(profile.WriteString(u"Cleared", u"k", u"z", nullptr));
  EXPECT_TRUE(profile.WriteString(u"Added", u"k", u"1", nullptr));
  EXPECT_TRUE(profile.WriteString(u"", u"loose2", u"2", nullptr));
  // A key removed one by one leaves its header; a section cleared at once leaves nothing.
  YIniProfile* raw = &profile;
  struct Access : YIniProfile {
    static bool Write(YIniProfile* p, const WCHAR* s, const WCHAR* k, const WCHAR* v) {
      return (p->*(&Access::WriteData))(s, k, v, nullptr);
    }
  };
  EXPECT_TRUE(Access::Write(raw, u"Cleared", u"k", nullptr));
  EXPECT_TRUE(Access::Write(raw, u"Gone", nullptr, nullptr));
  EXPECT_FALSE(Access::Write(raw, u"Keep", u"absent", nullptr));
  EXPECT_FALSE(Access::Write(raw, nullptr, u"k", u"v"));
  ASSERT_TRUE(profile.Flush(Wide(path).c_str()));
  EXPECT_EQ(ReadBytes(path),
            "loose=1\r\n# a comment\r\nloose2=\"2\"\r\n\r\n"
            "[Keep]\r\na= b\r\nx=\r\nnew=\"v w\"\r\nn=-5\r\n\r\n"
            "[Cleared]\r\n\r\n"
            "[Added]\r\nk=\"1\"\r\n\r\n");
  EXPECT_EQ(Get(profile, u"Keep", u"new"), u"v w");
  // Nothing but the file: neither a temporary file nor a backup is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(YIniProfileTest, WritesIntoAnEmptyProfileAndReadsItBack) {
  auto path = File("new.ini");
  YIniProfile never;
  EXPECT_FALSE(never.Flush(Wide(path).c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));
  YIniProfile profile;
  ASSERT_TRUE(profile.WriteString(u"S", u"k", u"\u3042", nullptr));
  ASSERT_TRUE(profile.Flush(Wide(path).c_str()));
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=\"\xE3\x81\x82\"\r\n\r\n");
  YIniProfile reread;
  ASSERT_TRUE(reread.Initialize(Wide(path).c_str(), 0));
  EXPECT_EQ(Get(reread, u"s", u"K"), u"\u3042");
  auto other = File("other.ini");
  WriteBytes(other, "[T]\nj=1\n");
  ASSERT_TRUE(reread.Initialize(Wide(other).c_str(), 0));  // replaces what it held
  EXPECT_EQ(Get(reread, u"S", u"k"), u"<default>");
  EXPECT_EQ(Get(reread, u"T", u"j"), u"1");
  reread.Free();
  EXPECT_EQ(Get(reread, u"T", u"j"), u"<default>");
}

// Names are kept trimmed, and a line's first character decides its kind: a key whose name begins
// with "#", ";" or "[" still reads back as that key.
TEST_F(YIniProfileTest, KeysNamedLikeCommentsOrSectionsReadBackAsKeys) {
  auto path = File("names.ini");
  WriteBytes(path, "[S]\r\n #hash=1\r\n\t[bracket]=2\r\n# a comment\r\n; another comment\r\n ;semi=4\r\n");
  YIniProfile profile;
  ASSERT_TRUE(profile.Initialize(Wide(path).c_str(), 0));
  EXPECT_EQ(Get(profile, u"S", u"; another comment"), u"<default>");
  ASSERT_TRUE(profile.WriteInt(u"S", u"  #new ", 3, nullptr));
  ASSERT_TRUE(profile.Flush(Wide(path).c_str()));
  YIniProfile reread;
  ASSERT_TRUE(reread.Initialize(Wide(path).c_str(), 0));
  EXPECT_EQ(Get(reread, u"S", u"#hash"), u"1");
  EXPECT_EQ(Get(reread, u"S", u"[bracket]"), u"2");
  EXPECT_EQ(Get(reread, u"S", u"#new"), u"3");
  EXPECT_EQ(Get(reread, u"S", u";semi"), u"4");
  // The comments stay as they were written, neither form turned into a key.
  EXPECT_NE(ReadBytes(path).find("# a comment\r\n; another comment\r\n"), std::string::npos) << ReadBytes(path);
}

// What a profile answers, it answers again once written and read back.
TEST_F(YIniProfileTest, ARepeatedSectionAndAKeyBeginningWithAMarkReadBackTheSame) {
  struct Case {
    const char* file;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  } const cases[] = {
      // Lookups stop at the first section of a name, which has no keys.
      {"[A]\n[A]\nk=1\n", u"A", u"k", u"<default>"},
      {"[A]\n[B]\nj=2\n[a]\nk=1\n", u"A", u"k", u"<default>"},
      // A key named with U+FEFF first in the file, behind the file's own mark.
      {"\xEF\xBB\xBF\xEF\xBB\xBFk=1\n", u"", u"\uFEFFk", u"1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto path = File("case.ini");
    WriteBytes(path, c.file);
    YIniProfile profile;
    ASSERT_TRUE(profile.Initialize(Wide(path).c_str(), 0));
    ASSERT_EQ(Get(profile, c.section, c.key), c.value);
    ASSERT_TRUE(profile.Flush(Wide(path).c_str()));
    YIniProfile reread;
    ASSERT_TRUE(reread.Initialize(Wide(path).c_str(), 0));
    EXPECT_EQ(Get(reread, c.section, c.key), c.value) << ReadBytes(path);
  }
}

TEST_F(YIniProfileTest, UnreadableFilesFailToLoad) {
  YIniProfile profile;
  EXPECT_FALSE(profile.Initialize(Wide(File("missing.ini")).c_str(), 0));
  auto bomOnly = File("bom.ini");
  WriteBytes(bomOnly, "\xEF\xBB\xBF");
  EXPECT_FALSE(profile.Initialize(Wide(bomOnly).c_str(), 0));
  auto empty = File("empty.ini");
  WriteBytes(empty, "");
  EXPECT_FALSE(profile.Initialize(Wide(empty).c_str(), 0));
  auto locked = File("locked.ini");
  WriteBytes(locked, "a=1\n");
  HANDLE holder = CreateFileW(Wide(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(profile.Initialize(Wide(locked).c_str(), 0));
  CloseHandle(holder);
  EXPECT_TRUE(profile.Initialize(Wide(locked).c_str(), 0));
}

TEST_F(YIniProfileTest, OpensFilesWithNonAsciiNames) {
  auto path = File("\xE8\xA8\xAD\xE5\xAE\x9A.ini");
  WriteBytes(path, "[S]\nk=v\n");
  YIniProfile profile;
  ASSERT_TRUE(profile.Initialize(Wide(path).c_str(), 0));
  EXPECT_EQ(Get(profile, u"S", u"k"), u"v");
  EXPECT_TRUE(profile.Flush(Wide(path).c_str()));
}

TEST_F(YIniProfileTest, FailedFlushReportsFalseAndKeepsTheOldFile) {
  auto path = File("c.ini");
  WriteBytes(path, "[S]\nk=old\n");
  YIniProfile profile;
  ASSERT_TRUE(profile.Initialize(Wide(path).c_str(), 0));
  profile.WriteString(u"S", u"k", u"new", nullptr);
  for (auto kind : {tw::FileFaultKind::Rename, tw::FileFaultKind::Write}) {
    tw::testing::ScopedFileFault fault(kind, 1, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(profile.Flush(Wide(path).c_str()));
    EXPECT_EQ(ReadBytes(path), "[S]\nk=old\n");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".old"));
  }
  ASSERT_TRUE(profile.Flush(Wide(path).c_str()));
  EXPECT_EQ(ReadBytes(path), "[S]\r\nk=\"new\"\r\n\r\n");
}

TEST(YIniProfileHelpersTest, HashTrimAndCopy) {
  struct Access : YIniProfile {
    using YIniProfile::StrCpyW;
    using YIniProfile::str2hash;
    using YIniProfile::Trim;
  };
  EXPECT_EQ(Access::str2hash(u"Ab"), DWORD('a') * 2 + 'b');
  EXPECT_EQ(Access::str2hash(u"AB"), Access::str2hash(u"ab"));
  EXPECT_EQ(Access::str2hash(u""), 0u);
  WCHAR text[] = u" \t a b \t";
  Access::Trim(text);
  EXPECT_EQ(std::u16string(text), u"a b");
  WCHAR target[8];
  WCHAR* end = Access::StrCpyW(target, u"abc");
  EXPECT_EQ(end, target + 3);
  EXPECT_EQ(Access::StrCpyW(target, nullptr), target);
  EXPECT_EQ(target[0], 0);
}

}  // namespace
