// Feed text to entries: decoding by declaration, the record tree, RSS and Atom rules, dates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "helper/FeedData.h"
#include "helper/SiteUpdatesUtils.h"
#include "helper/XmlTree.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedZone() {
    if (previous_) ::setenv("TZ", previous_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

std::u16string U(const std::string& text) { return tw::Utf8ToUtf16(text); }

std::unique_ptr<TRSSEntryList> Parse(const std::string& utf8) { return ParseFeedText(U(utf8)); }

std::string Rss(const std::string& items) {
  return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title><link>http://site/</link>" + items +
         "</channel></rss>";
}

TEST(FeedTextDecoding, FollowsTheDeclarationInEveryEncodingAFeedComesIn) {
  const std::u16string title = u"\u3042\u30AB\u6F22 &#x41;";
  const std::string body = "<rss><channel><item><title>";
  struct Case {
    const char* name;
    UINT codePage;
    const char* declared;
  } cases[] = {{"utf-8", 65001, "UTF-8"},      {"shift_jis", 932, "Shift_JIS"}, {"euc-jp", 51932, "EUC-JP"},
               {"euc-jp any case", 51932, "euc-JP"}, {"utf-16 with mark", 1200, "UTF-16"}};
  for (const Case& c : cases) {
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"" + U(c.declared) + u"\"?><t>" + title + u"</t>";
    std::string bytes = tw::WideToCodePage(c.codePage, text);
    if (c.codePage == 1200) bytes = "\xFF\xFE" + bytes;
    EXPECT_EQ(DecodeXmlBytes(bytes), text) << c.name;
  }
  // Latin text in a windows-1252 or ISO-8859-1 feed, which UTF-8 decoding would lose.
  EXPECT_EQ(DecodeXmlBytes("<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\xE9</t>"),
            u"<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\u00E9</t>");
  EXPECT_EQ(DecodeXmlBytes("<?xml version='1.0' encoding='windows-1252'?><t>\x80</t>"),
            u"<?xml version='1.0' encoding='windows-1252'?><t>\u20AC</t>");
  // Ill-formed UTF-8 keeps the rest of the text.
  EXPECT_EQ(DecodeXmlBytes("<t>a\xFF" "b</t>"), u"<t>a\uFFFDb</t>");
  EXPECT_EQ(GetXmlDeclEncoding("<?xml version=\"1.0\" encoding = \"EUC-JP\" ?>"), u"");
  EXPECT_EQ(GetXmlDeclEncoding("<?xml version=\"1.0\" encoding='EUC-JP' ?>"), u"euc-jp");
  EXPECT_EQ(GetXmlDeclEncoding("<t/>?><?"), u"");
}

TEST(FeedTextDecoding, EucJpToShiftJisConvertsKanjiAndHalfWidthKana) {
  const std::string euc = tw::WideToCodePage(51932, u"\u6F22\u5B57a\uFF71");
  EXPECT_EQ(tw::CodePageToWide(932, EucJpToShiftJis(euc)), u"\u6F22\u5B57a\uFF71");
}

TEST(XmlRecordTree, MergesCharacterDataAndNormalizesText) {
  const auto document = LoadXmlDocument(
      u"<r><a>x\fy\tz\u2212</a><b>lead<![CDATA[&#38; &#12354;]]></b><c><![CDATA[q]]></c>"
      u"<d type=\"html\"><p>keep <![CDATA[<i>]]></p></d><!-- gone --></r>");
  ASSERT_TRUE(document);
  SetXmlDashReplacement(true);
  const TXMLList tree = XMLNodesToTree(*document, true, [](const TXMLItemType& r) { return r.tag == u"d"; });
  ASSERT_EQ(tree.size(), 1u);
  const TXMLList& r = *tree[0].items;
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].value, u"x y\tz\uFF0D");
  // Text before the first CDATA section goes after it, and the element keeps no value.
  EXPECT_EQ(r[1].value, u"");
  EXPECT_EQ(r[1].cdata, u"&amp; \u3042lead");
  EXPECT_EQ(r[2].cdata, u"q");
  EXPECT_EQ(r[3].nodeType, 3u);
  EXPECT_FALSE(r[3].items);
  EXPECT_EQ(r[3].cdata, u"<p>keep <i></p>");
  ASSERT_TRUE(r[3].attributes);
  EXPECT_EQ((*r[3].attributes)[0].tag, u"type");
}

TEST(XmlRecordTree, RefusesMalformedAndTooDeepText) {
  EXPECT_FALSE(LoadXmlDocument(u"<a><b></a>"));
  EXPECT_FALSE(LoadXmlDocument(u"no xml"));
  std::u16string deep;
  for (int i = 0; i < kXmlMaxDepth + 1; ++i) deep += u"<a>";
  for (int i = 0; i < kXmlMaxDepth + 1; ++i) deep += u"</a>";
  EXPECT_FALSE(LoadXmlDocument(deep));
  EXPECT_TRUE(LoadXmlDocument(deep.substr(3, deep.size() - 7)));
  // An internal DTD's entity is never expanded.
  const auto dtd = LoadXmlDocument(u"<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>");
  if (dtd) {
    EXPECT_EQ(XMLNodesToTree(*dtd, false, nullptr)[0].value, u"&e;");
  }
}

TEST(XmlTextFunctions, NumericReferencesAndEscapes) {
  EXPECT_EQ(DecodeNumericRefs(u"a &#12354; &#60;b&#62; &#38; &#x41; &#060;"), u"a \u3042 &lt;b&gt; &amp; &#x41; <");
  EXPECT_EQ(DecodeNumericRefs(u"bad &#0; ref"), u"bad &#0; ref");
  EXPECT_EQ(DecodeNumericRefs(u"no refs;"), u"no refs;");
  EXPECT_EQ(EscapeXmlText(u"&#12; & &#x1; <>&", true), u"&#12; &amp; &amp;#x1; &lt;&gt;&amp;");
  EXPECT_EQ(RemoveCDataMarkers(u"<![CDATA[x]]>y"), u"xy");
}

TEST(FeedParser, RssItemsTakeLinksFromPermanentGuidsOnlyAndDropOtherLinks) {
  const auto list = Parse(Rss(
      "<item><title>guid</title><guid isPermaLink=\"true\">http://a/1</guid></item>"
      "<item><title>not perma</title><guid isPermaLink=\"false\">http://a/2</guid></item>"
      "<item><title>bare guid</title><guid>http://a/3</guid></item>"
      "<item><title>relative</title><link>/a/4</link></item>"
      "<item><title>script</title><link>javascript:alert(1)</link></item>"
      "<item><title><![CDATA[A &#38;amp; B <b>bold</b>]]></title><link>http://a/5</link>"
      "<media:thumbnail url=\"http://a/5.png\"/></item>"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Link, u"http://site/");
  ASSERT_EQ(list->Items.size(), 2u);
  EXPECT_EQ(list->Items[0]->Link, u"http://a/1");
  EXPECT_EQ(list->Items[1]->Title, u"A & B bold");
  EXPECT_EQ(list->Items[1]->ImageUrl, u"http://a/5.png");
}

TEST(FeedParser, Rss10ItemsBesideTheChannelAreRead) {
  const auto list = Parse(
      "<rdf:RDF xmlns:rdf=\"r\"><channel><link>http://s/</link></channel>"
      "<item><title>one</title><link>http://s/1</link><dc:date>2006-01-02T15:04:05Z</dc:date></item></rdf:RDF>");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Items.size(), 1u);
  EXPECT_EQ(list->Items[0]->pubDate, u"2006-01-02T15:04:05Z");
  EXPECT_NE(list->Items[0]->Updated, 0);
}

TEST(FeedParser, AtomLinksPreferTheAlternateOneAndALinkWithoutRelIsAlternate) {
  const auto list = Parse(
      "<feed xmlns=\"http://www.w3.org/2005/Atom\"><link rel=\"self\" href=\"http://s/feed\"/>"
      "<link href=\"http://s/\"/>"
      "<entry><title>a</title><link rel=\"self\" href=\"http://s/self\"/><link rel=\"alternate\" href=\"http://s/alt\"/></entry>"
      "<entry><title>b</title><link rel=\"self\" href=\"http://s/only-self\"/></entry>"
      "<entry><title>c</title><link rel=\"self\" href=\"http://s/self-c\"/><link href=\"http://s/c\"/></entry>"
      "<entry><title type=\"html\">&lt;b&gt;x&lt;/b&gt; &amp;amp;</title><link href=\"http://s/d\"/></entry>"
      "<entry><title type=\"xhtml\"><div>y <b>z</b></div></title><link href=\"http://s/e\"/></entry>"
      "<entry><title xml:lang=\"en\">no type</title><link href=\"http://s/f\"/>"
      "<updated>2006-01-02T15:04:05Z</updated><published>2005-01-02</published></entry></feed>");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Link, u"http://s/");
  ASSERT_EQ(list->Items.size(), 6u);
  EXPECT_EQ(list->Items[0]->Link, u"http://s/alt");
  EXPECT_EQ(list->Items[1]->Link, u"http://s/only-self");
  EXPECT_EQ(list->Items[2]->Link, u"http://s/c");
  EXPECT_EQ(list->Items[3]->Title, u"x &");
  EXPECT_EQ(list->Items[4]->Title, u"y z");
  EXPECT_EQ(list->Items[5]->Title, u"");
  EXPECT_EQ(list->Items[5]->pubDate, u"2005-01-02");
}

TEST(FeedParser, NonFeedsGiveNothing) {
  EXPECT_FALSE(Parse("<html><body/></html>"));
  EXPECT_FALSE(Parse("not xml"));
  const auto empty = Parse(Rss(""));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Items.empty());
}

TEST(FeedTextFunctions, DecodingStrippingAndLineBreaks) {
  EXPECT_EQ(DecodeEntities(u"&amp;amp; &amp;lt; &am&amp;p; &nbsp;&hellip;", true), u"& < &am&p;  \u2026");
  EXPECT_EQ(DecodeEntities(u"&nbsp;", false), u"&nbsp;");
  EXPECT_EQ(StripTags(u"a <b>bold</b> &amp; c", true), u"a bold & c");
  EXPECT_EQ(StripTags(u"a < b", true), u"a < b");
  EXPECT_EQ(NormalizeLineBreaks(u"a\r\nb\nc\td"), u"a\rb\rcd");
  EXPECT_EQ(RemoveLineBreaks(u"a\r\nb\tc"), u"abc");
  EXPECT_TRUE(LooksLikeHtml(u"<a href=x>y"));
  EXPECT_FALSE(LooksLikeHtml(u"1 < 2 > 0"));
}

// Local date-times of feed dates, in two zones: one with daylight saving time, one without.
TEST(FeedDates, EveryZoneFormBecomesTheLocalTimeOfItsInstant) {
  struct Case {
    const char* text;
    bool rfc822;
    const char* newYork;  // local time under America/New_York
    const char* tokyo;    // under Asia/Tokyo
  } cases[] = {
      {"Mon, 02 Jan 2006 15:04:05 +0900", true, "2006/01/02 01:04:05", "2006/01/02 15:04:05"},
      {"Mon, 02 Jan 2006 15:04:05 GMT", true, "2006/01/02 10:04:05", "2006/01/03 00:04:05"},
      {"Mon, 02 Jan 06 15:04:05 JST", true, "2006/01/02 01:04:05", "2006/01/02 15:04:05"},
      {"Sun, 02 Jul 2006 15:04:05 EDT", true, "2006/07/02 15:04:05", "2006/07/03 04:04:05"},
      {"Mon, 02 Jan 2006 15:04:05 PST", true, "2006/01/02 18:04:05", "2006/01/03 08:04:05"},
      {"Mon, 02 Jan 2006 15:04:05 +0530", true, "2006/01/02 04:34:05", "2006/01/02 18:34:05"},
      {"02 Jan 2006 15:04:05 GMT", true, nullptr, nullptr},
      {"2006-01-02T15:04:05Z", false, "2006/01/02 10:04:05", "2006/01/03 00:04:05"},
      {"2006-01-02T15:04:05-05:00", false, "2006/01/02 15:04:05", "2006/01/03 05:04:05"},
      {"2006-01-02T15:04:05.250+05:30", false, "2006/01/02 04:34:05", "2006/01/02 18:34:05"},
      {"2006-07-02T15:04:05+09:00", false, "2006/07/02 02:04:05", "2006/07/02 15:04:05"},
      {"2006-01-02T15:04:05", false, "2006/01/02 15:04:05", "2006/01/02 15:04:05"},
      {"2006-01-02", false, "2006/01/02 00:00:00", "2006/01/02 00:00:00"},
      {"2006-13-02", false, nullptr, nullptr},
      {"", false, nullptr, nullptr},
  };
  for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
    ScopedZone scoped(zone);
    const bool tokyo = std::string(zone) == "Asia/Tokyo";
    for (const Case& c : cases) {
      const double value = ParseFeedDate(U(c.text), c.rfc822);
      const char* expected = tokyo ? c.tokyo : c.newYork;
      if (!expected) {
        EXPECT_EQ(value, 0) << c.text;
        continue;
      }
      EXPECT_EQ(FormatFeedDateTime(value), U(expected)) << c.text << " in " << zone;
    }
  }
}

TEST(SocialDates, HttpAndIsoTextsWithZonesAreUniversalTime) {
  struct Case {
    const char* text;
    const char* utc;
  } cases[] = {
      {"Wed Aug 27 13:08:45 +0000 2008", "2008/08/27 13:08:45"},
      {"Wed Aug 27 13:08:45 +0900 2008", "2008/08/27 04:08:45"},
      {"2008-08-27T13:08:45+0000", "2008/08/27 13:08:45"},
      {"2008-08-27T13:08:45-05:00", "2008/08/27 18:08:45"},
      {"2008-08-27T13:08:45.123+05:30", "2008/08/27 07:38:45"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFeedDateTime(ParseHttpDateTime(U(c.text))), U(c.utc)) << c.text;
  EXPECT_EQ(ParseHttpDateTime(u"garbage"), 0);
  EXPECT_EQ(ParseIsoDateTime(u"2008-00-27T13:08:45"), 0);
  EXPECT_EQ(ParseIsoDateTime(u"2008-08-27T24:00:00"), 0);
  EXPECT_EQ(ParseIsoDateTime(u"2008-08-27T13:08:45.x", true), 0);
  EXPECT_NE(ParseIsoDateTime(u"2008-08-27T13:08:45.x", false), 0);
}

TEST(SharedUtilities, LenientNumbersAndUrlDirectories) {
  EXPECT_EQ(StrToIntLenient(u"12abc"), 12);
  EXPECT_EQ(StrToIntLenient(u"abc"), 0);
  EXPECT_EQ(StrToIntLenient(u"-7 "), -7);
  EXPECT_EQ(ExtractUrlDir(u"noseparator"), u"noseparator");
  EXPECT_EQ(ExtractUrlDir(u"http://a/b/c"), u"http://a/b");
  for (const char* zone : {"Asia/Tokyo", "EST5"}) {
    ScopedZone scoped(zone);
    EXPECT_EQ(GetLocalUtcOffsetHours(), std::string(zone) == "EST5" ? -5 : 9);
  }
  EXPECT_EQ(NewGuidString().size(), 38u);
}

}  // namespace
