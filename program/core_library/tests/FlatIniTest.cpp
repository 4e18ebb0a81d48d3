#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core_library/FlatIni.h"
#include "core_library/TextFiles.h"
#include "platform/kernel/file.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The map in key order, for comparisons that show what differs.
std::map<std::u16string, std::u16string> Sorted(const IniKeyMap& map) { return {map.begin(), map.end()}; }
using Entries = std::map<std::u16string, std::u16string>;

class FlatIniFiles : public ::testing::Test {
 protected:
  std::u16string Path(const std::string& name) const { return tw::Utf8ToUtf16(dir_.path() + "/" + name); }
  std::string Native(const std::string& name) const { return dir_.path() + "/" + name; }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  tw::testing::ScopedTempDir dir_;
};

TEST(ParseIniText, JoinsSectionAndKeyWithOrWithoutTheLineFeedFlag) {
  const std::u16string text = u"[a]\r\n x = 1 \r\n;c\r\n[b]\r\ny=2";
  for (const bool crlf : {false, true}) {
    IniKeyMap map;
    EXPECT_EQ(ParseIniText(text, map, crlf), S_OK);
    EXPECT_EQ(Sorted(map), (Entries{{u"a-x", u"1"}, {u"b-y", u"2"}}));
  }
}

// A user.ini edited by hand may come back with another editor's line ends, or with a mix: every
// kind ends a line, whichever way the profile's loader asks to read it.
TEST(ParseIniText, EndsLinesAtCrLfLfAndCrAlike) {
  const struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"CR LF", u"[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
      {"LF", u"[a]\nx=1\n[b]\ny=2\n"},
      {"CR", u"[a]\rx=1\r[b]\ry=2\r"},
      {"a line added with LF to a CR LF file", u"[a]\r\nx=1\n[b]\r\ny=2\r\n"},
      {"mixed, blank lines, no end at the end", u"[a]\n\r\nx=1\r\r\n[b]\ry=2"},
  };
  for (const auto& c : cases) {
    for (const bool crlf : {false, true}) {
      IniKeyMap map;
      EXPECT_EQ(ParseIniText(c.text, map, crlf), S_OK) << c.name << ", crlf " << crlf;
      EXPECT_EQ(Sorted(map), (Entries{{u"a-x", u"1"}, {u"b-y", u"2"}})) << c.name << ", crlf " << crlf;
    }
  }
}

TEST(ParseIniText, ReadsKeysBeforeSectionsEscapesAndFirstValues) {
  IniKeyMap map{{u"s-kept", u"old"}};
  EXPECT_EQ(ParseIniText(u"k=v\n[s]\nkept=new\nname%20x=a=b\nd=1\nd=2\n#c\n[ x-y ]\nk=3\n", map, false), S_OK);
  EXPECT_EQ(Sorted(map), (Entries{{u"-k", u"v"},
                                  {u"s-kept", u"old"},
                                  {u"s-name x", u"a=b"},
                                  {u"s-d", u"1"},
                                  {u"x-y-k", u"3"}}));
}

TEST(ParseIniText, SkipsBadLinesAndReadsOn) {
  IniKeyMap map;
  EXPECT_EQ(ParseIniText(u"[a]\nx=1\n=no name\nno equals\n[broken\nlost=1\n[b]\ny=2\n", map, false), E_INVALIDARG);
  // The keys under a broken section line are not filed under the section before it.
  EXPECT_EQ(Sorted(map), (Entries{{u"a-x", u"1"}, {u"b-y", u"2"}}));
}

TEST(ParseIniText, ReadsTheGeneralSectionBackAsKeysWithoutSection) {
  IniKeyMap map;
  EXPECT_EQ(ParseIniText(u"[@General]\r\nm=1\r\na-b=2\r\n", map, true), S_OK);
  // A name with "-" keeps the section, or it would read back as another section's key.
  EXPECT_EQ(Sorted(map), (Entries{{u"m", u"1"}, {u"@General-a-b", u"2"}}));
}

TEST(FormatIniText, WritesEachSectionsKeysAsOneRunInOrder) {
  const struct {
    IniKeyMap map;
    const char16_t* text;
  } cases[] = {
      {{{u"b-y", u"2"}, {u"a-x", u"1"}, {u"z", u"3"}}, u"[@General]\r\nz=3\r\n\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
      // Keys of "@General" that sort around another section's still form one run: a second
      // "[@General]" line would make the section readers refuse the file.
      {{{u"m", u"1"}, {u"n-k", u"2"}, {u"p", u"3"}}, u"[@General]\r\nm=1\r\np=3\r\n\r\n[n]\r\nk=2\r\n"},
      {{{u"-k", u"v"}}, u"k=v\r\n"},
      {{{u"-k", u"v"}, {u"a-x", u"1"}}, u"k=v\r\n\r\n[a]\r\nx=1\r\n"},
      {{{u"!-k", u"v"}, {u"-j", u"w"}}, u"j=w\r\n\r\n[!]\r\nk=v\r\n"},
      {{{u"x-y-k", u"1"}}, u"[x]\r\ny-k=1\r\n"},
      {{{u"s-a b=c", u"-4294967295"}}, u"[s]\r\na%20b%3dc=-4294967295\r\n"},
      // After a "?" the name is left as it is, except what would break its line.
      {{{u"s-a b?c=d e/%", u"1"}}, u"[s]\r\na%20b?c%3dd%20e/%25=1\r\n"},
      // A name beginning with "#" would be read as a comment.
      {{{u"s-#frag", u"1"}}, u"[s]\r\n%23frag=1\r\n"},
      // A section line cannot carry outer blanks or "]": the key splits at a later "-".
      {{{u"a -b-k", u"1"}}, u"[a -b]\r\nk=1\r\n"},
      {{{u"a]-b-k", u"1"}}, u""},
      {{}, u""},
      // Entries without a key name would give a line that no reader takes back.
      {{{u"", u"lost"}, {u"a-", u"lost"}, {u"-", u"lost"}, {u"a-x", u"1"}}, u"[a]\r\nx=1\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatIniText(c.map, u"\r\n"), c.text) << tw::Utf16ToUtf8(c.text);
}

TEST(FlatIni, WrittenTextReadsBackAsTheSameMap) {
  const IniKeyMap map{{u"General-home", u"https://example.com/?q=1"},
                      {u"General-name x", u"\u3042"},
                      {u"m", u"1"},
                      {u"p", u"3"},
                      {u"n-k", u"2"},
                      {u"-top", u"t"},
                      {u"x-y-k", u"4"},
                      {u"n-k2", u""},
                      {u"s-https://example.com/?a=b", u"5"},
                      {u"s-page#100%41 ", u"6"},
                      {u"s-q?line\nx=injected", u"7"},
                      {u"s-#frag", u"8"},
                      {u"#top", u"9"},
                      {u"a -b-k", u"10"},
                      {u"@General-a-b", u"11"},
                      {u"q", u"12"}};
  IniKeyMap read;
  EXPECT_EQ(ParseIniText(FormatIniText(map, u"\r\n"), read, true), S_OK);
  EXPECT_EQ(Sorted(read), Sorted(map));
}

TEST_F(FlatIniFiles, Utf8FileRoundTripsWithoutAMark) {
  const IniKeyMap map{{u"a-x", u"1"}, {u"b-y", u"\u3042"}};
  ASSERT_EQ(SaveIniFile(Path("user.ini").c_str(), map), S_OK);
  EXPECT_EQ(ReadBytes("user.ini"), "[a]\r\nx=1\r\n\r\n[b]\r\ny=\xE3\x81\x82\r\n");
  IniKeyMap read;
  EXPECT_EQ(LoadIniFile(Path("user.ini").c_str(), read, true), S_OK);
  EXPECT_EQ(Sorted(read), Sorted(map));
}

TEST_F(FlatIniFiles, Utf16FileRoundTripsWithItsMarkAndCrLf) {
  const IniKeyMap map{{u"a-x", u"\u3042"}};
  ASSERT_EQ(SaveIniFileUtf16(Path("u16.ini").c_str(), map), S_OK);
  EXPECT_EQ(ReadBytes("u16.ini"), std::string("\xFF\xFE[\0a\0]\0\r\0\n\0x\0=\0\x42\x30\r\0\n\0", 22));
  IniKeyMap read;
  EXPECT_EQ(LoadIniFileUtf16(Path("u16.ini").c_str(), read, true), S_OK);
  EXPECT_EQ(Sorted(read), Sorted(map));
  EXPECT_EQ(SaveIniFileUtf16(nullptr, map), E_INVALIDARG);
  EXPECT_EQ(SaveIniFileUtf16(Path("no/folder.ini").c_str(), map), E_FAIL);
}

TEST_F(FlatIniFiles, LoadingAFileWithBadLinesKeepsEverythingElse) {
  IniKeyMap map;
  EXPECT_EQ(LoadIniFile(tw::Utf8ToUtf16(CORE_LIBRARY_TEST_DATA "/user_with_bad_lines.ini").c_str(), map, true), S_OK);
  EXPECT_EQ(Sorted(map), (Entries{{u"General-home", u"https://example.com/"}, {u"Window-width", u"800"}}));
}

TEST_F(FlatIniFiles, MissingEmptyAndUnreadableFilesLeaveTheMap) {
  const IniKeyMap before{{u"a-x", u"1"}};
  IniKeyMap map = before;
  EXPECT_EQ(LoadIniFile(nullptr, map, true), E_INVALIDARG);
  EXPECT_EQ(LoadIniFile(Path("missing.ini").c_str(), map, true), S_FALSE);
  WriteBytes("empty.ini", "\xEF\xBB\xBF");
  EXPECT_EQ(LoadIniFile(Path("empty.ini").c_str(), map, true), S_FALSE);
  EXPECT_EQ(LoadIniFileUtf16(Path("missing.ini").c_str(), map, true), S_FALSE);

  // A file that is there but cannot be opened is no missing file: its caller must not take
  // the empty map for the user's settings and write it over the file.
  WriteBytes("held.ini", "[a]\r\nx=2\r\n");
  SetTextFileRetryWaitForTesting([](DWORD) {});
  HANDLE holder = CreateFileW(Path("held.ini").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(LoadIniFile(Path("held.ini").c_str(), map, true), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(LoadIniFileUtf16(Path("held.ini").c_str(), map, true), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(LoadIniFileSection(Path("held.ini").c_str(), u"a", map), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  CloseHandle(holder);
  SetTextFileRetryWaitForTesting(nullptr);
  EXPECT_EQ(Sorted(map), Sorted(before));
}

TEST_F(FlatIniFiles, SectionReaderTakesOneSectionExactly) {
  WriteBytes("s.ini", "\xEF\xBB\xBF[Main]\r\nname%20x=1\r\n<hidden=2\r\nkept=new\r\n[main]\r\nother=3\r\n");
  IniKeyMap map{{u"kept", u"old"}};
  EXPECT_EQ(LoadIniFileSection(Path("s.ini").c_str(), u"Main", map), S_OK);
  EXPECT_EQ(Sorted(map), (Entries{{u"name x", u"1"}, {u"kept", u"old"}}));

  IniKeyMap none;
  EXPECT_EQ(LoadIniFileSection(Path("s.ini").c_str(), u"Absent", none), S_OK);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(LoadIniFileSection(Path("missing.ini").c_str(), u"Main", none), S_FALSE);
  EXPECT_EQ(LoadIniFileSection(nullptr, u"Main", none), E_INVALIDARG);
  EXPECT_EQ(LoadIniFileSection(Path("s.ini").c_str(), nullptr, none), E_INVALIDARG);

  WriteBytes("bad.ini", "[Main]\r\nk=1\r\nno equals\r\n");
  EXPECT_EQ(LoadIniFileSection(Path("bad.ini").c_str(), u"Main", none), E_INVALIDARG);
  EXPECT_TRUE(none.empty());
}

TEST(ParseIniTextSections, CollectsTheSectionsThatHaveEntries) {
  IniSectionMap sections;
  EXPECT_EQ(ParseIniTextSections(u"top=0\r\n[a]\r\nk%20x=1\r\nk x=2\r\n[<meta>]\r\nk=1\r\n[b]\r\n<only=1\r\n[c]\r\nj=3\r\n",
                                 sections),
            S_OK);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(Sorted(sections[u"a"]), (Entries{{u"k x", u"1"}}));
  EXPECT_EQ(Sorted(sections[u"c"]), (Entries{{u"j", u"3"}}));

  EXPECT_EQ(ParseIniTextSections(nullptr, sections), E_INVALIDARG);
  EXPECT_EQ(ParseIniTextSections(u"", sections), S_FALSE);
  EXPECT_EQ(ParseIniTextSections(u"[a]\n[a", sections), E_INVALIDARG);
}

}  // namespace
