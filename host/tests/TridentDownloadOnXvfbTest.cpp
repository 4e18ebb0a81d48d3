// A file a Trident page cannot show, as a user meets it: a click on a link to a zip opens the
// control's "File Download" dialog over the page; its save button asks where the file goes, the
// file lands in the download folder and the dialog says the download is complete; closing the
// main window while the dialog is open asks first. With the page on the UI thread and on a
// browser thread of the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "XvfbBrowser.h"
#include "platform/com.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

using host_testing::XvfbBrowser;

constexpr char kTridentDefault[] =
    "[ClientSetting]\r\nDefaultBrowserGuid=\"{7522A327-26B5-4034-B065-B941EC37B171}\"\r\n";
constexpr std::uint32_t kLinkColour = 0x2060C0;
constexpr char kZipText[] = "PK\x03\x04" "archived\0bytes";
const std::string kZipBytes(kZipText, sizeof kZipText - 1);

class TridentDownloadOnXvfb : public ::testing::TestWithParam<bool> {
 protected:
  static std::string Settings() {
    return std::string(kTridentDefault) + (GetParam() ? "" : "[IEBrowser]\r\nRunThreadMode=\"SingleThread\"\r\n");
  }
};
INSTANTIATE_TEST_SUITE_P(Threads, TridentDownloadOnXvfb, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PooledThreads" : "SingleThread");
                         });

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS"))
    browser.SaveScreenshot(std::filesystem::path(shots) / name);
}

// The captions of the dialog's buttons, left to right: the runs of dark text in the band of its
// lowest row, right half.
std::vector<std::pair<int, int>> ButtonCaptions(const XvfbBrowser& browser, const RECT& dialog) {
  const LONG height = dialog.bottom - dialog.top;
  const RECT row{dialog.left + (dialog.right - dialog.left) / 2, dialog.bottom - height / 4, dialog.right - 4,
                 dialog.bottom - height / 10};
  const auto shot = browser.Capture();
  return shot ? host_testing::TextColumnRuns(*shot, row, 12) : std::vector<std::pair<int, int>>{};
}

int ButtonRowMiddle(const RECT& dialog) {
  const LONG height = dialog.bottom - dialog.top;
  return static_cast<int>(dialog.bottom - height / 4 + (height / 4 - height / 10) / 2);
}

std::filesystem::path DownloadFolder() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder)) && folder)
    path = tw::Utf16ToUtf8(folder);
  CoTaskMemFree(folder);
  return path;
}

TEST_P(TridentDownloadOnXvfb, AClickOnAZipLinkAsksWhereToSaveItAndClosingMeanwhileAsksFirst) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  auto& pages = browser.pages();
  pages.AddPage("/files", "<!DOCTYPE html><html><head><title>Files</title></head><body style=\"margin:0\">"
                          "<a href=\"/archive.zip\" style=\"display:block;height:300px;background:#2060c0;"
                          "color:#2060c0\">archive</a></body></html>");
  pages.AddPage("/archive.zip", kZipBytes, "application/zip");
  ASSERT_EQ(browser.InstallAndStart(Settings(), {pages.Url("/files")}), "");
  const std::optional<RECT> area = browser.PageArea();
  ASSERT_TRUE(area);
  const RECT link{area->left + 20, area->top + 20, area->right - 40, area->top + 280};
  const auto shown = browser.WaitForColour(link, kLinkColour, 0.6);
  ASSERT_TRUE(shown && *shown >= 0.6) << "the page's link is not shown";

  ASSERT_TRUE(browser.Click(POINT{(link.left + link.right) / 2, (link.top + link.bottom) / 2}));
  std::optional<RECT> dialog;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(dialog = browser.ShownWindowNamed("^ファイルのダウンロード$")); }))
      << "no download dialog\n" << browser.errors();
  // The page stays as it was behind the dialog.
  std::string title;
  EXPECT_TRUE(browser.WaitForTitle([](const std::string& t) { return t.find("Files") != std::string::npos; }, &title))
      << title;

  // Its first button saves; the save dialog offers the file's name, and Enter takes it.
  std::vector<std::pair<int, int>> captions;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return (captions = ButtonCaptions(browser, *dialog)).size() == 2; }))
      << "the dialog's two buttons are not drawn (" << captions.size() << " captions)";
  Shot(browser, "trident-download-dialog.png");
  ASSERT_TRUE(browser.Click(POINT{(captions[0].first + captions[0].second) / 2, ButtonRowMiddle(*dialog)}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(browser.ShownWindowNamed("^名前を付けて保存$")); }))
      << "no save dialog";
  ASSERT_TRUE(browser.Xdotool({"search", "--onlyvisible", "--name", "^名前を付けて保存$", "windowfocus", "--sync"}));
  ASSERT_TRUE(browser.Keys({"Return"}));

  const std::filesystem::path saved = DownloadFolder() / "archive.zip";
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return host_testing::FileContents(saved) == kZipBytes; }))
      << "the file is not in " << saved;
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return bool(browser.ShownWindowNamed("^ダウンロードが完了しました$")); }))
      << "the dialog does not say the download is complete";
  Shot(browser, "trident-download-complete.png");

  // Closing the main window while the dialog is open asks first; the user goes on closing.
  browser.RequestClose();
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return bool(browser.ShownWindowNamed("^Tarnwick$")); }))
      << "closing did not ask first";
  Shot(browser, "trident-download-close-question.png");
  EXPECT_TRUE(browser.running());
  ASSERT_TRUE(browser.Xdotool({"search", "--onlyvisible", "--name", "^Tarnwick$", "windowfocus", "--sync"}));
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_EQ(browser.WaitForEnd(), std::optional<int>(0)) << browser.errors();
}

}  // namespace
