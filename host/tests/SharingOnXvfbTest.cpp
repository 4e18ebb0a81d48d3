// The real tarnwick on an X server, signed in to the account with the web services' linking on,
// sharing the page it shows as a user does: a click on the VaultLink button opens the balloon
// below it, its share button the share dialog over the darkened page; with the address ticked
// in, Share sends the page's title and address to the services' stand-in, and a notice says
// that it went; the balloon's save sends a picture of the whole page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VaultLinkServiceProcess.h"
#include "XvfbBrowser.h"
#include "platform/gdi/gdiplus.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

using host_testing::FileContents;
using host_testing::XvfbBrowser;

constexpr char kUser[] = "share_user@example.com";
constexpr std::uint32_t kPageColour = 0x3366CC;
// What the balloon's body and the share dialog's face are painted in, and the page's colour
// under the curtain (black at half opacity over it).
constexpr std::uint32_t kBalloonPanel = 0x2B2B2B;
constexpr std::uint32_t kDialogFace = 0xE3EEFD;
constexpr std::uint32_t kDarkenedPage = 0x193366;
constexpr std::uint32_t kButtonIcon = 0x266EC8;
constexpr std::uint32_t kSuccessMark = 0x2EA05A;

using host_testing::VaultLinkService;

// The bounding box of the pixels near the colour inside the area; nullopt for none.
std::optional<RECT> BoxOf(const tw::testing::ScreenPixels& shot, RECT area, std::uint32_t rgb) {
  std::optional<RECT> box;
  for (LONG y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, shot.height); ++y)
    for (LONG x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, shot.width); ++x) {
      if (!host_testing::NearColour(shot.At(int(x), int(y)), rgb, 6)) continue;
      if (!box) box = RECT{x, y, x + 1, y + 1};
      box->left = std::min(box->left, x);
      box->top = std::min(box->top, y);
      box->right = std::max(box->right, x + 1);
      box->bottom = std::max(box->bottom, y + 1);
    }
  return box;
}

class SharingOnXvfb : public ::testing::Test {
 protected:
  // Signed in, on a loopback page that shows `colour` at its top.
  void StartSignedIn(VaultLinkService& service, const std::string& path, const std::string& html, std::uint32_t colour) {
    StartSignedInOn(service, path, html, "text/html; charset=utf-8");
    if (HasFailure()) return;
    const std::optional<double> shown = browser.WaitForColour(page, colour, 0.5);
    ASSERT_TRUE(shown && *shown >= 0.5) << (shown ? *shown : -1.0);
  }
  void StartSignedInOn(VaultLinkService& service, const std::string& path, const std::string& body, const std::string& type) {
    ASSERT_TRUE(browser.server().ok() && browser.pagesOk());
    ASSERT_TRUE(service.ok());
    ::chmod(service.Certificate().c_str(), 0644);
    ASSERT_EQ(browser.Install(std::string("[BookmarkV3]\r\nPass3UserName=\"") + kUser +
                              "\"\r\n[OmbrixPass]\r\nUseOmbrixConnect=\"true\"\r\n"),
              "");
    browser.pages().AddPage(path, body, type);
    setenv("TARNWICK_TEST_TRUST_ANCHOR", service.Certificate().c_str(), 1);
    setenv("TARNWICK_TEST_VAULTLINK_SERVICE", service.HostPort().c_str(), 1);
    ASSERT_EQ(browser.Start({browser.pages().Url(path)}), "");
    unsetenv("TARNWICK_TEST_TRUST_ANCHOR");
    unsetenv("TARNWICK_TEST_VAULTLINK_SERVICE");
    page = *browser.PageArea();
    // The services are read before the user can pick among them.
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !service.LineOf("/connect/setting.php/read").empty(); }));
  }
  // The VaultLink button in the tool-bar row, found by its picture.
  // The share button where the tool bar shows it once it has settled: it joins the bar at the
  // start's end, and the bar is laid out again then (a click on a picture from before went to the
  // reload button beside it).
  std::optional<RECT> Button() {
    std::optional<RECT> found, before;
    host_testing::WaitUntilSeen([&] {
      before = found;
      const auto shot = browser.Capture();
      const RECT window = *browser.WindowRectangle();
      if (shot) found = BoxOf(*shot, RECT{window.left, page.top - 34, window.right, page.top}, kButtonIcon);
      return found && found->right - found->left >= 8 && before && before->left == found->left && before->top == found->top;
    });
    return found;
  }
  // The balloon's save, then Save in its dialog, as a user does; `line` is the services'
  // stand-in's line of the request and `file` the "save_file" it kept.
  void SaveFromTheBalloon(VaultLinkService& service, const std::string& shotName, std::string& line, fs::path& file) {
    const std::optional<RECT> button = Button();
    ASSERT_TRUE(button);
    ASSERT_TRUE(browser.Click(POINT{(button->left + button->right) / 2, (button->top + button->bottom) / 2}));
    std::optional<RECT> panel;
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
      const auto shot = browser.Capture();
      panel = shot ? BoxOf(*shot, RECT{button->left - 300, button->bottom, button->right + 300, button->bottom + 300}, kBalloonPanel)
                   : std::nullopt;
      return panel && panel->right - panel->left > 200;
    })) << "no balloon";
    // Save is the third button of the action row.
    ASSERT_TRUE(browser.Click(POINT{panel->left + 134 + 24, panel->top + 1 + 63 + 24}));
    std::optional<RECT> dialog;
    ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
      const auto now = browser.Capture();
      dialog = now ? BoxOf(*now, page, kDialogFace) : std::nullopt;
      return dialog && dialog->right - dialog->left > 200;
    })) << "no save dialog";
    const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS");
    if (shots) browser.SaveScreenshot(fs::path(shots) / (shotName + "-dialog.png"));
    // The save dialog with its skip box is 155 high; its Save button stands 91 above its bottom.
    ASSERT_TRUE(browser.Click(POINT{dialog->left + 12 + 72, dialog->top + 155 - 91 + 15}));
    const bool saved = host_testing::WaitUntilSeen([&] { return !(line = service.LineOf("/connect/trigger.php")).empty(); },
                                                   std::chrono::seconds(60));
    if (shots && !saved) browser.SaveScreenshot(fs::path(shots) / (shotName + "-not-sent.png"));
    ASSERT_TRUE(saved) << "nothing was saved";
    EXPECT_NE(line.find("&trigger=save"), std::string::npos) << line;
    for (const auto& entry : fs::directory_iterator(browser.folder() / "vaultlink" / "files"))
      if (entry.path().filename().string().find("save_file") != std::string::npos) file = entry.path();
    ASSERT_FALSE(file.empty()) << line;
  }
  void TearDown() override {
    if (browser.running()) browser.Close();
  }

  XvfbBrowser browser;
  RECT page{};
};

TEST_F(SharingOnXvfb, SharingThePageFromTheBalloonSendsItsTitleAndAddressAndSaysItWent) {
  VaultLinkService service(browser.folder() / "vaultlink", {"--service=share:x", "--service=save:drive"});
  StartSignedIn(service, "/shared", host_testing::ColouredPage("Shared page", kPageColour), kPageColour);
  const std::optional<RECT> button = Button();
  ASSERT_TRUE(button) << "no VaultLink button in the tool bar";
  const POINT buttonMiddle{(button->left + button->right) / 2, (button->top + button->bottom) / 2};
  ASSERT_TRUE(browser.Click(buttonMiddle));

  // The balloon hangs below the button: its panel covers the area under it.
  const RECT below{buttonMiddle.x - 40, button->bottom + 30, buttonMiddle.x + 40, button->bottom + 60};
  const std::optional<double> balloon = browser.WaitForColour(below, kBalloonPanel, 0.5);
  ASSERT_TRUE(balloon && *balloon >= 0.5) << (balloon ? *balloon : -1.0);
  const auto shot = browser.Capture();
  ASSERT_TRUE(shot);
  const std::optional<RECT> panel =
      BoxOf(*shot, RECT{buttonMiddle.x - 300, button->bottom, buttonMiddle.x + 300, button->bottom + 300}, kBalloonPanel);
  ASSERT_TRUE(panel);
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / "sharing-balloon.png");
  // The share button is the first of the action row, 63 px below the panel's title line.
  ASSERT_TRUE(browser.Click(POINT{panel->left + 12 + 24, panel->top + 1 + 63 + 24}));

  // The share dialog over the darkened page.
  const std::optional<double> darkened = browser.WaitForColour(page, kDarkenedPage, 0.3);
  ASSERT_TRUE(darkened && *darkened >= 0.3) << (darkened ? *darkened : -1.0);
  std::optional<RECT> dialog;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] {
    const auto now = browser.Capture();
    dialog = now ? BoxOf(*now, page, kDialogFace) : std::nullopt;
    return dialog && dialog->right - dialog->left > 200;
  })) << "no share dialog";
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / "sharing-dialog.png");
  // The check box's square is the first dark mark of its row, right of the dialog's middle.
  const auto dialogShot = browser.Capture();
  ASSERT_TRUE(dialogShot);
  const LONG boxRow = dialog->top + 252 - 114;
  std::optional<POINT> square;
  for (LONG x = (dialog->left + dialog->right) / 2; x < dialog->right - 12 && !square; ++x)
    for (LONG y = boxRow; y < boxRow + 16 && !square; ++y)
      if (!host_testing::NearColour(dialogShot->At(int(x), int(y)), kDialogFace, 40)) square = POINT{x + 5, boxRow + 8};
  ASSERT_TRUE(square) << "no check box in the dialog";
  ASSERT_TRUE(browser.Click(*square));
  ASSERT_TRUE(browser.Click(POINT{dialog->left + 12 + 72, dialog->top + 252 - 91 + 15}));

  std::string line;
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return !(line = service.LineOf("/connect/trigger.php")).empty(); }))
      << "nothing was shared";
  EXPECT_NE(line.find("&service=x&"), std::string::npos) << line;
  EXPECT_NE(line.find("&trigger=share&"), std::string::npos) << line;
  EXPECT_NE(line.find("&text=Shared page"), std::string::npos) << line;
  EXPECT_NE(line.find("&url=" + browser.pages().Url("/shared")), std::string::npos) << line;
  // The notice that it went, under the button again.
  const RECT notice{buttonMiddle.x - 150, button->bottom, buttonMiddle.x + 150, button->bottom + 100};
  const std::optional<double> success = browser.WaitForColour(notice, kSuccessMark, 0.005);
  EXPECT_TRUE(success && *success >= 0.005) << (success ? *success : -1.0);
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / "sharing-notice.png");
}

// A page `height` pixels high in three bands of colour, top to bottom.
std::string BandedPage(int height, const std::uint32_t (&bands)[3]) {
  std::string body;
  for (std::uint32_t rgb : bands) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", rgb);
    body += "<div style=\"height:" + std::to_string(height / 3) + "px;background:" + colour + "\"></div>";
  }
  return "<!DOCTYPE html><html><head><title>Banded page</title><style>html,body{margin:0;padding:0}</style></head><body>" + body +
         "</body></html>";
}

TEST_F(SharingOnXvfb, SavingThePageFromTheBalloonSendsAPictureOfTheWholePage) {
  constexpr std::uint32_t kBands[3] = {0xCC3333, 0x33AA55, 0x3355CC};
  VaultLinkService service(browser.folder() / "vaultlink", {"--service=share:x", "--service=save:drive"});
  // Two and a half views of the page area the saved placement gives.
  const int pageHeight = 1250;
  StartSignedIn(service, "/banded", BandedPage(pageHeight, kBands), kBands[0]);
  std::string line;
  fs::path file;
  SaveFromTheBalloon(service, "saving", line, file);
  ASSERT_FALSE(HasFailure());
  EXPECT_NE(line.find("save_file=<"), std::string::npos) << line;
  const std::string png = FileContents(file);
  ASSERT_EQ(png.substr(0, 4), "\x89PNG");
  Gdiplus::Bitmap picture(tw::Utf8ToUtf16(file.string()).c_str());
  const int height = int(picture.GetHeight()), width = int(picture.GetWidth());
  EXPECT_NEAR(height, pageHeight, 4) << "the picture is as high as the page";
  ASSERT_GT(width, 0);
  for (int band = 0; band < 3; ++band) {
    Gdiplus::Color colour;
    picture.GetPixel(width / 2, height * (2 * band + 1) / 6, &colour);
    const std::uint32_t rgb = (std::uint32_t(colour.GetR()) << 16) | (std::uint32_t(colour.GetG()) << 8) | colour.GetB();
    EXPECT_TRUE(host_testing::NearColour(rgb, kBands[band], 24)) << "band " << band << " reads " << std::hex << rgb;
  }
}

// A text file shown in a tab is saved as it is: the file itself goes to the service, not a
// picture of the page.
TEST_F(SharingOnXvfb, SavingATextFileShownInATabSendsTheFileItself) {
  const std::string text = "Notes kept as they were written.\n";
  VaultLinkService service(browser.folder() / "vaultlink", {"--service=share:x", "--service=save:drive"});
  StartSignedInOn(service, "/notes.txt", text, "text/plain; charset=utf-8");
  ASSERT_FALSE(HasFailure());
  std::string title;
  ASSERT_TRUE(browser.WaitForTitle([](const std::string& now) { return now.find("notes.txt") != std::string::npos; }, &title))
      << title;
  std::string line;
  fs::path file;
  SaveFromTheBalloon(service, "saving-text", line, file);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(FileContents(file), text);
}

}  // namespace
