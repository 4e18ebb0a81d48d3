// The old Opera's hotlist in the shape Opera 12 writes, and its broken and hostile forms.
#include <gtest/gtest.h>

#include <string>

#include "DescribeImport.h"
#include "NetscapeBookmarkFile.h"
#include "OperaHotlistFile.h"

namespace importer {
namespace {

constexpr const char* kHeader = "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n";

std::string NestedHotlist(int depth) {
  std::string text = kHeader;
  for (int i = 0; i < depth; ++i) text += "#FOLDER\n\tNAME=f\n\n";
  text += "#URL\n\tNAME=deep\n\tURL=http://deep.example/\n\n";
  for (int i = 0; i < depth; ++i) text += "-\n\n";
  return text;
}

TEST(OperaHotlist, ReadsFoldersLinksAndSeparatorsAndLeavesTheTrashOut) {
  const std::string file = std::string("Some preamble\r\n") + kHeader +
                           "#FOLDER\r\n"
                           "\tID=1\r\n"
                           "\tNAME=Opera\r\n"
                           "\tCREATED=1234567890\r\n"
                           "\tDESCRIPTION=Folder note\r\n"
                           "\tEXPANDED=YES\r\n"
                           "\r\n"
                           "#URL\r\n"
                           "\tID=2\r\n"
                           "\tNAME=Opera Software\r\n"
                           "\tURL=http://www.opera.com/?a=1&b=2\r\n"
                           "\tDESCRIPTION=link note  \r\n"
                           "\r\n"
                           "#SEPERATOR\r\n"
                           "\tID=3\r\n"
                           "\r\n"
                           "-\r\n"
                           "\r\n"
                           "#FOLDER\r\n"
                           "\tNAME=Trash\r\n"
                           "\tTRASH FOLDER=YES\r\n"
                           "\r\n"
                           "#FOLDER\r\n"
                           "\tNAME=Thrown folder\r\n"
                           "\r\n"
                           "#URL\r\n"
                           "\tNAME=Thrown away\r\n"
                           "\tURL=http://trash.example/\r\n"
                           "\r\n"
                           "-\r\n"
                           "\r\n"
                           "-\r\n"
                           "\r\n"
                           "#URL\r\n"
                           "\tname=lower-case key\r\n"
                           "\tURL=http://日本.example/\r\n"
                           "\r\n";
  const BookmarkImport import = ParseOperaHotlist(file);
  EXPECT_EQ(import.result, S_OK);
  EXPECT_EQ(Describe(import),
            "folder Opera // Folder note\n"
            "  bookmark Opera Software <http://www.opera.com/?a=1&b=2> // link note  \n"
            "  separator\n"
            "bookmark  <http://日本.example/>\n");
}

TEST(OperaHotlist, FailsWholeOnEveryBrokenShape) {
  const struct {
    const char* what;
    std::string text;
    HRESULT result;
    std::size_t items;
  } cases[] = {
      {"one line", "Opera Hotlist version 2.0\n", kBookmarkFileInvalidData, 0},
      {"the header only", kHeader, S_OK, 0},
      {"another version", "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=4\n", kBookmarkFileNotNetscape, 0},
      {"the header in other letters", "opera hotlist version 2.0\nOptions: encoding = utf8, version=3\n",
       kBookmarkFileNotNetscape, 0},
      {"a folder closed at the very end", std::string(kHeader) + "#FOLDER\n\tNAME=a\n\n#URL\n\tURL=x\n\n-\n", E_FAIL, 0},
      {"folders to the bound", NestedHotlist(kMaxImportDepth), S_OK, 1},
      {"folders past the bound", NestedHotlist(kMaxImportDepth + 1), E_FAIL, 0},
      {"folders ten thousand deep", NestedHotlist(10000), E_FAIL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BookmarkImport import = ParseOperaHotlist(c.text);
    EXPECT_EQ(import.result, c.result);
    EXPECT_EQ(import.items.size(), c.items);
  }
}

}  // namespace
}  // namespace importer
