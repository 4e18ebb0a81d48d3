// Lunascape's favorites over ".ld2" files as Lunascape writes them, in UTF-8 and in the ANSI
// code page (CP932), and where the source finds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DescribeImport.h"
#include "LunascapeFavoriteFile.h"
#include "LunascapeImporter.h"
#include "SourceFiles.h"
#include "platform/codepage.h"
#include "platform/shell.h"
#include "platform/testing/ScopedAnsiCodePage.h"
#include "platform/utf16.h"

namespace importer {
namespace {

namespace fs = std::filesystem;

// The definitions first (a comment among a class's fields takes a place), then the tree: a
// folder with a link and a nested folder, a feed with an RSS 1.0 item, a top-level link.
std::string Favorites(const std::string& declaration, const std::string& folderName) {
  return declaration +
         "\n<d s=\"FavoriteDocument\">\n"
         " <def s=\"LBMRootItemData\"><f k=\"Caption\"/><f k=\"Comment\"/></def>\n"
         " <def s=\"LBMFolderItemData\"><!-- since 4.0 --><f k=\"Caption\"/><f k=\"Comment\"/></def>\n"
         " <def s=\"LBMPageLinkItemData\"><f k=\"Caption\"/><f k=\"LinkURL\"/><f k=\"Comment\"/></def>\n"
         " <def s=\"RSSRootItemData\"><f k=\"Caption\"/><f k=\"SourceURI\"/></def>\n"
         " <def s=\"OtherItemData\"><f k=\"Caption\"/></def>\n"
         " <o k=\"FavoriteItemTree\">\n"
         "  <d s=\"LBMRootItem\">\n"
         "   <d s=\"LBMRootItemData\"><o>Root</o><o>the root</o></d>\n"
         "   <o k=\"TreeItem\">\n"
         "    <d s=\"LBMFolderItem\">\n"
         "     <d s=\"LBMFolderItemData\"><o>skipped</o><o>" + folderName + "</o><o>folder comment</o></d>\n"
         "     <d s=\"LBMPageLinkItem\"><d s=\"LBMPageLinkItemData\"><o>Inner &amp; page</o>"
         "<o>https://inner.example/?a=1&amp;b=2</o><o>page comment</o></d></d>\n"
         "     <d s=\"LBMFolderItem\"><d s=\"LBMFolderItemData\"><o/><o>Nested</o></d></d>\n"
         "     <e s=\"OtherItem\"><o>An element no state expects</o></e>\n"
         "    </d>\n"
         "    <d s=\"RSSRootItem\"><d s=\"RSSRootItemData\"><o>News</o><o>https://news.example/rss</o></d>\n"
         "     <d s=\"RSS10Item\"><d s=\"RSS10ItemData\"><o>An item</o><o>https://news.example/1</o></d></d></d>\n"
         "    <d s=\"LBMPageLinkItem\"><d s=\"LBMPageLinkItemData\"><o>Top</o><o a=\"1\" b=\"2\">two places on</o></d></d>\n"
         "   </o>\n"
         "  </d>\n"
         " </o>\n"
         "</d>\n";
}

std::string Tree(const std::string& folderName) {
  return "folder " + folderName + " // folder comment\n"
         "  bookmark Inner & page <https://inner.example/?a=1&b=2> // page comment\n"
         "  folder Nested\n"
         "bookmark News <https://news.example/rss> feed <https://news.example/rss.feed>\n"
         "bookmark Top <> // two places on\n";
}

std::string Cp932(const std::u16string& text) {
  std::string bytes(text.size() * 2, '\0');
  bytes.resize(std::size_t(WideCharToMultiByte(932, 0, text.c_str(), int(text.size()), bytes.data(), int(bytes.size()), nullptr, nullptr)));
  return bytes;
}

TEST(LunascapeFavorites, ReadsFoldersLinksAndFeedsInFileOrderInEitherEncoding) {
  tw::testing::ScopedAnsiCodePage ansi(932);
  const std::string name = "お気に入り";
  const struct {
    const char* what;
    std::string bytes;
    std::string folder;  // as read
  } cases[] = {
      {"UTF-8 by its declaration", Favorites("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", name), name},
      {"UTF-8 by its byte-order mark", "\xEF\xBB\xBF" + Favorites("<?xml version=\"1.0\"?>", name), name},
      {"CP932", Cp932(tw::Utf8ToUtf16(Favorites("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", name))), name},
      // "utf-8" is not "UTF-8": the bytes go through the ANSI code page.
      {"UTF-8 declared in lower case", Favorites("<?xml version=\"1.0\" encoding=\"utf-8\"?>", "plain"), "plain"},
  };
  for (const auto& c : cases) {
    const BookmarkImport import = ParseLunascapeFavorites(c.bytes);
    EXPECT_EQ(import.result, S_OK) << c.what;
    // The "o" with two attributes takes two places: its text is the comment, not the address.
    EXPECT_EQ(Describe(import), Tree(c.folder)) << c.what;
  }
  // UTF-8 Japanese read as CP932 is not the name.
  const BookmarkImport misread = ParseLunascapeFavorites(Favorites("<?xml version=\"1.0\" encoding=\"utf-8\"?>", name));
  EXPECT_EQ(misread.result, S_OK);
  EXPECT_EQ(Describe(misread).find(name), std::string::npos);
}

TEST(LunascapeFavorites, MalformedOrTooDeepFilesFail) {
  std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  for (int i = 0; i < 10000; ++i) deep += "<d s=\"LBMFolderItem\">";
  for (int i = 0; i < 10000; ++i) deep += "</d>";
  const std::string whole = Favorites("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "F");
  for (const std::string& bytes : {std::string(), std::string("not xml <"), whole.substr(0, whole.size() / 2), deep}) {
    const BookmarkImport import = ParseLunascapeFavorites(bytes);
    EXPECT_EQ(import.result, E_FAIL) << bytes.substr(0, 60);
    EXPECT_TRUE(import.items.empty());
  }
}

TEST(LunascapeImporter, FindsTheNewestLunascapeElseVersionThree) {
  const fs::path base = fs::path(tw::Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_APPDATA))) / "Lunascape";
  LunascapeImporter source;
  EXPECT_FALSE(source.IsAvailable());
  const std::string file = Favorites("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "F");
  Write(base / "Lunascape3 Beta" / "Profile" / "Favorite" / "標準.ld2", file);
  EXPECT_EQ(source.GetSourcePath(), tw::Utf8ToUtf16((base / "Lunascape3 Beta" / "Profile" / "Favorite" / "標準.ld2").string()));
  Write(base / "Lunascape3" / "Profile" / "Favorite" / "default.ld2", file);  // version 3 keeps its own name
  Write(base / "Lunascape3" / "Profile" / "Favorite" / "標準.ld2", file);
  EXPECT_EQ(source.GetSourcePath(), tw::Utf8ToUtf16((base / "Lunascape3" / "Profile" / "Favorite" / "標準.ld2").string()));
  Write(base / "Lunascape100" / "Profile" / "Favorite" / "default.ld2", file);
  Write(base / "Lunascape5" / "Profile" / "Favorite" / "default.ld2", file);
  Write(base / "Lunascape6" / "Profile" / "Favorite" / "default.ld2", file);
  const std::u16string path = source.GetSourcePath();
  EXPECT_EQ(path, tw::Utf8ToUtf16((base / "Lunascape6" / "Profile" / "Favorite" / "default.ld2").string()));
  EXPECT_FALSE(source.CanImportHistory());
  EXPECT_EQ(source.ReadBookmarks(path).result, S_OK);
}

}  // namespace
}  // namespace importer
