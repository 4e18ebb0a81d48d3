// The Bookmark Editor of the real tarnwick on an X server, opened as a user opens it: the title
// menu's button, its "ブックマーク" folder, "ブックマークの整理(&E)". Its window shows the folder
// tree and the chosen folder's rows; a title renamed in place (F2, typing, Enter) and the window
// closed with Alt+F4 leave the bookmark file holding the new title beside the untouched one; a
// row deleted after the question comes back with Ctrl+Z, and deleted again it is gone from the
// file; typing in the search box lists the bookmark found under a results node, and Enter on its
// row opens the page in a new tab in front. A row dragged within the list before another keeps
// that order in the file, and Alt+Left goes back to the folder shown before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::kCaptionMiddle;
using host_testing::kTitleMenuButtonX;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x30A050;
// The chosen row's colour in the list, while the list has the keyboard: between the skin's
// chosen background and its chosen one under the pointer, near enough to both.
constexpr std::uint32_t kHighlight = 0xD1E6FB;
constexpr std::uint32_t kMenuColour = 0xF0F0F0;
// The title menu's "ブックマーク" folder below the main window's top, and its submenu's second
// entry ("ブックマークの整理(&E)") to the right of it and a row lower.
constexpr int kBookmarkFolderRow = 95;
constexpr int kSubmenuOffsetX = 150, kOrganiseBelowFolder = 19;
// Places in the editor's window, from its top left: the tree's fourth row ("Work", after the
// root, the bookmark bar and the unclassified folder) and the list's first and second rows.
constexpr POINT kWorkInTree{53, 129};
constexpr POINT kRootInTree{53, 66};
constexpr POINT kFirstRow{241, 85}, kSecondRow{241, 107}, kThirdRow{241, 129};
// The tree's fifth row, where the results node comes after "Work", and the search box at the tool
// bar's right, from the window's top right.
constexpr POINT kResultsInTree{53, 150};
constexpr POINT kSearchBoxFromRight{-94, 40};
constexpr int kRowHalfHeight = 6;

constexpr char kEditorCaption[] = "^ブックマークの整理$";

constexpr char kWorkId[] = "{10000000-0000-0000-0000-000000000001}";
constexpr char kArchiveId[] = "{10000000-0000-0000-0000-000000000004}";

// The root folder holds "Work" with "alpha" (the test's page) and "beta", and with `archive` an
// empty folder "Archive" after it.
std::string Bookmarks(const std::string& alpha, bool archive = false) {
  return std::string(R"({"META":{},"Items":{
"{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"","permanent":1},
"{10000000-0000-0000-0000-000000000001}":{"type":"folder","name":"Work"},
"{10000000-0000-0000-0000-000000000002}":{"type":"item","name":"alpha","uri":")") +
         alpha + R"("},
"{10000000-0000-0000-0000-000000000003}":{"type":"item","name":"beta","uri":"http://127.0.0.1:9/beta"})" +
         (archive ? R"(,"{10000000-0000-0000-0000-000000000004}":{"type":"folder","name":"Archive"})" : "") + R"(},
"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{10000000-0000-0000-0000-000000000001}":[
"{10000000-0000-0000-0000-000000000002}","{10000000-0000-0000-0000-000000000003}"]})" +
         (archive ? R"(,"{10000000-0000-0000-0000-000000000004}")" : "") + "]}}";
}

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

POINT At(const RECT& editor, POINT offset) { return POINT{editor.left + offset.x, editor.top + offset.y}; }

// The share of the list row's band drawn in the chosen row's colour.
double ChosenShare(const XvfbBrowser& browser, const RECT& editor, POINT row) {
  const auto shot = browser.Capture();
  if (!shot) return 0;
  const POINT at = At(editor, row);
  return host_testing::ShareNear(*shot, RECT{at.x - 20, at.y - kRowHalfHeight + 2, at.x + 60, at.y + kRowHalfHeight - 2},
                                 kHighlight, 8);
}

// The dark pixels of a row of the list (the first unless told), where its title and address are
// written.
int InkOfFirstRow(const XvfbBrowser& browser, const RECT& editor, POINT row = kFirstRow) {
  const auto shot = browser.Capture();
  if (!shot) return 0;
  const POINT at = At(editor, row);
  int dark = 0;
  for (LONG y = at.y - kRowHalfHeight; y < at.y + kRowHalfHeight; ++y)
    for (LONG x = at.x - 20; x < editor.right - 10; ++x) {
      const std::uint32_t pixel = shot->At(int(x), int(y));
      if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60) ++dark;
    }
  return dark;
}

class BookmarkEditorOnXvfb : public ::testing::Test {
 protected:
  // Installs, puts the bookmarks in place and starts on the test's page.
  std::string Start(bool archive = false) {
    browser.pages().AddPage("/alpha", host_testing::ColouredPage("Alpha page", kPageColour));
    browser.pages().AddPage("/start", host_testing::ColouredPage("Start page", 0xC0C0E0));
    if (std::string failed = browser.Install(); !failed.empty()) return failed;
    if (!browser.SetUserSetting("BookmarkPanelSetting", "ActivateNewWindow", "true")) return "no setting";
    const fs::path client = browser.UserSettings().parent_path() / "client";
    fs::create_directories(client);
    std::ofstream(client / "favorite3.json", std::ios::binary) << Bookmarks(browser.pages().Url("/alpha"), archive);
    if (std::string failed = browser.Start({browser.pages().Url("/start")}); !failed.empty()) return failed;
    if (!browser.WaitForTitle([](const std::string& now) { return now.find("Start page") != std::string::npos; }))
      return "the page did not load: " + browser.errors();
    return "";
  }

  // The title menu's button, its bookmark folder, then the organiser's entry, each waited for as
  // a user waits for it; the editor's window once it shows with its rows painted.
  std::optional<RECT> OpenEditor() {
    const std::optional<RECT> window = browser.WindowRectangle();
    if (!window || !browser.FocusMainWindow()) return std::nullopt;
    const POINT button{window->left + kTitleMenuButtonX, window->top + kCaptionMiddle};
    if (!browser.Click(button)) return std::nullopt;
    std::optional<RECT> menu, before;
    if (!host_testing::WaitUntilSeen([&] {
          before = menu;
          menu = browser.ShownWindowNamed("^(新しいタブ|New tab)\n");
          return menu && before && menu->left == before->left && menu->top == before->top && menu->bottom == before->bottom;
        }))
      return std::nullopt;
    const POINT folder{button.x + 40, window->top + kBookmarkFolderRow};
    if (!browser.Click(folder)) return std::nullopt;
    if (!host_testing::WaitUntilSeen([&] { return browser.ShownWindowNamed("ブックマークの整理\\(").has_value(); }))
      return std::nullopt;
    if (!browser.MoveTo(POINT{folder.x + kSubmenuOffsetX, folder.y + kOrganiseBelowFolder}) ||
        !browser.Xdotool({"click", "1"}))
      return std::nullopt;
    std::optional<RECT> editor;
    if (!host_testing::WaitUntilSeen([&] {
          editor = browser.ShownWindowNamed(kEditorCaption);
          return editor && InkOfFirstRow(browser, *editor) > 30;
        }))
      return std::nullopt;
    return editor;
  }

  // A click on "Work" in the tree, then on a row of its contents, which the list shows chosen.
  bool ChooseInWork(const RECT& editor, POINT row) {
    if (!browser.Click(At(editor, kWorkInTree))) return false;
    if (!host_testing::WaitUntilSeen([&] { return InkOfFirstRow(browser, editor) > 30; })) return false;
    if (!browser.Click(At(editor, row))) return false;
    return host_testing::WaitUntilSeen([&] { return ChosenShare(browser, editor, row) > 0.3; });
  }

  // Delete, and はい to the question.
  bool DeleteChosen() {
    if (!browser.Keys({"Delete"})) return false;
    if (!host_testing::WaitUntilSeen([&] { return browser.ShownWindowNamed("^確認$").has_value(); })) return false;
    return browser.Keys({"Return"}) &&
           host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed("^確認$").has_value(); });
  }

  // The tree's row at `from` pressed and carried to `to`, where the button is let go.
  bool DragInTree(const RECT& editor, POINT from, POINT to) {
    const POINT start = At(editor, from), end = At(editor, to);
    return browser.MoveTo(start) && browser.Xdotool({"mousedown", "1"}) && browser.MoveTo(POINT{start.x + 12, start.y}) &&
           browser.MoveTo(POINT{(start.x + end.x) / 2, (start.y + end.y) / 2}) && browser.MoveTo(end) &&
           browser.Xdotool({"mouseup", "1"});
  }

  bool CloseEditor() {
    return browser.Keys({"alt+F4"}) &&
           host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kEditorCaption).has_value(); });
  }

  std::string Saved() {
    return host_testing::FileContents(browser.UserSettings().parent_path() / "client" / "favorite3.json");
  }

  XvfbBrowser browser;
};

TEST_F(BookmarkEditorOnXvfb, ATitleRenamedInPlaceIsInTheBookmarkFileAfterTheEditorCloses) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(Start(), "");
  const std::optional<RECT> editor = OpenEditor();
  Shot(browser, "bookmark-editor-open.png");
  ASSERT_TRUE(editor) << "no editor window with its rows";
  ASSERT_TRUE(ChooseInWork(*editor, kFirstRow)) << "the row of alpha is not chosen";
  ASSERT_TRUE(browser.Keys({"F2"}));
  ASSERT_TRUE(browser.Type("Renamed"));
  ASSERT_TRUE(browser.Keys({"Return"}));
  Shot(browser, "bookmark-editor-renamed.png");
  ASSERT_TRUE(CloseEditor()) << "Alt+F4 left the editor open";
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return Saved().find("\"name\":\"Renamed\"") != std::string::npos; }))
      << Saved();

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const std::string saved = Saved();
  EXPECT_NE(saved.find("\"name\":\"Renamed\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"name\":\"beta\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\"name\":\"alpha\""), std::string::npos) << saved;
}

TEST_F(BookmarkEditorOnXvfb, ADeletedRowComesBackWithCtrlZAndDeletedAgainIsGoneFromTheFile) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(Start(), "");
  const std::optional<RECT> editor = OpenEditor();
  ASSERT_TRUE(editor) << "no editor window with its rows";
  ASSERT_TRUE(ChooseInWork(*editor, kSecondRow)) << "the row of beta is not chosen";
  ASSERT_TRUE(DeleteChosen()) << "no question before the delete";
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return ChosenShare(browser, *editor, kSecondRow) < 0.05; }))
      << "the row of beta is still there";
  ASSERT_TRUE(browser.Keys({"ctrl+z"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return ChosenShare(browser, *editor, kSecondRow) > 0.3; }))
      << "Ctrl+Z did not bring beta back chosen";
  Shot(browser, "bookmark-editor-undone.png");
  ASSERT_TRUE(DeleteChosen()) << "no question before the second delete";
  ASSERT_TRUE(CloseEditor()) << "Alt+F4 left the editor open";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const std::string saved = Saved();
  EXPECT_EQ(saved.find("\"name\":\"beta\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"name\":\"alpha\""), std::string::npos) << saved;
}

// The dark pixels of a row of the tree, where a node's title is written.
int InkOfTreeRow(const XvfbBrowser& browser, const RECT& editor, POINT row) {
  const auto shot = browser.Capture();
  if (!shot) return 0;
  const POINT at = At(editor, row);
  int dark = 0;
  for (LONG y = at.y - kRowHalfHeight; y < at.y + kRowHalfHeight; ++y)
    for (LONG x = at.x - 20; x < at.x + 120; ++x) {
      const std::uint32_t pixel = shot->At(int(x), int(y));
      if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60) ++dark;
    }
  return dark;
}

TEST_F(BookmarkEditorOnXvfb, ABookmarkFoundByTheSearchOpensInANewTabInFront) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(Start(), "");
  const std::optional<RECT> editor = OpenEditor();
  ASSERT_TRUE(editor) << "no editor window with its rows";
  EXPECT_LT(InkOfTreeRow(browser, *editor, kResultsInTree), 10) << "a results node before any search";
  ASSERT_TRUE(browser.Click(POINT{editor->right + kSearchBoxFromRight.x, editor->top + kSearchBoxFromRight.y}));
  ASSERT_TRUE(browser.Type("alp"));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return InkOfTreeRow(browser, *editor, kResultsInTree) > 30; }))
      << "no results node";
  Shot(browser, "bookmark-editor-search.png");
  ASSERT_TRUE(browser.Click(At(*editor, kFirstRow)));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return ChosenShare(browser, *editor, kFirstRow) > 0.3; }))
      << "the row found is not chosen";
  EXPECT_LT(ChosenShare(browser, *editor, kSecondRow), 0.05) << "more than alpha was found";
  ASSERT_TRUE(browser.Keys({"Return"}));
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("Alpha page") != std::string::npos; }, &title))
      << title << "\n" << browser.errors();
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

// The text of the folder's list of children in the saved file, from its "[" to the first "]";
// empty when the folder has no list.
std::string ChildrenOf(const std::string& saved, const std::string& id) {
  const std::size_t key = saved.find("\"" + id + "\":[");
  if (key == std::string::npos) return "";
  const std::size_t open = saved.find('[', key);
  return saved.substr(open, saved.find(']', open) - open + 1);
}

// The row menu's Delete (a right click on the row, then its letter D) and a row dragged from the
// list onto a folder of the tree both reach the file at the close.
TEST_F(BookmarkEditorOnXvfb, TheContextMenusDeleteAndARowDraggedOntoATreeFolderAreInTheFileAfterTheClose) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(Start(), "");
  const std::optional<RECT> editor = OpenEditor();
  ASSERT_TRUE(editor) << "no editor window with its rows";
  ASSERT_TRUE(ChooseInWork(*editor, kFirstRow)) << "the row of alpha is not chosen";
  ASSERT_TRUE(browser.Click(At(*editor, kSecondRow), 3));
  // The menu opens at the pointer, a grey panel over the white list: its margin left of the
  // captions is the panel's colour alone.
  const POINT clicked = At(*editor, kSecondRow);
  const bool menu = host_testing::WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, RECT{clicked.x + 4, clicked.y + 40, clicked.x + 16, clicked.y + 60},
                                           kMenuColour, 6) > 0.9;
  });
  Shot(browser, "bookmark-editor-menu.png");
  ASSERT_TRUE(menu) << "no menu at the right click";
  ASSERT_TRUE(browser.Keys({"d"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return browser.ShownWindowNamed("^確認$").has_value(); }))
      << "no question before the delete";
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed("^確認$").has_value(); }));
  // alpha, pressed and carried onto the root folder's row of the tree.
  const POINT from = At(*editor, kFirstRow), to = At(*editor, kRootInTree);
  ASSERT_TRUE(browser.MoveTo(from));
  ASSERT_TRUE(browser.Xdotool({"mousedown", "1"}));
  ASSERT_TRUE(browser.MoveTo(POINT{from.x - 20, from.y + 5}));
  ASSERT_TRUE(browser.MoveTo(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}));
  ASSERT_TRUE(browser.MoveTo(to));
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return InkOfFirstRow(browser, *editor) < 10; }))
      << "Work still shows a row";
  ASSERT_TRUE(CloseEditor()) << "Alt+F4 left the editor open";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const std::string saved = Saved();
  EXPECT_EQ(saved.find("\"name\":\"beta\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"name\":\"alpha\""), std::string::npos) << saved;
  // alpha is kept, no longer in Work: the root is the only other folder.
  EXPECT_EQ(ChildrenOf(saved, "{10000000-0000-0000-0000-000000000001}").find("{10000000-0000-0000-0000-000000000002}"),
            std::string::npos)
      << saved;
}

// Folders dragged in the tree, each in its own opening of the editor: "Work" onto the bottom of
// "Archive" goes after it, then onto the top of "Archive" (now above it) before it again, then
// onto its middle into it; the file holds Work inside Archive. A drag that went wrong would have
// carried the other folder at the next opening, and the file would say so.
TEST_F(BookmarkEditorOnXvfb, FoldersDraggedInTheTreeGoAfterBeforeAndIntoTheFolderUnderThem) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(Start(true), "");
  // The tree's rows are 22 high: the middle of a row and 7 from it are well inside its thirds.
  constexpr int kTreeRowHeight = 22, kThird = 7;
  constexpr POINT kFourth = kWorkInTree, kFifth{kWorkInTree.x, kWorkInTree.y + kTreeRowHeight};
  const struct {
    POINT from, to;
    const char* what;
  } drags[] = {
      {kFourth, POINT{kFifth.x, kFifth.y + kThird}, "Work after Archive"},
      {kFifth, POINT{kFourth.x, kFourth.y - kThird}, "Work before Archive"},
      {kFourth, kFifth, "Work into Archive"},
  };
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.what);
    const std::optional<RECT> editor = OpenEditor();
    ASSERT_TRUE(editor) << "no editor window with its rows";
    ASSERT_TRUE(DragInTree(*editor, drag.from, drag.to));
    Shot(browser, "bookmark-editor-tree-drag.png");
    ASSERT_TRUE(CloseEditor()) << "Alt+F4 left the editor open";
  }
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const std::string saved = Saved();
  EXPECT_NE(ChildrenOf(saved, kArchiveId).find(kWorkId), std::string::npos) << saved;
  EXPECT_EQ(ChildrenOf(saved, kWorkId).find(kArchiveId), std::string::npos) << saved;
}

// beta, pressed and carried within the list onto the upper half of alpha's row, goes before it,
// chosen there; the file holds Work's bookmarks in that order after the close.
TEST_F(BookmarkEditorOnXvfb, ARowDraggedWithinTheListBeforeAnotherKeepsThatOrderInTheFile) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(Start(), "");
  const std::optional<RECT> editor = OpenEditor();
  ASSERT_TRUE(editor) << "no editor window with its rows";
  ASSERT_TRUE(ChooseInWork(*editor, kSecondRow)) << "the row of beta is not chosen";
  // Pressed away from the click that chose it, so that the press is no double click.
  const POINT from = At(*editor, POINT{kSecondRow.x + 30, kSecondRow.y}), to = At(*editor, POINT{kFirstRow.x, kFirstRow.y - 6});
  ASSERT_TRUE(browser.MoveTo(from));
  ASSERT_TRUE(browser.Xdotool({"mousedown", "1"}));
  ASSERT_TRUE(browser.MoveTo(POINT{from.x + 12, from.y}));
  ASSERT_TRUE(browser.MoveTo(POINT{from.x + 12, (from.y + to.y) / 2}));
  ASSERT_TRUE(browser.MoveTo(to));
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    return ChosenShare(browser, *editor, kFirstRow) > 0.3 && ChosenShare(browser, *editor, kSecondRow) < 0.05;
  })) << "beta is not chosen in the first row";
  Shot(browser, "bookmark-editor-list-drag.png");
  ASSERT_TRUE(CloseEditor()) << "Alt+F4 left the editor open";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
  const std::string work = ChildrenOf(Saved(), kWorkId);
  const std::size_t alpha = work.find("{10000000-0000-0000-0000-000000000002}");
  const std::size_t beta = work.find("{10000000-0000-0000-0000-000000000003}");
  ASSERT_NE(alpha, std::string::npos) << Saved();
  ASSERT_NE(beta, std::string::npos) << Saved();
  EXPECT_LT(beta, alpha) << work;
}

// The editor opens on the root folder (three rows); "Work" chosen in the tree shows its two rows,
// and Alt+Left goes back to the root's three.
TEST_F(BookmarkEditorOnXvfb, AltLeftAfterOpeningASecondFolderShowsTheFirstFoldersRowsAgain) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  ASSERT_EQ(Start(), "");
  const std::optional<RECT> editor = OpenEditor();
  ASSERT_TRUE(editor) << "no editor window with its rows";
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return InkOfFirstRow(browser, *editor, kThirdRow) > 30; }))
      << "the root's third row is not shown";
  ASSERT_TRUE(browser.Click(At(*editor, kWorkInTree)));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return InkOfFirstRow(browser, *editor, kThirdRow) < 10; }))
      << "Work does not show its two rows";
  ASSERT_TRUE(browser.Keys({"alt+Left"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return InkOfFirstRow(browser, *editor, kThirdRow) > 30; }))
      << "Alt+Left did not show the root's rows again";
  Shot(browser, "bookmark-editor-back.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
