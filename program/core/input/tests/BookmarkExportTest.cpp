// The bookmark store as a Netscape bookmark file: its exact lines, the folders that are and are
// not written, separators, and names and addresses that hold HTML's special characters.
#include <gtest/gtest.h>

#include <filesystem>

#include "ActionTestSupport.h"
#include "BookmarkExport.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using action_testing::FakeBookmarkStore;

constexpr char16_t kRoot[] = u"{00000000-0000-0000-1000-000000000001}";
constexpr char16_t kUnsorted[] = u"{00000000-0000-0000-1000-000000000003}";

const std::u16string kHead =
    u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    u"<!-- This is an automatically generated file.\r\n"
    u"     It will be read and overwritten.\r\n"
    u"     DO NOT EDIT! -->\r\n"
    u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    u"<TITLE>Bookmarks</TITLE>\r\n"
    u"<H1>Bookmarks</H1>\r\n"
    u"<DL><p>\r\n";
const std::u16string kTail = u"</DL><p>\r\n";

FakeBookmarkStore::Item Folder(std::u16string name, LONGLONG added, std::vector<std::u16string> children) {
  FakeBookmarkStore::Item item;
  item.type = 2;
  item.texts[u"_displayname"] = std::move(name);
  item.numbers[u"addtime"] = added;
  item.children = std::move(children);
  return item;
}

FakeBookmarkStore::Item Bookmark(std::u16string name, std::u16string uri, LONGLONG added, LONGLONG changed) {
  FakeBookmarkStore::Item item;
  item.texts[u"name"] = std::move(name);
  item.texts[u"uri"] = std::move(uri);
  item.numbers[u"addtime"] = added;
  item.numbers[u"lastupdatetime"] = changed;
  return item;
}

TEST(BookmarkExport, AnEmptyStoreGivesTheHeadAndTheTailOnly) {
  FakeBookmarkStore store;
  store.items[kRoot] = Folder(u"", 0, {});
  EXPECT_EQ(input::ComposeBookmarkHtml(&store), kHead + kTail);
}

TEST(BookmarkExport, FoldersBookmarksAndSeparatorsAreWrittenWithTheirTextsEscaped) {
  FakeBookmarkStore store;
  store.items[kRoot] = Folder(u"", 0, {u"f", u"empty", kUnsorted, u"dash", u"dashblank", u"label", u"odd"});
  store.items[u"f"] = Folder(u"R&D <\"2\">\r\nnotes", 11, {u"b"});
  store.items[u"b"] = Bookmark(u"Tom & \"Jerry\" <b>", u"http://a.example/?a=1&b=\"x\"\r\n", 12, -13);
  store.items[u"empty"] = Folder(u"Empty", 14, {});
  store.items[kUnsorted] = Folder(u"Unsorted", 15, {});
  store.items[u"dash"] = Bookmark(u"-", u"http://ignored.example/", 1, 1);
  store.items[u"dashblank"] = Bookmark(u"- ", u"http://d.example/", 2, 3);
  store.items[u"label"] = Folder(u"Label", 1, {});
  store.items[u"label"].type = 3;
  EXPECT_EQ(input::ComposeBookmarkHtml(&store),
            kHead +
                u"    <DT><H3 FOLDED ADD_DATE=\"11\">R&amp;D &lt;&quot;2&quot;&gt;  notes</H3>\r\n"
                u"    <DL><p>\r\n"
                u"        <DT><A HREF=\"http://a.example/?a=1&b=%22x%22%0D%0A\" ADD_DATE=\"12\" LAST_MODIFIED=\"-13\" >"
                u"Tom &amp; &quot;Jerry&quot; &lt;b&gt;</A>\r\n"
                u"    </DL><p>\r\n"
                u"    <DT><H3 FOLDED ADD_DATE=\"14\">Empty</H3>\r\n"
                u"    <DL><p>\r\n"
                u"    </DL><p>\r\n"
                u"    <HR>\r\n"
                u"    <DT><A HREF=\"http://d.example/\" ADD_DATE=\"2\" LAST_MODIFIED=\"3\" >- </A>\r\n" +
                kTail);
}

TEST(BookmarkExport, TheFileIsWrittenAsUtf8AndReplacedByASecondExport) {
  tw::testing::ScopedPlatformRoot root;
  action_testing::ActionModel actions;
  FakeBookmarkStore store;
  store.items[kRoot] = Folder(u"", 0, {u"b"});
  store.items[u"b"] = Bookmark(u"\u65E5\u672C", u"http://a.example/", 1, 2);
  EXPECT_EQ(input::ExportBookmarksAsHtml(u"", false), E_FAIL) << "no store";
  actions.model.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
  const std::filesystem::path folder = std::filesystem::path(root.path()) / "export";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(input::ExportBookmarksAsHtml(u"", false), E_ABORT) << "no folder";
  ASSERT_EQ(input::ExportBookmarksAsHtml(tw::Utf8ToUtf16(folder.string()), false), S_OK);
  ASSERT_EQ(input::ExportBookmarksAsHtml(tw::Utf8ToUtf16(folder.string()), false), S_OK);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".html");
  const std::string bytes = tab_testing::ReadFileText(files[0]);
  EXPECT_EQ(bytes.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n", 0), 0u) << "no byte-order mark";
  EXPECT_NE(bytes.find(">\xE6\x97\xA5\xE6\x9C\xAC</A>\r\n"), std::string::npos);
  actions.model.plugins.Remove("BookmarkManagerV3");
}

}  // namespace
