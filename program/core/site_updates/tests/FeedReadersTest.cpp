/*
 * Checks the path from a feed's raw bytes to its title and link pairs: decoding, parsing, reading
 * the items and resolving their links. PairsOf runs the whole chain against one fixed feed
 * address, and the table test and the item limit test go through it. The nesting test calls the
 * parser directly and the link test calls the resolver directly, so a failure there points at one
 * stage. Nothing here needs a network or a service.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeedDocument.h"
#include "FeedReaders.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

using site_updates::FeedPair;

// Relative links in the tables resolve against this address, so its folder matters: "2.html"
// becomes "/blog/2.html", while "../2026/post.html" climbs out of "/blog/" to "/2026/post.html".
constexpr char16_t kFeedAddress[] = u"https://feeds.test/blog/feed.xml";

// A document the parser refuses and a feed without usable items both come back as an empty list,
// so an expected {} in the table does not tell which of the two happened.
std::vector<FeedPair> PairsOf(const std::string& bytes) {
  const auto root = site_updates::ParseFeedDocument(site_updates::DecodeFeedBytes(bytes));
  if (!root) return {};
  return site_updates::ReadFeedPairs(*root, kFeedAddress);
}

std::string RssItems(int count) {
  std::string text = "<rss version=\"2.0\"><channel><title>Blog</title>";
  for (int i = 1; i <= count; ++i)
    text += "<item><title>Post " + std::to_string(i) + "</title><link>/p/" + std::to_string(i) + "</link></item>";
  return text + "</channel></rss>";
}

// Gives the text as bytes of the code page without adding a byte order mark. The UTF-16 case
// therefore puts FF FE in front itself, and the EUC-JP case carries neither mark nor declaration,
// which leaves only detection.
std::string Encoded(UINT codePage, const std::u16string& text) { return tw::WideToCodePage(codePage, text); }

// Items without a title or a usable link are expected to vanish rather than to give half a pair.
// In RSS the last of two links wins, a guid replaces a missing link unless isPermaLink is "false",
// and a second channel is ignored. The NUL case passes its length, 93, because a plain literal
// would end at the NUL: 87 bytes of document, the NUL and 5 bytes of junk.
TEST(FeedReadersTest, DocumentsGiveTheirPairs) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<FeedPair> pairs;
  } cases[] = {
      {"RSS 2.0 with CDATA, entities and a guid standing in for the link",
       "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
       "<item><title><![CDATA[A <b>bold</b> & ]]>more</title><link>https://site.test/a</link><dc:creator>x</dc:creator></item>"
       "<item><title>Tom &amp; Jerry &#x263A;</title><guid>https://site.test/b</guid></item>"
       "<item><title>Not a page</title><guid isPermaLink=\"false\">https://site.test/c</guid></item>"
       "<item><title>Two links</title><link>https://site.test/first</link><link>https://site.test/second</link></item>"
       "<item><title></title><link>https://site.test/untitled</link></item>"
       "</channel><channel><item><title>Second channel</title><link>https://site.test/x</link></item></channel></rss>",
       {{u"A <b>bold</b> & more", u"https://site.test/a"},
        {u"Tom & Jerry \u263A", u"https://site.test/b"},
        {u"Two links", u"https://site.test/second"}}},
      {"links resolved against the feed, scripts and local files dropped",
       "<rss><channel>"
       "<item><title>Relative</title><link>../2026/post.html?x=1#top</link></item>"
       "<item><title>Rooted</title><link> /about </link></item>"
       "<item><title>Scheme-relative</title><link>//cdn.test/a</link></item>"
       "<item><title>Script</title><link>javascript:alert(1)</link></item>"
       "<item><title>Local</title><link>file:///etc/passwd</link></item>"
       "<item><title>Plain http</title><link>HTTP://Site.test/up</link></item>"
       "</channel></rss>",
       {{u"Relative", u"https://feeds.test/2026/post.html?x=1#top"},
        {u"Rooted", u"https://feeds.test/about"},
        {u"Scheme-relative", u"https://cdn.test/a"},
        {u"Plain http", u"HTTP://Site.test/up"}}},
      {"Atom takes the page link whatever follows it",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\">"
       "<entry><title>Alternate first</title><link rel=\"alternate\" href=\"https://site.test/1\"/>"
       "<link rel=\"replies\" href=\"https://site.test/1/comments.xml\"/><link rel=\"enclosure\" href=\"https://site.test/1.mp3\"/></entry>"
       "<entry><title>Plain after enclosure</title><link rel=\"enclosure\" href=\"https://site.test/2.mp3\"/><link href=\"2.html\"/></entry>"
       "<entry><title>Only others</title><link rel=\"self\" href=\"https://site.test/3.xml\"/><link rel=\"related\" href=\"https://site.test/3r\"/></entry>"
       "<entry><title>No link</title></entry>"
       "</feed>",
       {{u"Alternate first", u"https://site.test/1"},
        {u"Plain after enclosure", u"https://feeds.test/blog/2.html"},
        {u"Only others", u"https://site.test/3r"}}},
      {"RDF reads the items beside its channel only",
       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\">"
       "<channel><title>c</title><item><title>Inside channel</title><link>https://site.test/in</link></item></channel>"
       "<item rdf:about=\"https://site.test/r\"><title>RDF item</title><link>https://site.test/r</link></item></rdf:RDF>",
       {{u"RDF item", u"https://site.test/r"}}},
      {"root tags in capitals are accepted", "<RSS><CHANNEL><ITEM><TITLE>Caps</TITLE><LINK>https://s.test/</LINK></ITEM></CHANNEL></RSS>",
       {{u"Caps", u"https://s.test/"}}},
      {"a prefixed Atom root is not a feed",
       "<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"><a:entry><a:title>t</a:title><a:link href=\"https://s.test/\"/></a:entry></a:feed>", {}},
      {"RSS without a channel gives nothing", "<rss><item><title>t</title><link>https://s.test/</link></item></rss>", {}},
      {"not XML", "<rss><channel><item>", {}},
      {"padding after a NUL is no part of the document",
       std::string("<rss><channel><item><title>t</title><link>https://s.test/</link></item></channel></rss>\0junk<", 93),
       {{u"t", u"https://s.test/"}}},
      {"UTF-16LE with its mark",
       "\xFF\xFE" + Encoded(1200, u"<rss><channel><item><title>\u65E5\u672C</title><link>https://s.test/u16</link></item></channel></rss>"),
       {{u"\u65E5\u672C", u"https://s.test/u16"}}},
      {"ISO-8859-1 as declared",
       Encoded(1252, u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><item><title>Caf\u00E9 cr\u00E8me</title>"
                     u"<link>https://s.test/cafe</link></item></channel></rss>"),
       {{u"Caf\u00E9 cr\u00E8me", u"https://s.test/cafe"}}},
      {"Shift_JIS as declared",
       Encoded(932, u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><rss><channel><item><title>\u30CB\u30E5\u30FC\u30B9\u8868\u793A</title>"
                    u"<link>https://s.test/sjis</link></item></channel></rss>"),
       {{u"\u30CB\u30E5\u30FC\u30B9\u8868\u793A", u"https://s.test/sjis"}}},
      {"EUC-JP undeclared, by detection",
       Encoded(51932, u"<rss><channel><item><title>\u65E5\u672C\u8A9E\u306E\u30CB\u30E5\u30FC\u30B9\u3067\u3059</title>"
                      u"<link>https://s.test/euc</link></item></channel></rss>"),
       {{u"\u65E5\u672C\u8A9E\u306E\u30CB\u30E5\u30FC\u30B9\u3067\u3059", u"https://s.test/euc"}}},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF<feed><entry><title>\xE6\x97\xA5</title><link href=\"https://s.test/bom\"/></entry></feed>",
       {{u"\u65E5", u"https://s.test/bom"}}},
  };
  // The loop uses EXPECT, so one wrong document does not hide the results of those after it; the
  // case's name tells them apart in the output.
  for (const Case& c : cases) EXPECT_EQ(PairsOf(c.bytes), c.pairs) << c.name;
}

// Of 45 items the first 30 in document order are kept. Checking both ends shows that the cut falls
// at the tail and that the order is not reversed.
TEST(FeedReadersTest, ALongFeedGivesItsFirstThirtyItems) {
  const std::vector<FeedPair> pairs = PairsOf(RssItems(45));
  ASSERT_EQ(pairs.size(), 30u);
  EXPECT_EQ(pairs.front(), (FeedPair{u"Post 1", u"https://feeds.test/p/1"}));
  EXPECT_EQ(pairs.back(), (FeedPair{u"Post 30", u"https://feeds.test/p/30"}));
}

TEST(FeedReadersTest, DeepNestingIsRefusedBeforeTheParserRecurses) {
  // Builds `depth` open elements around one empty one. The ">" inside the attribute and the tags
  // inside the comment and the CDATA section are text: a depth count that took them for elements
  // would go wrong.
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a x='>'>";
    text += "<!-- <b> --><![CDATA[<c>]]><e/>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  // The innermost <e/> adds one level, so this document is exactly kFeedMaxDepth deep and must
  // still parse.
  EXPECT_TRUE(site_updates::ParseFeedDocument(tw::Utf8ToUtf16(nested(site_updates::kFeedMaxDepth - 1))));
  // A parser that recursed once per level could exhaust the stack at this depth, so the refusal
  // has to come from a check made before it.
  EXPECT_FALSE(site_updates::ParseFeedDocument(tw::Utf8ToUtf16(nested(100000))));
}

// Surplus ".." steps stop at the root, so "../../../c" from "/a/b/feed" gives "/c". A link of only
// a query keeps the path and replaces the old query. An empty result means the link is dropped:
// other schemes, a missing host, or a relative link in a local feed, which would lead to a local
// file. An absolute https link in a local feed stays.
TEST(FeedReadersTest, LinksResolveAgainstTheFeedAddress) {
  struct Case {
    const char16_t* base;
    const char16_t* link;
    const char16_t* resolved;
  } cases[] = {
      {u"https://f.test/a/b/feed", u"c", u"https://f.test/a/b/c"},
      {u"https://f.test/a/b/feed", u"../../../c", u"https://f.test/c"},
      {u"https://f.test/a/feed?q=1", u"?page=2", u"https://f.test/a/feed?page=2"},
      {u"https://f.test:8443/feed", u"#top", u"https://f.test:8443/feed#top"},
      {u"https://f.test", u"x", u"https://f.test/x"},
      {u"http://f.test/feed", u"mailto:a@b.test", u""},
      {u"http://f.test/feed", u"JavaScript:void(0)", u""},
      {u"file:///home/u/feed.xml", u"post.html", u""},
      {u"file:///home/u/feed.xml", u"https://s.test/p", u"https://s.test/p"},
      {u"http://f.test/feed", u"https:///nohost", u""},
  };
  // Only the link is printed on failure, which is enough because no two cases have the same one.
  for (const Case& c : cases)
    EXPECT_EQ(site_updates::ResolveFeedLink(c.base, c.link), c.resolved) << tw::Utf16ToUtf8(c.link);
}

}  // namespace
