// The romaji search over Debian's C/Migemo and its fall-back to a plain substring test when the
// library cannot be used, and the wrapper's cache of expressions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "migemo/Migemo.h"
#include "migemo/MigemoSearch.h"
#include "migemo/MigemoSearchPlugin.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// A bare name without a folder, so finding the library is left to the system's loader.
const std::u16string kLibrary = u"libmigemo.so.1";
const std::u16string kDictionary = u"/usr/share/cmigemo/utf-8/migemo-dict";
// Exists to be refused: the fall-back test expects a dictionary in this encoding to switch the
// library off.
const std::u16string kEucJpDictionary = u"/usr/share/cmigemo/euc-jp/migemo-dict";

// The file alone is not enough: the library must also load and accept the dictionary. The file is
// looked for first, so the library is not tried without it.
bool MigemoInstalled() {
  return std::filesystem::exists("/usr/share/cmigemo/utf-8/migemo-dict") && TMigemo(kLibrary, kDictionary, 10).GetEnabled();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and so
// must be expanded in the test's own body. The caller writes the closing semicolon.
#define REQUIRE_MIGEMO()                                                                                     \
  if (!MigemoInstalled())                                                                                    \
  GTEST_SKIP() << "C/Migemo is not installed (libmigemo1 and cmigemo-common, which scripts/setup installs)"

class MigemoSearchTest : public ::testing::Test {
 protected:
  tw::testing::ScopedPlatformRoot root_;
};

TEST_F(MigemoSearchTest, RomajiWordsMatchTheirJapaneseWritingsAndEveryWordIsNeeded) {
  REQUIRE_MIGEMO();
  TMigemoSearch search(kLibrary, kDictionary, true, 10);
  // Needed before the matches: in the fall-back "KENSAKU" would still match, and a failure further
  // down would hide the real cause.
  ASSERT_TRUE(search.UsesMigemo());
  search.SetSearchText(u"kensaku");
  EXPECT_TRUE(search.Match(u"検索のページ"));
  EXPECT_TRUE(search.Match(u"KENSAKU"));
  EXPECT_FALSE(search.Match(u"other page"));

  // Every word must be found, each by its own expression: the second text lacks "page" and the
  // third lacks any writing of "kensaku".
  search.SetSearchText(u"kensaku page");
  EXPECT_TRUE(search.Match(u"検索 page"));
  EXPECT_FALSE(search.Match(u"検索のみ"));
  EXPECT_FALSE(search.Match(u"page only"));

  // An ideographic space splits words as a blank does.
  search.SetSearchText(u"kensaku\u3000kekka");
  // The two words stand side by side here with no blank between them, so each is looked for
  // anywhere in the text.
  EXPECT_TRUE(search.Match(u"検索結果"));
  EXPECT_FALSE(search.Match(u"検索"));

  // An empty search matches nothing, rather than everything.
  search.SetSearchText(u"");
  EXPECT_FALSE(search.Match(u"検索"));
}

// The library is not used for any of these; the words are then plain lower-case substrings.
TEST_F(MigemoSearchTest, WithoutAUsableLibraryTheSearchFallsBackToSubstrings) {
  struct Setup {
    const char* why;
    std::u16string library;
    std::u16string dictionary;
  };
  // Each row spoils a single thing, the library or the dictionary, and keeps the other usable, so
  // the fall-back has one cause at a time.
  const Setup setups[] = {
      {"no library", u"/nonexistent/libmigemo.so.1", kDictionary},
      {"no dictionary", kLibrary, u"/nonexistent/migemo-dict"},
      {"a dictionary that is not UTF-8", kLibrary, kEucJpDictionary},
      {"a library without migemo_is_enable", tw::Utf8ToUtf16(PARTIAL_MIGEMO_PATH), kDictionary},
  };
  for (const Setup& setup : setups) {
    // A real dictionary that is not installed skips its row. The nonexistent one has to go on,
    // since its absence is the case being tested.
    if (!std::filesystem::exists(tw::Utf16ToUtf8(setup.dictionary)) && setup.dictionary != u"/nonexistent/migemo-dict")
      continue;  // the EUC-JP dictionary comes with cmigemo-common too
    TMigemoSearch search(setup.library, setup.dictionary, true, 10);
    EXPECT_FALSE(search.UsesMigemo()) << setup.why;
    search.SetSearchText(u"ABC");
    EXPECT_TRUE(search.Match(u"xxabcxx")) << setup.why;
    EXPECT_FALSE(search.Match(u"ab c")) << setup.why;
    search.SetSearchText(u"kensaku");
    // Romaji no longer finds the Japanese writing, which shows that the plain comparison is really
    // in use.
    EXPECT_FALSE(search.Match(u"検索")) << setup.why;
    search.SetSearchText(u"two words");
    // The words may come in any order and in any case, but both must be there.
    EXPECT_TRUE(search.Match(u"Words of two")) << setup.why;
    EXPECT_FALSE(search.Match(u"two only")) << setup.why;
    // Inside double quotes an ideographic space is part of the word; outside it splits.
    search.SetSearchText(u"\"ab\u3000cd\"");
    // The quoted text is one word with its space inside, so the same two parts in the other order
    // do not match below.
    EXPECT_TRUE(search.Match(u"xab\u3000cdx")) << setup.why;
    EXPECT_FALSE(search.Match(u"cd ab")) << setup.why;
    search.SetSearchText(u"ab\u3000cd");
    EXPECT_TRUE(search.Match(u"cd ab")) << setup.why;
    search.SetSearchText(u"");
    EXPECT_FALSE(search.Match(u"anything")) << setup.why;
  }
}

TEST_F(MigemoSearchTest, TheTwelfthNewQueryDropsTheLeastRecentlyUsedExpression) {
  REQUIRE_MIGEMO();
  // With 10 passed here, eleven queries still fit; the twelfth is the first to push one out.
  TMigemo migemo(kLibrary, kDictionary, 10);
  const char16_t* queries[] = {u"ka", u"ki", u"ku", u"ke", u"ko", u"sa", u"si", u"su", u"se", u"so", u"ta", u"ti"};
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(migemo.GetRegExp(queries[i], false)) << i;
  EXPECT_EQ(migemo.CachedQueries().size(), 11u);
  // The list runs from the least recently used at the front to the most recent at the back.
  EXPECT_EQ(migemo.CachedQueries().front(), u"ka");
  // A cached query is used again and becomes the most recent.
  const ComPtr<IRegExpWrap> again = migemo.GetRegExp(u"ka", false);
  // The same object comes back, not an equal new one. Holding the first pointer keeps its address
  // from being used again, so the comparison is sound.
  EXPECT_EQ(again.Get(), migemo.GetRegExp(u"ka", false).Get());
  ASSERT_TRUE(migemo.GetRegExp(queries[11], false));
  const std::vector<std::u16string> cached = migemo.CachedQueries();
  ASSERT_EQ(cached.size(), 11u);
  // Using "ka" moved it behind "ta", which left "ki" at the front to be dropped when "ti" came.
  // The list now runs ku, ke, ko, sa, si, su, se, so, ta, ka, ti.
  EXPECT_EQ(cached.front(), u"ku");  // "ki" went: "ka" had been used since
  EXPECT_EQ(cached[cached.size() - 2], u"ka");
  EXPECT_EQ(cached.back(), u"ti");
}

TEST_F(MigemoSearchTest, CompoundQueriesExpandOnlyTheLiteralRuns) {
  REQUIRE_MIGEMO();
  TMigemo migemo(kLibrary, kDictionary, 10);
  // The flag makes this a compound query: "kensaku" is expanded to its Japanese writings while
  // "[0-9]+" stays a regular expression, so a text without digits fails below.
  const ComPtr<IRegExpWrap> regExp = migemo.GetRegExp(u"kensaku[0-9]+", true);
  ASSERT_TRUE(regExp);
  EXPECT_TRUE(regExp->IsMatch(u"検索42"));
  EXPECT_FALSE(regExp->IsMatch(u"検索"));
}

TEST(MigemoInt2CharUtf8, SyntaxCharactersAreEscapedAndCodePointsEncoded) {
  struct Row {
    unsigned int codePoint;
    std::string bytes;
  };
  // A syntax character takes two bytes because of its backslash. 0xE9 splits into the bits 00011
  // and 101001, giving C3 A9. The last row needs the old six-byte form, beyond what Unicode uses.
  const Row rows[] = {{'a', "a"}, {'*', "\\*"}, {'\\', "\\\\"}, {0xE9, "\xC3\xA9"}, {0x691C, "\xE6\xA4\x9C"},
                      {0x1F600, "\xF0\x9F\x98\x80"}, {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"}};
  for (const Row& row : rows) {
    unsigned char buffer[8] = {};
    // With a null buffer the function only tells the length, which must equal what it writes into
    // a real buffer.
    EXPECT_EQ(Int2CharUtf8(row.codePoint, nullptr), int(row.bytes.size())) << row.codePoint;
    ASSERT_EQ(Int2CharUtf8(row.codePoint, buffer), int(row.bytes.size())) << row.codePoint;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), row.bytes.size()), row.bytes) << row.codePoint;
  }
}

TEST(MigemoPaths, ACmigemoFolderBesideTheModuleComesFirst) {
  tw::testing::ScopedPlatformRoot root;
  const std::u16string folder = tw::Utf8ToUtf16(root.path()) + u"/module/";
  // Neither file exists beside the module yet, so both paths fall back to the system's.
  EXPECT_EQ(MigemoLibraryPath(folder), u"libmigemo.so.1");
  EXPECT_EQ(MigemoDictionaryPath(folder, 1041), kDictionary);
  std::filesystem::create_directories(root.path() + "/module/cmigemo/dict/1041");
  // Empty files are enough, because the paths are chosen by whether a file exists and not by what
  // it holds.
  std::ofstream(root.path() + "/module/cmigemo/libmigemo.so.1") << "";
  std::ofstream(root.path() + "/module/cmigemo/dict/1041/migemo-dict-default") << "";
  EXPECT_EQ(MigemoLibraryPath(folder), folder + u"cmigemo/libmigemo.so.1");
  EXPECT_EQ(MigemoDictionaryPath(folder, 1041), folder + u"cmigemo/dict/1041/migemo-dict-default");
  // The number names the folder under "dict". There is none for 1033, so the system's dictionary
  // is used even though the library beside the module is there: the two are chosen separately.
  EXPECT_EQ(MigemoDictionaryPath(folder, 1033), kDictionary);
}

}  // namespace
