// The bookmark export of the real tarnwick on an X server, as a user runs it from a key bound to
// it: the folder dialog comes up, a click into its tree and the arrow key pick the documents
// folder, Enter writes the bookmark file there and the completion box says so; the file, opened
// in the browser, is the bookmark list with the page just added by Ctrl+D.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "XvfbBrowser.h"
#include "platform/shell.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0x2E8B57;
constexpr std::uint32_t kPopupFace = 0xFAFAFA;

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// The first HTML file in the folder; empty while there is none.
fs::path HtmlFileIn(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".html") return it->path();
  return {};
}

bool PopupShown(const XvfbBrowser& browser) {
  const std::optional<RECT> page = browser.PageArea();
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  return page && shot && host_testing::ShareNear(*shot, *page, kPopupFace, 0) > 0.05;
}

TEST(BookmarkExportOnXvfb, TheUserPicksAFolderAndTheBookmarkFileIsWrittenThere) {
  tw::testing::ScopedPlatformRoot root;  // the program's documents folder is this test's
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  browser.pages().AddPage("/export", host_testing::ColouredPage("Export page", kPageColour));
  const std::string address = browser.pages().Url("/export");
  ASSERT_EQ(browser.Install(), "");
  ASSERT_TRUE(browser.SetUserSetting("ShortcutAction1", "Ctrl + Shift + E", "Export"));
  ASSERT_EQ(browser.Start({address}), "");
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("Export page") != std::string::npos; }))
      << browser.errors();

  // Ctrl+D and Enter: the page is a bookmark.
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+d"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return PopupShown(browser); })) << "no bookmark popup";
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !PopupShown(browser); })) << "Enter left the popup open";

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+shift+e"}));
  std::optional<RECT> dialog;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(dialog = browser.ShownWindowNamed("フォルダーの参照")); }))
      << "no folder dialog";
  // Drawn over what was there: neither the desktop's black nor the page's colour shows through.
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    return shot && host_testing::ShareNear(*shot, *dialog, 0x000000, 0) + host_testing::ShareNear(*shot, *dialog, kPageColour) < 0.2;
  })) << "the folder dialog is not drawn";
  Shot(browser, "export-folder-dialog.png");
  // Below the tree's few rows: the click gives the tree the keyboard and selects nothing new,
  // so the walk starts at the first folder, the desktop; the documents come next.
  const LONG width = dialog->right - dialog->left, height = dialog->bottom - dialog->top;
  ASSERT_TRUE(browser.Click(POINT{dialog->left + width / 2, dialog->top + height * 3 / 4}));
  ASSERT_TRUE(browser.Keys({"Down"}));
  ASSERT_TRUE(browser.Keys({"Return"}));

  const fs::path documents(tw::Utf16ToUtf8(tw::SpecialFolderPath(CSIDL_PERSONAL)));
  fs::path written;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !(written = HtmlFileIn(documents)).empty(); }))
      << "no bookmark file in " << documents << "\n" << browser.errors();
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed("フォルダーの参照"); }));
  const std::string text = host_testing::FileContents(written);
  EXPECT_EQ(text.rfind("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("<DT><A HREF=\"" + address + "\""), std::string::npos) << text;
  EXPECT_NE(text.find(">Export page</A>\r\n"), std::string::npos) << text;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return bool(browser.ShownWindowNamed("^Tarnwick$")); }))
      << "no completion box";
  Shot(browser, "export-done.png");
  // Enter on the completion box, once it has the keyboard (as the window a user clicks into);
  // the main window then takes it back.
  ASSERT_TRUE(browser.Xdotool({"search", "--onlyvisible", "--name", "^Tarnwick$", "windowfocus", "--sync"}));
  ASSERT_TRUE(browser.Keys({"Return"}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed("^Tarnwick$"); }))
      << "Enter left the completion box open";

  // The file in the browser: its title, as any browser reads the bookmark list.
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+l"}));
  // Its address as typed in ASCII: the name's own letters percent-encoded, as a browser shows them.
  std::string typed = "file://";
  for (const unsigned char c : written.string()) {
    static const char hex[] = "0123456789ABCDEF";
    if (c < 0x80 && c != ' ' && c != '%')
      typed += char(c);
    else
      typed += {'%', hex[c >> 4], hex[c & 15]};
  }
  ASSERT_TRUE(browser.Type(typed));
  ASSERT_TRUE(browser.Keys({"Return"}));
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("Bookmarks") != std::string::npos; }, &title))
      << title;
  // The list on the page: a white page with the heading and the link written on it.
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
    if (!shot) return false;
    const double white = host_testing::ShareNear(*shot, *page, 0xFFFFFF, 8);
    return white > 0.8 && white < 0.995;
  })) << "the bookmark list is not drawn";
  Shot(browser, "export-opened.png");
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
