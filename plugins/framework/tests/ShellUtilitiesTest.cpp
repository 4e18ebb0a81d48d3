// Files handed to the shell with their quotes, paths as the file system names them, and the
// string conversions of the language tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/ShellUtilities.h"
#include "platform/kernel.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ShellExecuteLog.h"
#include "platform/utf16.h"

namespace {

TEST(ShellUtilities, ShellOpenQuotesTheFileAndTheParametersOnce) {
  tw::testing::ScopedPlatformRoot root;
  // The input has outer blanks and its own quotes; the log must show both trimmed and exactly one
  // pair of quotes, not a doubled pair.
  ShellOpen(u"  \"/no/such/My File.txt\" ", u"");
  // Single quotes around the parameters reach the shell as double quotes: '-a b' arrives as "-a
  // b".
  ShellOpen(u"/no/such/tool", u"'-a b'");
  const auto records = tw::testing::ShellExecuteLog::Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].file, u"\"/no/such/My File.txt\"");
  EXPECT_EQ(records[0].parameters, u"");
  EXPECT_EQ(records[0].show, SW_SHOWNORMAL);
  EXPECT_EQ(records[1].parameters, u"\"-a b\"");
}

TEST(ShellUtilities, PathsAndFiles) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScopedTempDir folder;
  std::filesystem::create_directories(folder.path() + "/Sub Folder");
  std::ofstream(folder.path() + "/Sub Folder/File.TXT") << "x";
  const std::u16string base = tw::Utf8ToUtf16(folder.path());
  // The trailing slash is dropped from an existing path. A path with a missing part gives the
  // empty string, while a bare drive comes back unchanged.
  EXPECT_EQ(ExpandLongPathName(base + u"/Sub Folder/File.TXT/"), base + u"/Sub Folder/File.TXT");
  EXPECT_EQ(ExpandLongPathName(base + u"/missing/File.TXT"), u"");
  EXPECT_EQ(ExpandLongPathName(u"C:"), u"C:");
  EXPECT_TRUE(WideFileExists(base + u"/Sub Folder/File.TXT"));
  EXPECT_FALSE(WideFileExists(base + u"/Sub Folder"));
  EXPECT_EQ(JoinPath(u"C:", u"Temp"), u"C:/Temp");
  EXPECT_EQ(JoinPath(u"base", u""), u"base");
  EXPECT_FALSE(GetTempFolder().empty());
  EXPECT_EQ(GetLongTempFolder(), ExpandLongPathName(GetTempFolder()));

  TTntStringList list;
  list.Strings = {u"caf\u00e9", u"two"};
  const std::u16string file = base + u"/list.txt";
  ASSERT_TRUE(list.SaveToFile(file));
  std::string bytes;
  ASSERT_TRUE(tw::ReadWholeFile(file.c_str(), bytes));
  // Little-endian UTF-16 with a byte order mark, and a line break after each line, the last one
  // too: 2 + 8 + 4 + 6 + 4 = 24 bytes. The length is passed because the literal holds zero bytes,
  // and the literal is split after \xFE because the following c would be read as another hex
  // digit.
  EXPECT_EQ(bytes, std::string("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0\n\0t\0w\0o\0\r\0\n\0", 24));
  TTntStringList read;
  ASSERT_TRUE(read.LoadFromFile(file));
  EXPECT_EQ(read.Strings, list.Strings);
}

TEST(ShellUtilities, TextConversions) {
  // A lone backslash at the end is no escape and stays.
  EXPECT_EQ(ReplaceEscapedNewLine(u"a\\nb\\nc\\"), u"a\r\nb\r\nc\\");
  // Only the \r escape is replaced here, and by the full CR LF pair; the \n escape is left as
  // text.
  EXPECT_EQ(ReplaceEscapedReturn(u"a\\rb\\n"), u"a\r\nb\\n");
  // The number must stand at the start: "12px" gives 12, "px12" gives 0. A lone sign, an empty
  // text and a value too large for an int give 0 as well.
  struct Case {
    const char16_t* text;
    int value;
  } cases[] = {{u"12px", 12}, {u"px12", 0}, {u"-5", -5}, {u"", 0}, {u"42", 42}, {u"-", 0}, {u"99999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(StrToIntPrefix(c.text), c.value) << tw::Utf16ToUtf8(c.text);
  // Positions count from 1, so position 3 of "abcdef" is the c. A start past the end gives an
  // empty text, and PosOf keeps 0 for "not found".
  EXPECT_EQ(CopyFrom(u"abcdef", 3), u"cdef");
  EXPECT_EQ(CopyFrom(u"abc", 9), u"");
  EXPECT_EQ(PosOf(u"abcabc", u"ca"), 3);
  EXPECT_EQ(PosOf(u"abc", u"x"), 0);

  TBitmap bitmap(2, 2);
  FillBitmapBytes(bitmap, 0x7F);
  EXPECT_EQ(bitmap.ScanLine(1)[1], 0x7F7F7F7Fu);
  EXPECT_TRUE(IsDefaultDpi());
}

}  // namespace
