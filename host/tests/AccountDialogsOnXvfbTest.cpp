// The login dialog of the real tarnwick on an X server, against the account service stand-in on
// HTTPS: the title menu's sync folder and its login entry open the dialog; a user name, a
// password, "save password" cleared and Enter (and Enter again for the first sync's method) sign
// in and merge the account's bookmarks into the profile's file, and the settings keep the user
// name but no password. The dialog shows the service's logo at its top left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AccountServiceProcess.h"
#include "XvfbBrowser.h"

namespace {

namespace fs = std::filesystem;

using host_testing::kCaptionMiddle;
using host_testing::kTitleMenuButtonX;
using host_testing::XvfbBrowser;

constexpr char kUser[] = "tarnwick_user";
constexpr char kPassword[] = "secret-pass";
constexpr std::uint32_t kPageColour = 0x3366CC;
// The edit boxes' border (the system's window frame colour).
constexpr std::uint32_t kEditBorder = 0x646464;
// The blue disc of the service's logo.
constexpr std::uint32_t kLogoBlue = 0x266EC8;
// The title menu's sync folder below the main window's top, and the first entry of its submenu
// ("Log in...") to the right of the menu.
constexpr int kSyncFolderRow = 74;
constexpr int kSubmenuOffsetX = 150;
// The title menu, by its first entry in either language; the light blue of the entry under the
// pointer and the near white of the others.
constexpr char kTitleMenuByFirstEntry[] = "^(新しいタブ|New tab)\n";
constexpr std::uint32_t kLitMenuEntry = 0xDEECFC;
constexpr std::uint32_t kMenuFace = 0xFCFCFD;

// The account service stand-in with the test's account.
class AccountService : public host_testing::AccountServiceProcess {
 public:
  explicit AccountService(const fs::path& folder) : AccountServiceProcess(folder, kUser, kPassword) {}
};

void Shot(const XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// The edit boxes of a dialog on the screen, top to bottom: the rectangles framed by the window
// frame colour, at least 100 px wide.
std::vector<RECT> EditBoxes(const tw::testing::ScreenPixels& shot, RECT dialog) {
  std::vector<RECT> boxes;
  for (int y = std::max<int>(dialog.top, 0); y < std::min<int>(dialog.bottom, shot.height); ++y) {
    int run = 0;
    for (int x = std::max<int>(dialog.left, 0); x < std::min<int>(dialog.right, shot.width); ++x) {
      run = shot.At(x, y) == kEditBorder ? run + 1 : 0;
      if (run != 100) continue;
      const int left = x - 99;
      int right = x;
      while (right + 1 < shot.width && shot.At(right + 1, y) == kEditBorder) ++right;
      int bottom = y + 1;
      while (bottom < shot.height && shot.At(left, bottom) == kEditBorder) ++bottom;
      if (bottom - y >= 10 && (boxes.empty() || y > boxes.back().bottom)) boxes.push_back(RECT{left, y, right + 1, bottom});
      break;
    }
  }
  return boxes;
}

class AccountDialogsOnXvfb : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("TARNWICK_TEST_TRUST_ANCHOR");
    unsetenv("TARNWICK_TEST_ACCOUNT_SERVICE");
  }
  // Starts the program against the account service stand-in on a page of its own; empty when
  // the page came up, else what went wrong.
  std::string StartWithTheService(AccountService& service) {
    if (!service.ok()) return "the account service did not start";
    ::chmod(service.Certificate().c_str(), 0644);
    if (std::string failed = browser.Install(); !failed.empty()) return failed;
    // The program inherits them: it trusts the stand-in's certificate and reaches it as the
    // account service.
    setenv("TARNWICK_TEST_TRUST_ANCHOR", service.Certificate().c_str(), 1);
    setenv("TARNWICK_TEST_ACCOUNT_SERVICE", service.HostPort().c_str(), 1);
    if (!browser.pagesOk()) return "no page server";
    browser.pages().AddPage("/account", host_testing::ColouredPage("Account", kPageColour));
    if (std::string failed = browser.Start({browser.pages().Url("/account")}); !failed.empty()) return failed;
    std::string title;
    if (!browser.WaitForTitle([](const std::string& now) { return now.find("Account") != std::string::npos; }, &title))
      return "the page did not come up: " + title + "\n" + browser.errors();
    return "";
  }
  // Waits for the login dialog with its two boxes, top to bottom.
  std::vector<RECT> LoginBoxes() {
    std::vector<RECT> boxes;
    host_testing::WaitUntilSeen([&] {
      const std::optional<RECT> window = browser.WindowRectangle();
      const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
      if (!window || !shot) return false;
      boxes = EditBoxes(*shot, *window);
      return boxes.size() >= 2;
    });
    return boxes;
  }
  // The login entry of the title menu's sync folder, as a user reaches it; `typedAtOnce` is typed
  // right after the click, before the dialog shows. Each step waits for what the user would wait
  // for: the menu shown where it stays, the submenu drawn beside it, the entry lit under the
  // pointer.
  bool OpenLoginFromTheTitleMenu(const std::string& typedAtOnce = "") {
    const std::optional<RECT> window = browser.WindowRectangle();
    if (!window || !browser.FocusMainWindow()) return false;
    const POINT button{window->left + kTitleMenuButtonX, window->top + kCaptionMiddle};
    if (!browser.Click(button)) return false;
    std::optional<RECT> title, before;
    if (!host_testing::WaitUntilSeen([&] {
          before = title;
          title = browser.ShownWindowNamed(kTitleMenuByFirstEntry);
          return title && before && title->left == before->left && title->top == before->top &&
                 title->bottom == before->bottom;
        }))
      return false;
    const POINT folder{button.x + 40, window->top + kSyncFolderRow};
    if (!browser.Click(folder)) return false;
    // The submenu opens at the folder's row, beside the title menu, its face drawn.
    const POINT entry{folder.x + kSubmenuOffsetX, folder.y};
    std::optional<RECT> submenu;
    if (!host_testing::WaitUntilSeen([&] {
          submenu = SubmenuAt(*title, entry);
          const auto shot = browser.Capture();
          const RECT face{submenu ? submenu->left + 4 : 0, submenu ? submenu->top + 4 : 0, submenu ? submenu->right - 4 : 0,
                          submenu ? submenu->bottom - 4 : 0};
          return submenu && shot && host_testing::ShareNear(*shot, face, kMenuFace, 8) > 0.5;
        }))
      return false;
    Shot(browser, "account-title-menu.png");
    // The pointer rests on the submenu's first entry, "Log in...", lit under it, before the click:
    // the entry's start, left of its text, takes the light blue.
    if (!browser.MoveTo(entry)) return false;
    const RECT entryStart{submenu->left + 5, entry.y - 3, submenu->left + 20, entry.y + 3};
    if (!host_testing::WaitUntilSeen([&] {
          const auto shot = browser.Capture();
          return shot && host_testing::ShareNear(*shot, entryStart, kLitMenuEntry, 8) > 0.9;
        }))
      return false;
    if (typedAtOnce.empty()) return browser.Xdotool({"click", "1"});
    return browser.Xdotool({"click", "1", "type", "--delay", "30", typedAtOnce});
  }
  // A named window other than the title menu, beside it, that holds the point: the submenu.
  std::optional<RECT> SubmenuAt(const RECT& title, POINT point) {
    for (const auto& shown : browser.server().ShownWindows()) {
      const RECT& r = shown.rect;
      if (shown.name.empty() || (r.left == title.left && r.top == title.top)) continue;
      if (r.left >= title.right - 8 && point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
        return r;
    }
    return std::nullopt;
  }

  XvfbBrowser browser;
};

TEST_F(AccountDialogsOnXvfb, ALoginFromTheTitleMenuMergesTheAccountAndKeepsNoPassword) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  AccountService service(browser.folder() / "service");
  ASSERT_EQ(StartWithTheService(service), "");

  ASSERT_TRUE(OpenLoginFromTheTitleMenu());
  const std::vector<RECT> boxes = LoginBoxes();
  Shot(browser, "account-login.png");
  ASSERT_GE(boxes.size(), 2u) << "no login dialog with its two boxes";
  const std::optional<RECT> dialog = browser.ShownWindowNamed("Ombrix Pass");
  const std::optional<tw::testing::ScreenPixels> shot = browser.Capture();
  ASSERT_TRUE(dialog && shot);
  // The logo is 75 x 24 px, 16 px below the top of the dialog's face, in line with the labels of
  // the boxes; a caption above the face (drawn where no window manager draws one) moves it down.
  const RECT logo{dialog->left, dialog->top, dialog->left + 120, dialog->top + 80};
  EXPECT_GT(host_testing::ShareNear(*shot, logo, kLogoBlue, 30) * 120 * 80, 150) << "no logo at the dialog's top left";
  // Each box takes a click before its text, as a user's eyes follow the pointer; the dialog's
  // first keyboard focus is not what this test is about.
  const RECT name = boxes[0], password = boxes[1];
  ASSERT_TRUE(browser.Click(POINT{(name.left + name.right) / 2, (name.top + name.bottom) / 2}));
  ASSERT_TRUE(browser.Type(kUser));
  ASSERT_TRUE(browser.Click(POINT{(password.left + password.right) / 2, (password.top + password.bottom) / 2}));
  ASSERT_TRUE(browser.Type(kPassword));
  // "Save password" sits two rows below the password box (the rows are 19 dialog units apart,
  // the check box's middle 38 units below the password box's top), its box at the boxes' left.
  const int rowStep = password.top - name.top;
  ASSERT_TRUE(browser.Click(POINT{password.left + 6, password.top + rowStep * 2}));
  Shot(browser, "account-login-filled.png");
  ASSERT_TRUE(browser.Keys({"Return"}));
  // The first sync's method: merging, as it opens, once its dialog shows (on a busy machine the
  // login's answer takes its time).
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return browser.ShownWindowNamed("^Ombrix Pass Bookmark").has_value(); }))
      << "no dialog of the first sync's method";
  Shot(browser, "account-method.png");
  ASSERT_TRUE(browser.Keys({"Return"}));

  const fs::path client = browser.UserSettings().parent_path() / "client";
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    return host_testing::FileContents(client / "favorite3.json").find("account.example") != std::string::npos;
  })) << "the account's bookmarks did not reach the profile\n" << service.Log();
  Shot(browser, "account-synced.png");

  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(std::chrono::seconds(30)), std::optional<int>(0)) << browser.errors();
  const std::string settings = host_testing::FileContents(browser.UserSettings());
  EXPECT_NE(settings.find(std::string("Pass3UserName=\"") + kUser + "\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find("Pass3Pass="), std::string::npos) << settings;
  EXPECT_EQ(settings.find(kPassword), std::string::npos) << settings;
  EXPECT_NE(host_testing::FileContents(client / "favorite3.json").find("account.example"), std::string::npos);
}

// The user name typed at once after the click on the menu's entry, before the dialog painted,
// goes into the dialog's first box: with the password typed into its own box, the login passes.
TEST_F(AccountDialogsOnXvfb, ANameTypedBeforeTheLoginDialogPaintedGoesIntoItsFirstBox) {
  if (!browser.server().ok()) GTEST_SKIP() << "no X server";
  AccountService service(browser.folder() / "service");
  ASSERT_EQ(StartWithTheService(service), "");

  ASSERT_TRUE(OpenLoginFromTheTitleMenu(kUser));
  const std::vector<RECT> boxes = LoginBoxes();
  ASSERT_GE(boxes.size(), 2u) << "no login dialog with its two boxes";
  const RECT password = boxes[1];
  ASSERT_TRUE(browser.Click(POINT{(password.left + password.right) / 2, (password.top + password.bottom) / 2}));
  ASSERT_TRUE(browser.Type(kPassword));
  Shot(browser, "account-login-typed-at-once.png");
  ASSERT_TRUE(browser.Keys({"Return"}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return browser.ShownWindowNamed("^Ombrix Pass Bookmark").has_value(); }))
      << "the login did not pass: no dialog of the first sync's method\n" << service.Log();
  ASSERT_TRUE(browser.Keys({"Return"}));
  const fs::path client = browser.UserSettings().parent_path() / "client";
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] {
    return host_testing::FileContents(client / "favorite3.json").find("account.example") != std::string::npos;
  })) << service.Log();
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"alt+F4"}));
  EXPECT_EQ(browser.WaitForEnd(std::chrono::seconds(30)), std::optional<int>(0)) << browser.errors();
}

}  // namespace
