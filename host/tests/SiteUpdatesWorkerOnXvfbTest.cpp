// The real tarnwick on an X server with the real site-updates worker module: two pages of one
// folder of a site typed into the address field make the site a site-updates site; the worker
// finds the folder's feed, fetches it and analyses its article, so that the site-updates page,
// opened by the bookmark bar's clock button, shows the article's tile in its picture's colour,
// and a click on the tile shows the article. The store keeps the site with its feed address.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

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

// A page of the site's folder: its colour, and the folder's feed announced as Atom.
std::string FolderPage(const std::string& title, std::uint32_t rgb) {
  std::string page = ColouredPage(title, rgb);
  const std::size_t head = page.find("</head>");
  if (head != std::string::npos)
    page.insert(head, "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"feed.xml\">");
  return page;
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
  pages.AddPage("/news/", FolderPage("Kestrel news", kPageColour));
  pages.AddPage("/news/one", FolderPage("Kestrel one", kPageColour));
  pages.AddPage("/news/two", FolderPage("Kestrel two", kPageColour));
  std::string article = ColouredPage("Kestrel article", kArticleColour);
  article.insert(article.find("</body>"), "<article><img src=\"/news/picture.bmp\" width=\"400\" height=\"300\"></article>");
  pages.AddPage("/news/article", article);
  pages.AddPage("/news/picture.bmp", host_testing::SolidBitmap(300, kPictureColour), "image/bmp");
  pages.AddPage("/news/feed.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                "<title>Kestrel news</title><link href=\"" + pages.Url("/news/") + "\"/>"
                "<entry><title>Kestrel article</title><link href=\"" + pages.Url("/news/article") + "\"/>"
                "<updated>" + UtcNow() + "</updated></entry></feed>",
                "application/atom+xml");
  ASSERT_EQ(browser.Install(kSettings), "");
  ASSERT_EQ(browser.Start({pages.Url("/start")}), "");
  const std::optional<RECT> window = browser.WindowRectangle();
  ASSERT_TRUE(window);
  auto shown = browser.WaitForColour(PageMiddle(*window), kStartColour, kCovered);
  ASSERT_TRUE(shown && *shown >= kCovered) << "the start-up page is not shown";

  ASSERT_TRUE(OpenTyped(browser, pages.Url("/news/one"), "Kestrel one"));
  ASSERT_TRUE(OpenTyped(browser, pages.Url("/news/two"), "Kestrel two"));
  // The worker reads the folder, its feed, the article and the article's picture.
  const bool analysed = WaitUntilSeen([&] { return pages.Served("/news/picture.bmp") > 0; });
  if (!analysed) Shot(browser, "site-updates-worker-not-analysed.png");
  ASSERT_TRUE(analysed) << "folder " << pages.Served("/news/") << ", feed " << pages.Served("/news/feed.xml")
                        << ", article " << pages.Served("/news/article");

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
  std::string feed = pages.Url("/news/feed.xml");
  for (std::size_t at = 0; (at = feed.find('/', at)) != std::string::npos; at += 2) feed.insert(at, "\\");
  EXPECT_NE(store.find("\"RssURL\":\"" + feed + "\""), std::string::npos) << store;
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
