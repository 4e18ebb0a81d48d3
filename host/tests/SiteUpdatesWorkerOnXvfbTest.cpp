// The real tarnwick on an X server with the real site-updates worker module: two pages of one
// folder of a site typed into the address field make the site a site-updates site; the worker
// finds the folder's feed, fetches it and analyses its article, so that the site-updates page,
// opened by the bookmark bar's clock button, shows the article's tile in its picture's colour,
// and a click on the tile shows the article. The store keeps the site with its feed address.
#include <gtest/gtest.h>

#include <ctime>
#include <mutex>
#include <filesystem>
#include <string>

#include "LoopbackHttpServer.h"
#include "XvfbBrowser.h"

namespace site_updates_worker_on_xvfb {

namespace fs = std::filesystem;

using host_testing::ColouredPage;
using host_testing::FileContents;
using host_testing::kCaptionLineHeight;
using host_testing::WaitUntilSeen;
using host_testing::XvfbBrowser;

constexpr std::uint32_t kStartColour = 0x2E8B57;
constexpr std::uint32_t kPageColour = 0x57578B;
constexpr std::uint32_t kArticleColour = 0x8B2E57;
constexpr std::uint32_t kPictureColour = 0xD2691E;
constexpr double kCovered = 0.9;
constexpr char kSettings[] = "ShowBookmarkBarWidget=\"true\"\r\n";
constexpr std::uint32_t kClockBlue = 0x3A7BCC;

RECT PageMiddle(const RECT& window) {
  return RECT{window.left + 200, window.top + 250, window.right - 200, window.bottom - 150};
}

void Shot(XvfbBrowser& browser, const char* name) {
  if (const char* shots = std::getenv("TARNWICK_TEST_SCREENSHOTS")) browser.SaveScreenshot(fs::path(shots) / name);
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

bool OpenTyped(XvfbBrowser& browser, const std::string& address, const std::string& title) {
  if (!browser.Keys({"ctrl+l"}) || !browser.Type(address) || !browser.Keys({"Return"})) return false;
  return browser.WaitForTitle([&](const std::string& t) { return t.find(title) != std::string::npos; });
}

TEST(SiteUpdatesWorkerOnXvfb, TwoPagesOfASiteGiveATileInItsArticlesPictureThatOpensTheArticle) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  // The feed, the article and its picture on a site of their own, which logs each request.
  std::mutex logLock;
  std::vector<std::string> heads;  // under logLock
  std::string article = ColouredPage("Kestrel article", kArticleColour);
  article.insert(article.find("</body>"), "<article><img src=\"/news/picture.bmp\" width=\"400\" height=\"300\"></article>");
  const std::string picture = host_testing::SolidBitmap(300, kPictureColour);
  std::string feed;
  tw::standins::LoopbackHttpServer site;  // after what its handler reads, so that it stops first
  site.SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    {
      std::lock_guard<std::mutex> guard(logLock);
      heads.push_back(request.head);
    }
    using tw::standins::LoopbackHttpServer;
    if (request.target == "/news/feed.xml") return LoopbackHttpServer::MakeResponse(200, feed, "", "application/atom+xml");
    if (request.target == "/news/article") return LoopbackHttpServer::MakeResponse(200, article, "", "text/html");
    if (request.target == "/news/picture.bmp") return LoopbackHttpServer::MakeResponse(200, picture, "", "image/bmp");
    return std::nullopt;
  });
  ASSERT_TRUE(site.Start());
  feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
         "<title>Kestrel news</title><link href=\"" + pages.Url("/news/") + "\"/>"
         "<entry><title>Kestrel article</title><link href=\"" + site.Url("/news/article") + "\"/>"
         "<updated>" + UtcNow() + "</updated></entry></feed>";
  // The folder's pages announce the feed of that site.
  const std::string link = "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"" + site.Url("/news/feed.xml") + "\">";
  for (const auto& [path, title] : {std::pair{"/news/", "Kestrel news"}, {"/news/one", "Kestrel one"}, {"/news/two", "Kestrel two"}}) {
    std::string page = ColouredPage(title, kPageColour);
    page.insert(page.find("</head>"), link);
    pages.AddPage(path, page);
  }
  const auto requestsFor = [&](const std::string& path) {
    std::lock_guard<std::mutex> guard(logLock);
    std::vector<std::string> found;
    for (const std::string& head : heads)
      if (head.find("GET " + path + " ") == 0) found.push_back(head);
    return found;
  };
  ASSERT_EQ(browser.Install(kSettings), "");
  // The shipped preset sites are the product's own feeds on its resource server, which no test
  // reaches: the update check would store the sites only once their fetches had failed, and the
  // test reads the stored analysis.
  for (const char* presets : {"1041_SiteUpdates.plist.xml", "1033_SiteUpdates.plist.xml"})
    ASSERT_TRUE(fs::remove(browser.UserSettings().parent_path() / "langs" / presets)) << presets;
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(PageMiddle(*window), kStartColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the start-up page is not shown";

  ASSERT_TRUE(OpenTyped(browser, pages.Url("/news/one"), "Kestrel one"));
  ASSERT_TRUE(OpenTyped(browser, pages.Url("/news/two"), "Kestrel two"));
  // The worker reads the folder, its feed, the article and the article's picture.
  const bool analysed = WaitUntilSeen([&] { return !requestsFor("/news/picture.bmp").empty(); });
  if (!analysed) Shot(browser, "site-updates-worker-not-analysed.png");
  ASSERT_TRUE(analysed) << "folder " << pages.Served("/news/") << ", feed " << requestsFor("/news/feed.xml").size()
                        << ", article " << requestsFor("/news/article").size();
  // The article and its picture are read with the site-updates agent, the feed with the engine's.
  for (const char* path : {"/news/article", "/news/picture.bmp"})
    EXPECT_NE(requestsFor(path).front().find("; TarnwickSiteUpdates/"), std::string::npos) << requestsFor(path).front();
  EXPECT_FALSE(requestsFor("/news/feed.xml").empty());

  const POINT clock{window->left + 59, window->top + kCaptionLineHeight + 49};
  const RECT aroundClock{clock.x - 10, clock.y - 10, clock.x + 10, clock.y + 10};
  ASSERT_TRUE(WaitUntilSeen([&] {
    const auto capture = browser.Capture();
    return capture && host_testing::ShareNear(*capture, aroundClock, kClockBlue, 48) > 0.08;
  })) << "the bar shows no clock button";
  const fs::path client = browser.UserSettings().parent_path() / "client";
  // The tile comes once the analysis is stored; the page is opened again until it is there.
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const RECT tile{page->left + 60, page->top + 110, page->left + 280, page->top + 220};
  ASSERT_TRUE(WaitUntilSeen([&] { return FileContents(client / "siteupdats.json").find("\"Analyzed\":\"true\"") != std::string::npos; }))
      << FileContents(client / "siteupdats.json");
  ASSERT_TRUE(browser.Click(clock));
  shown = browser.WaitForColour(tile, kPictureColour, kCovered);
  if (!shown || *shown < kCovered) Shot(browser, "site-updates-worker-tile.png");
  ASSERT_TRUE(shown && *shown >= kCovered) << "the article's tile is not in its picture's colour";
  Shot(browser, "site-updates-worker-tile-shown.png");
  ASSERT_TRUE(browser.Click(POINT{(tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2}));
  // Right of the article's picture, which the page shows at its top left.
  const RECT besidePicture{window->right - 300, window->bottom - 200, window->right - 40, window->bottom - 60};
  shown = browser.WaitForColour(besidePicture, kArticleColour, kCovered);
  if (!shown || *shown < kCovered) Shot(browser, "site-updates-worker-article.png");
  ASSERT_TRUE(shown && *shown >= kCovered) << "a click on the tile did not open its article";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
  const std::string store = FileContents(client / "siteupdats.json");
  std::string feedUrl = site.Url("/news/feed.xml");
  for (std::size_t at = 0; (at = feedUrl.find('/', at)) != std::string::npos; at += 2) feedUrl.insert(at, "\\");
  EXPECT_NE(store.find("\"RssURL\":\"" + feedUrl + "\""), std::string::npos) << store;
  site.Stop();
}

// A new tab keeps the keyboard in the address field while its page loads: an address typed at
// once, with no click, and Enter show that address.
TEST(SiteUpdatesWorkerOnXvfb, AnAddressTypedIntoANewTabWithoutAClickShowsItsPage) {
  XvfbBrowser browser;
  auto& pages = browser.pages();
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  pages.AddPage("/start", ColouredPage("start", kStartColour));
  pages.AddPage("/typed", ColouredPage("Kestrel typed", kArticleColour));
  ASSERT_EQ(browser.Install(), "");
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(PageMiddle(*window), kStartColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the start-up page is not shown";
  ASSERT_TRUE(browser.Keys({"ctrl+t"}));
  ASSERT_TRUE(browser.Type(pages.Url("/typed")));
  ASSERT_TRUE(browser.Keys({"Return"}));
  shown = browser.WaitForColour(PageMiddle(*window), kArticleColour, kCovered);
  if (!shown || *shown < kCovered) Shot(browser, "site-updates-worker-new-tab.png");
  EXPECT_TRUE(shown && *shown >= kCovered) << "the address typed into the new tab is not shown";
  EXPECT_EQ(browser.Close(), 0) << browser.errors();
}

}  // namespace site_updates_worker_on_xvfb
