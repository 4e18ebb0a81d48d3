// The real tarnwick on an X server, as a user takes the search engine a page offers: the page
// names its OpenSearch description in a link element and offers it from a button; the search
// bar fetches the description from the page's site and asks in its dialog, and once the user
// agrees the engine, with the description's search address, is in the profile's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "XvfbBrowser.h"

namespace {

using host_testing::XvfbBrowser;

constexpr std::uint32_t kPageColour = 0xFFD700;

// A page that names a description in a link element and offers it from a button over its top left.
std::string OfferingPage(const std::string& href = "/kestrel-search.xml", const std::string& colour = "ffd700") {
  return "<!DOCTYPE html><html><head><title>Kestrel</title>"
         "<link rel=\"search\" type=\"application/opensearchdescription+xml\" title=\"Kestrel Search\" "
         "href=\"" + href + "\"></head>"
         "<body style=\"margin:0;background:#" + colour + "\">"
         "<button style=\"position:absolute;left:0;top:0;width:400px;height:200px;background:#" + colour + ";border:0\" "
         "onclick=\"window.external.AddSearchProvider(document.querySelector('link[rel=search]').href)\">"
         "</button></body></html>";
}

std::string Description(const std::string& searchAddress) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<OpenSearchDescription>"
         "<ShortName>Kestrel Search</ShortName><Description>Birds of prey</Description>"
         "<Url type=\"text/html\" method=\"get\" template=\"" +
         searchAddress + "?q={searchTerms}\"/></OpenSearchDescription>";
}

// A description nested deeper than a recursive parser's stack can follow, yet small enough to
// be downloaded whole (a description is refused past 64 KB).
std::string DeepDescription() {
  constexpr int kDepth = 9000;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OpenSearchDescription>";
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  return text + "</OpenSearchDescription>";
}

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SearchProviderOnXvfb, TheEngineAPageOffersIsAskedForAndOnceAddedKeptInTheProfile) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  const std::string search = browser.pages().Url("/search");
  browser.pages().AddPage("/offers", OfferingPage());
  browser.pages().AddPage("/kestrel-search.xml", Description(search), "application/opensearchdescription+xml");
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/offers")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const RECT offer{page->left + 40, page->top + 40, page->left + 360, page->top + 160};
  const auto loaded = browser.WaitForColour(offer, kPageColour, 0.95);
  ASSERT_TRUE(loaded && *loaded >= 0.95) << "the page did not show: " << (loaded ? *loaded : -1.0);

  ASSERT_TRUE(browser.Click(POINT{page->left + 200, page->top + 100}));
  std::optional<RECT> dialog;
  const auto asking = [&] { return (dialog = browser.ShownWindowNamed("^Tarnwick 6$")).has_value(); };
  ASSERT_TRUE(host_testing::WaitUntilSeen(asking)) << "the page's offer was not asked about";
  browser.SaveScreenshot(browser.folder() / "searchprovider-asked.png");
  // The first of the two buttons at the dialog's bottom right adds the engine (Enter presses the
  // other, the default); measured from the bottom, as a caption above the face moves the top.
  ASSERT_TRUE(browser.Click(POINT{dialog->right - 177, dialog->bottom - 29}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed("^Tarnwick 6$"); }))
      << "the dialog stayed";
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();

  const std::string settings = FileText(browser.UserSettings());
  EXPECT_NE(settings.find("\"Name\": \"Kestrel Search\""), std::string::npos) << settings;
  std::string escaped = search + "?q={searchTerms}";
  for (std::size_t at = 0; (at = escaped.find('/', at)) != std::string::npos; at += 2) escaped.insert(at, "\\");
  EXPECT_NE(settings.find(escaped), std::string::npos) << "the engine does not search the description's address";
  EXPECT_NE(settings.find("List1=\"Action:USER0000\""), std::string::npos) << settings;
}

TEST(SearchProviderOnXvfb, APageOfferingADescriptionTooDeepToReadLeavesTheBrowserAndItsSearchBarWorking) {
  XvfbBrowser browser;
  if (!browser.server().ok()) GTEST_SKIP() << "no X server (Xvfb) here";
  ASSERT_TRUE(browser.pagesOk());
  browser.pages().AddPage("/deep", OfferingPage("/deep-search.xml", "003366"));
  browser.pages().AddPage("/deep-search.xml", DeepDescription(), "application/opensearchdescription+xml");
  const std::string search = browser.pages().Url("/search");
  browser.pages().AddPage("/offers", OfferingPage());
  browser.pages().AddPage("/kestrel-search.xml", Description(search), "application/opensearchdescription+xml");
  ASSERT_EQ(browser.InstallAndStart("", {browser.pages().Url("/deep")}), "");
  const std::optional<RECT> page = browser.PageArea();
  ASSERT_TRUE(page);
  const RECT offer{page->left + 40, page->top + 40, page->left + 360, page->top + 160};
  const auto deep = browser.WaitForColour(offer, 0x003366, 0.95);
  ASSERT_TRUE(deep && *deep >= 0.95) << "the offering page did not show: " << (deep ? *deep : -1.0);
  ASSERT_TRUE(browser.Click(POINT{page->left + 200, page->top + 100}));
  ASSERT_TRUE(host_testing::WaitUntilSeen([&] { return browser.pages().Served("/deep-search.xml") > 0; }))
      << "the search bar never fetched the page's description";

  // The browser is still there for the next page, and its search bar still reads a sound one.
  ASSERT_TRUE(browser.FocusMainWindow());
  ASSERT_TRUE(browser.Keys({"ctrl+l"}));
  ASSERT_TRUE(browser.Type(browser.pages().Url("/offers")));
  ASSERT_TRUE(browser.Keys({"Return"}));
  const auto loaded = browser.WaitForColour(offer, kPageColour, 0.95);
  ASSERT_TRUE(loaded && *loaded >= 0.95) << "the next page did not show: " << (loaded ? *loaded : -1.0);
  ASSERT_TRUE(browser.Click(POINT{page->left + 200, page->top + 100}));
  std::optional<RECT> dialog;
  const auto asking = [&] { return (dialog = browser.ShownWindowNamed("^Tarnwick 6$")).has_value(); };
  ASSERT_TRUE(host_testing::WaitUntilSeen(asking)) << "the sound description was not asked about";
  ASSERT_TRUE(browser.Click(POINT{dialog->right - 177, dialog->bottom - 29}));
  EXPECT_TRUE(host_testing::WaitUntilSeen([&] { return !browser.ShownWindowNamed("^Tarnwick 6$"); }));
  EXPECT_EQ(browser.Close(), std::optional<int>(0)) << browser.errors();
  const std::string settings = FileText(browser.UserSettings());
  EXPECT_NE(settings.find("\"Name\": \"Kestrel Search\""), std::string::npos) << settings;
}

}  // namespace
