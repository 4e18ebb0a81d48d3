// The worker's network tasks against loopback sites: download limits, the feed update and its
// items, feed discovery and the page analysis with its thumbnail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "FeedSite.h"
#include "LoopbackHttpServer.h"
#include "framework/DownloadData.h"
#include "helper/NewsScoutHelperMain.h"
#include "helper/SiteUpdatesTasks.h"
#include "helper/SiteUpdatesUtils.h"
#include "helper/UILessSiteUpdates.h"
#include "helper/UpdateRSSEntryTask.h"
#include "platform/gdi/gdiplus.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;
using tw::standins::LoopbackRequest;

std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }

// The handler has to be set before the server starts, so the constructor does both in that order.
// It uses EXPECT because the ASSERT macros return from the function, which a constructor does not
// allow.
struct Site {
  LoopbackHttpServer server;
  explicit Site(LoopbackHttpServer::Handler handler = nullptr) {
    if (handler) server.SetHandler(std::move(handler));
    EXPECT_TRUE(server.Start());
  }
  std::u16string Url(const std::string& path) const { return Wide(server.Url(path)); }
};

// Downloads url and collects the body as a string. The address is passed by reference and comes
// back as the last one requested after redirects, so callers that need the original keep a copy. A
// limit of 0 does not mean zero bytes: bodies still arrive with it.
TDownloadResult Fetch(std::u16string& url, std::string& body, int& status, LONGLONG limit = 0,
                      const TDownloadLimits& limits = {}) {
  ComPtr<IStream> data;
  ComPtr<ISharedWICImage> image;
  const TDownloadResult result = DownloadUrlToStream(url, u"", data, u"test", limit, status, nullptr, {}, {}, true, image, limits);
  // Cleared first so that a failed download does not show the body of the previous call.
  body.clear();
  if (data) {
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(data->Read(buffer, sizeof buffer, &read)) && read) body.append(buffer, read);
  }
  return result;
}

// A body of `size` bytes sent without Content-Length, so only counting can stop it.
std::string Unannounced(std::size_t size) {
  // Without a length the end of the body is marked by the closing connection.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + std::string(size, 'x');
}

// The handler answers its own paths and returns nullopt for the rest, which leaves them to the
// server's built-in answers, such as the redirect, status and slow body addresses used below.
TEST(Download, CountsBytesFollowsRedirectsWithinBoundsAndEndsAtTheDeadline) {
  tw::testing::ScopedPlatformRoot root;
  Site site([](const LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target == "/unannounced") return Unannounced(5000);
    if (request.target == "/announced")
      return LoopbackHttpServer::MakeResponse(200, std::string(5000, 'y'));
    // "/chain/N" redirects to N-1 until 0, so N is the number of redirects a client has to follow
    // to reach the body.
    if (request.target.rfind("/chain/", 0) == 0) {
      const int left = std::stoi(request.target.substr(7));
      if (left == 0) return LoopbackHttpServer::MakeResponse(200, "end");
      return LoopbackHttpServer::MakeResponse(308, "", "Location: /chain/" + std::to_string(left - 1) + "\r\n");
    }
    if (request.target == "/trickle") {
      // Headers at once, then a byte at a time for longer than the deadline allows.
      return std::nullopt;
    }
    return std::nullopt;
  });
  // The byte limit is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4096, whether or
  // not the length was announced. Ten redirects are followed. From /chain/11 the tenth leads to
  // /chain/1, whose further redirect is refused, so that address is the one handed back.
  struct Case {
    std::string path;
    LONGLONG limit;
    TDownloadResult result;
    std::string finalPath;
  } cases[] = {
      {"/unannounced", 4096, drTooLarge, "/unannounced"},
      {"/unannounced", 5000, drSuccess, "/unannounced"},
      {"/announced", 4096, drTooLarge, "/announced"},
      {"/chain/10", 0, drSuccess, "/chain/0"},
      {"/chain/11", 0, drFailed, "/chain/1"},
      {"/redirect/302?to=/chain/0", 0, drSuccess, "/chain/0"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, since Fetch overwrites it with the final address.
    std::u16string url = site.Url(c.path);
    std::string body;
    int status = 0;
    EXPECT_EQ(Fetch(url, body, status, c.limit), c.result) << c.path;
    EXPECT_EQ(url, site.Url(c.finalPath)) << c.path;
  }
  std::u16string missing = site.Url("/status/304");
  std::string body;
  int status = 0;
  // A 304 is a failure to the downloader but its status is still handed out; the feed update
  // relies on that to tell an unchanged feed from a broken one.
  EXPECT_EQ(Fetch(missing, body, status), drFailed);
  EXPECT_EQ(status, 304);
  // A body that trickles past the overall deadline ends the download.
  std::u16string slow = site.Url("/slow-body/3000");
  TDownloadLimits limits;
  // Bytes keep arriving in this case, so it is the total time that has to end the download.
  limits.OverallMilliseconds = 500;
  EXPECT_EQ(Fetch(slow, body, status, 0, limits), drFailed);
}

// Ten items built around the filter. The two advertisements are the newest and would head the list
// if they were kept; "Press day", "[PR] bracketed" and "pr lower" resemble them but must stay. Two
// items share a time, one has no date, and the media prefix is used without a namespace
// declaration, so the parser has to put up with that.
const char kFixedFeed[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Site</title>"
    "<link>http://example.test/</link>"
    "<item><title>PR: sponsored</title><link>http://example.test/pr</link><pubDate>Mon, 02 Jan 2006 20:00:00 +0000</pubDate></item>"
    "<item><title>PRESS RELEASE</title><link>http://example.test/press</link><pubDate>Mon, 02 Jan 2006 19:00:00 +0000</pubDate></item>"
    "<item><title>Press day</title><link>http://example.test/1</link><pubDate>Mon, 02 Jan 2006 10:00:00 +0000</pubDate></item>"
    "<item><title>[PR] bracketed</title><link>http://example.test/2</link><pubDate>Mon, 02 Jan 2006 11:00:00 +0000</pubDate></item>"
    "<item><title>pr lower</title><link>http://example.test/3</link><pubDate>Mon, 02 Jan 2006 12:00:00 +0000</pubDate></item>"
    "<item><title>Same A \xE3\x81\x82</title><link>http://example.test/4</link><pubDate>Mon, 02 Jan 2006 13:00:00 +0000</pubDate>"
    "<media:thumbnail url=\"http://example.test/4.png\"/></item>"
    "<item><title>Same B</title><link>http://example.test/5</link><pubDate>Mon, 02 Jan 2006 13:00:00 +0000</pubDate></item>"
    "<item><title>Undated</title><link>http://example.test/6</link></item>"
    "<item><title>Old</title><link>http://example.test/7</link><pubDate>Sun, 01 Jan 2006 00:00:00 +0000</pubDate></item>"
    "<item><title>Older</title><link>http://example.test/8</link><pubDate>Sat, 31 Dec 2005 00:00:00 +0000</pubDate></item>"
    "</channel></rss>";

// Item dates are written in local time, so the zone is set to UTC for the test and removed at the
// end; otherwise the expected hours would depend on the machine.
TEST(FeedUpdate, KeepsTheSixNewestWithoutAdvertisementsAsTheItemsText) {
  tw::testing::ScopedPlatformRoot root;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  Site site([](const LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target != "/feed.xml") return std::nullopt;
    return LoopbackHttpServer::MakeResponse(200, kFixedFeed, "Last-Modified: Mon, 02 Jan 2006 20:00:00 GMT\r\n",
                                            "application/rss+xml");
  });
  // The empty second argument means no earlier date is known, so the feed is fetched in full.
  TUpdateRSSEntryTask task(site.Url("/feed.xml"), u"", u"agent");
  ASSERT_TRUE(task.ExecuteTask());
  EXPECT_EQ(task.StatusCode, 200);
  EXPECT_EQ(task.NewLastModified, u"Mon, 02 Jan 2006 20:00:00 GMT");
  // Eight items remain after the advertisements, and six are kept: "Older" and the undated one
  // fall out. Items with equal times keep the order of the feed, so "Same A" precedes "Same B".
  // Characters beyond ASCII are written as escapes, slashes get a backslash, and a missing picture
  // gives an empty string rather than no key.
  EXPECT_EQ(EntriesToJson(task),
            u"[\n"
            u"\t{\n\t\t\"title\":\"Same A \\u3042\",\n\t\t\"url\":\"http:\\/\\/example.test\\/4\",\n"
            u"\t\t\"date\":\"2006\\/01\\/02 13:00:00\",\n\t\t\"imageurl\":\"http:\\/\\/example.test\\/4.png\"\n\t},\n"
            u"\t{\n\t\t\"title\":\"Same B\",\n\t\t\"url\":\"http:\\/\\/example.test\\/5\",\n"
            u"\t\t\"date\":\"2006\\/01\\/02 13:00:00\",\n\t\t\"imageurl\":\"\"\n\t},\n"
            u"\t{\n\t\t\"title\":\"pr lower\",\n\t\t\"url\":\"http:\\/\\/example.test\\/3\",\n"
            u"\t\t\"date\":\"2006\\/01\\/02 12:00:00\",\n\t\t\"imageurl\":\"\"\n\t},\n"
            u"\t{\n\t\t\"title\":\"[PR] bracketed\",\n\t\t\"url\":\"http:\\/\\/example.test\\/2\",\n"
            u"\t\t\"date\":\"2006\\/01\\/02 11:00:00\",\n\t\t\"imageurl\":\"\"\n\t},\n"
            u"\t{\n\t\t\"title\":\"Press day\",\n\t\t\"url\":\"http:\\/\\/example.test\\/1\",\n"
            u"\t\t\"date\":\"2006\\/01\\/02 10:00:00\",\n\t\t\"imageurl\":\"\"\n\t},\n"
            u"\t{\n\t\t\"title\":\"Old\",\n\t\t\"url\":\"http:\\/\\/example.test\\/7\",\n"
            u"\t\t\"date\":\"2006\\/01\\/01 00:00:00\",\n\t\t\"imageurl\":\"\"\n\t}\n"
            u"]");
  ::unsetenv("TZ");
  ::tzset();
}

// The second task sends back the date the first one received, as a caller would between two
// updates. Both rounds must behave alike, with TLS and without.
TEST(FeedUpdate, AnUnchangedFeedIsASuccessWithoutEntriesOverHttpAndHttps) {
  for (bool tls : {false, true}) {
    tw::testing::ScopedPlatformRoot root;
    tw::standins::FeedSite site;
    ASSERT_TRUE(site.Start(tls));
    std::string anchor;
    if (tls) {
      anchor = tw::Utf16ToUtf8(Wide(root.path())) + "/anchor.pem";
      std::ofstream(anchor) << site.CertificatePem();
      ::chmod(anchor.c_str(), 0600);
      ::setenv("TARNWICK_TEST_TRUST_ANCHOR", anchor.c_str(), 1);
    }
    site.Publish("/blog/feed", tw::standins::FeedKind::kAtom, {{"one", "http://site/1"}, {"two", "/2"}},
                 "Wed, 21 Oct 2015 07:28:00 GMT");
    TUpdateRSSEntryTask first(Wide(site.Url("/blog/feed")), u"", u"agent");
    ASSERT_TRUE(first.ExecuteTask()) << tls;
    ASSERT_TRUE(first.RSSEntryList);
    EXPECT_EQ(first.NewLastModified, u"Wed, 21 Oct 2015 07:28:00 GMT");
    TUpdateRSSEntryTask again(Wide(site.Url("/blog/feed")), first.NewLastModified, u"agent");
    EXPECT_TRUE(again.ExecuteTask());
    EXPECT_EQ(again.StatusCode, 304);
    // The list is null after a 304, not merely empty, so code that reads it has to check first;
    // EntriesToJson does cope and gives "[]".
    EXPECT_FALSE(again.RSSEntryList);
    // No new date is reported for an unchanged feed. Storing this empty value over the old date
    // would make the next update fetch everything again.
    EXPECT_TRUE(again.NewLastModified.empty());
    EXPECT_EQ(EntriesToJson(again), u"[]");
    const auto heads = site.RequestHeads();
    // One request for each task: neither the full fetch nor the conditional one may ask twice.
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_NE(heads[1].find("If-Modified-Since: Wed, 21 Oct 2015 07:28:00 GMT"), std::string::npos);
    // The variable belongs to the process and would otherwise reach later tests.
    if (tls) ::unsetenv("TARNWICK_TEST_TRUST_ANCHOR");
  }
}

std::string Page(const std::string& head, const std::string& body = "") {
  return "<!DOCTYPE html><html><head><title>The page</title>" + head + "</head><body>" + body + "</body></html>";
}

// Feeds are looked for in the link elements of the page head. The page's address after redirects
// is the base for relative links, unless a base element names another.
TEST(FeedDiscovery, PrefersAtomSkipsCommentFeedsAndResolvesAgainstTheRightBase) {
  tw::testing::ScopedPlatformRoot root;
  Site site([](const LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target == "/moved") return LoopbackHttpServer::MakeResponse(301, "", "Location: /blog/entry.html\r\n");
    return std::nullopt;
  });
  // A relative address, so its result shows which base was used.
  const std::string rss = "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"rss.xml\">";
  // Starts at the root, and its rel value has a capital letter, so the comparison has to ignore
  // case.
  const std::string atom = "<link rel=\"Alternate\" type=\"application/atom+xml\" href=\"/atom.xml\">";
  // Atom wins even when it comes after RSS, and among several of the same kind the first one is
  // taken. A comment feed is passed over although it stands first, and a style sheet is no feed
  // even though its rel value contains "alternate".
  struct Case {
    std::string name, head;
    std::string path;  // where the page is asked for
    std::string feed;  // expected, relative to the server; empty for none
  } cases[] = {
      {"atom after rss", rss + atom, "/blog/entry.html", "/atom.xml"},
      {"two rss", rss + "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"other.xml\">", "/blog/entry.html", "/blog/rss.xml"},
      {"style sheet", "<link rel=\"alternate stylesheet\" type=\"text/css\" href=\"a.css\">", "/blog/entry.html", ""},
      {"comment feed", "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/comments/feed\">" + rss, "/blog/entry.html", "/blog/rss.xml"},
      {"base element", "<base href=\"http://other.test/dir/page\">" + rss, "/blog/entry.html", "http://other.test/dir/rss.xml"},
      {"after a redirect", rss, "/moved", "/blog/rss.xml"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each page gets a directory of its own, such as /p1/blog/entry.html, so cases do not see each
    // other's pages. The redirect case must use the fixed address because the handler's Location
    // header names it.
    const std::string target = c.path == "/moved" ? "/blog/entry.html" : "/p" + std::to_string(n++) + c.path;
    site.server.AddPage(target, Page(c.head));
    TFindRSSTask task(site.Url(c.path == "/moved" ? "/moved" : target), u"agent");
    const bool found = task.ExecuteTask();
    EXPECT_EQ(found, !c.feed.empty()) << c.name;
    std::string expected = c.feed;
    // Turns the expected path into a full address. For "two rss" the directory is /p1, giving
    // /p1/blog/rss.xml; the Atom link starts at the root, so it gets no directory. The base
    // element case already holds a full address and is left alone.
    if (!expected.empty() && expected[0] == '/') {
      const std::string dir = c.path == "/moved" ? "" : target.substr(0, target.find("/blog/"));
      expected = site.server.Url((c.feed == "/atom.xml" ? "" : dir) + c.feed);
    }
    EXPECT_EQ(task.RssURL, Wide(expected)) << c.name;
    // The title is set even when no feed was found.
    EXPECT_EQ(task.Title, u"The page") << c.name;
  }
}

TEST(FeedDiscovery, ResolvesLinksAsThePageDoes) {
  // A link starting with two slashes takes the scheme of the page, and a rooted one keeps host and
  // port. A relative link replaces what follows the last slash of the path, and a bare host gains
  // a slash. Dot segments are joined as written: "../feed" stays in the result and is not folded
  // away.
  struct Case {
    const char* base;
    const char* href;
    const char* url;
  } cases[] = {
      {"https://host/blog/entry.html", "//cdn.test/feed", "https://cdn.test/feed"},
      {"http://host/blog/entry.html", "//cdn.test/feed", "http://cdn.test/feed"},
      {"http://host:8080/blog/entry.html", "/feed", "http://host:8080/feed"},
      {"http://host/blog/entry.html", "feed.xml", "http://host/blog/feed.xml"},
      {"http://host", "feed.xml", "http://host/feed.xml"},
      {"http://host/a/", "../feed", "http://host/a/../feed"},
      {"http://host/a", "https://x/y", "https://x/y"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveUrl(Wide(c.base), Wide(c.href)), Wide(c.url)) << c.base << " " << c.href;
  // The address with a "/comments/" directory is refused, while a host that merely begins with
  // similar letters passes. An empty address is refused as well, so discovery needs no separate
  // check for it.
  EXPECT_FALSE(IsNotCommentFeed(u"http://host/comments/feed"));
  EXPECT_TRUE(IsNotCommentFeed(u"http://commentary.test/feed"));
  EXPECT_FALSE(IsNotCommentFeed(u""));
}

// Parses the page from text with a made-up address, so candidate rules can be tested without a
// server. Only the picture addresses are returned, in the order in which they would be tried.
std::vector<std::u16string> CandidatesOf(const std::string& head, const std::string& body) {
  const THtmlPage page = ParseHtmlPage(Page(head, body), u"http://host/page.html");
  std::vector<std::u16string> urls;
  for (const TImageCandidate& c : BuildCandidateList(page)) urls.push_back(c.imageUrl);
  return urls;
}

// The order matters as much as the selection, since the analysis uses the first candidate that
// turns out to be usable.
TEST(PageAnalysis, CandidatePicturesAreChosenByPlaceSizeAndKind) {
  using V = std::vector<std::u16string>;
  // A picture that states a width of 150 or a height of 100 is left out, while one without sizes
  // stays. "lazy" is matched with regard to case, so Lazy.png remains. A "side-bar" class excludes
  // its pictures; "sidebar" only puts them behind those in a main part or an article. A stated
  // size of 400 x 300 goes ahead of the article's pictures, and of the meta pictures at the end
  // the Twitter one precedes the Open Graph one.
  struct Case {
    const char* name;
    std::string head, body;
    V expected;
  } cases[] = {
      {"sizes", "", "<img src=\"a.png\"><img src=\"b.png\" width=\"150\"><img src=\"c.png\" height=\"100\">",
       V{u"http://host/a.png"}},
      {"lazy and hidden", "",
       "<img src=\"lazy.png\"><img src=\"Lazy.png\"><img src=\"d.png\" style=\"display:none\">"
       "<img src=\"http://gravatar.test/x.png\">",
       V{u"http://host/Lazy.png"}},
      {"classes and ids", "",
       "<div class=\"side-bar\"><img src=\"side.png\"></div><div class=\"sidebar\"><img src=\"plain.png\"></div>"
       "<div id=\"main-header\"><img src=\"main.png\"></div><article><img src=\"art.png\"></article>",
       V{u"http://host/main.png", u"http://host/art.png", u"http://host/plain.png"}},
      {"large first", "",
       "<article><img src=\"s1.png\"><img src=\"s2.png\"><img src=\"s3.png\"></article>"
       "<img src=\"big.png\" width=\"400\" height=\"300\">",
       V{u"http://host/big.png", u"http://host/s1.png", u"http://host/s2.png", u"http://host/s3.png"}},
      {"meta pictures last", "<meta property=\"og:image\" content=\"http://host/og.png\">"
       "<meta name=\"twitter:image\" content=\"http://host/tw.png\">",
       "<img src=\"a.png\">", V{u"http://host/a.png", u"http://host/tw.png", u"http://host/og.png"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CandidatesOf(c.head, c.body), c.expected) << c.name;
}

// The bound is on depth, and reaching it does not discard the page: what was read before it is
// still used.
TEST(PageAnalysis, APageNestedWithoutEndIsReadUpToItsBound) {
  // Read whole, such a page would hold a worker for the square of its length.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div>";
  // One picture stands before the 20000 nested elements and one after, so the result shows both
  // that reading stopped and that the earlier find was kept.
  const std::vector<std::u16string> found = CandidatesOf("", "<img src=\"first.png\">" + deep + "<img src=\"deep.png\">");
  EXPECT_EQ(found, std::vector<std::u16string>{u"http://host/first.png"});
  // Lists and paragraphs whose elements are never closed do not count as nesting.
  std::string list = "<ul>";
  // This makes 4000 start tags without an end tag. If each counted as a level, the picture behind
  // the list would be lost.
  for (int i = 0; i < 2000; ++i) list += "<li><p>item";
  EXPECT_EQ(CandidatesOf("", list + "</ul><img src=\"after.png\">"), std::vector<std::u16string>{u"http://host/after.png"});
}

// The reader works on the text of the start tag, not on a parsed attribute list, and these cases
// fix what it returns.
TEST(PageAnalysis, TagAttributesReadAsTheStartTagIsWritten) {
  THtmlElement e;
  // Tag and attribute names are matched without regard to case, and single quotes are removed. A
  // value ends at the first space even inside double quotes, so src reads as a quote followed by
  // a. A second equals sign also ends it, so data reads as x; an attribute that is absent gives an
  // empty string.
  e.startTag = u"<IMG Width='400' src=\"a b.png\" height=300 data=x=y>";
  EXPECT_EQ(GetTagAttribute(e, u"img", u"width"), u"400");
  EXPECT_EQ(GetTagAttribute(e, u"img", u"src"), u"\"a");
  EXPECT_EQ(GetTagAttribute(e, u"img", u"height"), u"300");
  EXPECT_EQ(GetTagAttribute(e, u"img", u"data"), u"x");
  EXPECT_EQ(GetTagAttribute(e, u"img", u"alt"), u"");
}

// The order of the colour bytes changes between input and result: pixels are 0xAARRGGBB, the
// result is 0x99BBGGRR. Pure red therefore gives 0x994242D9, with its strong channel D9 (217) in
// the lowest byte.
TEST(ImageColor, SoftensTheMostFrequentColour) {
  struct Case {
    DWORD pixel;  // 0xAARRGGBB
    DWORD color;  // 0x99BBGGRR
  } cases[] = {
      {0xFFFF0000, 0x994242D9},  // red: (217, 66, 66)
      {0xFF0000FF, 0x99D94242},  // blue: (66, 66, 217)
      {0xFFFFFFFF, 0x99999999},  // white: grey 153
      {0xFF000000, 0x994C4C4C},  // black: grey 76
      {0x00000000, 0x99999999},  // transparent reads as white
  };
  for (const Case& c : cases) {
    // 280 x 195 is the size in which thumbnails are stored.
    TBitmap bitmap(280, 195);
    for (int y = 0; y < 195; ++y)
      for (int x = 0; x < 280; ++x) bitmap.ScanLine(y)[x] = c.pixel;
    EXPECT_EQ(ComputeImageColor(bitmap), c.color) << std::hex << c.pixel;
  }
  // A coloured minority wins over a grey majority.
  TBitmap mixed(100, 100);
  // Rows 0 to 19 are green, 2000 pixels, and the other 8000 are grey. A plain count would choose
  // grey.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) mixed.ScanLine(y)[x] = y < 20 ? 0xFF00FF00 : 0xFF808080;
  EXPECT_EQ(ComputeImageColor(mixed), 0x9942D942u);
  // A bitmap without pixels gives 0, which differs from the results above by lacking their 0x99
  // alpha.
  TBitmap empty;
  EXPECT_EQ(ComputeImageColor(empty), 0u);
}

// A PNG of one colour, made with the platform's encoder.
std::string SolidPng(int width, int height, DWORD argb) {
  // The bitmap is built over this buffer and does not take ownership, so the vector must outlive
  // it; being declared first, it is destroyed last. A row is width * 4 bytes because each pixel
  // takes four.
  std::vector<DWORD> pixels(std::size_t(width) * height, argb);
  Gdiplus::Bitmap bitmap(width, height, width * 4, Gdiplus::PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
  CLSID encoder{};
  std::vector<BYTE> out;
  // If the encoder is missing or saving fails, the result is an empty string.
  if (FindPngEncoder(encoder) && bitmap.SaveToMemory(&out, &encoder) == Gdiplus::Ok) return std::string(out.begin(), out.end());
  return {};
}

// A PNG head announcing a picture of `width` x `height`, without its pixels.
std::string PngHead(std::uint32_t width, std::uint32_t height) {
  // The length is given explicitly because the text contains zero bytes, at the first of which a
  // plain string constructor would stop.
  std::string head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // Both numbers are written with the highest byte first, as PNG requires: 8000 becomes 00 00 1F
  // 40.
  for (std::uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) head += char((value >> shift) & 0xFF);
  return head + std::string("\x08\x06\0\0\0", 5);
}

// The pixel bound guards against a small file that unpacks to a huge picture, which the limit on
// downloaded bytes cannot catch.
TEST(Download, PicturesAreDecodedUnlessTheirHeadAnnouncesTooManyPixels) {
  tw::testing::ScopedPlatformRoot root;
  Site site;
  site.server.AddPage("/small.png", SolidPng(120, 120, 0xFF00FF00), "image/png");
  unsigned long long width = 0, height = 0;
  // Only the first 29 bytes of a PNG are supplied here, so the size must be readable without any
  // picture data.
  ASSERT_TRUE(PeekImageSize(PngHead(8000, 6000), width, height));
  EXPECT_EQ(width * height, 48000000ull);
  // The bound is read from the head before any decoding: 120 x 120 passes the default bound
  // and not one of 10 000 pixels.
  TDownloadLimits tight;
  // The test picture has 120 x 120 = 14400 pixels, just above this bound.
  tight.MaxImagePixels = 10000;
  for (const auto& [limits, decoded] : {std::pair{TDownloadLimits{}, true}, std::pair{tight, false}}) {
    std::u16string url = site.Url("/small.png");
    ComPtr<IStream> data;
    ComPtr<ISharedWICImage> image;
    int status = 0;
    // The download succeeds in both rounds. Refusing to decode shows only in the image staying
    // null, so callers have to check the image as well as the result.
    EXPECT_EQ(DownloadUrlToStream(url, u"", data, u"test", kMaxImageBytes, status, nullptr, {}, {}, false, image, limits),
              drSuccess);
    EXPECT_EQ(bool(image), decoded) << limits.MaxImagePixels;
  }
}

// Runs the whole analysis: load the page, try the candidates in order, scale the first usable one,
// store it and work out its colour.
TEST(PageAnalysis, StoresTheFirstUsablePictureAsAThumbnailWithItsColour) {
  tw::testing::ScopedPlatformRoot root;
  Site site;
  const std::string png = "image/png";
  site.server.AddPage("/small.png", SolidPng(50, 50, 0xFF0000FF), png);
  site.server.AddPage("/red.png", SolidPng(560, 300, 0xFFFF0000), png);
  site.server.AddPage("/blue.png", SolidPng(300, 300, 0xFF0000FF), png);
  // The first candidate cannot be fetched and the second is only 50 x 50, so the task has to go on
  // to the third instead of giving up.
  site.server.AddPage("/a.html", Page("<link rel=\"icon\" href=\"/fav.ico\">",
                                      "<img src=\"/missing.png\"><img src=\"/small.png\"><img src=\"/red.png\">"));
  // The icon link stands in the body here, after the picture.
  site.server.AddPage("/b.html", Page("", "<img src=\"/red.png\"><link rel=\"icon\" href=\"/late.ico\">"));
  const std::u16string folder = Wide(root.path()) + u"/siteupdates_image/";
  // The folder is created by the test because the task does not do it; the case without a folder
  // below depends on that.
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  TAnalyzeUrlTask first(site.Url("/a.html"), u"", folder, u"agent", u"http://feed");
  ASSERT_TRUE(first.ExecuteTask());
  EXPECT_EQ(first.Status(), u"no error");
  EXPECT_EQ(first.Title, u"The page");
  // The icon address is handed out as the page wrote it, not resolved against the page as the
  // picture address is.
  EXPECT_EQ(first.FaviconURL, u"/fav.ico");
  EXPECT_EQ(first.FoundImageURL, site.Url("/red.png"));
  EXPECT_EQ(first.ImageColor, 0x994242D9u);
  EXPECT_EQ(first.FinalURL, site.Url("/a.html"));
  const std::string name = tw::Utf16ToUtf8(PathFindFileNameW(first.LocalImagePath.c_str()));
  EXPECT_EQ(name.size(), 36u);
  Gdiplus::Bitmap stored(first.LocalImagePath.c_str());
  // The 560 x 300 original ends up at the fixed thumbnail size, whatever its own proportions.
  EXPECT_EQ(stored.GetWidth(), 280u);
  EXPECT_EQ(stored.GetHeight(), 195u);
  // The same picture address gives the same file; the icon after the body start does not count.
  TAnalyzeUrlTask second(site.Url("/b.html"), u"", folder, u"agent", u"");
  ASSERT_TRUE(second.ExecuteTask());
  // The file name follows from the picture's address, so two pages that show the same picture
  // share one file.
  EXPECT_EQ(second.LocalImagePath, first.LocalImagePath);
  EXPECT_EQ(second.FaviconURL, u"");
  // A preferred picture goes first.
  TAnalyzeUrlTask preferred(site.Url("/a.html"), site.Url("/blue.png"), folder, u"agent", u"");
  // The page is the one from the first case, but the address passed in is tried before the page's
  // own pictures.
  ASSERT_TRUE(preferred.ExecuteTask());
  EXPECT_EQ(preferred.FoundImageURL, site.Url("/blue.png"));
  EXPECT_NE(preferred.LocalImagePath, first.LocalImagePath);
  // Without the folder nothing is stored, whatever decoded.
  TAnalyzeUrlTask nowhere(site.Url("/a.html"), u"", Wide(root.path()) + u"/none/", u"agent", u"");
  EXPECT_FALSE(nowhere.ExecuteTask());
  // A picture that cannot be stored is reported like one that was not found.
  EXPECT_EQ(nowhere.Status(), u"no image");
  TAnalyzeUrlTask gone(site.Url("/nothing.html"), u"", folder, u"agent", u"");
  EXPECT_FALSE(gone.ExecuteTask());
  // A page that cannot be loaded has a status of its own, so it can be told apart from a page
  // without a picture.
  EXPECT_EQ(gone.Status(), u"no document");
}

// Both rounds store the same picture, and the addresses differ in one character outside ASCII. If
// the name were made from text that loses such characters, the second file would replace the
// first.
TEST(PageAnalysis, PicturesWhoseAddressesDifferBeyondAsciiGetFilesOfTheirOwn) {
  tw::testing::ScopedPlatformRoot root;
  const std::u16string folder = Wide(root.path()) + u"/";
  const std::string png = SolidPng(300, 200, 0xFF00FF00);
  std::vector<std::u16string> paths;
  for (const char16_t* address : {u"http://h/\u3042.png", u"http://h/\u3044.png"}) {
    ComPtr<IStream> stream;
    // TRUE makes the stream free its memory when it is released.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    ULONG written = 0;
    stream->Write(png.data(), ULONG(png.size()), &written);
    LARGE_INTEGER zero{};
    // Writing leaves the position at the end, so without going back the decoder would find nothing
    // to read.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    TWICShellImageFromIStream image(stream.Get(), wioNone);
    DWORD color = 0;
    paths.push_back(SaveThumbnail(folder, address, image, color));
    EXPECT_EQ(color, 0x9942D942u);
  }
  // Checked separately because an empty path would also differ from a real one and let the
  // comparison below pass.
  ASSERT_FALSE(paths[0].empty());
  EXPECT_NE(paths[0], paths[1]);
}

// Covers the two ways to end a load that would otherwise never finish: the query passed along with
// it and a call to Cancel.
TEST(PageLoader, APageThatNeverCompletesEndsByTheCancelQueryOrCancelWithNothing) {
  tw::testing::ScopedPlatformRoot root;
  // Atomic because the handler increments it on a server thread while the cancel query reads it
  // here.
  std::atomic<int> asked{0};
  Site site([&](const LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target != "/never") return std::nullopt;
    ++asked;
    // Holds the request open until the server is being stopped, when Pause returns false.
    while (site.server.Pause(50)) {
    }
    return std::string();
  });
  // The loader and the COM pointers live in an inner block, so they are released before
  // CoUninitialize.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  {
    auto loader = TUILess_SiteUpdates::Make(u"agent", true);
    ComPtr<IHTMLElementCollection> all;
    ComPtr<IHTMLDocument2> document;
    int queries = 0;
    // Nothing is counted until the server has seen the request, so the load is really under way
    // when it is cancelled. The third counted query returns true, and the check for exactly 3
    // shows that the loader does not ask again afterwards.
    loader->LoadDocument(site.Url("/never"), true, all, document, [&] { return asked > 0 && ++queries == 3; });
    EXPECT_FALSE(all);
    EXPECT_FALSE(document);
    EXPECT_EQ(queries, 3);
    // Cancelled before it starts, a load ends at its first look.
    loader->Cancel();
    // No cancel query is passed this time, so only the earlier Cancel can end the load; without it
    // this call would not return.
    loader->LoadDocument(site.Url("/never"), false, all, document);
    EXPECT_FALSE(all);
  }
  CoUninitialize();
  site.server.Stop();
}

// The browser control asks its site for these settings through Invoke, so the test puts the same
// questions directly and loads no page.
TEST(PageLoader, TheSiteGivesTheFlagsThatLetOnlyThePageBeFetchedAndTheAgentAsAHeaderLine) {
  // A given agent is returned with a line end, ready to stand among request headers. An empty one
  // stays empty and does not turn into a lone line end.
  struct Case {
    std::u16string agent, answered;
  } cases[] = {{u"Agent/1.0", u"Agent/1.0\r\n"}, {u"", u""}};
  for (const Case& c : cases) {
    auto loader = TUILess_SiteUpdates::Make(c.agent, false);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    ASSERT_EQ(loader->Invoke(DISPID_AMBIENT_USERAGENT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    // A null BSTR is a valid way to express an empty string, so it is checked before the text is
    // built from it.
    EXPECT_EQ(value.bstrVal ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal)) : u"", c.answered);
    // Frees the string before the same variant is used for the next answer.
    VariantClear(&value);
    ASSERT_EQ(loader->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
    // The flags are compared as one number, so adding or removing a single one fails here.
    EXPECT_EQ(value.lVal, 0x40001F80);
    // A property the site does not supply is answered as not found, which leaves the asking
    // control to its own default.
    EXPECT_EQ(loader->Invoke(DISPID_READYSTATE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
  }
}

}  // namespace
