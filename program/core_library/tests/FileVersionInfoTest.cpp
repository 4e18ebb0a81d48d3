/*
 * Checks the parsing and packing of version numbers and the reading of version strings from a
 * file. The parser is driven by a table and its packed result compared with PackVersion, which is
 * itself checked against a worked value and then undone by SplitPackedVersion. The file tests use
 * a plain text file and the running test program as the cases without and with version data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core_library/FileVersionInfo.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

TEST(PackedVersionTest, ParsesFourNumbersAndPacksThem) {
  struct Row {
    const char16_t* text;
    bool parses;
    UINT major, minor, patch, build, revision;
  };
  // The fourth number holds two values: its last three digits are the revision and the digit
  // before them the build, so 4321 gives 4 and 321, while 4 gives 0 and 4. The first number keeps
  // two digits, so 123 reads as 23. Numbers after the fourth are ignored.
  const Row rows[] = {
      {u"6.5.3.4321", true, 6, 5, 3, 4, 321},
      {u"Build 1,2,3,4 beta", true, 1, 2, 3, 0, 4},
      {u"123.4.5.6", true, 23, 4, 5, 0, 6},
      {u"99999999999.2.3.4", true, 0, 2, 3, 0, 4},  // too large for 32 bits reads as 0
      {u"1.2.3.99999999999", true, 1, 2, 3, 9, 999},  // the fourth is taken by its last digits
      {u"1.2.3", false, 0, 0, 0, 0, 0},
      // Digits of other scripts (Arabic-Indic, fullwidth) are not decimal numbers of a version.
      {u"\u0661.\u0662.\u0663.\u0664", false, 0, 0, 0, 0, 0},
      {u"\uFF16.\uFF15.\uFF13.\uFF14", false, 0, 0, 0, 0, 0},
      {u"v\u0661.2.3.4.5.6.7", true, 2, 3, 4, 0, 5},
  };
  for (const Row& row : rows) {
    // The 77s show that a failed parse leaves the first output untouched.
    UINT v[5] = {77, 77, 77, 77, 77};
    std::uint64_t packed = 77;
    EXPECT_EQ(row.parses, ParsePackedVersion(row.text, &v[0], &v[1], &v[2], &v[3], &v[4], &packed))
        << tw::Utf16ToUtf8(row.text);
    if (!row.parses) {
      EXPECT_EQ(77u, v[0]);
      continue;
    }
    EXPECT_EQ(row.major, v[0]) << tw::Utf16ToUtf8(row.text);
    EXPECT_EQ(row.minor, v[1]);
    EXPECT_EQ(row.patch, v[2]);
    EXPECT_EQ(row.build, v[3]);
    EXPECT_EQ(row.revision, v[4]);
    EXPECT_EQ(PackVersion(row.major, row.minor, row.patch, row.build, row.revision), packed);
  }
  // The high half is 6 * 10000 + 5 * 100 + 3 = 60503 and the low half 4 * 10000 + 321 = 40321.
  EXPECT_EQ((std::uint64_t(60503) << 32) + 40321, PackVersion(6, 5, 3, 4, 321));
  UINT v[5] = {};
  SplitPackedVersion(PackVersion(6, 5, 3, 4, 321), &v[0], &v[1], &v[2], &v[3], &v[4]);
  EXPECT_EQ(6u, v[0]);
  EXPECT_EQ(5u, v[1]);
  EXPECT_EQ(3u, v[2]);
  EXPECT_EQ(4u, v[3]);
  EXPECT_EQ(321u, v[4]);
}

TEST(FileVersionInfoTest, FileWithoutVersionDataLeavesEverythingEmpty) {
  tw::testing::ScopedTempDir folder;
  const std::string path = folder.path() + "/plain.txt";
  std::ofstream(path) << "no resources here";
  FileVersionInfo info;
  // A readable file without version data is reported as E_OUTOFMEMORY, so this code does not only
  // mean a lack of memory.
  EXPECT_EQ(E_OUTOFMEMORY, info.Load(tw::Utf8ToUtf16(path).c_str()));
  EXPECT_EQ(E_INVALIDARG, info.Load(nullptr));
  EXPECT_TRUE(info.GetFileVersion().empty());
  EXPECT_TRUE(info.GetCompanyName().empty());
  // The constructor that takes a path cannot return a result, so a failed load shows only as empty
  // strings.
  EXPECT_TRUE(FileVersionInfo(u"/no/such/file.dll").GetProductVersion().empty());
}

TEST(FileVersionInfoTest, ModuleWithVersionDataGivesItsStrings) {
  WCHAR program[1024] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, program, 1024), 0u);
  FileVersionInfo info;
  ASSERT_EQ(S_OK, info.Load(program));
  EXPECT_EQ(u"Tarnwick", info.GetProductName());
  EXPECT_FALSE(info.GetFileVersion().empty());
  EXPECT_EQ(info.GetFileVersion(), info.GetProductVersion());
  EXPECT_EQ(u"Ombrix Inc.", info.GetCompanyName());
  // Every output may be null, which makes the parser usable as a plain test of the format.
  EXPECT_TRUE(ParsePackedVersion(info.GetFileVersion(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(u"Tarnwick", FileVersionInfo(program).GetProductName());
}

}  // namespace
