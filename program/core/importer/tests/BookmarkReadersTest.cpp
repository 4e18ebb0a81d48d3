// The bookmark readers over exports and profile files in the shapes today's browsers write, and
// over broken and hostile ones, which must fail whole so that the import stores nothing of them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ChromeBookmarkFile.h"
#include "DescribeImport.h"
#include "NetscapeBookmarkFile.h"
#include "platform/codepage.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/utf16.h"

namespace importer {
namespace {

constexpr std::u16string_view kBarName = u"ブックマークバー";

std::string DataPath(const char* name) { return std::string(IMPORTER_TEST_DATA) + "/" + name; }

struct FileCase {
  const char* name;
  bool html;
  HRESULT result;
  const char* tree;
};

class BookmarkFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(BookmarkFiles, ReadEveryItemInOrderAndFindTheBar) {
  const FileCase& c = GetParam();
  const std::u16string path = tw::Utf8ToUtf16(DataPath(c.name));
  const BookmarkImport import = c.html ? ReadNetscapeBookmarkFile(path, kBarName) : ReadChromeBookmarksFile(path);
  EXPECT_EQ(import.result, c.result);
  EXPECT_EQ(Describe(import), c.tree);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, BookmarkFiles,
    ::testing::Values(
        // The item after each "<HR>" shares its line; the toolbar is the marked heading; an address
        // is HTML text ("&amp;" is "&").
        FileCase{"firefox-export.html", true, S_OK,
                 "bookmark Mozilla <https://www.mozilla.org/>\n"
                 "separator\n"
                 "folder Mozilla Firefox\n"
                 "  bookmark Get Help <https://support.mozilla.org/>\n"
                 "folder Bookmarks Toolbar\n"
                 "  bookmark Tom & Jerry <3> <https://a.example/?x=1&y=2> // A \"quoted\" note\n"
                 "  separator\n"
                 "  folder Nested\n"
                 "    bookmark Inside <https://n.example/>\n"
                 "  bookmark After <https://after.example/>\n"
                 "folder Other Bookmarks\n"
                 "  bookmark 日本語のページ <https://b.example/>\n"
                 "bar 3\n"},
        // The marker wins over a folder that merely has the bar's name.
        FileCase{"chromium-export.html", true, S_OK,
                 "folder ブックマークバー\n"
                 "folder Bookmarks bar\n"
                 "  bookmark Example > Home <https://www.example.com/>\n"
                 "  folder Work\n"
                 "    bookmark Work site <https://work.example/>\n"
                 "bookmark Other bookmark <https://other.example/>\n"
                 "bar 1\n"},
        // Other bookmarks end the bar as a folder; the synced root, stray values and unknown
        // kinds are dropped.
        FileCase{"Bookmarks", false, S_OK,
                 "folder Bookmarks bar\n"
                 "  bookmark Debian <https://www.debian.org/>\n"
                 "  folder Folder\n"
                 "    bookmark 日本語 <https://ja.example/?q=a&b>\n"
                 "    bookmark No address <>\n"
                 "  folder Other bookmarks\n"
                 "    bookmark Elsewhere <https://elsewhere.example/>\n"
                 "bar 0\n"},
        FileCase{"Bookmarks-truncated", false, E_FAIL, ""},
        FileCase{"missing.html", true, E_FAIL, ""},
        FileCase{"missing-Bookmarks", false, E_FAIL, ""}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

constexpr const char* kHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";

std::string NestedHtml(int depth) {
  std::string text = kHead;
  for (int i = 0; i < depth; ++i) text += "<DT><H3>f</H3>\n<DL><p>\n";
  text += "<DT><A HREF=\"https://deep.example/\">deep</A>\n";
  for (int i = 0; i < depth; ++i) text += "</DL><p>\n";
  return text + "</DL><p>\n";
}

struct TextCase {
  const char* what;
  std::string text;
  HRESULT result;
  const char* tree;
};

class NetscapeTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(NetscapeTexts, ReadOrFailWhole) {
  const BookmarkImport import = ParseNetscapeFile(GetParam().text, kBarName);
  EXPECT_EQ(import.result, GetParam().result);
  EXPECT_EQ(Describe(import), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NetscapeTexts,
    ::testing::Values(
        TextCase{"OneLine", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n", kBookmarkFileInvalidData, ""},
        TextCase{"DoctypeWithTrailingBlank", "<!DOCTYPE NETSCAPE-Bookmark-file-1> \n<DL><p>\n", kBookmarkFileNotNetscape, ""},
        TextCase{"LowerCaseDoctype", "<!doctype netscape-bookmark-file-1>\n<DL><p>\n", kBookmarkFileNotNetscape, ""},
        TextCase{"NoList", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>x</TITLE>\n", kBookmarkFileInvalidData, ""},
        // "</DL>" without "<p>" never closes the folder: nothing of the file is kept.
        TextCase{"FolderNeverClosed", std::string(kHead) + "<DT><H3>A</H3>\n<DL><p>\n<DT><A HREF=\"https://a/\">a</A>\n</DL>\n",
                 E_FAIL, ""},
        // Lower-case tags are not the exporters' shape and are skipped; CR LF and indents do not
        // matter; a heading's comment line is skipped with its list; a feed's address is kept
        // beside the page's.
        TextCase{"LinesOfEveryShape",
                 std::string(kHead) +
                     "  <dt><a href=\"https://lower/\">lower</a>\r\n"
                     "\t<DT><H3 ADD_DATE=\"1\">Feeds</H3>\r\n"
                     "<DD>folder note\r\n"
                     "<DT><A HREF=\"https://site/\" FEEDURL=\"https://site/feed.xml\" ADD_DATE=\"1\">Site</A>\r\n"
                     "</DL><p>\r\n"
                     "<DT><A HREF=\"https://last/\">last</A>\r\n"
                     "</DL>",
                 S_OK,
                 "folder Feeds\n"
                 "  bookmark Site <https://site/> feed <https://site/feed.xml>\n"
                 "bookmark last <https://last/>\n"},
        // Cut short after a whole folder: every line is well formed, but the top list never ends.
        TextCase{"CutShort", std::string(kHead) + "<DT><H3>A</H3>\n<DL><p>\n<DT><A HREF=\"https://a/\">a</A>\n</DL><p>\n",
                 E_FAIL, ""},
        TextCase{"NestedPastTheBound", NestedHtml(kMaxImportDepth + 1), E_FAIL, ""},
        TextCase{"NestedTenThousandDeep", NestedHtml(10000), E_FAIL, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(NetscapeBookmarkFile, NestingToTheBoundKeepsTheInnermostLink) {
  const BookmarkImport kept = ParseNetscapeFile(NestedHtml(kMaxImportDepth), kBarName);
  ASSERT_EQ(kept.result, S_OK);
  int depth = 0;
  const std::vector<ImportedItem>* level = &kept.items;
  while (!level->empty() && level->front().type == ImportedItem::Type::kFolder) {
    level = &level->front().children;
    ++depth;
  }
  EXPECT_EQ(depth, kMaxImportDepth);
  ASSERT_EQ(level->size(), 1u);
  EXPECT_EQ(level->front().record.address, u"https://deep.example/");
}

// This product's own export writes no toolbar marker and no charset: its bar is found by name and
// its text is read in the system code page unless a META line names UTF-8 exactly.
TEST(NetscapeBookmarkFile, OwnExportInTheSystemCodePageFindsTheBarByName) {
  tw::testing::ScopedAnsiCodePage cp932(932);
  const std::string file = std::string(kHead) + tw::WideToAnsi(u"<DT><H3>ブックマークバー</H3>\n<DL><p>\n"
                                                              u"<DT><A HREF=\"https://jp/\">日本</A>\n</DL><p>\n</DL><p>\n");
  const BookmarkImport import = ParseNetscapeFile(file, kBarName);
  EXPECT_EQ(import.result, S_OK);
  EXPECT_EQ(Describe(import), "folder ブックマークバー\n  bookmark 日本 <https://jp/>\nbar 0\n");

  const std::string lowerCaseCharset =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n<DL><p>\n"
      "<DT><A HREF=\"https://jp/\">日本</A>\n</DL>\n";
  const BookmarkImport ansi = ParseNetscapeFile(lowerCaseCharset, kBarName);
  ASSERT_EQ(ansi.items.size(), 1u);
  EXPECT_EQ(ansi.items[0].record.name, tw::AnsiToWide("日本"));
  EXPECT_NE(ansi.items[0].record.name, u"日本");
}

std::u16string NestedChrome(int folders) {
  std::u16string text = u"{\"roots\":{\"bookmark_bar\":{\"type\":\"folder\",\"name\":\"Bar\",\"children\":[";
  for (int i = 0; i < folders; ++i) text += u"{\"type\":\"folder\",\"name\":\"f\",\"children\":[";
  for (int i = 0; i < folders; ++i) text += u"]}";
  return text + u"]}}}";
}

TEST(ChromeBookmarkFile, FailsWholeOnEveryBrokenShape) {
  const struct {
    const char* what;
    std::u16string text;
    HRESULT result;
  } cases[] = {
      {"not JSON", u"<html>", E_FAIL},
      {"an array", u"[]", E_FAIL},
      {"text after the document", u"{\"roots\":{\"bookmark_bar\":{\"type\":\"folder\",\"children\":[]}}} x", E_FAIL},
      {"no roots", u"{\"version\":1}", E_FAIL},
      {"a bar that is no folder", u"{\"roots\":{\"bookmark_bar\":{\"type\":\"url\",\"children\":[]}}}", E_FAIL},
      {"a bar without children", u"{\"roots\":{\"bookmark_bar\":{\"type\":\"folder\"}}}", E_FAIL},
      {"an empty bar", u"\uFEFF{\"roots\":{\"bookmark_bar\":{\"type\":\"folder\",\"children\":[]}}}", S_OK},
      // The bar is the first level: its folders may nest one level less.
      {"folders to the bound", NestedChrome(kMaxImportDepth - 1), S_OK},
      {"folders past the bound", NestedChrome(kMaxImportDepth), E_FAIL},
      {"folders ten thousand deep", NestedChrome(10000), E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BookmarkImport import = ParseChromeBookmarks(c.text);
    EXPECT_EQ(import.result, c.result);
    EXPECT_EQ(import.items.size(), c.result == S_OK ? 1u : 0u);
  }
}

}  // namespace
}  // namespace importer
