// The real tarnwick on an X server, with a damaged session or bookmark file and dated backups
// beside it: the start's question opens the recovery dialog, which lists the backups newest
// first; the user picks one in the list, restores it and restarts, and the browser comes back
// with that backup while every backup file stays byte for byte as it was.
#include <gtest/gtest.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "RecoveryBackups.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::TitledPage;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;
using namespace host_testing::recovery;

// The dialog's client area and its tree rows, in pixels as the dialog lays them out.
constexpr int kClientWidth = 442, kClientHeight = 410;
constexpr int kTreeLeftInClient = 9 + 18, kTreeWidth = 385, kTreeHeight = 234;
constexpr int kRowHeight = 22;

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// A shown window of that name other than the main window, once it stands still at a height
// the test expects (the recovery dialog and the boxes share their caption).
std::optional<tw::testing::XvfbServer::ShownWindow> WaitForWindow(XvfbBrowser& browser, const std::string& pattern,
                                                                  bool dialog) {
  std::optional<tw::testing::XvfbServer::ShownWindow> found;
  const std::regex wanted(pattern);
  WaitUntilSeen([&] {
    const auto before = found;
    found.reset();
    for (const auto& shown : browser.server().ShownWindows())
      if (shown.window != browser.window() && std::regex_search(shown.name, wanted) &&
          (shown.rect.bottom - shown.rect.top >= kClientHeight) == dialog)
        found = shown;
    return found && before && found->rect.left == before->rect.left && found->rect.top == before->rect.top;
  });
  return found;
}

// Answers the box by its key once it has the keyboard, as the window a user clicks into.
bool Answer(XvfbBrowser& browser, const tw::testing::XvfbServer::ShownWindow& box, const std::string& key) {
  return browser.Xdotool({"windowfocus", "--sync", std::to_string(box.window)}) && browser.Keys({key});
}

// The recovery dialog's tree on the screen: its client area lies inside the frame, and the
// tree is the white field of the page under the backup list.
struct DialogPlaces {
  RECT tree{};
  POINT list{}, recover{};
};
std::optional<DialogPlaces> PlacesOf(XvfbBrowser& browser, const RECT& dialog) {
  const int border = ((dialog.right - dialog.left) - kClientWidth) / 2;
  const POINT client{dialog.left + border, dialog.bottom - border - kClientHeight};
  // The column through the backup list and the tree. Until the dialog has painted whole, the
  // page behind it or a control not drawn yet shows there: the places are read once the column
  // shows the list's field, the page's grey under it and then the tree's whole height, with the
  // grey again below it.
  const int x = client.x + kTreeLeftInClient + kTreeWidth / 2;
  std::optional<DialogPlaces> places;
  WaitUntilSeen([&] {
    const auto shot = browser.Capture();
    if (!shot) return false;
    const auto grey = [&](int y) { return host_testing::NearColour(shot->At(x, y), 0xF0F0F0, 4); };
    const auto greyRun = [&](int from, int to) {
      for (int y = from; y < to; ++y)
        if (!grey(y)) return false;
      return true;
    };
    for (int top = client.y + 40; top + kTreeHeight + 3 < client.y + kClientHeight; ++top) {
      if (grey(top) || !greyRun(top - 8, top) || grey(top - 20) || !greyRun(top + kTreeHeight, top + kTreeHeight + 3)) continue;
      bool inside = true;
      for (int y = top; y < top + kTreeHeight && inside; ++y) inside = !grey(y);
      if (!inside) continue;
      places = DialogPlaces{RECT{client.x + kTreeLeftInClient + 1, top, client.x + kTreeLeftInClient + kTreeWidth - 1, top + kTreeHeight},
                            POINT{client.x + kTreeLeftInClient + 100, top - 22}, POINT{client.x + 9 + 359, top - 58 + 320}};
      return true;
    }
    return false;
  });
  return places;
}

// Whether the tree's row holds text: dark pixels where its title stands.
bool RowHasText(XvfbBrowser& browser, const RECT& tree, int row) {
  const auto shot = browser.Capture();
  if (!shot) return false;
  const RECT title{tree.left + 30, tree.top + row * kRowHeight + 4, tree.left + 200, tree.top + (row + 1) * kRowHeight - 4};
  return host_testing::ShareNear(*shot, title, 0x000000, 96) > 0.02;
}

// Opens the backup list with a click and clicks its entry, as a user picks a backup.
bool ChooseBackup(XvfbBrowser& browser, const DialogPlaces& places, const std::string& entry, int index, int count) {
  if (!browser.Click(places.list)) return false;
  std::optional<RECT> list;
  if (!WaitUntilSeen([&] { return bool(list = browser.ShownWindowNamed(entry)); })) return false;
  const int rowHeight = (list->bottom - list->top - 2) / count;
  return browser.Click(POINT{(list->left + list->right) / 2, list->top + 1 + rowHeight * index + rowHeight / 2});
}

TEST(RecoveryDialogOnXvfb, TheStartsQuestionOpensTheDialogAndTheChosenSessionBackupComesBackAfterTheRestart) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  for (const TitledPage& page : kPages) browser.pages().AddPage(page.path, host_testing::ColouredPage(page.title, page.colour));
  ASSERT_EQ(browser.Install(), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  const std::map<std::string, std::string> backups = {{"tab_20240101_1200.json", SessionOf(browser, 2)},
                                                      {"tab_20240102_1200.json", SessionOf(browser, 3)},
                                                      {"tab_20240103_1200.json", SessionOf(browser, 4)}};
  for (const auto& [name, bytes] : backups) Write(client / "backup" / name, bytes);
  const std::string damaged = SessionOf(browser, 4);
  Write(client / "tab.json", damaged.substr(0, damaged.size() / 2));

  ASSERT_EQ(browser.Launch(), "");
  const auto question = WaitForWindow(browser, "^Tarnwick$", false);
  ASSERT_TRUE(question) << "no question after the damaged session";
  ASSERT_TRUE(Answer(browser, *question, "Return"));
  ASSERT_EQ(browser.WaitForMainWindow(), "");
  const auto dialog = WaitForWindow(browser, "^データの復元$", true);
  ASSERT_TRUE(dialog) << "no recovery dialog";
  const auto places = PlacesOf(browser, dialog->rect);
  ASSERT_TRUE(places) << "no tree in the dialog";
  // The newest backup first: a group and its four tabs.
  EXPECT_TRUE(WaitUntilSeen([&] { return RowHasText(browser, places->tree, 4); })) << "the newest backup's tree";
  Shot(browser, "recovery-dialog-newest.png");

  ASSERT_TRUE(ChooseBackup(browser, *places, "^2024/01/03 12:00 のタブ\\(最新\\)\n2024/01/02 12:00 のタブ\n2024/01/01 12:00 のタブ$", 1, 3));
  EXPECT_TRUE(WaitUntilSeen([&] { return RowHasText(browser, places->tree, 3) && !RowHasText(browser, places->tree, 4); }))
      << "the second newest backup's three tabs";
  Shot(browser, "recovery-dialog-chosen.png");
  ASSERT_TRUE(browser.Click(places->recover));
  const auto restart = WaitForWindow(browser, "^データの復元$", false);
  ASSERT_TRUE(restart) << "no restart question";
  ASSERT_TRUE(Answer(browser, *restart, "Return"));

  ASSERT_EQ(browser.FollowRestart(), "");
  std::string last;
  EXPECT_TRUE(browser.WaitForTitle([&](const std::string& t) { return t.find(kPages[2].title) != std::string::npos; }, &last))
      << "the restarted browser shows " << last;
  const auto area = browser.PageArea();
  ASSERT_TRUE(area);
  const auto seen = browser.WaitForColour(*area, kPages[2].colour, 0.5);
  EXPECT_TRUE(seen && *seen >= 0.5) << "the chosen backup's page in front is not drawn";
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), XvfbBrowser::kEndedWithoutStatus) << browser.errors();

  const std::string session = browser.Session();
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(session.find(host_testing::AsInSession(browser.pages().Url(kPages[i].path))), std::string::npos) << session;
  EXPECT_EQ(session.find(host_testing::AsInSession(browser.pages().Url(kPages[3].path))), std::string::npos) << session;
  EXPECT_EQ(Contents(client / "backup", backups), backups);
}

TEST(RecoveryDialogOnXvfb, TheStartsQuestionOpensTheDialogAndTheChosenBookmarkBackupIsTheStoreAtTheNextStart) {
  XvfbBrowser browser;
  ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
  ASSERT_EQ(browser.Install(), "");
  const fs::path client = browser.UserSettings().parent_path() / "client";
  const std::map<std::string, std::string> backups = {{"favorite3_20240101.json", StoreWith("oldest")},
                                                      {"favorite3_20240102.json", StoreWith("chosen")},
                                                      {TodaysBookmarkBackupName(), StoreWith("today")}};
  for (const auto& [name, bytes] : backups) Write(client / "backup" / name, bytes);
  const std::string damaged = StoreWith("today");
  Write(client / "favorite3.json", damaged.substr(0, damaged.size() / 2));

  ASSERT_EQ(browser.Launch(), "");
  const auto question = WaitForWindow(browser, "^Tarnwick$", false);
  ASSERT_TRUE(question) << "no question after the damaged bookmarks";
  ASSERT_TRUE(Answer(browser, *question, "Return"));
  ASSERT_EQ(browser.WaitForMainWindow(), "");
  const auto dialog = WaitForWindow(browser, "^データの復元$", true);
  ASSERT_TRUE(dialog) << "no recovery dialog";
  const auto places = PlacesOf(browser, dialog->rect);
  ASSERT_TRUE(places) << "no tree in the dialog";
  EXPECT_TRUE(WaitUntilSeen([&] { return RowHasText(browser, places->tree, 0); })) << "the newest backup's bookmark bar";

  ASSERT_TRUE(ChooseBackup(browser, *places, "^\\d{4}/\\d\\d/\\d\\d のブックマーク\\(最新\\)\n2024/01/02 のブックマーク\n2024/01/01 のブックマーク$", 1, 3));
  ASSERT_TRUE(browser.Click(places->recover));
  const auto restart = WaitForWindow(browser, "^データの復元$", false);
  ASSERT_TRUE(restart) << "no restart question";
  ASSERT_TRUE(Answer(browser, *restart, "n"));
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser.ShownWindowNamed("^データの復元$"); })) << "the restart question stays";
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();

  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(), 0) << browser.errors();
  const std::string store = host_testing::FileContents(client / "favorite3.json");
  EXPECT_NE(store.find("chosen.example"), std::string::npos) << store;
  EXPECT_EQ(Contents(client / "backup", backups), backups);
}

}  // namespace
