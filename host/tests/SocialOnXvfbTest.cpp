// The real tarnwick on an X server with the real site-updates worker and the social services'
// stand-in: the site-updates page offers each service's sign-in in a row of its prompt; a click
// on the first service's row opens its sign-in dialog, a click on its allow link closes it, the
// program reads the signed home timeline, and the article a friend shared becomes a tile in its
// picture's colour; then the second service's row opens that service's dialog (after a silent
// attempt that nobody sees), its sign-in link closes it, and the prompt has gone. The tokens are
// kept protected in the user settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedEnvironment.h"

// Last: Xlib's short macros would otherwise rename what the headers above declare.
#include <X11/Xlib.h>

namespace social_on_xvfb {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::kCaptionLineHeight;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x2E8B57;
constexpr std::uint32_t kArticleColour = 0x8B2E57;
constexpr std::uint32_t kPictureColour = 0xD2691E;
// The stand-in's sign-in pages.
constexpr std::uint32_t kSignInColour = 0x1E90FF;
constexpr double kCovered = 0.9;
constexpr char kSettings[] = "ShowBookmarkBarWidget=\"true\"\r\n";
constexpr std::uint32_t kClockBlue = 0x3A7BCC;
// The stand-in's credentials and the tokens it issues.
constexpr char kConsumerKey[] = "s1-consumer-key";
constexpr char kConsumerSecret[] = "s1-consumer&secret-é";
constexpr char kAccessToken[] = "4211-s1AccessToken";
constexpr char kAppId[] = "s2-app-id";
constexpr char kAppSecret[] = "s2-app-secret";
constexpr char kService2Token[] = "s2token";
// The face of the page's buttons.
constexpr std::uint32_t kButtonFace = 0xEFEFEF;

// The sites' own tiles, in a grey no picture of the test has.
constexpr std::uint32_t kSiteTileColour = 0x707070;

std::string LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// A store of three sites with one analysed, unread article each: the page gives friends' pages
// a third of its sites' places.
void KeepThreeSites(XvfbBrowser& browser, const fs::path& client) {
  const fs::path picture = client / "siteupdates_image" / "site.png";
  fs::create_directories(picture.parent_path());
  std::ofstream(picture, std::ios::binary) << host_testing::SolidBitmap(64, kSiteTileColour);
  std::string sites;
  for (int i = 1; i <= 3; ++i) {
    const std::string site = browser.pages().Url("/site" + std::to_string(i) + "/");
    sites += std::string(i > 1 ? "," : "") + R"({"SiteURL":")" + site + R"(","SiteTitle":"Site )" + std::to_string(i) +
             R"(","RssURL":")" + site + R"(feed.xml","Point":"50","Ribbon":"0","Items":[{"Type":"feed","Title":"Article )" +
             std::to_string(i) + R"(","URL":")" + site + R"(article","Date":")" + LocalNow() + R"(","FoundImagePath":")" +
             picture.string() + R"(","ImageCLR":"#ff707070","Analyzed":"true","Read":"false"}]})";
  }
  std::ofstream(client / "siteupdats.json", std::ios::binary | std::ios::trunc) << R"({"RssEntries":[)" + sites + "]}";
}

// The prompt's "今すぐ表示" buttons, top to bottom: each row of the prompt ends in two buttons,
// the first of them the row's show button. A row is a band of lines with much of the buttons'
// face; a button is a run of columns of the band that hold some face, its text inside.
std::vector<POINT> ShowNowButtons(const tw::testing::ScreenPixels& shot, const RECT& page) {
  const int left = std::max<int>(page.left, 0), right = std::min<int>(page.right, shot.width);
  const int top = std::max<int>(page.top, 0), bottom = std::min<int>(page.bottom, shot.height);
  const auto face = [&](int x, int y) { return host_testing::NearColour(shot.At(x, y), kButtonFace, 3); };
  const auto rowOfFaces = [&](int y) {
    int count = 0;
    for (int x = left; x < right; ++x) count += face(x, y);
    return count >= 60;
  };
  std::vector<POINT> buttons;
  for (int y = top; y < bottom; ++y) {
    if (!rowOfFaces(y)) continue;
    int end = y;
    while (end + 1 < bottom && rowOfFaces(end + 1)) ++end;
    const auto columnOfFace = [&](int x) {
      for (int row = y; row <= end; ++row)
        if (face(x, row)) return true;
      return false;
    };
    // The first run as wide as a button: the title's letters beside hold a few such pixels too.
    for (int first = left; end - y >= 8 && first < right; ++first) {
      if (!columnOfFace(first)) continue;
      int last = first;
      for (int x = first + 1; x < right && x - last <= 3; ++x)
        if (columnOfFace(x)) last = x;
      if (last - first >= 40) {
        buttons.push_back(POINT{(first + last) / 2, (y + end) / 2});
        break;
      }
      first = last;
    }
    y = end;
  }
  return buttons;
}

// Scrolls the site-updates page to its end, where the prompt stands under the tiles, until the
// prompt shows `rows` rows in the same places twice running (the page has stopped scrolling, so
// a click lands where they were seen); their show buttons.
std::vector<POINT> PromptRows(XvfbBrowser& browser, const RECT& page, std::size_t rows) {
  std::optional<std::vector<POINT>> buttons, before;
  const POINT middle{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
  const auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; });
  };
  WaitUntilSeen([&] {
    before = std::move(buttons);
    const auto capture = browser.Wheel(middle, 20) ? browser.Capture() : std::nullopt;
    buttons = capture ? std::optional(ShowNowButtons(*capture, page)) : std::nullopt;
    return buttons && before && buttons->size() == rows && same(*buttons, *before);
  });
  return buttons.value_or(std::vector<POINT>());
}

// Clicks the show button of the prompt's row `row` (of `rows`) until the sign-in dialog with that
// caption is shown; its rectangle.
std::optional<RECT> SignInDialogOfRow(XvfbBrowser& browser, const RECT& page, std::size_t rows, std::size_t row,
                                      const char* caption) {
  std::optional<RECT> dialog;
  WaitUntilSeen([&] {
    const std::vector<POINT> buttons = PromptRows(browser, page, rows);
    if (buttons.size() != rows || !browser.Click(buttons[row])) return false;
    return WaitUntilSeen([&] { return (dialog = browser.ShownWindowNamed(caption)).has_value(); },
                         std::chrono::milliseconds(3000));
  });
  return dialog;
}

void Shot(XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

// How often the main window lost the keyboard focus to another window, as the X display tells
// its clients: the platform gives the focus to the window it activates (there is no window
// manager here), so each loss is one of activation. A focus moving inside the window is none.
class ActivationLosses {
 public:
  ActivationLosses(const std::string& display, unsigned long window) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) return;
    XSelectInput(display_, window, FocusChangeMask);
    XSync(display_, 0);
  }
  ~ActivationLosses() {
    if (display_) XCloseDisplay(display_);
  }
  ActivationLosses(const ActivationLosses&) = delete;
  ActivationLosses& operator=(const ActivationLosses&) = delete;
  bool ok() const { return display_ != nullptr; }
  // The losses so far; the events are read as they arrived, in order.
  int Count() {
    if (!display_) return -1;
    XSync(display_, 0);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != FocusOut) continue;
      const XFocusChangeEvent& focus = event.xfocus;
      if ((focus.mode == NotifyNormal || focus.mode == NotifyWhileGrabbed) && focus.detail != NotifyInferior &&
          focus.detail != NotifyPointer)
        ++losses_;
    }
    return losses_;
  }

 private:
  Display* display_;
  int losses_ = 0;
};

// The social services' stand-in as a program of its own, with its port, certificate and
// request log in a folder of the test's.
class SocialServiceProcess {
 public:
  SocialServiceProcess(const fs::path& folder, const std::string& sharedLink)
      : folder_((fs::create_directories(folder), folder)),
        process_(SOCIAL_SERVICE_STANDIN_PATH,
                 {"--port-file=" + (folder / "port").string(), "--cert-file=" + (folder / "cert.pem").string(),
                  "--log-file=" + (folder / "requests.log").string(), "--shared-link=" + sharedLink},
                 {.readOutput = true, .readErrors = true}) {
    WaitUntilSeen([&] { return fs::exists(folder_ / "port"); });
    port_ = FileContents(folder_ / "port");
    while (!port_.empty() && (port_.back() == '\n' || port_.back() == '\r')) port_.pop_back();
  }
  bool ok() const { return !port_.empty(); }
  std::string HostPort() const { return "127.0.0.1:" + port_; }
  fs::path Certificate() const { return folder_ / "cert.pem"; }
  // "METHOD PATH" and whether the stand-in found it signed, one a request.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::istringstream log(FileContents(folder_ / "requests.log"));
    for (std::string line; std::getline(log, line);) {
      std::istringstream fields(line);
      std::string request, query, signature;
      std::getline(fields, request, '\t');
      std::getline(fields, query, '\t');
      std::getline(fields, signature, '\t');
      lines.push_back(request + (signature == "signed" ? " signed" : ""));
    }
    return lines;
  }
  bool Asked(const std::string& request) const {
    for (const std::string& line : Requests())
      if (line == request) return true;
    return false;
  }
  void Stop() { process_.Kill(); }

 private:
  fs::path folder_;
  tw::testing::ChildProcess process_;
  std::string port_;
};

TEST(SocialOnXvfb, SigningInToEachServiceFromItsRowShowsWhatFriendsSharedAndKeepsTheTokensProtected) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  // The shared article and its picture on a site of their own, which logs what it serves.
  std::mutex logLock;
  std::vector<std::string> asked;  // under logLock
  std::string article = ColouredPage("Shared article", kArticleColour);
  article.insert(article.find("</body>"), "<article><img src=\"/shared/picture.bmp\" width=\"400\" height=\"300\"></article>");
  const std::string picture = host_testing::SolidBitmap(300, kPictureColour);
  tw::standins::LoopbackHttpServer site;
  site.SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    {
      std::lock_guard<std::mutex> guard(logLock);
      asked.push_back(request.target);
    }
    using tw::standins::LoopbackHttpServer;
    if (request.target == "/shared/article") return LoopbackHttpServer::MakeResponse(200, article, "", "text/html");
    if (request.target == "/shared/picture.bmp") return LoopbackHttpServer::MakeResponse(200, picture, "", "image/bmp");
    return std::nullopt;
  });
  ASSERT_TRUE(site.Start());
  const auto siteAsked = [&](const std::string& target) {
    std::lock_guard<std::mutex> guard(logLock);
    return std::find(asked.begin(), asked.end(), target) != asked.end();
  };
  SocialServiceProcess social(browser.folder() / "social", site.Url("/shared/article"));
  ASSERT_TRUE(social.ok());
  tw::testing::ScopedEnvironment trust("TARNWICK_TEST_TRUST_ANCHOR", social.Certificate().string());

  ASSERT_EQ(browser.Install(kSettings), "");
  for (const char* presets : {"1041_SiteUpdates.plist.xml", "1033_SiteUpdates.plist.xml"})
    ASSERT_TRUE(fs::remove(browser.UserSettings().parent_path() / "langs" / presets)) << presets;
  KeepThreeSites(browser, browser.UserSettings().parent_path() / "client");
  ASSERT_TRUE(browser.SetUserSetting("NewsScoutHelper", "Service1Host", social.HostPort()));
  ASSERT_TRUE(browser.SetUserSetting("NewsScoutHelper", "Service1CallbackUrl", "https://" + social.HostPort() + "/callback"));
  ASSERT_TRUE(browser.SetUserSetting("NewsScoutHelper", "Service1ConsumerKey", kConsumerKey));
  ASSERT_TRUE(browser.SetUserSetting("NewsScoutHelper", "Service1ConsumerSecret", kConsumerSecret));
  for (const char* host : {"Service2WebHost", "Service2ApiHost"})
    ASSERT_TRUE(browser.SetUserSetting("NewsScoutHelper", host, social.HostPort()));
  ASSERT_TRUE(browser.SetUserSetting("NewsScoutHelper", "Service2AppId", kAppId));
  ASSERT_TRUE(browser.SetUserSetting("NewsScoutHelper", "Service2AppSecret", kAppSecret));
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  ASSERT_TRUE(browser.FocusMainWindow());
  ActivationLosses losses(browser.server().display(), browser.window());
  ASSERT_TRUE(losses.ok());
  const RECT middle{window->left + 200, window->top + 250, window->right - 200, window->bottom - 150};
  auto shown = browser.WaitForColour(middle, kStartColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the start-up page is not shown";

  const POINT clock{window->left + 59, window->top + kCaptionLineHeight + 49};
  const RECT aroundClock{clock.x - 10, clock.y - 10, clock.x + 10, clock.y + 10};
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto capture = browser.Capture();
    return capture && host_testing::ShareNear(*capture, aroundClock, kClockBlue, 48) > 0.08;
  })) << "the bar shows no clock button";
  ASSERT_TRUE(browser.Click(clock));
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto capture = browser.Capture();
    return capture && host_testing::ShareNear(*capture, middle, kStartColour, 8) < 0.1;
  })) << "the site-updates page is not shown";
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto capture = browser.Capture();
    return capture && host_testing::ShareNear(*capture, middle, kSiteTileColour, 8) > 0.2;
  })) << "the sites' tiles are not shown";
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const POINT pageMiddle{(page->left + page->right) / 2, (page->top + page->bottom) / 2};
  // The prompt under the sites' tiles has a row for each service, the first service's first.
  std::optional<RECT> dialog = SignInDialogOfRow(browser, *page, 2, 0, "Twitter 認証");
  ASSERT_TRUE(dialog) << "no sign-in dialog";
  const RECT dialogMiddle{dialog->left + 100, dialog->top + 150, dialog->right - 100, dialog->bottom - 100};
  shown = browser.WaitForColour(dialogMiddle, kSignInColour, 0.5);
  if (!shown || *shown < 0.5) Shot(browser, "social-dialog.png");
  ASSERT_TRUE(shown && *shown >= 0.5) << "the dialog does not show the sign-in page";
  Shot(browser, "social-dialog-shown.png");
  ASSERT_TRUE(browser.Click(POINT{(dialog->left + dialog->right) / 2, (dialog->top + dialog->bottom) / 2}));
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser.ShownWindowNamed("Twitter 認証"); })) << "the dialog stays";
  // The three legs and the signed timeline; then the worker reads the article the friend shared.
  ASSERT_TRUE(WaitUntilSeen([&] { return social.Asked("GET /1.1/statuses/home_timeline.json signed"); }))
      << ::testing::PrintToString(social.Requests());
  for (const char* request : {"POST /oauth/request_token signed", "GET /oauth/authorize", "POST /oauth/access_token signed"})
    EXPECT_TRUE(social.Asked(request)) << request;
  ASSERT_TRUE(WaitUntilSeen([&] { return siteAsked("/shared/picture.bmp"); })) << "the shared article is not analysed";
  EXPECT_EQ(losses.Count(), 1) << "the sign-in dialog, and nothing else, took the activation from the main window";
  ASSERT_TRUE(WaitUntilSeen([&] {
    if (!browser.FocusMainWindow() || !browser.Keys({"F5"})) return false;
    const auto seen = browser.WaitForColour(*page, kPictureColour, 0.05, std::chrono::milliseconds(3000));
    return seen && *seen >= 0.05;
  })) << "no tile in the shared article's picture colour";
  Shot(browser, "social-tile.png");

  // The second service's row is the one left; its dialog shows the sign-in page once the silent
  // attempt, which nobody sees, has found no sign-in.
  ASSERT_TRUE(browser.FocusMainWindow());
  dialog = SignInDialogOfRow(browser, *page, 1, 0, "Facebook 認証");
  ASSERT_TRUE(dialog) << "no sign-in dialog of the second service";
  const RECT signInPage{dialog->left + 8, dialog->top + 40, dialog->right - 8, dialog->bottom - 8};
  shown = browser.WaitForColour(signInPage, kSignInColour, 0.5);
  if (!shown || *shown < 0.5) Shot(browser, "social-dialog2.png");
  ASSERT_TRUE(shown && *shown >= 0.5) << "the second dialog does not show the sign-in page";
  Shot(browser, "social-dialog2-shown.png");
  // The sign-in link's text, dark on the page's blue.
  std::optional<POINT> signIn;
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto capture = browser.Capture();
    return capture && (signIn = host_testing::MiddleOfPicked(*capture, signInPage,
                                                             [](int r, int g, int b) { return r < 80 && g < 80 && b > 120; }, 40));
  })) << "no sign-in link";
  ASSERT_TRUE(browser.Click(*signIn));
  ASSERT_TRUE(WaitUntilSeen([&] { return !browser.ShownWindowNamed("Facebook 認証"); })) << "the second dialog stays";
  ASSERT_TRUE(WaitUntilSeen([&] { return social.Asked("GET /me/home"); })) << ::testing::PrintToString(social.Requests());
  const std::vector<std::string> requests = social.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /dialog/oauth"), 2) << "the silent attempt, then the dialog";
  EXPECT_EQ(losses.Count(), 2) << "only the visible dialog took the activation from the main window";
  ASSERT_TRUE(browser.FocusMainWindow());
  // The page shows its tiles again after the sign-in, with no prompt under them.
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto capture = browser.Wheel(pageMiddle, 20) ? browser.Capture() : std::nullopt;
    return capture && host_testing::ShareNear(*capture, *page, kSiteTileColour, 8) > 0.05 &&
           ShowNowButtons(*capture, *page).empty();
  })) << "the prompt stays";
  Shot(browser, "social-no-prompt.png");

  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string settings = FileContents(browser.UserSettings());
  for (const char* key : {"TwitterAccessToken=", "TwitterAccessTokenSecret=", "FacebookAccessToken="})
    EXPECT_NE(settings.find(key), std::string::npos) << key;
  for (const char* token : {kAccessToken, "s1-access-secret", kService2Token})
    EXPECT_EQ(settings.find(token), std::string::npos) << token;
  social.Stop();
  site.Stop();
}

}  // namespace social_on_xvfb
