// Form values percent-encoded and decoded, links made absolute against a base, and the file
// name of a download from its address or its Content-Disposition.
#include <gtest/gtest.h>

#include "framework/RegExpWrap.h"
#include "framework/WebUtilities.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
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

TEST(WebUtilities, RegularExpressionsFindTheFirstMatch) {
  ComPtr<IRegExpWrap> either = CreateRegExpWrap(u"a|ab", false);
  EXPECT_TRUE(either->IsMatch(u"xxab"));
  EXPECT_FALSE(either->IsFullMatch(u"ab"));  // the first match is "a"
  INT index = -1, length = -1;
  EXPECT_TRUE(either->Match(u"\u65e5ab", index, length));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(length, 1);
  EXPECT_FALSE(either->Match(u"zz", index, length));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(CreateRegExpWrap(u"^HELLO$", true)->IsFullMatch(u"hello"));
  EXPECT_FALSE(CreateRegExpWrap(u"^HELLO$", false)->IsMatch(u"hello"));
  EXPECT_THROW(CreateRegExpWrap(u"(unclosed", false), std::runtime_error);
}

TEST(WebUtilities, MimeTypesOfRegisteredExtensionsAndOfStreams) {
  tw::testing::ScopedPlatformRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"MIME\\DataBase\\Content Type\\image/png", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string png = u".png";
  RegSetValueExW(key, u"Extension", 0, REG_SZ, reinterpret_cast<const BYTE*>(png.c_str()),
                 DWORD((png.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  EXPECT_EQ(GetExtensionOfMimeType(u"image/png"), u".png");
  EXPECT_EQ(GetExtensionOfMimeType(u"image/none"), u"");
  EXPECT_EQ(GetExtensionOfMimeType(u""), u"");

  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  EXPECT_EQ(GetStreamMimeType(stream.Get()), u"");
  const std::string gif = "GIF89a" + std::string(400, '\x01');
  stream->Write(gif.data(), ULONG(gif.size()), nullptr);
  LARGE_INTEGER move{};
  move.QuadPart = 10;
  stream->Seek(move, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(GetStreamMimeType(stream.Get()), u"image/gif");
  ULARGE_INTEGER position{};
  move.QuadPart = 0;
  stream->Seek(move, STREAM_SEEK_CUR, &position);
  EXPECT_EQ(position.QuadPart, 10u);
  EXPECT_EQ(GetStreamMimeType(nullptr), u"");
}

}  // namespace
