/*
 * Checks reading and writing of INI files through the private profile calls, and of numbers in
 * win.ini through GetProfileIntW. The fixture gives each test a file in a temporary folder: Put
 * sets its raw bytes, the platform reads or changes it, and Get or Bytes shows the result as a
 * value or as the exact bytes on disk. Comparing bytes is what proves that untouched lines, line
 * ends and encoding survive a write.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The members build on one another and are initialised in the order they are declared, so the
// folder must stay first and the native path before its UTF-16 form.
struct ProfileFixture {
  tw::testing::ScopedTempDir folder;
  std::string nativePath = folder.path() + "/prefs.ini";
  std::u16string path = tw::Utf8ToUtf16(nativePath);

  // Replaces the whole file. Binary mode keeps the line ends as given, and the temporary stream
  // closes at the end of the statement, so the bytes are there for the next call.
  void Put(const std::string& bytes) const { std::ofstream(nativePath, std::ios::binary) << bytes; }
  std::string Bytes() const {
    std::ifstream in(nativePath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* fallback = u"",
                     DWORD size = 256) const {
    // The filler shows up in the result if the call returns a length greater than what it wrote.
    // Cutting by length also keeps the zeros inside name lists.
    std::u16string buffer(size, u'#');
    const DWORD n = GetPrivateProfileStringW(section, key, fallback, buffer.data(), size, path.c_str());
    return buffer.substr(0, n);
  }
};

TEST(KernelProfile, ValuesAreFoundWithoutRegardToCaseOrBlanksAndTheDefaultIsTrimmed) {
  ProfileFixture f;
  f.Put("; kept\r\n[General]\r\nVersion = 6.5.0 \r\nLocale=\"ja\"\n[ Signature ]\nbase=abc\n");
  const struct {
    const char16_t* section;
    const char16_t* key;
    const char16_t* fallback;
    std::u16string expected;
  } cases[] = {
      {u"general", u"VERSION", u"", u"6.5.0"},
      {u"General", u"Locale", u"", u"ja"},
      {u"signature", u"base", u"", u"abc"},
      {u"General", u"Missing", u"fallback  ", u"fallback"},
      {u"Nowhere", u"base", nullptr, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(f.Get(c.section, c.key, c.fallback), c.expected) << tw::Utf16ToUtf8(c.key);
  // With no section the answer is the list of section names, and with no key the list of keys,
  // each name ended by a zero. General and Signature give 8 + 10 = 18 characters; the extra zero
  // that closes the list is not counted.
  EXPECT_EQ(f.Get(nullptr, nullptr), std::u16string(u"General\0Signature\0", 18));
  EXPECT_EQ(f.Get(u"General", nullptr), std::u16string(u"Version\0Locale\0", 15));
}

TEST(KernelProfile, WhatDoesNotFitIsCutAsWindowsCutsIt) {
  ProfileFixture f;
  f.Put("[General]\nVersion=6.5.0\n");
  std::u16string buffer(8, u'#');
  EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Version", u"", buffer.data(), 4, f.path.c_str()), 3u);
  EXPECT_EQ(buffer.substr(0, 4), std::u16string(u"6.5\0", 4));
  buffer.assign(8, u'#');
  // A list needs two closing zeros, so room for 5 leaves 3 characters, while the single value
  // above needs one zero and keeps 3 of 4.
  EXPECT_EQ(GetPrivateProfileStringW(u"General", nullptr, u"", buffer.data(), 5, f.path.c_str()), 3u);
  EXPECT_EQ(buffer.substr(0, 5), std::u16string(u"Ver\0\0", 5));
  buffer.assign(8, u'#');
  // Cleared first, so that an older error cannot pass for the one expected.
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringW(u"General", u"Version", u"", buffer.data(), 8, (f.path + u"x").c_str()), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(KernelProfile, WritesAddReplaceAndRemoveLeavingOtherLinesAlone) {
  ProfileFixture f;
  ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"Version", u"6.4", f.path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Signature", u"base", u"sig", f.path.c_str()));
  // Section and key match in any case. The value is replaced in place and the key keeps its first
  // spelling, Version.
  ASSERT_TRUE(WritePrivateProfileStringW(u"GENERAL", u"version", u"6.5.0", f.path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"Locale", u"1041", f.path.c_str()));
  EXPECT_EQ(f.Bytes(), "[General]\r\nVersion=6.5.0\r\nLocale=1041\r\n[Signature]\r\nbase=sig\r\n");

  f.Put("; note\r\n[General]\r\nVersion=1\r\nOld=x\r\n\r\n[Signature]\r\nbase=sig\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"Old", nullptr, f.path.c_str()));
  // The new key goes after the last entry of its section but before the blank line that separates
  // it from the next. A null value above removes one key; a null key below removes the whole
  // section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"General", u"New", u"y", f.path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Signature", nullptr, nullptr, f.path.c_str()));
  EXPECT_EQ(f.Bytes(), "; note\r\n[General]\r\nVersion=1\r\nNew=y\r\n\r\n");
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"a", u"b", f.path.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(KernelProfile, AUtf16FileStaysUtf16AndTextTheCodePageCannotHoldIsNotLost) {
  ProfileFixture f;
  // A UTF-16 little-endian file: the byte order mark, then [a] and a line end at two bytes a
  // character, 12 bytes in all.
  f.Put(std::string("\xFF\xFE[\0a\0]\0\r\0\n\0", 12));
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"k", u"v", f.path.c_str()));
  EXPECT_EQ(f.Bytes().substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(f.Get(u"a", u"k"), u"v");

  ProfileFixture g;
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"k", u"\u00e9\u4e0a\U0001F600", g.path.c_str()));
  EXPECT_EQ(g.Get(u"a", u"k"), u"\u00e9\u4e0a\U0001F600");
}

}  // namespace

namespace {

TEST(KernelProfile, WinIniNumbersComeFromTheWindowsFolderWithTheirDefaultsWhenMissing) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_EQ(GetProfileIntW(u"windows", u"DragScrollInset", 11), 11u) << "no win.ini";
  WCHAR folder[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(folder, MAX_PATH), 0u);
  CreateDirectoryW(folder, nullptr);
  // Reading skips the blank and stops at the first character that is no digit, so " 20px" gives
  // 20. A key that is present but has no digits gives 0; the default is only for a missing key.
  std::ofstream(tw::Utf16ToUtf8(folder) + "/win.ini") << "[windows]\r\nDragScrollInset= 20px\r\nDragScrollDelay=x\r\n";
  EXPECT_EQ(GetProfileIntW(u"Windows", u"dragscrollinset", 11), 20u);
  EXPECT_EQ(GetProfileIntW(u"windows", u"DragScrollDelay", 50), 0u) << "a value without digits";
  EXPECT_EQ(GetProfileIntW(u"windows", u"DragScrollInterval", 50), 50u);
}

}  // namespace
