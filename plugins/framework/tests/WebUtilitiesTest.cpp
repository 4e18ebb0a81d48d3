// Form values percent-encoded and decoded, links made absolute against a base, and the file
// name of a download from its address or its Content-Disposition.
#include <gtest/gtest.h>

#include "framework/WebUtilities.h"
#include "platform/utf16.h"

namespace {

TEST(WebUtilities, FormValuesAreEncodedAndDecodedByteByByte) {
  EXPECT_EQ(UrlEncodeUtf8(tw::Utf16ToUtf8(u"a b/\u00fc")), "a+b%2F%C3%BC");
  EXPECT_EQ(UrlEncodeUtf8("A-z.0_9~"), "A-z.0_9%7E");
  struct Case {
    const char* text;
    std::string decoded;
  } cases[] = {{"100%", "100%"}, {"%4", "%4"}, {"a%20b", "a b"}, {"a+b", "a+b"}, {"%zz", std::string(1, '\0')},
               {"%4z", "\x04"},   {"%C3%BC", "\xC3\xBC"}};
  for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.text), c.decoded) << c.text;
  EXPECT_EQ(UrlDecodeW(u"caf%C3%A9"), u"caf\u00e9");
}

TEST(WebUtilities, LinksAreMadeAbsoluteAgainstTheBase) {
  const std::u16string base = u"http://user:pw@example.com:8080/a/b.html";
  struct Case {
    const char16_t* link;
    const char16_t* absolute;
  } cases[] = {{u"c.png", u"http://user:pw@example.com:8080/a/c.png"},
               {u"/x", u"http://user:pw@example.com:8080/x"},
               {u"https://other.example/y", u"https://other.example/y"}};
  for (const Case& c : cases) EXPECT_EQ(MakeAbsoluteUrl(base, c.link), c.absolute) << tw::Utf16ToUtf8(c.link);
  // A base that names no port gives none, though the parser reports the scheme's.
  EXPECT_EQ(GetUrlPort(u"http://example.com/a/b.html"), 80);
  EXPECT_EQ(MakeAbsoluteUrl(u"http://example.com/a/b.html", u"c.png"), u"http://example.com/a/c.png");
  EXPECT_EQ(MakeAbsoluteUrl(u"not a url", u"c.png"), u"c.png");
  EXPECT_EQ(GetUrlDirectory(u"/a/b.html"), u"/a/");
  EXPECT_EQ(GetUrlDirectory(u"b.html"), u"");
}

TEST(WebUtilities, ADownloadsFileNameComesFromItsAddressOrItsDisposition) {
  EXPECT_EQ(ExtractFileNameFromUrl(u"https://example.com/p/f.zip?x=1#top"), u"f.zip");
  EXPECT_EQ(CutUrlAtQuery(u"https://example.com/p&q"), u"https://example.com/p");
  struct Case {
    const char16_t* value;
    const char16_t* name;
    bool attachment;
  } cases[] = {{u"attachment; filename=\"report 1.pdf\"", u"report 1.pdf", true},
               {u"inline; filename=\"report.pdf\"", u"", false},
               {u"filename=plain.txt", u"plain.txt", false},
               {u"ATTACHMENT; FileName=a.txt; size=3", u"a.txt", true},
               {u"attachment; size=3; filename=a.txt", u"", true}};
  for (const Case& c : cases) {
    bool attachment = !c.attachment;
    EXPECT_EQ(ParseContentDisposition(c.value, attachment), c.name) << tw::Utf16ToUtf8(c.value);
    EXPECT_EQ(attachment, c.attachment) << tw::Utf16ToUtf8(c.value);
  }
}

}  // namespace
