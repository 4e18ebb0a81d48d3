// The real tarnwick's import wizard as a user meets it from the title menu's "データのインポート":
// the source "その他のブラウザ", "選択...", a bookmark file exported by Firefox typed into the Open
// dialog, "読み込む". Its items reach the bookmark store with the toolbar's in the bookmark bar; a
// malformed file ends on the result page and leaves the store's file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;
using host_testing::XvfbBrowser;

constexpr char kWizard[] = "^ブックマークや履歴の読み込み$";
constexpr char kOpenDialog[] = "^開く$";
// The title menu's import entry below the main window's top; the wizard's "選択..." button and
// its main button, from the wizard's top left and bottom.
constexpr int kImportRow = 163;
constexpr POINT kChooseButton{292, 184};
constexpr int kMainButtonAboveBottom = 53;
constexpr std::uint32_t kResultRule = 0x9F9F9F;

// Firefox's own export, as it writes it: the item after "<HR>" on the same line, the toolbar
// folder marked, entities in names and addresses.
constexpr char kFirefoxExport[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file.\n     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\"\n"
    "      content=\"default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'\"></meta>\n"
    "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n\n<DL><p>\n"
    "    <DT><A HREF=\"https://www.mozilla.org/\" ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">Mozilla</A>\n"
    "    <HR>    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">Mozilla Firefox</H3>\n"
    "    <DL><p>\n        <DT><A HREF=\"https://support.mozilla.org/\" ADD_DATE=\"1700000000\">Get Help</A>\n    </DL><p>\n"
    "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\" PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"https://toolbar.example/\" ADD_DATE=\"1700000000\">On the toolbar</A>\n"
    "        <DT><A HREF=\"https://after.example/\" ADD_DATE=\"1700000000\">After it</A>\n"
    "    </DL><p>\n"
    "    <DT><H3 ADD_DATE=\"1700000000\" UNFILED_BOOKMARKS_FOLDER=\"true\">Other Bookmarks</H3>\n"
    "    <DL><p>\n        <DT><A HREF=\"https://b.example/\" ADD_DATE=\"1700000000\">日本語のページ</A>\n    </DL><p>\n"
    "</DL>\n";

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

class ImporterOnXvfb : public ::testing::Test {
 protected:
  fs::path Favorites() const { return host_testing::FindFile(browser.profile(), "favorite3.json"); }

  // From the title menu to the wizard's first page, as a user goes: the menu shown where it
  // stays, then its entry.
  std::optional<RECT> OpenTheWizard() {
    if (!browser.ChooseFromTitleMenu(kImportRow)) return std::nullopt;
    std::optional<RECT> wizard;
    if (!host_testing::WaitUntilSeen([&] { return bool(wizard = browser.ShownWindowNamed(kWizard)); })) return std::nullopt;
    return wizard;
  }

  // "その他のブラウザ", the list's last source (the browsers found on this machine come first),
  // chosen from the keyboard in the source list, which has the focus as the wizard opens; then
  // "選択...", the path typed into the Open dialog and Enter, then the main button.
  bool ImportFile(const RECT& wizard, const fs::path& file) {
    if (!browser.Keys({"End"})) return false;
    if (!browser.Click(POINT{wizard.left + kChooseButton.x, wizard.top + kChooseButton.y})) return false;
    if (!host_testing::WaitUntilSeen([&] { return bool(browser.ShownWindowNamed(kOpenDialog)); })) return false;
    // The name box holds the proposed name, selected: typing replaces it.
    if (!browser.Type(file.string()) || !browser.Keys({"Return"})) return false;
    if (!host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kOpenDialog); })) return false;
    Shot(browser, "importer-file-chosen.png");
    return browser.Click(POINT{(wizard.left + wizard.right) / 2, wizard.bottom - kMainButtonAboveBottom});
  }

  // The result page's rule under its note, a grey line across the wizard.
  bool ShowsTheResultPage() {
    const auto wizard = browser.ShownWindowNamed(kWizard);
    const auto shot = browser.Capture();
    if (!wizard || !shot) return false;
    for (int y = wizard->top; y < wizard->bottom; ++y)
      if (host_testing::ShareNear(*shot, RECT{wizard->left + 150, y, wizard->right - 150, y + 1}, kResultRule, 4) > 0.95)
        return true;
    return false;
  }

  XvfbBrowser browser;
};

TEST_F(ImporterOnXvfb, AFirefoxExportChosenInTheWizardFillsTheStoreWithItsToolbarInTheBar) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_EQ(browser.InstallAndStart(), "");
  const fs::path exported = browser.folder() / "bookmarks-firefox.html";
  std::ofstream(exported, std::ios::binary) << kFirefoxExport;

  const std::optional<RECT> wizard = OpenTheWizard();
  ASSERT_TRUE(wizard) << "the wizard did not open from the title menu";
  Shot(browser, "importer-wizard.png");
  ASSERT_TRUE(ImportFile(*wizard, exported));
  // Every stage done, the wizard closes by itself; the store writes its file soon after.
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed(kWizard); }));
  std::string stored;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const fs::path file = Favorites();
    stored = file.empty() ? std::string() : host_testing::FileContents(file);
    return stored.find("On the toolbar") != std::string::npos;
  })) << stored;
  for (const char* name : {"Mozilla", "Mozilla Firefox", "Get Help", "After it", "Other Bookmarks"})
    EXPECT_NE(stored.find("\"name\":\"" + std::string(name) + "\""), std::string::npos) << name;
  // The toolbar's two links are the bar folder's children, in order, and its own folder is gone.
  const std::size_t bar = stored.find("\"{00000000-0000-0000-1000-000000000004}\":[");
  ASSERT_NE(bar, std::string::npos) << stored;
  EXPECT_EQ(stored.find("Bookmarks Toolbar"), std::string::npos);
  auto idOf = [&](const std::string& name) {
    const std::size_t at = stored.find("\"name\":\"" + name + "\"");
    // The item's own key, the line at the items' depth before its name.
    const std::size_t key = at == std::string::npos ? at : stored.rfind("\n\t\t\"{", at);
    return key == std::string::npos ? std::string() : stored.substr(key + 3, 40);
  };
  const std::string barChildren = stored.substr(bar, stored.find(']', bar) - bar);
  const std::size_t first = barChildren.find(idOf("On the toolbar")), second = barChildren.find(idOf("After it"));
  EXPECT_NE(first, std::string::npos) << barChildren;
  EXPECT_NE(second, std::string::npos) << barChildren;
  EXPECT_LT(first, second);

  // A cut file: the bookmark stage fails, the result page stays up, and nothing is stored.
  const fs::path broken = browser.folder() / "bookmarks-cut.html";
  std::ofstream(broken, std::ios::binary) << std::string(kFirefoxExport).substr(0, std::string(kFirefoxExport).find("Bookmarks Toolbar"));
  const std::string before = host_testing::FileContents(Favorites());
  const std::optional<RECT> again = OpenTheWizard();
  ASSERT_TRUE(again);
  ASSERT_TRUE(ImportFile(*again, broken));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return ShowsTheResultPage(); })) << "no result page";
  Shot(browser, "importer-failed.png");
  // The run is over when its result shows: nothing of the cut file reached the store.
  EXPECT_EQ(host_testing::FileContents(Favorites()), before);
}

}  // namespace
