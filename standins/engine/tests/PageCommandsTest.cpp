// What the user asks of a page beyond its input, without a process: the text a copy puts on the
// clipboard, the rows of the page's context menu and the download line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Downloads.h"
#include "PageClipboard.h"
#include "PageContextMenu.h"
#include "platform/com/stream.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace engine_standin {
namespace {

// The marker "(not opened)" keeps a failed open apart from a clipboard without Unicode text, which
// gives an empty string. Once the clipboard is open, every path reaches CloseClipboard. The data
// handle stays the clipboard's own, so it is unlocked here but not freed.
std::u16string ClipboardText() {
  if (!OpenClipboard(nullptr)) return u"(not opened)";
  std::u16string text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      // Copies up to the terminating null. This has to come before the unlock, because the pointer
      // holds only while the data is locked.
      text = units;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

TEST(PageClipboard, TheWatchsTextOfACopyOrCutIsAllThatReachesTheClipboard) {
  // Declared before the window, so the window is destroyed first.
  tw::testing::ScopedPlatformRoot root;
  const struct {
    const char* payload;
    std::optional<std::u16string> text;
  } cases[] = {
      {R"({"type":"copy","text":"selected words"})", u"selected words"},
      {R"({"type":"cut","text":"\u65e5\u672c"})", u"日本"},
      {R"({"type":"copy","text":""})", std::nullopt},  // nothing selected: the clipboard stays
      {R"({"type":"paste","text":"x"})", std::nullopt},
      {R"({"type":"copy","text":5})", std::nullopt},
      {R"(["copy","x"])", std::nullopt},
      {"not json", std::nullopt},
  };
  // Compares optionals: an empty selection must give no value at all, which is not equal to an
  // optional holding an empty string.
  for (const auto& c : cases) EXPECT_EQ(ClipboardTextOf(c.payload), c.text) << c.payload;

  tw::testing::TestWindow page({.text = u"Page"});
  ASSERT_TRUE(PutOnClipboard(page, u"first"));
  // The second put has to replace the first, and its text beyond ASCII must come back unchanged.
  ASSERT_TRUE(PutOnClipboard(page, u"second, with 日本語"));
  EXPECT_EQ(ClipboardText(), u"second, with 日本語");
  // ClipboardText opened the clipboard without a window and did not empty it, so the page must
  // still be the owner after the read.
  EXPECT_EQ(GetClipboardOwner(), static_cast<HWND>(page));
}

TEST(PageContextMenu, TheRowsFollowWhatWasClickedAndTheCoreGivesItsOwnTexts) {
  // An array is valid JSON but not an object, and a lone brace is not JSON; both must give no
  // facts.
  EXPECT_FALSE(ContextMenuFactsOf("[]"));
  EXPECT_FALSE(ContextMenuFactsOf("{"));
  // The extra member "x" must not make the parse fail.
  const std::optional<ContextMenuFacts> facts = ContextMenuFactsOf(
      R"({"link":"http://a.example/next","image":"","selection":"some words","selectedLinks":true,"editable":false,"x":3})");
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->link, "http://a.example/next");
  EXPECT_EQ(facts->selection, "some words");
  EXPECT_TRUE(facts->selectedLinks);

  // Texts for the rows the core words itself: kSearchWeb, kOpenSelectedLinks, kOpenInPopup and
  // kSaveAsImage in the lists below.
  engine_protocol::ContextMenuResourceReply core{u"Search", u"Open selected links", u"Open in popup", u"Save as image", u""};
  // Reduces each item to its command and enabled flag, so the lists below check order and greying
  // without depending on labels. The kNone entries stand between groups.
  const auto rows = [](const std::vector<PageMenuItem>& items) {
    std::vector<std::pair<PageCommand, bool>> out;
    for (const PageMenuItem& item : items) out.emplace_back(item.command, item.enabled);
    return out;
  };
  using C = PageCommand;
  // A plain page: history first, copy greyed without a selection, the core's page row last.
  EXPECT_EQ(rows(PageMenuItems({}, {.canGoBack = true}, core)),
            (std::vector<std::pair<C, bool>>{{C::kBack, true}, {C::kForward, false}, {C::kReload, true}, {C::kNone, true},
                                             {C::kCopy, false}, {C::kNone, true}, {C::kSaveAsImage, true}}));
  // A link in a selection, with links selected.
  EXPECT_EQ(rows(PageMenuItems(*facts, {.canGoForward = true}, core)),
            (std::vector<std::pair<C, bool>>{{C::kBack, false}, {C::kForward, true}, {C::kReload, true}, {C::kNone, true},
                                             {C::kCopy, true}, {C::kSearchWeb, true}, {C::kOpenSelectedLinks, true},
                                             {C::kNone, true}, {C::kOpenLinkInNewTab, true}, {C::kCopyLinkAddress, true},
                                             {C::kOpenInPopup, true}, {C::kNone, true}, {C::kSaveAsImage, true}}));
  // A field can be cut from; without the core's texts its rows are left out.
  ContextMenuFacts field;
  field.editable = true;
  // The selection is what enables cut and copy here. It would also call for the search row, but
  // the empty core reply has no text for it, and no kNone is left dangling at the end.
  field.selection = "typed";
  EXPECT_EQ(rows(PageMenuItems(field, {}, {})),
            (std::vector<std::pair<C, bool>>{{C::kBack, false}, {C::kForward, false}, {C::kReload, true}, {C::kNone, true},
                                             {C::kCut, true}, {C::kCopy, true}}));
  // The ampersand marks the access key; the Japanese label carries it in brackets after the word.
  EXPECT_EQ(PageMenuItems({}, {}, core)[0].text, u"&Back");
  EXPECT_EQ(PageMenuItems({}, {.japanese = true}, core)[0].text, u"戻る(&B)");
}

TEST(DownloadLine, SaysHowFarADownloadIsAndWhereItWasSaved) {
  EXPECT_EQ(ReadableSize(512), "512 B");
  // 1536 / 1024 = 1.5. The next case is 5 + 300 / 1024 = 5.29, rounded to one decimal as 5.3.
  EXPECT_EQ(ReadableSize(1536), "1.5 KB");
  EXPECT_EQ(ReadableSize(5 * 1024 * 1024 + 300 * 1024), "5.3 MB");
  tw::testing::ScopedTempDir root;
  const std::string staging = root.path() + "/staging";
  const std::string folder = root.path() + "/Downloads";
  std::filesystem::create_directories(staging);
  std::filesystem::create_directories(folder);
  // Takes the name in advance, so the finished download has to be saved as "notes (1).txt".
  std::ofstream(folder + "/notes.txt") << "already there";
  std::vector<std::pair<std::string, std::u16string>> lines;
  Downloads downloads(staging, folder, [](const std::string&) {});
  // The callback writes to lines by reference; lines is declared before downloads and so outlives
  // it.
  downloads.OnLine([&](const std::string& frame, const std::u16string& line) { lines.emplace_back(frame, line); });
  downloads.Begin("g1", "notes.txt", "F1");
  downloads.Progress("g1", "inProgress", "", 1024, 4096);
  // The staged file is named by the download's id, not its file name. The temporary stream closes
  // at the end of this statement, so the file is complete before the next call reports it.
  std::ofstream(staging + "/g1") << "the notes";
  downloads.Progress("g1", "completed", staging + "/g1", 4096, 4096);
  downloads.Begin("g2", "big.iso", "F2");
  downloads.Progress("g2", "inProgress", "", 2048, 0);  // a size the server did not say
  // The state is spelled "canceled", while the line shown to the user says "cancelled" and drops
  // the folder.
  downloads.Progress("g2", "canceled", "", 2048, 0);
  const std::u16string in = tw::Utf8ToUtf16(folder);
  // Six calls must give exactly six lines in call order, each tagged with the frame passed to
  // Begin, not with the download's id. 1024 of 4096 gives the 25 %; with a total of 0 only the
  // received amount is shown.
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::u16string>>{
                       {"F1", u"notes.txt — 0 B, to " + in},
                       {"F1", u"notes.txt — 1.0 KB of 4.0 KB (25 %), to " + in},
                       {"F1", u"notes (1).txt — saved in " + in},  // the name it was saved under
                       {"F2", u"big.iso — 0 B, to " + in},
                       {"F2", u"big.iso — 2.0 KB, to " + in},
                       {"F2", u"big.iso — cancelled"}}));
  DownloadState saved{"notes.txt", "/home/u/ダウンロード", 9, 9, "completed"};
  EXPECT_EQ(DownloadLineText(saved, true), u"notes.txt — /home/u/ダウンロード に保存しました");
  // The counts stay at 9 of 9, so this shows that the state, not the byte counts, picks the
  // wording.
  saved.state = "inProgress";
  EXPECT_EQ(DownloadLineText(saved, true), u"notes.txt — 9 B / 9 B (100 %)、保存先 /home/u/ダウンロード");
}

}  // namespace
}  // namespace engine_standin
