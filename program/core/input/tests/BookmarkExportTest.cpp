// The bookmark store as a Netscape bookmark file: its exact lines, the folders that are and are
// not written, separators, and names and addresses that hold HTML's special characters.
#include <gtest/gtest.h>

#include <filesystem>

#include "ActionTestSupport.h"
#include "BookmarkExport.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"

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

// The user picks the documents folder in the folder dialog (one key down from the first folder,
// then Enter); the file lands there and the completion box follows. Escape writes nothing.
TEST(BookmarkExport, TheInteractiveExportAsksForTheFolderAndConfirmsTheWrite) {
  tw::testing::ScopedPlatformRoot root;
  action_testing::ActionModel actions;
  FakeBookmarkStore store;
  store.items[kRoot] = Folder(u"", 0, {u"b"});
  store.items[u"b"] = Bookmark(u"Example", u"http://a.example/", 1, 2);
  actions.model.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
  const std::filesystem::path documents(tw::Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_PERSONAL)));
  const HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_IBEAM));

  tw::testing::ScriptedBoxes boxes;
  std::u16string description;
  HCURSOR duringDialog = nullptr;
  boxes.Do([&](const tw::ModalBoxInfo& shown) {
    duringDialog = GetCursor();
    WCHAR text[256] = {};
    GetWindowTextW(FindWindowExW(shown.box, nullptr, u"Static", nullptr), text, 256);
    description = text;
    tw::testing::PressKey(VK_DOWN);
    tw::testing::PressKey(VK_RETURN);
  });
  boxes.Do([&](const tw::ModalBoxInfo& shown) {
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT)) << "the export is still running";
    // The box's one button, as a click presses it.
    PostMessageW(shown.box, WM_COMMAND, MAKEWPARAM(shown.defaultButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(shown.box, shown.defaultButton)));
  });
  ASSERT_EQ(input::ExportBookmarksAsHtml(u"", true), S_OK);
  const std::vector<tw::ModalBoxInfo> shown = boxes.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].isDialog);
  EXPECT_EQ(description, u"ブックマークを HTML 形式でエクスポートします。\nラベル情報はエクスポートできません。");
  EXPECT_EQ(duringDialog, LoadCursorW(nullptr, IDC_IBEAM)) << "no wait cursor while the user chooses";
  EXPECT_EQ(shown[1].text, u"ブックマークのエクスポートが完了しました。");
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(documents)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".html");
  EXPECT_NE(tab_testing::ReadFileText(files[0]).find(">Example</A>\r\n"), std::string::npos);

  std::filesystem::remove(files[0]);
  boxes.Do([](const tw::ModalBoxInfo&) { tw::testing::PressKey(VK_ESCAPE); });
  EXPECT_EQ(input::ExportBookmarksAsHtml(u"", true), E_ABORT);
  EXPECT_EQ(boxes.shown().size(), 3u) << "no completion box after a cancel";
  EXPECT_TRUE(std::filesystem::is_empty(documents));
  SetCursor(before);
  actions.model.plugins.Remove("BookmarkManagerV3");
}

}  // namespace
