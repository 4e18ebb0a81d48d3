// The real tarnwick on an X server with its bookmarks kept by the file organiser OmbrixFS (the
// stand-in as the tools copy "OmbrixFS/OmbrixFS.EXE", its module in the run's registry): the
// bookmark editor's command starts the organiser, whose window appears; a page added with Ctrl+D
// becomes an item file in the organiser's "files/"; starred and labelled "Work" there, with the
// organiser's window in front, the bookmark comes back with the label and the ribbon, and the
// label panel lists "Work"; closing the organiser's window ends the connection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "SidePanelScreens.h"
#include "OmbrixFsStandIn.h"
#include "XvfbBrowser.h"
#include "core_library/OmbrixFsBackEnd.h"
#include "platform/kernel/file.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using host_testing::FileContents;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x3C7A9E;
constexpr char kProfile[] = "Tarnwick5 お気に入り";
constexpr char kOrganiserTitle[] = "^OmbrixFS - Tarnwick5 お気に入り$";
constexpr char kRibbon[] = "{00000000-0000-0000-3000-000000000001}";

// The organiser's classes from its module, as an installed OmbrixFS registers them.
void RegisterTheOrganisersModule() {
  ASSERT_TRUE(standins::RegisterOrganiserModule(tw::Utf8ToUtf16(tw::testing::TestProgramFolder() + "/OmbrixFSStandInCom.yx")));
}

// The organiser's profiles under the run's temporary folder, which the program shares.
fs::path ProfilesRoot() {
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return fs::path(tw::Utf16ToUtf8(temp)) / "OmbrixFS";
}

// The item file in the organiser's "files/" that holds the text; empty while there is none.
std::string ItemFileHolding(const std::string& text) {
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(ProfilesRoot() / kProfile / "files", missing))
    if (entry.path().extension() == ".sjsn" && FileContents(entry.path()).find(text) != std::string::npos)
      return entry.path().filename().string();
  return {};
}

// What a person in the organiser does, handed to the running organiser by its program.
bool InTheOrganiser(const std::string& command) {
  tw::testing::ChildProcess sender(tw::testing::TestProgramFolder() + "/ombrixfs_organiser",
                                   {"--profile", kProfile, "--send", command});
  return sender.started() && sender.Wait() == std::optional<int>(0);
}

// The store's entry of the item (up to the next entry's key).
std::string EntryOf(const std::string& store, const std::string& id) {
  const std::size_t item = store.find("\"" + id + "\":{");
  if (item == std::string::npos) return {};
  const std::size_t end = store.find("\":{", item + id.size() + 4);
  return store.substr(item, end == std::string::npos ? std::string::npos : end - item);
}

// The id of the store's label named `name`; empty when there is none.
std::string LabelNamed(const std::string& store, const std::string& name) {
  const std::string named = "\"name\":\"" + name + "\"";
  for (std::size_t at = store.find(named); at != std::string::npos; at = store.find(named, at + 1)) {
    const std::size_t open = store.rfind("\":{", at);
    const std::size_t quote = open == std::string::npos ? std::string::npos : store.rfind('"', open - 1);
    if (quote == std::string::npos) continue;
    const std::string id = store.substr(quote + 1, open - quote - 1);
    if (EntryOf(store, id).find("\"type\":\"label\"") != std::string::npos) return id;
  }
  return {};
}

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  std::istringstream text(FileContents(ProfilesRoot() / "ombrixfs.log"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST(OmbrixFsOnXvfb, ABookmarkAddedInTheBrowserIsLabelledInTheOrganiserAndComesBackUntilItsWindowCloses) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/page", host_testing::ColouredPage("Organiser page", kPageColour));
  ASSERT_EQ(browser.Install("[PanelWidget]\r\nShowInDock=\"true\"\r\n"
                            "[ClientSetting]\r\nBookmarkManagementMode=\"ombrixfs\"\r\n"
                            "[ShortcutAction1]\r\nCtrl + Shift + Y=BookmarkEditor\r\n"),
            "");
  RegisterTheOrganisersModule();
  const std::string address = browser.pages().Url("/page");
  ASSERT_EQ(browser.Start({address}), "");

  // The bookmark editor's command finds OmbrixFS and starts it for the browser's profile.
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+shift+y"}));
  std::optional<RECT> organiser;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (organiser = browser.ShownWindowNamed(kOrganiserTitle)).has_value(); }))
      << "the organiser's window did not appear; its log: " << FileContents(ProfilesRoot() / "ombrixfs.log")
      << (fs::exists(ProfilesRoot()) ? "" : " (no profile was opened)");

  // The user drags the organiser's window by its caption below the browser's, where it covers
  // neither the page nor the panel.
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  const POINT caption{organiser->left + 200, organiser->top + 10};
  const int down = window->bottom + 20 - organiser->top;
  ASSERT_TRUE(browser.MoveTo(caption));
  ASSERT_TRUE(browser.Xdotool({"mousedown", "1"}));
  for (int step = 1; step <= 4; ++step) ASSERT_TRUE(browser.MoveTo(POINT{caption.x, caption.y + down * step / 4}));
  ASSERT_TRUE(browser.Xdotool({"mouseup", "1"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    organiser = browser.ShownWindowNamed(kOrganiserTitle);
    return organiser && organiser->top > window->bottom;
  })) << "the organiser's window did not move below the browser's";

  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("Organiser page") != std::string::npos; }, &title))
      << title;
  // Ctrl+D and Enter on the page (the part beside the docked panel), once its pop-up shows over
  // it: its item file reaches the organiser's files.
  std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  page->left += 300;
  const std::optional<double> drawn = browser.WaitForColour(*page, kPageColour, 0.9);
  ASSERT_TRUE(drawn && *drawn >= 0.9) << "the page was not drawn";
  const std::optional<tw::testing::ScreenPixels> before = browser.Capture();
  ASSERT_TRUE(before);
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+d"}));
  ASSERT_TRUE(browser.WaitForChange(*before, *page)) << "no pop-up over the page";
  ASSERT_TRUE(browser.Keys({"Return"}));
  const std::string host = address.substr(address.find("//") + 2, address.find('/', address.find("//") + 2) - address.find("//") - 2);
  const fs::path store = browser.UserSettings().parent_path() / "client" / "favorite3.json";
  std::string file;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !(file = ItemFileHolding(host)).empty(); }))
      << "no item file of the page in the organiser's files; its log: " << FileContents(ProfilesRoot() / "ombrixfs.log")
      << "\nthe store: " << FileContents(store);
  const std::string id = file.substr(0, file.size() - 5);

  // The label panel's rows before the organiser gives the page a label.
  const RECT labelRow = host_testing::RowBand(POINT{window->left + 60, window->top + 252});
  const std::optional<tw::testing::ScreenPixels> unlabelled = browser.Capture();
  ASSERT_TRUE(unlabelled);

  // In the organiser, its window in front: the file starred and labelled "Work".
  ASSERT_TRUE(browser.Click(POINT{organiser->left + 200, organiser->top + 100}));
  ASSERT_TRUE(InTheOrganiser("star\t" + file));
  ASSERT_TRUE(InTheOrganiser("label\t" + file + "\tWork"));

  // The docked label panel lists "Work" among the user's labels once the browser has read the
  // organiser's profile back.
  const bool listed = host_testing::RowShowsText(browser, labelRow, unlabelled);
  browser.SaveScreenshot(fs::path(tw::testing::TestProgramFolder()) / "OmbrixFsOnXvfb-labels.png");
  EXPECT_TRUE(listed) << "the label panel shows no user label; the organiser's log: " << FileContents(ProfilesRoot() / "ombrixfs.log");

  // The user closes the organiser's window: the browser ends the connection and asks no more.
  ASSERT_TRUE(browser.Click(POINT{organiser->left + 200, organiser->top + 100}));
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  const std::string close = std::string("Close OmbrixFS.StandIn ") + kProfile;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    for (const auto& line : LogLines())
      if (line == close) return true;
    return false;
  })) << "the browser did not close the connection";

  // The browser closed, its store holds the bookmark with the label and the ribbon.
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  const std::string text = FileContents(store);
  const std::string work = LabelNamed(text, "Work");
  const std::string entry = EntryOf(text, id);
  EXPECT_FALSE(work.empty()) << text;
  EXPECT_NE(entry.find("\"" + work + "\""), std::string::npos) << "the bookmark lacks the label: " << entry;
  EXPECT_NE(entry.find(kRibbon), std::string::npos) << "the bookmark lacks the ribbon: " << entry;
  const auto lines = LogLines();
  std::size_t closed = 0;
  while (closed < lines.size() && lines[closed] != close) ++closed;
  for (std::size_t i = closed + 1; i < lines.size(); ++i)
    if (lines[i].rfind("Organiser ", 0) != 0) ADD_FAILURE() << "asked after the end: " << lines[i];
}

}  // namespace
